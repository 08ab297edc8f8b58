// Script class `Zyn.SkeletonMgr` over ZynSkeletonMgr: no parent, counted constructor.
//
// `new SkeletonMgr()` and the "ctor" hook make separate managers (clips only use the shared
// one, reached through the static sharedSkeletonMgr). After purgeSharedSkeletonMgr the script
// object of the purged manager has no native object any more: its calls fail with
// "Invalid Native Object", and sharedSkeletonMgr binds a new object to the new manager.
#include "Classes/skeleton/ZynSkeletonMgr.h"
#include "engine/2d/Node.h"
#include "engine/script/ClassBinding.h"
#include "shared/extendtojsbinding.h"

namespace jsb = engine::jsb;

JSClass* jsb_ZynSkeletonMgr_class = nullptr;
JS::PersistentRootedObject* jsb_ZynSkeletonMgr_prototype = nullptr;

namespace {

const jsb::ClassSpec kZynSkeletonMgrSpec = {"SkeletonMgr", "ZynSkeletonMgr", "shared/extendtojsbinding",
                                            "js_extendtojsbinding_ZynSkeletonMgr_"};

// The script method checks its object and the count only.
void autoreleaseNothing(ZynSkeletonMgr*) {}

void unlinkDyingManager(ZynSkeletonMgr* dying) { jsb::unlinkNative(dying); }

}  // namespace

void js_extendtojsbinding_ZynSkeletonMgr_finalize(JS::GCContext* gcx, JSObject* obj) {
  jsb::emptyFinalize<ZynSkeletonMgr>(gcx, obj);
}

bool js_extendtojsbinding_ZynSkeletonMgr_ctor(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::ctorHook<ZynSkeletonMgr>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynSkeletonMgr_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::countedConstructor<ZynSkeletonMgr, 0>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynSkeletonMgr_InitSkeletonDatas(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::method<ZynSkeletonMgr, &ZynSkeletonMgr::InitSkeletonDatas>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynSkeletonMgr_CleanSkeletonData(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::method<ZynSkeletonMgr, &ZynSkeletonMgr::CleanSkeletonData>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynSkeletonMgr_AddSkeletonPart(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::method<ZynSkeletonMgr, &ZynSkeletonMgr::AddSkeletonPart>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynSkeletonMgr_autorelease(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::method<ZynSkeletonMgr, &autoreleaseNothing>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynSkeletonMgr_MakeSkeletonData(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::method<ZynSkeletonMgr, &ZynSkeletonMgr::MakeSkeletonData>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynSkeletonMgr_sharedSkeletonMgr(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::staticMethod<ZynSkeletonMgr, &ZynSkeletonMgr::sharedSkeletonMgr>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynSkeletonMgr_setLayerAndChildTouchPriority(JSContext* cx, unsigned argc,
                                                                       JS::Value* vp) {
  return jsb::staticMethod<ZynSkeletonMgr, &ZynSkeletonMgr::setLayerAndChildTouchPriority>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynSkeletonMgr_purgeSharedSkeletonMgr(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::staticMethod<ZynSkeletonMgr, &ZynSkeletonMgr::purgeSharedSkeletonMgr>(cx, argc, vp);
}

void js_register_extendtojsbinding_ZynSkeletonMgr(JSContext* cx, JS::HandleObject ns) {
  static const JSFunctionSpec methods[] = {
      JSB_NATIVE("InitSkeletonDatas", js_extendtojsbinding_ZynSkeletonMgr_InitSkeletonDatas, 0),
      JSB_NATIVE("CleanSkeletonData", js_extendtojsbinding_ZynSkeletonMgr_CleanSkeletonData, 1),
      JSB_NATIVE("AddSkeletonPart", js_extendtojsbinding_ZynSkeletonMgr_AddSkeletonPart, 2),
      JSB_NATIVE("autorelease", js_extendtojsbinding_ZynSkeletonMgr_autorelease, 0),
      JSB_NATIVE("MakeSkeletonData", js_extendtojsbinding_ZynSkeletonMgr_MakeSkeletonData, 1),
      JSB_NATIVE("ctor", js_extendtojsbinding_ZynSkeletonMgr_ctor, 0),
      JS_FS_END};
  static const JSFunctionSpec statics[] = {
      JSB_NATIVE("sharedSkeletonMgr", js_extendtojsbinding_ZynSkeletonMgr_sharedSkeletonMgr, 0),
      JSB_NATIVE("setLayerAndChildTouchPriority", js_extendtojsbinding_ZynSkeletonMgr_setLayerAndChildTouchPriority, 2),
      JSB_NATIVE("purgeSharedSkeletonMgr", js_extendtojsbinding_ZynSkeletonMgr_purgeSharedSkeletonMgr, 0),
      JS_FS_END};
  ZynSkeletonMgr::setDestroyListener(unlinkDyingManager);
  JSObject* proto = jsb::registerClassWithFinalizer<ZynSkeletonMgr>(
      cx, ns, kZynSkeletonMgrSpec, js_extendtojsbinding_ZynSkeletonMgr_constructor, methods, statics,
      js_extendtojsbinding_ZynSkeletonMgr_finalize);
  if (!proto) return;
  jsb::TypeRecord* record = jsb::typeRecordOf<ZynSkeletonMgr>();
  jsb_ZynSkeletonMgr_class = &record->jsClass;
  jsb_ZynSkeletonMgr_prototype = record->proto;
}
