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
#include "shared/extendtojsbinding_methods.h"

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
JSB_DEFINE_CONSTRUCTOR(extendtojsbinding, ZynSkeletonMgr, ::engine::jsb::countedConstructor<ZynSkeletonMgr, 0>)
JSB_DEFINE_LISTED(extendtojsbinding, ZynSkeletonMgr, ZYN_ZYNSKELETONMGR_METHODS)

void js_register_extendtojsbinding_ZynSkeletonMgr(JSContext* cx, JS::HandleObject ns) {
  static const JSFunctionSpec methods[] = {JSB_LISTED_METHODS(extendtojsbinding, ZynSkeletonMgr, ZYN_ZYNSKELETONMGR_METHODS) JS_FS_END};
  static const JSFunctionSpec statics[] = {JSB_LISTED_STATICS(extendtojsbinding, ZynSkeletonMgr, ZYN_ZYNSKELETONMGR_METHODS) JS_FS_END};
  if (!jsb::registerNamedClass<ZynSkeletonMgr>(cx, ns, kZynSkeletonMgrSpec, js_extendtojsbinding_ZynSkeletonMgr_constructor,
                                  methods, statics, js_extendtojsbinding_ZynSkeletonMgr_finalize,
                                  &jsb_ZynSkeletonMgr_class, &jsb_ZynSkeletonMgr_prototype))
    return;
}
