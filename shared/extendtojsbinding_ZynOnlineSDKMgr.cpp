// Script class `Zyn.OnlineSDKMgr` over ZynOnlineSDKMgr: no parent, counted constructor
// (0 arguments). Script-made managers have their own map; a back end they start still reports
// into the shared manager's map.
#include "Classes/platform/ZynOnlineSDKMgr.h"
#include "engine/script/ClassBinding.h"
#include "shared/extendtojsbinding.h"

namespace jsb = engine::jsb;

JSClass* jsb_ZynOnlineSDKMgr_class = nullptr;
JS::PersistentRootedObject* jsb_ZynOnlineSDKMgr_prototype = nullptr;

namespace {

using Mgr = ZynOnlineSDKMgr;

const jsb::ClassSpec kSpec = {"OnlineSDKMgr", "ZynOnlineSDKMgr", "shared/extendtojsbinding",
                              "js_extendtojsbinding_ZynOnlineSDKMgr_"};

// The managers are not engine objects: autorelease has nothing to hand over.
void autoreleaseNothing(Mgr*) {}

}  // namespace

void js_extendtojsbinding_ZynOnlineSDKMgr_finalize(JS::GCContext* gcx, JSObject* obj) {
  jsb::emptyFinalize<Mgr>(gcx, obj);
}

bool js_extendtojsbinding_ZynOnlineSDKMgr_ctor(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::ctorHook<Mgr>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynOnlineSDKMgr_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::countedConstructor<Mgr, 0>(cx, argc, vp);
}

void js_register_extendtojsbinding_ZynOnlineSDKMgr(JSContext* cx, JS::HandleObject ns) {
  static const JSFunctionSpec methods[] = {
      JSB_METHOD("LoginAccount", Mgr, &Mgr::LoginAccount, 0),
      JSB_METHOD("HandleOpenUrl", Mgr, &Mgr::HandleOpenUrl, 2),
      JSB_METHOD("GetValueForKey", Mgr, &Mgr::GetValueForKey, 1),
      JSB_METHOD("SetRoleId", Mgr, &Mgr::SetRoleId, 2),
      JSB_METHOD("ShowUserCenter", Mgr, &Mgr::ShowUserCenter, 0),
      JSB_METHOD("SwitchAccount", Mgr, &Mgr::SwitchAccount, 0),
      JSB_METHOD("ShowToolBar", Mgr, &Mgr::ShowToolBar, 1),
      JSB_METHOD("StartOnlineSDKSystem", Mgr, &Mgr::StartOnlineSDKSystem, 0),
      JSB_METHOD("IsLogined", Mgr, &Mgr::IsLogined, 0),
      JSB_METHOD("BuyGoods", Mgr, &Mgr::BuyGoods, 0),
      JSB_METHOD("StopOnlineSDKSystem", Mgr, &Mgr::StopOnlineSDKSystem, 0),
      JSB_METHOD("AppFlyerTrackEvent", Mgr, &Mgr::AppFlyerTrackEvent, 2),
      JSB_METHOD("SendOnlineSDKMSG", Mgr, &Mgr::SendOnlineSDKMSG, 2),
      JSB_METHOD("SetServerId", Mgr, &Mgr::SetServerId, 2),
      JSB_METHOD("OnWillEnterForeground", Mgr, &Mgr::OnWillEnterForeground, 0),
      JSB_METHOD("autorelease", Mgr, &autoreleaseNothing, 0),
      JSB_METHOD("DidBecomeActive", Mgr, &Mgr::DidBecomeActive, 0),
      JSB_METHOD("LogoutAccount", Mgr, &Mgr::LogoutAccount, 0),
      JSB_METHOD("SetValueForKey", Mgr, &Mgr::SetValueForKey, 2),
      JSB_NATIVE("ctor", js_extendtojsbinding_ZynOnlineSDKMgr_ctor, 0),
      JS_FS_END};
  static const JSFunctionSpec statics[] = {
      JSB_STATIC("sharedOnlineSDKMgr", Mgr, &Mgr::sharedOnlineSDKMgr, 0),
      JSB_STATIC("purgeSharedOnlineSDKMgr", Mgr, &Mgr::purgeSharedOnlineSDKMgr, 0),
      JS_FS_END};
  JSObject* proto = jsb::registerClassWithFinalizer<Mgr>(cx, ns, kSpec, js_extendtojsbinding_ZynOnlineSDKMgr_constructor,
                                                         methods, statics, js_extendtojsbinding_ZynOnlineSDKMgr_finalize);
  if (!proto) return;
  jsb::TypeRecord* record = jsb::typeRecordOf<Mgr>();
  jsb_ZynOnlineSDKMgr_class = &record->jsClass;
  jsb_ZynOnlineSDKMgr_prototype = record->proto;
}
