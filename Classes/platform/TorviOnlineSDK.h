// TorviOnlineSDK: the back end of the online-SDK manager (account login and payment).
// Operations whose base version does nothing may be left alone by a back end.
// Thread safety: GL thread.
#pragma once

class TorviOnlineSDK {
 public:
  virtual ~TorviOnlineSDK() {}

  virtual bool InitOnlineSDK() = 0;
  virtual void CleanupOnlineSDK() = 0;
  virtual void OnLogin() = 0;
  virtual bool IsLogined() = 0;
  virtual void OnLogout() = 0;
  virtual void OnSwitchAccount() = 0;
  virtual void BuyGoods() = 0;
  virtual void ShowToolBar(bool show) {}
  virtual void OnWillEnterForeground() {}
  virtual void HandleOpenUrl(const char* url, const char* source) {}
  virtual void ShowUserCenter() {}
  virtual void DidBecomeActive() {}
  virtual void SetServerId(const char* a, const char* b) {}
  virtual void SetRoleId(const char* a, const char* b) {}
  virtual void AppFlyerTrackEvent(const char* a, const char* b) {}
};
