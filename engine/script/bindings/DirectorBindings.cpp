// The director and the engine's caches in the script namespace `engine`: Director,
// TextureCache, SpriteFrameCache.
#include <jsapi.h>
#include <js/Array.h>
#include <js/Conversions.h>
#include <js/PropertyAndElement.h>

#include <string>
#include <vector>

#include "engine/2d/Scene.h"
#include "engine/2d/SpriteFrame.h"
#include "engine/2d/SpriteFrameCache.h"
#include "engine/director/Director.h"
#include "engine/renderer/Texture.h"
#include "engine/renderer/TextureCache.h"
#include "engine/script/ClassBinding.h"
#include "engine/script/bindings/CoreBindings.h"

namespace engine::jsb {

namespace {

// Exposes the director and the two resource caches to scripts as three classes without parents,
// each reached through a static that returns the native singleton. Director methods are bound to
// the object the script calls them on. The cache methods instead ignore that object and ask for
// the current instance on each call, so a script may keep a cache object across a rebuild of the
// cache. registerDirectorClasses ties the tables to their class names.
constexpr const char kFile[] = "engine/script/bindings/DirectorBindings";

// Adds the shared label kFile to the three names that differ per class, giving the record that
// registerClass expects.
ClassSpec classNames(const char* scriptName, const char* nativeName, const char* prefix) {
  return ClassSpec{scriptName, nativeName, kFile, prefix};
}

// Serves both static names in kDirectorStatics, so getInstance and sharedDirector give scripts the
// same director.
Director* directorGetInstance() { return Director::getInstance(); }
// Returns the size by value, so the script receives a Size of its own and cannot reach the
// director's state through it.
Size directorWinSize(Director* self) { return self->getWinSize(); }
// Apart from getWinSize, the entries are member pointers called on the director behind the
// script's `this`. JS_FS_END has to remain the last entry, since it marks the end of the table.
const JSFunctionSpec kDirectorMethods[] = {
    JSB_METHOD("runWithScene", Director, &Director::runWithScene, 1),
    JSB_METHOD("replaceScene", Director, &Director::replaceScene, 1),
    JSB_METHOD("pushScene", Director, &Director::pushScene, 1),
    JSB_METHOD("popScene", Director, &Director::popScene, 0),
    JSB_METHOD("popToRootScene", Director, &Director::popToRootScene, 0),
    JSB_METHOD("getRunningScene", Director, &Director::getRunningScene, 0),
    JSB_METHOD("getWinSize", Director, &directorWinSize, 0),
    JSB_METHOD("getWinSizeInPixels", Director, &Director::getWinSizeInPixels, 0),
    JSB_METHOD("getVisibleSize", Director, &Director::getVisibleSize, 0),
    JSB_METHOD("getVisibleOrigin", Director, &Director::getVisibleOrigin, 0),
    JSB_METHOD("getContentScaleFactor", Director, &Director::getContentScaleFactor, 0),
    JSB_METHOD("getAnimationInterval", Director, &Director::getAnimationInterval, 0),
    JSB_METHOD("setAnimationInterval", Director, &Director::setAnimationInterval, 1),
    JSB_METHOD("setDisplayStats", Director, &Director::setDisplayStats, 1),
    JSB_METHOD("isDisplayStats", Director, &Director::isDisplayStats, 0),
    JSB_METHOD("getTotalFrames", Director, &Director::getTotalFrames, 0),
    JSB_METHOD("getDeltaTime", Director, &Director::getDeltaTime, 0),
    JSB_METHOD("pause", Director, &Director::pause, 0),
    JSB_METHOD("resume", Director, &Director::resume, 0),
    JSB_METHOD("isPaused", Director, &Director::isPaused, 0),
    JSB_METHOD("purgeCachedData", Director, &Director::purgeCachedData, 0),
    JSB_METHOD("end", Director, &Director::end, 0),
    JSB_METHOD("convertToGL", Director, &Director::convertToGL, 1),
    JSB_METHOD("convertToUI", Director, &Director::convertToUI, 1),
    JS_FS_END};
const JSFunctionSpec kDirectorStatics[] = {
    JSB_STATIC("getInstance", Director, &directorGetInstance, 0),
    JSB_STATIC("sharedDirector", Director, &directorGetInstance, 0),
    JS_FS_END};

// The caches are process-wide and may be destroyed and made again (tests): their script
// methods always act on the current instance, never on a stored pointer.
TextureCache* textureCacheInstance() { return TextureCache::getInstance(); }
// The unnamed first parameter stands for the script's `this`. The method binding needs it in the
// signature, but the call goes to getInstance(), as in the other cache functions below.
Texture* tcAddImage(TextureCache*, std::string path) {
  return TextureCache::getInstance()->addImage(path);
}
// Bound under two names, textureForKey and getTextureForKey, so a change here affects both.
Texture* tcTextureForKey(TextureCache*, std::string key) {
  return TextureCache::getInstance()->textureForKey(key);
}
// Removes by key, while tcRemoveTexture below removes by texture object; scripts have the two as
// separate methods and not as overloads.
void tcRemoveTextureForKey(TextureCache*, std::string key) {
  TextureCache::getInstance()->removeTextureForKey(key);
}
void tcRemoveTexture(TextureCache*, Texture* t) { TextureCache::getInstance()->removeTexture(t); }
// removeUnusedTextures and removeAllTextures are kept as separate script methods without
// arguments, so a script cannot reach the wider removal by leaving out an argument.
void tcRemoveUnused(TextureCache*) { TextureCache::getInstance()->removeUnusedTextures(); }
void tcRemoveAll(TextureCache*) { TextureCache::getInstance()->removeAllTextures(); }
// Hands the native uint32_t result back to the script as the return value of the call.
uint32_t tcDumpCachedTextureSize(TextureCache*) { return TextureCache::getInstance()->DumpCachedTextureSize(); }
// Each entry points at a tc function and not at a TextureCache member. Binding a member directly
// would make the call act on the pointer stored in the script object, which may belong to an
// instance that has since been replaced.
const JSFunctionSpec kTextureCacheMethods[] = {
    JSB_METHOD("addImage", TextureCache, &tcAddImage, 1),
    JSB_METHOD("textureForKey", TextureCache, &tcTextureForKey, 1),
    JSB_METHOD("getTextureForKey", TextureCache, &tcTextureForKey, 1),
    JSB_METHOD("removeTextureForKey", TextureCache, &tcRemoveTextureForKey, 1),
    JSB_METHOD("removeTexture", TextureCache, &tcRemoveTexture, 1),
    JSB_METHOD("removeUnusedTextures", TextureCache, &tcRemoveUnused, 0),
    JSB_METHOD("removeAllTextures", TextureCache, &tcRemoveAll, 0),
    JSB_METHOD("DumpCachedTextureSize", TextureCache, &tcDumpCachedTextureSize, 0),
    JS_FS_END};
// Both names lead to the same function. A cache object obtained from either keeps working after
// the cache is made again, because its methods look the instance up themselves.
const JSFunctionSpec kTextureCacheStatics[] = {
    JSB_STATIC("getInstance", TextureCache, &textureCacheInstance, 0),
    JSB_STATIC("sharedTextureCache", TextureCache, &textureCacheInstance, 0),
    JS_FS_END};

SpriteFrameCache* frameCacheInstance() { return SpriteFrameCache::getInstance(); }
// The one-argument form of loading frames; sfcAdd2 adds an explicit texture name. Both return the
// bool of the native call, so scripts can test the result.
bool sfcAdd1(SpriteFrameCache*, std::string plist) {
  return SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plist);
}
bool sfcAdd2(SpriteFrameCache*, std::string plist, std::string texture) {
  return SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plist, texture);
}
// Answers to getSpriteFrame and spriteFrameByName alike.
SpriteFrame* sfcGet(SpriteFrameCache*, std::string name) {
  return SpriteFrameCache::getInstance()->spriteFrameByName(name);
}
// The argument order is frame first and name second, as in addSpriteFrame(frame, "hero").
void sfcAddFrame(SpriteFrameCache*, SpriteFrame* frame, std::string name) {
  SpriteFrameCache::getInstance()->addSpriteFrame(frame, name);
}
// Takes no name and empties the cache as a whole. Removal of a single frame or of the frames of
// one file goes through sfcRemoveByName and sfcRemoveFromFile.
void sfcRemoveAll(SpriteFrameCache*) { SpriteFrameCache::getInstance()->removeSpriteFrames(); }
void sfcRemoveUnused(SpriteFrameCache*) {
  SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
}
void sfcRemoveByName(SpriteFrameCache*, std::string name) {
  SpriteFrameCache::getInstance()->removeSpriteFrameByName(name);
}
// Expects the name of the frame file, not the name of a frame; sfcIsLoaded is asked with the same
// kind of name.
void sfcRemoveFromFile(SpriteFrameCache*, std::string plist) {
  SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(plist);
}
bool sfcIsLoaded(SpriteFrameCache*, std::string plist) {
  return SpriteFrameCache::getInstance()->isSpriteFramesFileLoaded(plist);
}
// addSpriteFrames and addSpriteFramesWithFile list the same two overloads, told apart by one or
// two arguments, so the two script names behave alike.
const JSFunctionSpec kFrameCacheMethods[] = {
    JSB_METHOD_OVERLOADS("addSpriteFrames", SpriteFrameCache, 1, &sfcAdd1, &sfcAdd2),
    JSB_METHOD_OVERLOADS("addSpriteFramesWithFile", SpriteFrameCache, 1, &sfcAdd1, &sfcAdd2),
    JSB_METHOD("addSpriteFrame", SpriteFrameCache, &sfcAddFrame, 2),
    JSB_METHOD("getSpriteFrame", SpriteFrameCache, &sfcGet, 1),
    JSB_METHOD("spriteFrameByName", SpriteFrameCache, &sfcGet, 1),
    JSB_METHOD("removeSpriteFrames", SpriteFrameCache, &sfcRemoveAll, 0),
    JSB_METHOD("removeUnusedSpriteFrames", SpriteFrameCache, &sfcRemoveUnused, 0),
    JSB_METHOD("removeSpriteFrameByName", SpriteFrameCache, &sfcRemoveByName, 1),
    JSB_METHOD("removeSpriteFramesFromFile", SpriteFrameCache, &sfcRemoveFromFile, 1),
    JSB_METHOD("isSpriteFramesFileLoaded", SpriteFrameCache, &sfcIsLoaded, 1),
    JS_FS_END};
