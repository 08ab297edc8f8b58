// Script classes of the menus, in the core set (namespace `engine`):
//   MenuItem (NodeRGBA)           create([callback[, target]]), activate, selected, unselected,
//                                 setEnabled, isEnabled, isSelected, rect, getDelegate,
//                                 SetClickMusicName, getClickMusicName, setCallback(fn[, target])
//   MenuItemLabel (MenuItem)      create(label[, callback[, target]]), getLabel, setLabel, setString,
//                                 setDisabledColor, getDisabledColor
//   MenuItemFont (MenuItemLabel)  create(text[, callback[, target]]), setFontSizeObj,
//                                 fontSizeObj, setFontNameObj, fontNameObj; statics
//                                 setFontSize, fontSize, setFontName, fontName
//   MenuItemAtlasFont (MenuItemLabel) create(text, charMapFile, itemWidth, itemHeight,
//                                 startChar[, callback[, target]]) (startChar a one-letter text)
//   MenuItemSprite (MenuItem)     create(normal, selected[, disabled][, callback[, target]])
//   MenuItemImage (MenuItemSprite) create(normalFile, selectedFile[, disabledFile][, callback[, target]])
//   MenuItemToggle (MenuItem)     create(items[, callback[, target]]) (an array of items),
//                                 getSelectedIndex, setSelectedIndex, selectedItem, addSubItem
//   Menu (Layer)                  create(item, ...) or create(items), getMenuSate, isEnabled,
//                                 setEnabled, alignItemsVertically([padding]),
//                                 alignItemsHorizontally([padding])
//   MenuItemDelegate              the script object getDelegate answers for a native delegate:
//                                 selectMenuItemCallback(item, selected) calls the native one
// A callback is the item's script tap handler: called at each activation, after the target's
// selector, with the item as argument and `target` (or the item) as this. It is rooted by the
// item and released with it or when replaced. The menu-item `setDelegate` is a hand-written
// addition of the game (its own set).
#include "engine/2d/Menu.h"
#include "engine/2d/MenuItem.h"
#include "engine/2d/Sprite.h"
#include "engine/base/Log.h"
#include "engine/script/ClassBinding.h"
#include "engine/script/EngineBindings.h"
#include "engine/script/bindings/CoreBindings.h"
#include "engine/script/ScriptCall.h"
#include "engine/script/ScriptHost.h"

#include <js/Array.h>

#include <algorithm>
#include <vector>

// Items and menus made by a "ctor" hook or `new` are initialised as their create() does.
namespace engine::jsb {
// The specialisation has to appear before the first use that would instantiate
// NativeFactory<MenuItem>, such as the ctor hook in kItemMethods. For that reason it stands ahead
// of the method tables.
template <>
struct NativeFactory<MenuItem> {
  static MenuItem* create() {
    auto* item = new MenuItem();
    // Both target and selector are null, so such an item has no native callback; script can add a
    // tap handler later with setCallback.
    item->initWithTarget(nullptr, nullptr);
    return item;
  }
};
template <>
struct NativeFactory<Menu> {
  // The object is returned as new made it, apart from init, with no release or autorelease here.
  // Its first reference is thus left to the caller of the factory.
  static Menu* create() {
    auto* menu = new Menu();
    menu->init();
    return menu;
  }
};
}  // namespace engine::jsb

namespace {

namespace jsb = engine::jsb;
using engine::Menu;
using engine::MenuItem;
using engine::MenuItemAtlasFont;
using engine::MenuItemDelegate;
using engine::MenuItemFont;
using engine::MenuItemImage;
using engine::MenuItemLabel;
using engine::MenuItemSprite;
using engine::MenuItemToggle;
using engine::Node;

// Function and target are both rooted under this name, and drop looks them up by it again. addRoot
// and findRoot must therefore keep using the same constant.
constexpr const char* kTapRoot = "MenuItemTap";

jsb::ClassSpec classNames(const char* scriptName, const char* nativeName, const char* prefix) {
  return jsb::ClassSpec{scriptName, nativeName, "engine/script/bindings/MenuBindings", prefix};
}


// [SECTION] the script tap handler
class ScriptTapHandler : public engine::MenuItemTapHandler {
 public:
  // The owner is stored in canonical form, because roots are filed and found by address and the
  // same item can have different addresses when seen through different base classes.
  ScriptTapHandler(JSContext* cx, MenuItem* item, JS::HandleObject fn, JS::HandleObject target)
      : m_pOwner(jsb::canonicalPointer(item)) {
    m_fn = jsb::addRoot(cx, fn, kTapRoot, m_pOwner);
    // Without a target m_target stays 0, which onTap reads as "use the item as this".
    if (target) m_target = jsb::addRoot(cx, target, kTapRoot, m_pOwner);
  }
  // Destroying the handler gives up its roots, so replacing or removing the handler on an item
  // lets the old function and target be collected.
  ~ScriptTapHandler() override {
    drop(m_fn);
    drop(m_target);
  }

