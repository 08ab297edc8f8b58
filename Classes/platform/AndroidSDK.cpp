/*
 * Runs login and purchase requests out through the bridge and brings their results back to the
 * scripts. Inputs and results both travel through the shared manager's string map: BuyGoods reads
 * the order from it, and the Notify methods write their keys first and then send the message, so
 * the scripts find the map already filled. The login state is the stored user id, which OnLogin
 * clears and a successful NotifyLoginResult sets.
 */
#include "Classes/platform/AndroidSDK.h"

#include "Classes/platform/BridgeText.h"
#include "Classes/platform/PlatformFunctions.h"
#include "Classes/platform/ZynOnlineSDKMgr.h"
#include "android/platform-mgr/native/PlatformMgr.h"
#include "engine/base/Log.h"


AndroidSDK* AndroidSDK::mAndroidSDK = nullptr;

namespace {

// The pay text and the purchase report (GL thread only).
char s_szBuffer[512];

ZynOnlineSDKMgr* manager() { return ZynOnlineSDKMgr::sharedOnlineSDKMgr(); }

}  // namespace

// The newest object takes over as the receiver of results, even while an older one still exists.
AndroidSDK::AndroidSDK() { mAndroidSDK = this; }

// Results that arrive after the back end is gone find none and are dropped.
AndroidSDK::~AndroidSDK() {
  // The check keeps a newer back end registered when an older one is destroyed after it was made.
  if (mAndroidSDK == this) mAndroidSDK = nullptr;
}

bool AndroidSDK::InitOnlineSDK() {
  engine::log("AndroidSDK::InitOnlineSDK ");
  engine::log("ZynGameAnalyticsMgr::sharedAnalyticsMgr()->ReportPlayerInfo  is a MUST for Talkinggame");
  // Initialisation has no outside step to wait for, so success is reported before this method
  // returns.
  NotifyInitResult();
  return true;
}

void AndroidSDK::CleanupOnlineSDK() {}

void AndroidSDK::OnLogout() {}

void AndroidSDK::OnLogin() {
  engine::log("AndroidSDK::OnLogin ");
  // Cleared before the request goes out, so IsLogined answers false until a new result arrives.
  mUid.clear();
  PlatformLogin();
}

void AndroidSDK::OnSwitchAccount() {
  engine::log("AndroidSDK::OnSwitchAccount");
  PlatformChangeUid();
}

void AndroidSDK::BuyGoods() {
  engine::log("AndroidSDK::BuyGoods");
  ZynOnlineSDKMgr* map = manager();
  const std::string goodsId = map->GetValueForKey("E_S_PAY_GDID");
  const std::string goodsName = map->GetValueForKey("E_S_PAY_GDNAME");
  const std::string totalMoney = map->GetValueForKey("E_S_PAY_GDPRE");
  const std::string channel = map->GetValueForKey("E_S_ABALY_TYPE");
  const std::string serverId = map->GetValueForKey("E_S_PAY_SVID");
  const std::string roleId = map->GetValueForKey("E_S_PAY_ROLEID");
  const std::string productId = map->GetValueForKey("E_S_PAY_GOODSID");

  char description[128] = {};
  // Channel 3, server 12, role 77 and goods g5 give "3-12-77-g5-1". Bars are kept here and removed
  // when the description goes into the bridge text.
  if (!formatText(description, sizeof description, "%s-%s-%s-%s-1", channel.c_str(), serverId.c_str(), roleId.c_str(),
                  goodsId.c_str())) {
    engine::log("AndroidSDK::BuyGoods: the order description is too long; nothing sent");
    return;
  }
  if (!formatBridgeText(s_szBuffer, sizeof s_szBuffer,
                        "GoodsId=%s|ProductId=%s|GoodsName=%s|TotalMoney=%s|PayDescription=%s|RoleId=%s|GoodsCount=1",
                        goodsId.c_str(), productId.c_str(), goodsName.c_str(), totalMoney.c_str(), description,
                        roleId.c_str())) {
    engine::log("AndroidSDK::BuyGoods: the pay text is too long; nothing sent");
    return;
  }
  // The order must be handed over before the next format call, which overwrites the same buffer.
  // If that report does not fit, the purchase has already been requested.
  PlatformBuy(s_szBuffer);
  // The purchase is reported when it is requested; "Currency" carries the order description.
  if (!formatBridgeText(s_szBuffer, sizeof s_szBuffer, "ProductId=%s|TotalMoney=%s|Currency=%s|GoodsCount=1",
                        productId.c_str(), totalMoney.c_str(), description)) {
    engine::log("AndroidSDK::BuyGoods: the purchase report is too long; not sent");
    return;
  }
  platform::PlatformMgr::getInstance()->call("TalkingData", "ReportPayDone", s_szBuffer);
}

void AndroidSDK::NotifyInitResult() {
  manager()->SetValueForKey("E_S_INIT_OK", "TRUE");
  manager()->SendOnlineSDKMSG(1, 0);
}

void AndroidSDK::NotifyLoginResult(int result, const char* uid, const char* name) {
  const std::string id = uid ? uid : "";
  const std::string nick = name ? name : "";
  engine::log("NotifyLoginResult: result=%d, uid=%s, nikName=%s", result, id.c_str(), nick.c_str());
  ZynOnlineSDKMgr* map = manager();
  // A result of 0 with an empty id is treated as a failure, yet the scripts still receive 0 as the
  // result. They have to read "E_S_LOGIN_OK" to tell the two apart.
  if (result == 0 && !id.empty()) {
    mUid = id;
    map->SetValueForKey("E_S_ACCOUNT_UID", id.c_str());
    map->SetValueForKey("E_S_NAME_NC", nick.c_str());
    map->SetValueForKey("E_S_LOGIN_OK", "TRUE");
  } else {
    // The failure branch leaves mUid as it was.
    map->SetValueForKey("E_S_LOGIN_OK", "FALSE");
    map->SetValueForKey("E_S_ERROR_LAST", "Login faild!");
  }
  map->SendOnlineSDKMSG(2, result);
}

void AndroidSDK::NotifyPayResult(int result, const char* message) {
  ZynOnlineSDKMgr* map = manager();
  if (result != 0) {
    // The error text is written on failure only, so after a later success the map still holds the
    // old one.
    map->SetValueForKey("E_S_ERROR_LAST", message ? message : "");
    map->SetValueForKey("E_S_PAY_OK", "FALSE");
  } else {
    map->SetValueForKey("E_S_PAY_OK", "TRUE");
  }
  map->SendOnlineSDKMSG(3, result);
}
