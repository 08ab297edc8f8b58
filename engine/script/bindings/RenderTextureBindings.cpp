// The engine's render texture in the script namespace `engine`, registered with the core
// classes, and node.visit() to draw a node (with its children) into one:
//   var rt = engine.RenderTexture.create(width, height);   // points; null when it cannot be made
//   rt.beginWithClear(r, g, b, a); node.visit(); rt.end();  // colour parts 0..1
//   rt.begin(); rt.end(); rt.clear(r, g, b, a); rt.getSprite(); rt.isContentLost()
// A node visited outside begin/end draws on the screen's current frame.
#include "engine/2d/Node.h"
#include "engine/2d/RenderTexture.h"
#include "engine/2d/Sprite.h"
#include "engine/script/ClassBinding.h"
#include "engine/script/EngineBindings.h"
#include "engine/script/bindings/CoreBindings.h"

namespace {

namespace jsb = engine::jsb;
using engine::RenderTexture;

RenderTexture* create(int w, int h) { return RenderTexture::create(w, h); }
void nodeVisit(engine::Node* self) { self->visit(); }

const JSFunctionSpec kRenderTextureMethods[] = {
    JSB_METHOD("begin", RenderTexture, &RenderTexture::begin, 0),
    JSB_METHOD("beginWithClear", RenderTexture, &RenderTexture::beginWithClear, 4),
    JSB_METHOD("end", RenderTexture, &RenderTexture::end, 0),
    JSB_METHOD("clear", RenderTexture, &RenderTexture::clear, 4),
    JSB_METHOD("getSprite", RenderTexture, &RenderTexture::getSprite, 0),
    JSB_METHOD("isContentLost", RenderTexture, &RenderTexture::isContentLost, 0),
    JS_FS_END};

const JSFunctionSpec kRenderTextureStatics[] = {JSB_STATIC("create", RenderTexture, &create, 2), JS_FS_END};

const JSFunctionSpec kNodeVisit[] = {JSB_METHOD("visit", engine::Node, &nodeVisit, 0), JS_FS_END};

}  // namespace

namespace engine::jsb {

void registerRenderTexture(JSContext* cx, JS::HandleObject global) {
  JS::RootedObject ns(cx, jsb::engineNamespace(cx, global));
  if (!ns) return;
  static const jsb::ClassSpec kSpec = {"RenderTexture", "engine::RenderTexture",
                                       "engine/script/bindings/RenderTextureBindings", "js_engine_RenderTexture_"};
  jsb::registerClass<RenderTexture, engine::Node>(cx, ns, kSpec, jsb::noConstructor, kRenderTextureMethods,
                                                  kRenderTextureStatics);
  // Node.visit, unless the Node class's own table defines it.
  jsb::addMethods<engine::Node>(cx, "Node", kNodeVisit, nullptr, jsb::AddedAs::TableEntryUnlessDefined);
}

}  // namespace engine::jsb