  void onTap(MenuItem* item) override {
    engine::ScriptHost* host = engine::ScriptHost::getInstance();
    JSContext* cx = host->getGlobalContext();
    // The id is looked up at each tap and no object pointer is kept in the handler, since a moving
    // collector could change the object's address between taps.
    JSObject* fnObj = m_fn ? jsb::rootedObject(m_fn) : nullptr;
    if (!cx || !fnObj) return;  // the script host went first: its roots went with it
    // The function is rooted before anything else runs, as creating the item's script object below
    // may collect garbage.
    JS::RootedObject fn(cx, fnObj);
    // A tap comes from native code, where the context need not be in any realm. Entering the
    // function's own realm makes the objects created for the call belong to the right global.
    JSAutoRealm realm(cx, fn);
    JS::RootedObject self(cx, m_target ? jsb::rootedObject(m_target) : nullptr);
    // The array starts out as undefined, so if no script object can be had for the item the
    // function still runs and gets undefined as its argument.
    JS::RootedValueArray<1> args(cx);
    JSObject* itemObj = jsb::getOrCreateObject(cx, item);
    if (itemObj) args[0].setObject(*itemObj);
    // The item's object takes the place of a target that was not given, and also of one whose root
    // no longer exists.
    if (!self) self = itemObj;
    JS::RootedValue fnVal(cx, JS::ObjectValue(*fn));
    JS::RootedValue ignored(cx);
    // The handler's return value is dropped, so a script function cannot influence the activation
    // through it.
    jsb::callFunctionValue(cx, self, fnVal, args, &ignored);
  }

 private:
  // Only a root that is still this item's (a restarted host hands out ids again).
  void drop(jsb::RootId id) {
    // An id of 0 stands for "never rooted", the normal case for a handler without a target.
    if (!id) return;
    JSObject* obj = jsb::rootedObject(id);
    // Say this handler held id 5 and the host was restarted, after which 5 was given to another
    // item's function. The lookup with this owner and that object does not answer 5, so the other
    // item's root is left alone.
    if (obj && jsb::findRoot(m_pOwner, kTapRoot, obj) == id) jsb::removeRoot(id);
  }