const JSFunctionSpec kFrameCacheStatics[] = {
    JSB_STATIC("getInstance", SpriteFrameCache, &frameCacheInstance, 0),
    JSB_STATIC("sharedSpriteFrameCache", SpriteFrameCache, &frameCacheInstance, 0),
    JS_FS_END};

}  // namespace

// Defines the three classes in ns. None of them names a parent, so their order among themselves is
// free. All use noConstructor: scripts get the objects from the statics and not with `new`.
void registerDirectorClasses(JSContext* cx, JS::HandleObject ns) {
  constexpr unsigned kAttrs = kClassPropertyAttrs;
  registerClass<Director>(cx, ns, classNames("Director", "engine::Director", "js_engine_Director_"),
                          noConstructor, kDirectorMethods, kDirectorStatics, kAttrs);
  // Instance methods and statics go in as separate tables, methods first. Swapping them would put
  // getInstance on the objects instead of on the class.
  registerClass<TextureCache>(cx, ns,
                              classNames("TextureCache", "engine::TextureCache", "js_engine_TextureCache_"),
                              noConstructor, kTextureCacheMethods, kTextureCacheStatics, kAttrs);
  registerClass<SpriteFrameCache>(
      cx, ns, classNames("SpriteFrameCache", "engine::SpriteFrameCache", "js_engine_SpriteFrameCache_"),
      noConstructor, kFrameCacheMethods, kFrameCacheStatics, kAttrs);
}

}  // namespace engine::jsb
