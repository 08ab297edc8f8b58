// AndroidAnalytics: the analytics back end over the bridge. Events go to Umeng, TalkingData and
// AppsFlyer; player and mission reports to TalkingData; shares to Umeng and Facebook; remote
// configuration comes from Umeng. It remembers the type of the last Facebook id request and of
// the last share, which the Java side's later answers are paired with.
//
// One process-wide instance (getInstance), owned by the analytics manager whose list holds it;
// its destructor forgets the instance only when it is that instance.
// Thread safety: GL thread (the parameter buffers are shared by all operations).
#pragma once

#include "Classes/platform/TorviAnalytics.h"

class AndroidAnalytics : public TorviAnalytics {
 public:
  // The instance, made (both fields 0) when there is none.
  static AndroidAnalytics* getInstance();
  // The instance or null, without making one.
  static AndroidAnalytics* peekInstance() { return mInstance; }
  ~AndroidAnalytics() override;

  bool InitAnalyticsSDK() override;
  void CleanupAnalyticsSDK() override;
  // Each form: Umeng Event "Id=%s", TalkingData Event "Id=%s", Default AppsFlyerEvent
  // "Id=%s|Extra=%s" (extra: empty, the given text, or the count in decimal).
  void SendEvent(const char* id, const char* label) override;
  void SendEvent(const char* id, const char* label, const char* extra) override;
  void SendEvent(const char* id, const char* label, int count) override;
  // The remote value of `key` ("TRUE" for "CanPay" whatever the remote says).
  const char* GetConfigParams(const char* key) override;
  void HandleOpenUrl(const char* url) override;
  void DidBecomeActive() override;
  // TalkingData Mission "Id=%s|State=%s|FailReason=%s": state 0 Begin, 1 Completed, else Failed.
  void ReportMission(const char* id, int state, const char* reason) override;
  // TalkingData SetUserInfo "Account=%s|RoleLv=%d|" followed by `extra` unchanged (more pairs).
  void ReportPlayerInfo(const char* account, int level, const char* extra) override;
  // Umeng Share "Desc=%s" with msg.
  void sendSocialEvent(const char* msg, const char* icon, int type) override;
  // Facebook FbFeed "Name=%s|Desc=%s|Image=%s|Caption=%s|Link=%s"; the remote values
  // "share_name", "share_image" and "share_link" are read in this order, and the non-empty
  // remote image and link replace imgurl and link (the name is not used).
  void sendSocialEvent(const char* msg, const char* caption, const char* desc, const char* link, const char* imgurl,
                       int type) override;
  // Facebook FbLogin; the type is stored first.
  void RequestFacebookId(int type) override;
  const char* GetAnalyticsAppKey() override;

  // The Java side reported a share: code 0 hands the last share type to the scripts.
  void NotifyShareResult(int code);

  int mFacebookRequestType = 0;
  int mLastShareType = 0;

 private:
  AndroidAnalytics() = default;
  static AndroidAnalytics* mInstance;
};

// One install-attribution event: Default AppsFlyerEvent "Id=%s|Extra=%s".
void PlatformKpTwAppsflyerEvent(const char* id, const char* extra);