  // Serves only as a key for the root table; this class never reads through it, so it does not
  // keep the item alive.
  const void* m_pOwner;
  jsb::RootId m_fn = 0;
  jsb::RootId m_target = 0;
};

// The trailing (callback[, target]) of a create call or setCallback, from args[first].
// Returns false with an error raised when they are not a function and an object.
bool readCallback(const jsb::CallSite& site, unsigned first, JS::MutableHandleObject fn,
                  JS::MutableHandleObject target) {
  const JS::CallArgs& args = site.args;
  // A missing callback is a success. fn and target stay as the caller set them up, that is null,
  // and installCallback then does nothing.
  if (args.length() <= first) return true;
  // An explicit null in the callback position is refused here, unlike a missing one.
  // itemSetCallback accepts null only because it tests for it before calling this.
  if (!args[first].isObject() || !JS::IsCallable(&args[first].toObject()))
    return site.fail(jsb::kErrorProcessingArguments);
  fn.set(&args[first].toObject());
  // A null or undefined target counts as not given, so the item becomes this. Any other value that
  // is not an object, such as the number 5, raises an error. Arguments beyond the target are not
  // looked at; callers limit the count themselves.
  if (args.length() > first + 1 && !args[first + 1].isNullOrUndefined()) {
    if (!args[first + 1].isObject()) return site.fail(jsb::kErrorProcessingArguments);
    target.set(&args[first + 1].toObject());
  }
  return true;
}

// With no function the item is left as it is, including a handler it already has; removing one
// takes unregisterScriptTapHandler. The new handler is handed over to the item and not kept here.
void installCallback(JSContext* cx, MenuItem* item, JS::HandleObject fn, JS::HandleObject target) {
  if (fn) item->registerScriptTapHandler(new ScriptTapHandler(cx, item, fn, target));
}

// Answers the item's script object (get-or-create) as the call's result.
bool returnItem(JSContext* cx, const JS::CallArgs& args, MenuItem* item) {
  // A native create that gave no item is answered with null and counts as a successful call, so
  // script has to test the result and will see no exception.
  if (!item) {
    args.rval().setNull();
    return true;
  }
  JS::RootedValue v(cx);
  if (!jsb::toValue(cx, item, &v)) return false;
  args.rval().set(v);
  return true;
}

// A node argument (required).
bool nodeArg(const jsb::CallSite& site, unsigned i, Node** out) {
  // The index must be below the argument count, because args[i] does no lookup for missing
  // arguments. The create functions check argc before they come here.
  jsb::Arg<Node*> a;
  jsb::ArgStatus st = a.convert(site, site.args[i]);
  // Fatal is passed up as it is, without raising another error on top. Other failures only say
  // that the value did not fit, so the error is raised here.
  if (st == jsb::ArgStatus::Fatal) return false;
  if (st != jsb::ArgStatus::Ok) return site.fail(jsb::kErrorProcessingArguments);
  *out = a.get();
  return true;
}

bool stringArg(const jsb::CallSite& site, unsigned i, std::string* out) {
  jsb::Arg<std::string> a;
  // Any status other than Ok ends in the same processing error; the output string is written only
  // on success.
  if (a.convert(site, site.args[i]) != jsb::ArgStatus::Ok) return site.fail(jsb::kErrorProcessingArguments);
  *out = a.get();
  return true;
}

bool isCallableArg(const JS::CallArgs& args, unsigned i) {
  // The length test comes first, so callers may ask about a position past the last argument and
  // get false.
  return args.length() > i && args[i].isObject() && JS::IsCallable(&args[i].toObject());
}

// [SECTION] MenuItem
bool itemCreate(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  jsb::CallSite site{cx, args, jsb::typeRecordOf<MenuItem>(), __LINE__};
  if (argc > 2) return jsb::raiseArgCount(cx);
  JS::RootedObject fn(cx), target(cx);
  // Arguments are checked before the native item is made, so a bad callback fails the call without
  // leaving an unused item behind. The other create functions keep the same order.
  if (!readCallback(site, 0, &fn, &target)) return false;
  MenuItem* item = MenuItem::create();
  installCallback(cx, item, fn, target);
  return returnItem(cx, args, item);
}

bool itemSetCallback(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  jsb::CallSite site{cx, args, jsb::typeRecordOf<MenuItem>(), __LINE__};
  // The native object is taken from this before the arguments are looked at, so a call on a wrong
  // object fails regardless of what was passed.
  MenuItem* item = jsb::thisNativeOf<MenuItem>(site);
  if (!item) return false;
  if (argc < 1 || argc > 2) return jsb::raiseArgCount(cx);
  // setCallback(null) removes the handler, and a target passed along with it is ignored. This
  // branch must come before readCallback, which would reject the null.
  if (args[0].isNullOrUndefined()) {
    item->unregisterScriptTapHandler();
  } else {
    JS::RootedObject fn(cx), target(cx);
    if (!readCallback(site, 0, &fn, &target)) return false;
    installCallback(cx, item, fn, target);
  }
  args.rval().setUndefined();
  return true;
}

// The text is owned by the parameter, so the pointer from c_str() is valid only until this wrapper
// returns.
void itemSetClickMusicName(MenuItem* self, std::string name) { self->SetClickMusicName(name.c_str()); }
std::string itemGetClickMusicName(MenuItem* self) { return self->getClickMusicName(); }
engine::Rect itemRect(MenuItem* self) { return self->rect(); }

// Most entries point at the member itself; rect and the click music pair go through wrappers that
// settle the exact parameter and result types. getDelegate answers a MenuItemDelegate, which is
// why that class is registered too.
const JSFunctionSpec kItemMethods[] = {
    JSB_METHOD("activate", MenuItem, &MenuItem::activate, 0),
    JSB_METHOD("selected", MenuItem, &MenuItem::selected, 0),
    JSB_METHOD("unselected", MenuItem, &MenuItem::unselected, 0),
    JSB_METHOD("setEnabled", MenuItem, &MenuItem::setEnabled, 1),
    JSB_METHOD("isEnabled", MenuItem, &MenuItem::isEnabled, 0),
    JSB_METHOD("isSelected", MenuItem, &MenuItem::isSelected, 0),
    JSB_METHOD("rect", MenuItem, &itemRect, 0),
    JSB_METHOD("SetClickMusicName", MenuItem, &itemSetClickMusicName, 1),
    JSB_METHOD("getClickMusicName", MenuItem, &itemGetClickMusicName, 0),
    JSB_METHOD("getDelegate", MenuItem, &MenuItem::getDelegate, 0),
    JSB_NATIVE("setCallback", itemSetCallback, 2),
    JSB_CTOR_HOOK(MenuItem),
    JS_FS_END};
const JSFunctionSpec kItemStatics[] = {JSB_NATIVE("create", itemCreate, 2), JS_FS_END};

// [SECTION] MenuItemLabel
bool labelCreate(JSContext* cx, unsigned argc, JS::Value* vp) {
  // The label takes position 0, so the callback is read from position 1. This offset has to follow
  // any change to the leading arguments.
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  jsb::CallSite site{cx, args, jsb::typeRecordOf<MenuItemLabel>(), __LINE__};
  if (argc < 1 || argc > 3) return jsb::raiseArgCount(cx);
  Node* label = nullptr;
  if (!nodeArg(site, 0, &label)) return false;
  JS::RootedObject fn(cx), target(cx);
  if (!readCallback(site, 1, &fn, &target)) return false;
  MenuItemLabel* item = MenuItemLabel::create(label);
  // The check is needed because the handler's constructor takes the item's address as the owner of
  // its roots; a null item would file them under no owner.
  if (item) installCallback(cx, item, fn, target);
  return returnItem(cx, args, item);
}

// These wrappers pass values straight through and add no checks of their own, so limits on labels,
// texts or colours are those of the engine's methods.
void labelSetLabel(MenuItemLabel* self, Node* label) { self->setLabel(label); }
void labelSetString(MenuItemLabel* self, std::string text) { self->setString(text); }
Node* labelGetLabel(MenuItemLabel* self) { return self->getLabel(); }
void labelSetDisabledColor(MenuItemLabel* self, const engine::Color3B& c) { self->setDisabledColor(c); }
engine::Color3B labelGetDisabledColor(MenuItemLabel* self) { return self->getDisabledColor(); }

const JSFunctionSpec kLabelMethods[] = {
    JSB_METHOD("setLabel", MenuItemLabel, &labelSetLabel, 1),
    JSB_METHOD("setString", MenuItemLabel, &labelSetString, 1),
    JSB_METHOD("getLabel", MenuItemLabel, &labelGetLabel, 0),
    JSB_METHOD("setDisabledColor", MenuItemLabel, &labelSetDisabledColor, 1),
    JSB_METHOD("getDisabledColor", MenuItemLabel, &labelGetDisabledColor, 0),
    JS_FS_END};
const JSFunctionSpec kLabelStatics[] = {JSB_NATIVE("create", labelCreate, 3), JS_FS_END};

// [SECTION] MenuItemFont, MenuItemAtlasFont
bool fontCreate(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  jsb::CallSite site{cx, args, jsb::typeRecordOf<engine::MenuItemFont>(), __LINE__};
  if (argc < 1 || argc > 3) return jsb::raiseArgCount(cx);
  std::string text;
  if (!stringArg(site, 0, &text)) return false;
  JS::RootedObject fn(cx), target(cx);
  if (!readCallback(site, 1, &fn, &target)) return false;
  engine::MenuItemFont* item = engine::MenuItemFont::create(text);
  if (item) installCallback(cx, item, fn, target);
  return returnItem(cx, args, item);
}

bool atlasFontCreate(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  jsb::CallSite site{cx, args, jsb::typeRecordOf<engine::MenuItemAtlasFont>(), __LINE__};
  // Five arguments are required and two are optional: seven is the full call with callback and
  // target.
  if (argc < 5 || argc > 7) return jsb::raiseArgCount(cx);
  std::string text, map, start;
  jsb::Arg<int32_t> w, h;
  if (!stringArg(site, 0, &text) || !stringArg(site, 1, &map)) return false;
  // Width and height are converted as 32-bit integers and in order, so when both are wrong the
  // error arises from the width.
  if (w.convert(site, args[2]) != jsb::ArgStatus::Ok || h.convert(site, args[3]) != jsb::ArgStatus::Ok)
    return site.fail(jsb::kErrorProcessingArguments);
  if (!stringArg(site, 4, &start)) return false;
  // size() counts bytes, not letters. An empty text is refused, and so is one character that takes
  // more than one byte in the string, since the native create receives a single char.
  if (start.size() != 1) return site.fail(jsb::kErrorProcessingArguments);
  JS::RootedObject fn(cx), target(cx);
  if (!readCallback(site, 5, &fn, &target)) return false;
  engine::MenuItemAtlasFont* item = engine::MenuItemAtlasFont::create(text, map, w.get(), h.get(), start[0]);
  if (item) installCallback(cx, item, fn, target);
  return returnItem(cx, args, item);
}

// The functions without a self parameter act on the class-wide font settings of MenuItemFont; the
// ones below whose names end in Obj act on a single item.
void fontSetSize(uint32_t size) { engine::MenuItemFont::setFontSize(size); }
uint32_t fontGetSize() { return engine::MenuItemFont::fontSize(); }
void fontSetName(std::string name) { engine::MenuItemFont::setFontName(name); }
std::string fontGetName() { return engine::MenuItemFont::fontName(); }
void fontSetSizeObj(engine::MenuItemFont* self, uint32_t size) { self->setFontSizeObj(size); }
uint32_t fontSizeObj(engine::MenuItemFont* self) { return self->fontSizeObj(); }
void fontSetNameObj(engine::MenuItemFont* self, std::string name) { self->setFontNameObj(name); }
std::string fontNameObj(engine::MenuItemFont* self) { return self->fontNameObj(); }

const JSFunctionSpec kFontMethods[] = {
    JSB_METHOD("setFontSizeObj", engine::MenuItemFont, &fontSetSizeObj, 1),
    JSB_METHOD("fontSizeObj", engine::MenuItemFont, &fontSizeObj, 0),
    JSB_METHOD("setFontNameObj", engine::MenuItemFont, &fontSetNameObj, 1),
    JSB_METHOD("fontNameObj", engine::MenuItemFont, &fontNameObj, 0),
    JS_FS_END};
const JSFunctionSpec kFontStatics[] = {
    JSB_NATIVE("create", fontCreate, 3),
    JSB_STATIC("setFontSize", engine::MenuItemFont, &fontSetSize, 1),
    JSB_STATIC("fontSize", engine::MenuItemFont, &fontGetSize, 0),
    JSB_STATIC("setFontName", engine::MenuItemFont, &fontSetName, 1),
    JSB_STATIC("fontName", engine::MenuItemFont, &fontGetName, 0),
    JS_FS_END};
const JSFunctionSpec kAtlasFontStatics[] = {JSB_NATIVE("create", atlasFontCreate, 7), JS_FS_END};

// [SECTION] MenuItemSprite, MenuItemImage
// create(a, b[, c][, callback[, target]]): the images (nodes or file names) end at the first
// function argument; after two or three images come at most the callback and its target.
template <typename Item, typename Image>
bool spriteLikeCreate(JSContext* cx, unsigned argc, JS::Value* vp, Item* (*make)(const Image&, const Image&,
                                                                                   const Image&),
                      bool (*read)(const jsb::CallSite&, unsigned, Image*)) {
  // Common body for sprite and image items. make is the native create, and read converts one image
  // argument, either a node or a file name, and raises the error itself when that fails.
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  jsb::CallSite site{cx, args, jsb::typeRecordOf<Item>(), __LINE__};
  if (argc < 2 || argc > 5) return jsb::raiseArgCount(cx);
  // Finds where the images end. (a, b, fn) has a function at index 2, so two images; (a, b, c, fn,
  // t) has three; (a, b) gives min(2, 3) = 2. In (a, b, null, fn) the null is not callable, so it
  // fills the third image and the callback is read from index 3.
  unsigned images = isCallableArg(args, 2) ? 2 : std::min(argc, 3u);
  // Catches calls within the overall limit of 5 that carry too much after the images: (a, b, fn,
  // t, x) has two images, and 5 is more than 2 + 2.
  if (argc > images + 2) return jsb::raiseArgCount(cx);
  // The empty braces matter for nodes: they set the pointers to null, so positions that are not
  // read reach make as null, or as an empty string for file names.
  Image list[3] = {};
  // A null second or third image keeps its default value. The first one is always handed to read,
  // even when null, so read decides whether that is acceptable.
  for (unsigned i = 0; i < images; ++i)
    if (!args[i].isNullOrUndefined() || i == 0)
      if (!read(site, i, &list[i])) return false;
  JS::RootedObject fn(cx), target(cx);
  if (!readCallback(site, images, &fn, &target)) return false;
  Item* item = make(list[0], list[1], list[2]);
  if (item) installCallback(cx, item, fn, target);
  return returnItem(cx, args, item);
}

// The odd-looking Node* const& parameters are what const Image& becomes when Image is Node*. The
// signature must match exactly for the function to convert to the make pointer.
MenuItemSprite* makeSprite(Node* const& n, Node* const& s, Node* const& d) { return MenuItemSprite::create(n, s, d); }
MenuItemImage* makeImage(const std::string& n, const std::string& s, const std::string& d) {
  return MenuItemImage::create(n, s, d);
}

bool spriteCreate(JSContext* cx, unsigned argc, JS::Value* vp) {
  // The template arguments are spelled out, so the type record used in errors is that of
  // MenuItemSprite, and nodeArg must have the reader signature for Node*.
  return spriteLikeCreate<MenuItemSprite, Node*>(cx, argc, vp, &makeSprite, &nodeArg);
}
bool imageCreate(JSContext* cx, unsigned argc, JS::Value* vp) {
  return spriteLikeCreate<MenuItemImage, std::string>(cx, argc, vp, &makeImage, &stringArg);
}

// The normal image is taken as a plain node, while the two setters after it take an Optional. This
// parallels spriteLikeCreate, where only the second and third image can be skipped.
void spriteSetNormal(MenuItemSprite* self, Node* n) { self->setNormalImage(n); }
void spriteSetSelected(MenuItemSprite* self, jsb::Optional<Node> n) { self->setSelectedImage(n); }
void spriteSetDisabled(MenuItemSprite* self, jsb::Optional<Node> n) { self->setDisabledImage(n); }
Node* spriteGetNormal(MenuItemSprite* self) { return self->getNormalImage(); }
Node* spriteGetSelected(MenuItemSprite* self) { return self->getSelectedImage(); }
Node* spriteGetDisabled(MenuItemSprite* self) { return self->getDisabledImage(); }

const JSFunctionSpec kSpriteMethods[] = {
    JSB_METHOD("setNormalImage", MenuItemSprite, &spriteSetNormal, 1),
    JSB_METHOD("setSelectedImage", MenuItemSprite, &spriteSetSelected, 1),
    JSB_METHOD("setDisabledImage", MenuItemSprite, &spriteSetDisabled, 1),
    JSB_METHOD("getNormalImage", MenuItemSprite, &spriteGetNormal, 0),
    JSB_METHOD("getSelectedImage", MenuItemSprite, &spriteGetSelected, 0),
    JSB_METHOD("getDisabledImage", MenuItemSprite, &spriteGetDisabled, 0),
    JS_FS_END};
const JSFunctionSpec kSpriteStatics[] = {JSB_NATIVE("create", spriteCreate, 5), JS_FS_END};
const JSFunctionSpec kImageStatics[] = {JSB_NATIVE("create", imageCreate, 5), JS_FS_END};

// [SECTION] MenuItemToggle
// The MenuItems of an array argument; false with an error raised when it is not one.
bool itemsOfArray(const jsb::CallSite& site, JS::HandleValue v, std::vector<MenuItem*>* out) {
  // On failure the output may already hold the items converted so far; callers must return at once
  // and not use it.
  JSContext* cx = site.cx;
  bool isArray = false;
  // A value that is no array, including null, undefined or a single item, gets the processing
  // error. Array-like objects with just a length are not accepted either.
  if (!v.isObject() || !JS::IsArrayObject(cx, v, &isArray) || !isArray)
    return site.fail(jsb::kErrorProcessingArguments);
  JS::RootedObject array(cx, &v.toObject());
  uint32_t length = 0;
  if (!JS::GetArrayLength(cx, array, &length)) return false;
  JS::RootedValue element(cx);
  // The length is read once, before the loop. If reading an element runs script that shortens the
  // array, the missing positions read as undefined and go through conversion like any other value.
  for (uint32_t i = 0; i < length; ++i) {
    if (!JS_GetElement(cx, array, i, &element)) return false;
    jsb::Arg<MenuItem*> a;
    // Null entries are not skipped as they are for Sequence.create; every element goes through the
    // converter, and the first that does not fit ends the whole call.
    jsb::ArgStatus st = a.convert(site, element);
    if (st == jsb::ArgStatus::Fatal) return false;
    if (st != jsb::ArgStatus::Ok) return site.fail(jsb::kErrorProcessingArguments);
    out->push_back(a.get());
  }
  return true;
}

bool toggleCreate(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  jsb::CallSite site{cx, args, jsb::typeRecordOf<MenuItemToggle>(), __LINE__};
  if (argc < 1 || argc > 3) return jsb::raiseArgCount(cx);
  std::vector<MenuItem*> items;
  if (!itemsOfArray(site, args[0], &items)) return false;
  JS::RootedObject fn(cx), target(cx);
  if (!readCallback(site, 1, &fn, &target)) return false;
  // Native target and selector are null because the script callback does not use that route; it is
  // installed as a tap handler right after. An empty array gets this far and is passed on as an
  // empty list.
  MenuItemToggle* toggle = MenuItemToggle::createWithTarget(nullptr, nullptr, items);
  if (toggle) installCallback(cx, toggle, fn, target);
  return returnItem(cx, args, toggle);
}

uint32_t toggleGetIndex(MenuItemToggle* self) { return self->getSelectedIndex(); }
// The index is passed on without comparing it with the number of sub-items.
void toggleSetIndex(MenuItemToggle* self, uint32_t i) { self->setSelectedIndex(i); }
MenuItem* toggleSelectedItem(MenuItemToggle* self) { return self->selectedItem(); }
void toggleAddSubItem(MenuItemToggle* self, MenuItem* item) { self->addSubItem(item); }

const JSFunctionSpec kToggleMethods[] = {
    JSB_METHOD("getSelectedIndex", MenuItemToggle, &toggleGetIndex, 0),
    JSB_METHOD("setSelectedIndex", MenuItemToggle, &toggleSetIndex, 1),
    JSB_METHOD("selectedItem", MenuItemToggle, &toggleSelectedItem, 0),
    JSB_METHOD("addSubItem", MenuItemToggle, &toggleAddSubItem, 1),
    JS_FS_END};
const JSFunctionSpec kToggleStatics[] = {JSB_NATIVE("create", toggleCreate, 3), JS_FS_END};

// [SECTION] Menu
bool menuCreate(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  jsb::CallSite site{cx, args, jsb::typeRecordOf<Menu>(), __LINE__};
  std::vector<MenuItem*> items;
  bool isArray = false;
  // Only a single argument that is an array is unpacked. create(item) with one menu item also has
  // one argument but falls through to the loop, as do several arguments. With no argument the loop
  // does not run and the menu is created from an empty list.
  if (argc == 1 && args[0].isObject() && JS::IsArrayObject(cx, args[0], &isArray) && isArray) {
    if (!itemsOfArray(site, args[0], &items)) return false;
  } else {
    for (unsigned i = 0; i < argc; ++i) {
      jsb::Arg<MenuItem*> a;
      // The same conversion and error rules as in itemsOfArray apply, so both ways of calling
      // reject a wrong item alike.
      jsb::ArgStatus st = a.convert(site, args[i]);
      if (st == jsb::ArgStatus::Fatal) return false;
      if (st != jsb::ArgStatus::Ok) return site.fail(jsb::kErrorProcessingArguments);
      items.push_back(a.get());
    }
  }
  Menu* menu = Menu::createWithItems(items);
  JS::RootedValue v(cx);
  // returnItem cannot be used here, since it takes a MenuItem and a Menu is a Layer. The result is
  // converted into a rooted value first and reaches the caller only when that succeeds.
  if (!jsb::toValue(cx, menu, &v)) return false;
  args.rval().set(v);
  return true;
}

// The state leaves as a plain 32-bit integer, so script compares it with numbers.
int32_t menuGetState(Menu* self) { return self->getMenuSate(); }
// Each alignment has one wrapper per argument count. The form without padding calls the engine
// without a number, so the default spacing is defined there and not repeated here.
void menuAlignV0(Menu* self) { self->alignItemsVertically(); }
void menuAlignV1(Menu* self, float padding) { self->alignItemsVertically(padding); }
void menuAlignH0(Menu* self) { self->alignItemsHorizontally(); }
void menuAlignH1(Menu* self, float padding) { self->alignItemsHorizontally(padding); }
void menuSetEnabled(Menu* self, bool e) { self->setEnabled(e); }
bool menuIsEnabled(Menu* self) { return self->isEnabled(); }

const JSFunctionSpec kMenuMethods[] = {
    JSB_METHOD("getMenuSate", Menu, &menuGetState, 0),
    JSB_METHOD("setEnabled", Menu, &menuSetEnabled, 1),
    JSB_METHOD("isEnabled", Menu, &menuIsEnabled, 0),
    JSB_METHOD_OVERLOADS("alignItemsVertically", Menu, 1, &menuAlignV0, &menuAlignV1),
    JSB_METHOD_OVERLOADS("alignItemsHorizontally", Menu, 1, &menuAlignH0, &menuAlignH1),
    JSB_CTOR_HOOK(Menu),
    JS_FS_END};
// As with Sequence, the number of items is open, so create is a raw native that reads its own
// arguments.
const JSFunctionSpec kMenuStatics[] = {JSB_NATIVE("create", menuCreate, 0), JS_FS_END};

// Lets script trigger a native delegate: the call goes to whatever implementation the object
// behind self has.
void delegateSelect(MenuItemDelegate* self, MenuItem* item, bool selected) { self->selectMenuItemCallback(item, selected); }
const JSFunctionSpec kDelegateMethods[] = {
    JSB_METHOD("selectMenuItemCallback", MenuItemDelegate, &delegateSelect, 2), JS_FS_END};

// [SECTION] registration
}  // namespace

