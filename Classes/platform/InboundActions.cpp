/*
 * Maps action names to handlers that turn a queued Java request into calls on the login back end,
 * the analytics objects or the director. Each handler reads what it needs from its request and
 * keeps no state between calls.
 */
#include "Classes/platform/InboundActions.h"

#include "Classes/platform/AndroidAnalytics.h"
#include "Classes/platform/AndroidSDK.h"
#include "Classes/platform/ZynGameAnalyticsMgr.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"

namespace {

void onLoginResult(const platform::Request& r) {
  AndroidSDK* sdk = AndroidSDK::GetInstance();
  if (!sdk) return;
  std::string uid = r.getString("Uid");
  // A request without a "Uid" becomes result -1, a failed login. The id also serves as the display
  // name.
  sdk->NotifyLoginResult(uid.empty() ? -1 : 0, uid.c_str(), uid.c_str());
}

void onLogoutResult(const platform::Request&) { engine::log("Native logout. TODO"); }

void onExitResult(const platform::Request&) { engine::Director::getInstance()->end(); }

void onShareSuccess(const platform::Request&) { AndroidAnalytics::getInstance()->NotifyShareResult(0); }

void onFbLoginResult(const platform::Request& r) {
  std::string uid = r.getString("Uid");
  engine::log("SendFacebookIdMSG [%s]", uid.c_str());
  // The type comes from the analytics object, not from the request, so it is the value held when
  // this result is handled.
  int type = AndroidAnalytics::getInstance()->mFacebookRequestType;
  ZynGameAnalyticsMgr::sharedAnalyticsMgr()->SendFacebookIdMSG(uid.c_str(), type);
}

void onFbFeedResult(const platform::Request& r) {
  // A missing "Code" reads as -1 and is dropped like a failure.
  if (r.getInt("Code", -1) != 0) return;
  engine::log("onShareSuccess ");
  AndroidAnalytics::getInstance()->NotifyShareResult(0);
}

}  // namespace

NativeModule::ActionTable inboundActionHandlers() {
  return {
      {"LoginResult", onLoginResult},   {"LogoutResult", onLogoutResult}, {"ExitResult", onExitResult},
      {"ShareSuccess", onShareSuccess}, {"FbLoginResult", onFbLoginResult}, {"FbFeedResult", onFbFeedResult},
  };
}
