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

}  // namespace

JSB_DEFINE_FINALIZE(extendtojsbinding, ZynSkeletonMgr)
JSB_DEFINE_CTOR_HOOK(extendtojsbinding, ZynSkeletonMgr)
JSB_DEFINE_CONSTRUCTOR(extendtojsbinding, ZynSkeletonMgr, ::engine::jsb::countedConstructor<ZynSkeletonMgr, 0>)
JSB_DEFINE_METHOD(extendtojsbinding, ZynSkeletonMgr, InitSkeletonDatas, &ZynSkeletonMgr::InitSkeletonDatas)
JSB_DEFINE_METHOD(extendtojsbinding, ZynSkeletonMgr, CleanSkeletonData, &ZynSkeletonMgr::CleanSkeletonData)
JSB_DEFINE_METHOD(extendtojsbinding, ZynSkeletonMgr, AddSkeletonPart, &ZynSkeletonMgr::AddSkeletonPart)
JSB_DEFINE_METHOD(extendtojsbinding, ZynSkeletonMgr, autorelease, &autoreleaseNothing)
JSB_DEFINE_METHOD(extendtojsbinding, ZynSkeletonMgr, MakeSkeletonData, &ZynSkeletonMgr::MakeSkeletonData)
JSB_DEFINE_STATIC(extendtojsbinding, ZynSkeletonMgr, sharedSkeletonMgr, &ZynSkeletonMgr::sharedSkeletonMgr)
JSB_DEFINE_STATIC(extendtojsbinding, ZynSkeletonMgr, setLayerAndChildTouchPriority, &ZynSkeletonMgr::setLayerAndChildTouchPriority)
JSB_DEFINE_STATIC(extendtojsbinding, ZynSkeletonMgr, purgeSharedSkeletonMgr, &ZynSkeletonMgr::purgeSharedSkeletonMgr)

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
  if (!jsb::registerNamedClass<ZynSkeletonMgr>(cx, ns, kZynSkeletonMgrSpec, js_extendtojsbinding_ZynSkeletonMgr_constructor,
                                  methods, statics, js_extendtojsbinding_ZynSkeletonMgr_finalize,
                                  &jsb_ZynSkeletonMgr_class, &jsb_ZynSkeletonMgr_prototype))
    return;
}
