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

JSB_DEFINE_FINALIZE(extendtojsbinding, ZynOnlineSDKMgr)
JSB_DEFINE_CTOR_HOOK(extendtojsbinding, ZynOnlineSDKMgr)
JSB_DEFINE_CONSTRUCTOR(extendtojsbinding, ZynOnlineSDKMgr, ::engine::jsb::countedConstructor<ZynOnlineSDKMgr, 0>)
JSB_DEFINE_METHOD(extendtojsbinding, ZynOnlineSDKMgr, LoginAccount, &Mgr::LoginAccount)
JSB_DEFINE_METHOD(extendtojsbinding, ZynOnlineSDKMgr, HandleOpenUrl, &Mgr::HandleOpenUrl)
JSB_DEFINE_METHOD(extendtojsbinding, ZynOnlineSDKMgr, GetValueForKey, &Mgr::GetValueForKey)
JSB_DEFINE_METHOD(extendtojsbinding, ZynOnlineSDKMgr, SetRoleId, &Mgr::SetRoleId)
JSB_DEFINE_METHOD(extendtojsbinding, ZynOnlineSDKMgr, ShowUserCenter, &Mgr::ShowUserCenter)
JSB_DEFINE_METHOD(extendtojsbinding, ZynOnlineSDKMgr, SwitchAccount, &Mgr::SwitchAccount)
JSB_DEFINE_METHOD(extendtojsbinding, ZynOnlineSDKMgr, ShowToolBar, &Mgr::ShowToolBar)
JSB_DEFINE_METHOD(extendtojsbinding, ZynOnlineSDKMgr, StartOnlineSDKSystem, &Mgr::StartOnlineSDKSystem)
JSB_DEFINE_METHOD(extendtojsbinding, ZynOnlineSDKMgr, IsLogined, &Mgr::IsLogined)
JSB_DEFINE_METHOD(extendtojsbinding, ZynOnlineSDKMgr, BuyGoods, &Mgr::BuyGoods)
JSB_DEFINE_METHOD(extendtojsbinding, ZynOnlineSDKMgr, StopOnlineSDKSystem, &Mgr::StopOnlineSDKSystem)
JSB_DEFINE_METHOD(extendtojsbinding, ZynOnlineSDKMgr, AppFlyerTrackEvent, &Mgr::AppFlyerTrackEvent)
JSB_DEFINE_METHOD(extendtojsbinding, ZynOnlineSDKMgr, SendOnlineSDKMSG, &Mgr::SendOnlineSDKMSG)
JSB_DEFINE_METHOD(extendtojsbinding, ZynOnlineSDKMgr, SetServerId, &Mgr::SetServerId)
JSB_DEFINE_METHOD(extendtojsbinding, ZynOnlineSDKMgr, OnWillEnterForeground, &Mgr::OnWillEnterForeground)
JSB_DEFINE_METHOD(extendtojsbinding, ZynOnlineSDKMgr, autorelease, &autoreleaseNothing)
JSB_DEFINE_METHOD(extendtojsbinding, ZynOnlineSDKMgr, DidBecomeActive, &Mgr::DidBecomeActive)
JSB_DEFINE_METHOD(extendtojsbinding, ZynOnlineSDKMgr, LogoutAccount, &Mgr::LogoutAccount)
JSB_DEFINE_METHOD(extendtojsbinding, ZynOnlineSDKMgr, SetValueForKey, &Mgr::SetValueForKey)
JSB_DEFINE_STATIC(extendtojsbinding, ZynOnlineSDKMgr, sharedOnlineSDKMgr, &Mgr::sharedOnlineSDKMgr)
JSB_DEFINE_STATIC(extendtojsbinding, ZynOnlineSDKMgr, purgeSharedOnlineSDKMgr, &Mgr::purgeSharedOnlineSDKMgr)

void js_register_extendtojsbinding_ZynOnlineSDKMgr(JSContext* cx, JS::HandleObject ns) {
  static const JSFunctionSpec methods[] = {
      JSB_NATIVE("LoginAccount", js_extendtojsbinding_ZynOnlineSDKMgr_LoginAccount, 0),
      JSB_NATIVE("HandleOpenUrl", js_extendtojsbinding_ZynOnlineSDKMgr_HandleOpenUrl, 2),
      JSB_NATIVE("GetValueForKey", js_extendtojsbinding_ZynOnlineSDKMgr_GetValueForKey, 1),
      JSB_NATIVE("SetRoleId", js_extendtojsbinding_ZynOnlineSDKMgr_SetRoleId, 2),
      JSB_NATIVE("ShowUserCenter", js_extendtojsbinding_ZynOnlineSDKMgr_ShowUserCenter, 0),
      JSB_NATIVE("SwitchAccount", js_extendtojsbinding_ZynOnlineSDKMgr_SwitchAccount, 0),
      JSB_NATIVE("ShowToolBar", js_extendtojsbinding_ZynOnlineSDKMgr_ShowToolBar, 1),
      JSB_NATIVE("StartOnlineSDKSystem", js_extendtojsbinding_ZynOnlineSDKMgr_StartOnlineSDKSystem, 0),
      JSB_NATIVE("IsLogined", js_extendtojsbinding_ZynOnlineSDKMgr_IsLogined, 0),
      JSB_NATIVE("BuyGoods", js_extendtojsbinding_ZynOnlineSDKMgr_BuyGoods, 0),
      JSB_NATIVE("StopOnlineSDKSystem", js_extendtojsbinding_ZynOnlineSDKMgr_StopOnlineSDKSystem, 0),
      JSB_NATIVE("AppFlyerTrackEvent", js_extendtojsbinding_ZynOnlineSDKMgr_AppFlyerTrackEvent, 2),
      JSB_NATIVE("SendOnlineSDKMSG", js_extendtojsbinding_ZynOnlineSDKMgr_SendOnlineSDKMSG, 2),
      JSB_NATIVE("SetServerId", js_extendtojsbinding_ZynOnlineSDKMgr_SetServerId, 2),
      JSB_NATIVE("OnWillEnterForeground", js_extendtojsbinding_ZynOnlineSDKMgr_OnWillEnterForeground, 0),
      JSB_NATIVE("autorelease", js_extendtojsbinding_ZynOnlineSDKMgr_autorelease, 0),
      JSB_NATIVE("DidBecomeActive", js_extendtojsbinding_ZynOnlineSDKMgr_DidBecomeActive, 0),
      JSB_NATIVE("LogoutAccount", js_extendtojsbinding_ZynOnlineSDKMgr_LogoutAccount, 0),
      JSB_NATIVE("SetValueForKey", js_extendtojsbinding_ZynOnlineSDKMgr_SetValueForKey, 2),
      JSB_NATIVE("ctor", js_extendtojsbinding_ZynOnlineSDKMgr_ctor, 0),
      JS_FS_END};
  static const JSFunctionSpec statics[] = {
      JSB_NATIVE("sharedOnlineSDKMgr", js_extendtojsbinding_ZynOnlineSDKMgr_sharedOnlineSDKMgr, 0),
      JSB_NATIVE("purgeSharedOnlineSDKMgr", js_extendtojsbinding_ZynOnlineSDKMgr_purgeSharedOnlineSDKMgr, 0),
      JS_FS_END};
  if (!jsb::registerNamedClass<Mgr>(cx, ns, kSpec, js_extendtojsbinding_ZynOnlineSDKMgr_constructor,
                                  methods, statics, js_extendtojsbinding_ZynOnlineSDKMgr_finalize,
                                  &jsb_ZynOnlineSDKMgr_class, &jsb_ZynOnlineSDKMgr_prototype))
    return;
}
