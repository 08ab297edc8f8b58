// ZynOnlineSDKMgr: the scripts' door to the account and payment SDK. It owns the back end
// (TorviOnlineSDK), forwards requests to it, and keeps a map of named texts through which the
// scripts and the back end exchange build constants, the purchase to make and the results
// ("E_S_..." keys). Results reach the scripts through "OnMSGOnlineSDKHandle"(kind, result).
// Thread safety: GL thread.
#pragma once

#include <map>
#include <string>

class TorviOnlineSDK;

class ZynOnlineSDKMgr {
 public:
  // Empty map but for "E_S_BUILD_TARGET" = "kp-tw-ko"; no back end.
  ZynOnlineSDKMgr();
  virtual ~ZynOnlineSDKMgr();

  static ZynOnlineSDKMgr* sharedOnlineSDKMgr();
  static void purgeSharedOnlineSDKMgr();
  static ZynOnlineSDKMgr* peekSharedOnlineSDKMgr() { return ms_pSharedOnlineSDK; }

  // The back end the managers make when they start (the Android one). Tests may install their
  // own factory; nullptr restores the default.
  using BackEndFactory = TorviOnlineSDK* (*)();
  static void setBackEndFactory(BackEndFactory factory);

  // The value under `key` or the empty text; valid until the key is written again.
  const char* GetValueForKey(const char* key) const;
  void SetValueForKey(const char* key, const char* value);

  // Makes the back end (a running one is stopped first), stores the account channel and the
  // payment type, and answers the back end's initialisation.
  bool StartOnlineSDKSystem();
  void StopOnlineSDKSystem();
  bool isStarted() const { return m_pOnlineSDK != nullptr; }

  void LoginAccount();
  bool IsLogined();
  void LogoutAccount();
  void SwitchAccount();
  void ShowToolBar(bool show);
  void OnWillEnterForeground();
  void HandleOpenUrl(const char* url, const char* source);
  void ShowUserCenter();
  void DidBecomeActive();
  void SetServerId(const char* a, const char* b);
  void SetRoleId(const char* a, const char* b);
  void AppFlyerTrackEvent(const char* a, const char* b);
  // Only when "E_S_PAY_DATA" is exactly "TRUE"; then "FALSE" is stored (with or without back end).
  void BuyGoods();

  // "OnMSGOnlineSDKHandle"(kind, result), when the scripts define it.
  void SendOnlineSDKMSG(int kind, int result);


 private:
  TorviOnlineSDK* m_pOnlineSDK = nullptr;
  std::map<std::string, std::string> m_mapValues;
  static ZynOnlineSDKMgr* ms_pSharedOnlineSDK;
};
