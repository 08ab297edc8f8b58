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

void js_extendtojsbinding_ZynGameAnalyticsMgr_finalize(JS::GCContext* gcx, JSObject* obj) {
  jsb::emptyFinalize<Mgr>(gcx, obj);
}

bool js_extendtojsbinding_ZynGameAnalyticsMgr_ctor(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::ctorHook<Mgr>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynGameAnalyticsMgr_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::countedConstructor<Mgr, 0>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynGameAnalyticsMgr_sendSocialEvent(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::methodOverloads<
      Mgr,
      static_cast<void (Mgr::*)(const char*, const char*, const char*, const char*, const char*, int)>(
          &Mgr::sendSocialEvent),
      static_cast<void (Mgr::*)(const char*, const char*, int)>(&Mgr::sendSocialEvent)>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynGameAnalyticsMgr_PushEvent(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::methodOverloads<Mgr, static_cast<void (Mgr::*)(const char*, const char*, const char*)>(&Mgr::PushEvent),
                              static_cast<void (Mgr::*)(const char*, const char*)>(&Mgr::PushEvent)>(cx, argc, vp);
}

void js_register_extendtojsbinding_ZynGameAnalyticsMgr(JSContext* cx, JS::HandleObject ns) {
  static const JSFunctionSpec methods[] = {
      JSB_METHOD("HandleOpenUrl", Mgr, &Mgr::HandleOpenUrl, 1),
      JSB_METHOD("DidBecomeActive", Mgr, &Mgr::DidBecomeActive, 0),
      JSB_METHOD("RequestFacebookId", Mgr, &Mgr::RequestFacebookId, 1),
      JSB_METHOD("RequestFacebookFriends", Mgr, &Mgr::RequestFacebookFriends, 0),
      JSB_METHOD("GetConfigParams", Mgr, &Mgr::GetConfigParams, 1),
      JSB_METHOD("StopAnalyticsSystem", Mgr, &Mgr::StopAnalyticsSystem, 0),
      JSB_METHOD("ReportMission", Mgr, &Mgr::ReportMission, 3),
      JSB_NATIVE("sendSocialEvent", js_extendtojsbinding_ZynGameAnalyticsMgr_sendSocialEvent, 3),
      JSB_NATIVE("PushEvent", js_extendtojsbinding_ZynGameAnalyticsMgr_PushEvent, 2),
      JSB_METHOD("autorelease", Mgr, &autoreleaseNothing, 0),
      JSB_METHOD("SendSocialSDKMSG", Mgr, &Mgr::SendSocialSDKMSG, 1),
      JSB_METHOD("SendFacebookIdMSG", Mgr, &Mgr::SendFacebookIdMSG, 2),
      JSB_METHOD("StartAnalyticsSystem", Mgr, &Mgr::StartAnalyticsSystem, 0),
      JSB_METHOD("ReportPlayerInfo", Mgr, &Mgr::ReportPlayerInfo, 3),
      JSB_METHOD("PushEventCount", Mgr, &Mgr::PushEventCount, 3),
      JSB_NATIVE("ctor", js_extendtojsbinding_ZynGameAnalyticsMgr_ctor, 0),
      JS_FS_END};
  static const JSFunctionSpec statics[] = {
      JSB_STATIC("sharedAnalyticsMgr", Mgr, &Mgr::sharedAnalyticsMgr, 0),
      JSB_STATIC("purgeSharedAnalyticsMgr", Mgr, &Mgr::purgeSharedAnalyticsMgr, 0),
      JS_FS_END};
  JSObject* proto = jsb::registerClassWithFinalizer<Mgr>(cx, ns, kSpec, js_extendtojsbinding_ZynGameAnalyticsMgr_constructor,
                                                         methods, statics,
                                                         js_extendtojsbinding_ZynGameAnalyticsMgr_finalize);
  if (!proto) return;
  jsb::TypeRecord* record = jsb::typeRecordOf<Mgr>();
  jsb_ZynGameAnalyticsMgr_class = &record->jsClass;
  jsb_ZynGameAnalyticsMgr_prototype = record->proto;
}
