// Script class `Zyn.GameAnalyticsMgr` over ZynGameAnalyticsMgr: no parent, counted constructor
// (0 arguments). Script-made managers are separate from the shared one and start stopped.
#include "Classes/platform/ZynGameAnalyticsMgr.h"
#include "engine/script/ClassBinding.h"
#include "shared/extendtojsbinding.h"

namespace jsb = engine::jsb;

JSClass* jsb_ZynGameAnalyticsMgr_class = nullptr;
JS::PersistentRootedObject* jsb_ZynGameAnalyticsMgr_prototype = nullptr;

namespace {

using Mgr = ZynGameAnalyticsMgr;

const jsb::ClassSpec kSpec = {"GameAnalyticsMgr", "ZynGameAnalyticsMgr", "shared/extendtojsbinding",
                              "js_extendtojsbinding_ZynGameAnalyticsMgr_"};

// The managers are not engine objects: autorelease has nothing to hand over.
void autoreleaseNothing(Mgr*) {}

}  // namespace

JSB_DEFINE_FINALIZE(extendtojsbinding, ZynGameAnalyticsMgr)
JSB_DEFINE_CTOR_HOOK(extendtojsbinding, ZynGameAnalyticsMgr)
JSB_DEFINE_CONSTRUCTOR(extendtojsbinding, ZynGameAnalyticsMgr, ::engine::jsb::countedConstructor<ZynGameAnalyticsMgr, 0>)
JSB_DEFINE_METHOD_OVERLOADS(extendtojsbinding, ZynGameAnalyticsMgr, sendSocialEvent,
    static_cast<void (Mgr::*)(const char*, const char*, const char*, const char*, const char*, int)>(&Mgr::sendSocialEvent),
    static_cast<void (Mgr::*)(const char*, const char*, int)>(&Mgr::sendSocialEvent))

JSB_DEFINE_METHOD_OVERLOADS(extendtojsbinding, ZynGameAnalyticsMgr, PushEvent,
    static_cast<void (Mgr::*)(const char*, const char*, const char*)>(&Mgr::PushEvent),
    static_cast<void (Mgr::*)(const char*, const char*)>(&Mgr::PushEvent))

JSB_DEFINE_METHOD(extendtojsbinding, ZynGameAnalyticsMgr, HandleOpenUrl, &Mgr::HandleOpenUrl)
JSB_DEFINE_METHOD(extendtojsbinding, ZynGameAnalyticsMgr, DidBecomeActive, &Mgr::DidBecomeActive)
JSB_DEFINE_METHOD(extendtojsbinding, ZynGameAnalyticsMgr, RequestFacebookId, &Mgr::RequestFacebookId)
JSB_DEFINE_METHOD(extendtojsbinding, ZynGameAnalyticsMgr, RequestFacebookFriends, &Mgr::RequestFacebookFriends)
JSB_DEFINE_METHOD(extendtojsbinding, ZynGameAnalyticsMgr, GetConfigParams, &Mgr::GetConfigParams)
JSB_DEFINE_METHOD(extendtojsbinding, ZynGameAnalyticsMgr, StopAnalyticsSystem, &Mgr::StopAnalyticsSystem)
JSB_DEFINE_METHOD(extendtojsbinding, ZynGameAnalyticsMgr, ReportMission, &Mgr::ReportMission)
JSB_DEFINE_METHOD(extendtojsbinding, ZynGameAnalyticsMgr, autorelease, &autoreleaseNothing)
JSB_DEFINE_METHOD(extendtojsbinding, ZynGameAnalyticsMgr, SendSocialSDKMSG, &Mgr::SendSocialSDKMSG)
JSB_DEFINE_METHOD(extendtojsbinding, ZynGameAnalyticsMgr, SendFacebookIdMSG, &Mgr::SendFacebookIdMSG)
JSB_DEFINE_METHOD(extendtojsbinding, ZynGameAnalyticsMgr, StartAnalyticsSystem, &Mgr::StartAnalyticsSystem)
JSB_DEFINE_METHOD(extendtojsbinding, ZynGameAnalyticsMgr, ReportPlayerInfo, &Mgr::ReportPlayerInfo)
JSB_DEFINE_METHOD(extendtojsbinding, ZynGameAnalyticsMgr, PushEventCount, &Mgr::PushEventCount)
JSB_DEFINE_STATIC(extendtojsbinding, ZynGameAnalyticsMgr, sharedAnalyticsMgr, &Mgr::sharedAnalyticsMgr)
JSB_DEFINE_STATIC(extendtojsbinding, ZynGameAnalyticsMgr, purgeSharedAnalyticsMgr, &Mgr::purgeSharedAnalyticsMgr)