namespace engine::jsb {

void registerMenuClasses(JSContext* cx, JS::HandleObject global) {
  using namespace engine;
  // Unlike registerActionClasses, this function is given the global object and has to look up the
  // namespace itself. If that gives nothing, it returns before registering any class.
  JS::RootedObject ns(cx, jsb::engineNamespace(cx, global));
  if (!ns) return;
  // NodeRGBA must already be registered at this point, as must Layer for Menu further down; both
  // come from the node classes. Within this function MenuItem comes first because the item classes
  // build on it, directly or through another one.
  jsb::registerClass<MenuItem, NodeRGBA>(cx, ns, classNames("MenuItem", "engine::MenuItem", "js_engine_MenuItem_"),
                                         jsb::noConstructor, kItemMethods, kItemStatics);
  jsb::registerClass<MenuItemLabel, MenuItem>(
      cx, ns, classNames("MenuItemLabel", "engine::MenuItemLabel", "js_engine_MenuItemLabel_"),
      jsb::noConstructor, kLabelMethods, kLabelStatics);
  jsb::registerClass<MenuItemFont, MenuItemLabel>(
      cx, ns, classNames("MenuItemFont", "engine::MenuItemFont", "js_engine_MenuItemFont_"), jsb::noConstructor,
      kFontMethods, kFontStatics);
  // Its parent is MenuItemLabel and not MenuItemFont, so the font size and font name methods are
  // not available on atlas items.
  jsb::registerClass<MenuItemAtlasFont, MenuItemLabel>(
      cx, ns, classNames("MenuItemAtlasFont", "engine::MenuItemAtlasFont", "js_engine_MenuItemAtlasFont_"),
      jsb::noConstructor, nullptr, kAtlasFontStatics);
  jsb::registerClass<MenuItemSprite, MenuItem>(
      cx, ns, classNames("MenuItemSprite", "engine::MenuItemSprite", "js_engine_MenuItemSprite_"),
      jsb::noConstructor, kSpriteMethods, kSpriteStatics);
  // Passing no method table is enough here: the image setters and getters are those of the parent
  // MenuItemSprite, which therefore has to be registered first.
  jsb::registerClass<MenuItemImage, MenuItemSprite>(
      cx, ns, classNames("MenuItemImage", "engine::MenuItemImage", "js_engine_MenuItemImage_"),
      jsb::noConstructor, nullptr, kImageStatics);
  jsb::registerClass<MenuItemToggle, MenuItem>(
      cx, ns, classNames("MenuItemToggle", "engine::MenuItemToggle", "js_engine_MenuItemToggle_"),
      jsb::noConstructor, kToggleMethods, kToggleStatics);
  // Menu is the one class in this function with a constructor of its own; objects it creates go
  // through the initialisation in NativeFactory<Menu>.
  jsb::registerClass<Menu, Layer>(cx, ns, classNames("Menu", "engine::Menu", "js_engine_Menu_"),
                                  jsb::countedConstructor<Menu, 0>, kMenuMethods, kMenuStatics);
  // Has neither a parent nor a create. Script gets such an object from a menu item's getDelegate.
  jsb::registerClass<MenuItemDelegate>(
      cx, ns, classNames("MenuItemDelegate", "engine::MenuItemDelegate", "js_engine_MenuItemDelegate_"),
      jsb::noConstructor, kDelegateMethods, nullptr);
}

}  // namespace engine::jsb
