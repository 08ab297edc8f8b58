// Script class `Zyn.VexaMovieClip` over VexaMovieClip: parent the engine's sprite class,
// counted constructor. Clips meant to be shown come from the static create; `new` and the
// "ctor" hook make a clip without a skeleton, whose operations do nothing.
#include "Classes/skeleton/VexaMovieClip.h"
#include "engine/2d/Sprite.h"
#include "engine/script/ClassBinding.h"
#include "shared/extendtojsbinding.h"

namespace jsb = engine::jsb;

JSClass* jsb_VexaMovieClip_class = nullptr;
JS::PersistentRootedObject* jsb_VexaMovieClip_prototype = nullptr;

namespace {

const jsb::ClassSpec kVexaMovieClipSpec = {"VexaMovieClip", "VexaMovieClip", "shared/extendtojsbinding",
                                           "js_extendtojsbinding_VexaMovieClip_"};

}  // namespace

void js_extendtojsbinding_VexaMovieClip_finalize(JS::GCContext* gcx, JSObject* obj) {
  jsb::emptyFinalize<VexaMovieClip>(gcx, obj);
}

bool js_extendtojsbinding_VexaMovieClip_ctor(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::ctorHook<VexaMovieClip>(cx, argc, vp);
}

bool js_extendtojsbinding_VexaMovieClip_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::countedConstructor<VexaMovieClip, 0>(cx, argc, vp);
}

// The setters are virtual in the native class, so wing clips behave like their class.
bool js_extendtojsbinding_VexaMovieClip_setScaleX(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::method<VexaMovieClip, &VexaMovieClip::setScaleX>(cx, argc, vp);
}

bool js_extendtojsbinding_VexaMovieClip_setScaleY(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::method<VexaMovieClip, &VexaMovieClip::setScaleY>(cx, argc, vp);
}

bool js_extendtojsbinding_VexaMovieClip_SetWingSuit(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::method<VexaMovieClip, &VexaMovieClip::SetWingSuit>(cx, argc, vp);
}

bool js_extendtojsbinding_VexaMovieClip_setOpacity(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::method<VexaMovieClip, &VexaMovieClip::setOpacity>(cx, argc, vp);
}

bool js_extendtojsbinding_VexaMovieClip_IsActionExist(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::method<VexaMovieClip, &VexaMovieClip::IsActionExist>(cx, argc, vp);
}

bool js_extendtojsbinding_VexaMovieClip_ChangePartSuit(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::method<VexaMovieClip, &VexaMovieClip::ChangePartSuit>(cx, argc, vp);
}

bool js_extendtojsbinding_VexaMovieClip_ChangeSkeSuit(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::method<VexaMovieClip, &VexaMovieClip::ChangeSkeSuit>(cx, argc, vp);
}

bool js_extendtojsbinding_VexaMovieClip_setColor(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::method<VexaMovieClip, &VexaMovieClip::setColor>(cx, argc, vp);
}

bool js_extendtojsbinding_VexaMovieClip_create(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::staticMethod<VexaMovieClip, &VexaMovieClip::create>(cx, argc, vp);
}

void js_register_extendtojsbinding_VexaMovieClip(JSContext* cx, JS::HandleObject ns) {
  static const JSFunctionSpec methods[] = {
      JSB_NATIVE("setScaleX", js_extendtojsbinding_VexaMovieClip_setScaleX, 1),
      JSB_NATIVE("setScaleY", js_extendtojsbinding_VexaMovieClip_setScaleY, 1),
      JSB_NATIVE("SetWingSuit", js_extendtojsbinding_VexaMovieClip_SetWingSuit, 2),
      JSB_NATIVE("setOpacity", js_extendtojsbinding_VexaMovieClip_setOpacity, 1),
      JSB_NATIVE("IsActionExist", js_extendtojsbinding_VexaMovieClip_IsActionExist, 1),
      JSB_NATIVE("ChangePartSuit", js_extendtojsbinding_VexaMovieClip_ChangePartSuit, 2),
      JSB_NATIVE("ChangeSkeSuit", js_extendtojsbinding_VexaMovieClip_ChangeSkeSuit, 3),
      JSB_NATIVE("setColor", js_extendtojsbinding_VexaMovieClip_setColor, 1),
      JSB_NATIVE("ctor", js_extendtojsbinding_VexaMovieClip_ctor, 0),
      JS_FS_END};
  static const JSFunctionSpec statics[] = {
      JSB_NATIVE("create", js_extendtojsbinding_VexaMovieClip_create, 2),
      JS_FS_END};
  JSObject* proto = jsb::registerClassWithFinalizer<VexaMovieClip, engine::Sprite>(
      cx, ns, kVexaMovieClipSpec, js_extendtojsbinding_VexaMovieClip_constructor, methods, statics,
      js_extendtojsbinding_VexaMovieClip_finalize);
  if (!proto) return;
  jsb::TypeRecord* record = jsb::typeRecordOf<VexaMovieClip>();
  jsb_VexaMovieClip_class = &record->jsClass;
  jsb_VexaMovieClip_prototype = record->proto;
}