void js_register_extendtojsbinding_ZynGameAnalyticsMgr(JSContext* cx, JS::HandleObject ns) {
  static const JSFunctionSpec methods[] = {
      JSB_NATIVE("HandleOpenUrl", js_extendtojsbinding_ZynGameAnalyticsMgr_HandleOpenUrl, 1),
      JSB_NATIVE("DidBecomeActive", js_extendtojsbinding_ZynGameAnalyticsMgr_DidBecomeActive, 0),
      JSB_NATIVE("RequestFacebookId", js_extendtojsbinding_ZynGameAnalyticsMgr_RequestFacebookId, 1),
      JSB_NATIVE("RequestFacebookFriends", js_extendtojsbinding_ZynGameAnalyticsMgr_RequestFacebookFriends, 0),
      JSB_NATIVE("GetConfigParams", js_extendtojsbinding_ZynGameAnalyticsMgr_GetConfigParams, 1),
      JSB_NATIVE("StopAnalyticsSystem", js_extendtojsbinding_ZynGameAnalyticsMgr_StopAnalyticsSystem, 0),
      JSB_NATIVE("ReportMission", js_extendtojsbinding_ZynGameAnalyticsMgr_ReportMission, 3),
      JSB_NATIVE("sendSocialEvent", js_extendtojsbinding_ZynGameAnalyticsMgr_sendSocialEvent, 3),
      JSB_NATIVE("PushEvent", js_extendtojsbinding_ZynGameAnalyticsMgr_PushEvent, 2),
      JSB_NATIVE("autorelease", js_extendtojsbinding_ZynGameAnalyticsMgr_autorelease, 0),
      JSB_NATIVE("SendSocialSDKMSG", js_extendtojsbinding_ZynGameAnalyticsMgr_SendSocialSDKMSG, 1),
      JSB_NATIVE("SendFacebookIdMSG", js_extendtojsbinding_ZynGameAnalyticsMgr_SendFacebookIdMSG, 2),
      JSB_NATIVE("StartAnalyticsSystem", js_extendtojsbinding_ZynGameAnalyticsMgr_StartAnalyticsSystem, 0),
      JSB_NATIVE("ReportPlayerInfo", js_extendtojsbinding_ZynGameAnalyticsMgr_ReportPlayerInfo, 3),
      JSB_NATIVE("PushEventCount", js_extendtojsbinding_ZynGameAnalyticsMgr_PushEventCount, 3),
      JSB_NATIVE("ctor", js_extendtojsbinding_ZynGameAnalyticsMgr_ctor, 0),
      JS_FS_END};
  static const JSFunctionSpec statics[] = {
      JSB_NATIVE("sharedAnalyticsMgr", js_extendtojsbinding_ZynGameAnalyticsMgr_sharedAnalyticsMgr, 0),
      JSB_NATIVE("purgeSharedAnalyticsMgr", js_extendtojsbinding_ZynGameAnalyticsMgr_purgeSharedAnalyticsMgr, 0),
      JS_FS_END};
  if (!jsb::registerNamedClass<Mgr>(cx, ns, kSpec, js_extendtojsbinding_ZynGameAnalyticsMgr_constructor,
                                  methods, statics, js_extendtojsbinding_ZynGameAnalyticsMgr_finalize,
                                  &jsb_ZynGameAnalyticsMgr_class, &jsb_ZynGameAnalyticsMgr_prototype))
    return;
}
