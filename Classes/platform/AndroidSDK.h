// AndroidSDK: the online-SDK back end over the bridge ("User", "Native", "Pay"; purchases are
// also reported to TalkingData). Results are written into the shared online-SDK manager's map
// and handed to the scripts' "OnMSGOnlineSDKHandle"(kind, result): 1 init, 2 login, 3 payment.
//
// GetInstance answers the most recently made back end (the inbound queue hands login results to
// it); destroying that one leaves none, so results that arrive afterwards are dropped.
// Thread safety: GL thread.
#pragma once

#include "Classes/platform/TorviOnlineSDK.h"

#include <string>

class AndroidSDK : public TorviOnlineSDK {
 public:
  AndroidSDK();
  ~AndroidSDK() override;

  static AndroidSDK* GetInstance() { return mAndroidSDK; }

  // Stores "TRUE" under "E_S_INIT_OK", reports kind 1, answers true.
  bool InitOnlineSDK() override;
  void CleanupOnlineSDK() override;
  // Forgets the user id, then User Login.
  void OnLogin() override;
  bool IsLogined() override { return !mUid.empty(); }
  void OnLogout() override;
  // Native LogoutResult, then User SwitchAccount; the user id stays.
  void OnSwitchAccount() override;
  // Pay Pay with the purchase of the manager's map, then TalkingData ReportPayDone. When the
  // texts do not fit their buffers nothing is sent (a cut order would be a different order).
  void BuyGoods() override;

  void NotifyInitResult();
  // Result 0 with a user id: logged in. Anything else: "FALSE" and "Login faild!". The
  // scripts get kind 2 and `result` either way.
  void NotifyLoginResult(int result, const char* uid, const char* name);
  void NotifyPayResult(int result, const char* message);

  const std::string& uid() const { return mUid; }

 private:
  std::string mUid;
  static AndroidSDK* mAndroidSDK;
};
