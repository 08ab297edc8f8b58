// TorviAnalytics: one analytics back end (the analytics manager keeps a list of them).
// Texts are NUL-terminated byte strings; a null text counts as empty. Operations whose base
// version does nothing may be left alone by a back end.
// Thread safety: GL thread.
#pragma once

class TorviAnalytics {
 public:
  virtual ~TorviAnalytics() {}

  virtual bool InitAnalyticsSDK() = 0;
  virtual void CleanupAnalyticsSDK() = 0;
  virtual void SendEvent(const char* id, const char* label) = 0;
  virtual void SendEvent(const char* id, const char* label, const char* extra) = 0;
  virtual void SendEvent(const char* id, const char* label, int count) = 0;
  // The answer stays valid until the next GetConfigParams call.
  virtual const char* GetConfigParams(const char* key) = 0;
  virtual void HandleOpenUrl(const char* url) = 0;
  virtual void DidBecomeActive() = 0;
  virtual void ReportMission(const char* id, int state, const char* reason) {}
  virtual void ReportPlayerInfo(const char* account, int level, const char* extra) {}
  virtual void sendSocialEvent(const char* msg, const char* icon, int type) = 0;
  virtual void sendSocialEvent(const char* msg, const char* caption, const char* desc, const char* link,
                               const char* imgurl, int type) = 0;
  virtual void RequestFacebookId(int type) {}
  virtual void RequestFacebookFriends() {}
  virtual const char* GetAnalyticsAppKey() = 0;
};
