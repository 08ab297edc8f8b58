// Script class `Zyn.OnlineSDKMgr` over ZynOnlineSDKMgr: no parent, counted constructor
// (0 arguments). Script-made managers have their own map; a back end they start still reports
// into the shared manager's map.
#include "Classes/platform/ZynOnlineSDKMgr.h"
#include "engine/script/ClassBinding.h"
#include "shared/extendtojsbinding.h"
#include "shared/extendtojsbinding_methods.h"

namespace jsb = engine::jsb;

// Null until registration; registerNamedClass gets its address in
// js_register_extendtojsbinding_ZynOnlineSDKMgr.
JSClass* jsb_ZynOnlineSDKMgr_class = nullptr;
// This points to a rooted handle and not to the prototype itself. SpiderMonkey's collector may
// move objects and then updates the handle, so read the object through it each time instead of
// keeping a raw JSObject pointer.
JS::PersistentRootedObject* jsb_ZynOnlineSDKMgr_prototype = nullptr;

namespace {

using Mgr = ZynOnlineSDKMgr;

// The first name is the one scripts use, without the Zyn prefix. The last string must match the
// start of the generated function names, which join the module and class arguments of the
// JSB_DEFINE macros.
const jsb::ClassSpec kSpec = {"OnlineSDKMgr", "ZynOnlineSDKMgr", "shared/extendtojsbinding",
                              "js_extendtojsbinding_ZynOnlineSDKMgr_"};

// The managers are not engine objects: autorelease has nothing to hand over.
void autoreleaseNothing(Mgr*) {}

}  // namespace

JSB_DEFINE_FINALIZE(extendtojsbinding, ZynOnlineSDKMgr)
JSB_DEFINE_CONSTRUCTOR(extendtojsbinding, ZynOnlineSDKMgr, ::engine::jsb::countedConstructor<ZynOnlineSDKMgr, 0>)
JSB_DEFINE_LISTED(extendtojsbinding, ZynOnlineSDKMgr, ZYN_ZYNONLINESDKMGR_METHODS)

void js_register_extendtojsbinding_ZynOnlineSDKMgr(JSContext* cx, JS::HandleObject ns) {
  static const JSFunctionSpec methods[] = {JSB_LISTED_METHODS(extendtojsbinding, ZynOnlineSDKMgr, ZYN_ZYNONLINESDKMGR_METHODS) JS_FS_END};
  static const JSFunctionSpec statics[] = {JSB_LISTED_STATICS(extendtojsbinding, ZynOnlineSDKMgr, ZYN_ZYNONLINESDKMGR_METHODS) JS_FS_END};
  if (!jsb::registerNamedClass<Mgr>(cx, ns, kSpec, js_extendtojsbinding_ZynOnlineSDKMgr_constructor,
                                  methods, statics, js_extendtojsbinding_ZynOnlineSDKMgr_finalize,
                                  &jsb_ZynOnlineSDKMgr_class, &jsb_ZynOnlineSDKMgr_prototype))
    return;
}
