/*
 * Turns analytics calls into "Key=value|Key=value" texts and hands them to the platform bridge,
 * directly or through the Platform functions. Each event fans out to three senders, while reports,
 * shares and logins are one bridge call each. The texts are built in shared static buffers that
 * the next operation overwrites, so each is sent as soon as it is built. A share stores its type
 * before it starts, and NotifyShareResult reads that type when the result arrives.
 */
#include "Classes/platform/AndroidAnalytics.h"

#include "Classes/platform/BridgeText.h"
#include "Classes/platform/PlatformFunctions.h"
#include "Classes/platform/ZynGameAnalyticsMgr.h"
#include "android/platform-mgr/native/PlatformMgr.h"
#include "engine/base/Log.h"

#include <cstring>
#include <string>

AndroidAnalytics* AndroidAnalytics::mInstance = nullptr;

namespace {

// The parameter text of every AndroidAnalytics operation (GL thread only).
char s_szParams[1024];
// The parameter text of the install-attribution event.
char s_szAppsflyerParams[512];

// Passing null to a %s format or building a std::string from it is undefined, so optional texts go
// through here first.
const char* orEmpty(const char* text) { return text ? text : ""; }

void callBridge(const char* module, const char* action, const char* params) {
  platform::PlatformMgr::getInstance()->call(module, action, params);
}

}  // namespace

void PlatformKpTwAppsflyerEvent(const char* id, const char* extra) {
  formatBridgeText(s_szAppsflyerParams, sizeof s_szAppsflyerParams, "Id=%s|Extra=%s", id, extra);
  platform::PlatformMgr::getInstance()->call("AppsFlyerEvent", s_szAppsflyerParams);
}

AndroidAnalytics* AndroidAnalytics::getInstance() {
  if (!mInstance) mInstance = new AndroidAnalytics();
  return mInstance;
}

AndroidAnalytics::~AndroidAnalytics() {
  // With the pointer cleared, the next getInstance makes a fresh object, both stored types back at
  // 0, instead of returning a freed one.
  if (mInstance == this) mInstance = nullptr;
}

bool AndroidAnalytics::InitAnalyticsSDK() { return true; }

void AndroidAnalytics::CleanupAnalyticsSDK() {}

void AndroidAnalytics::DidBecomeActive() {}

//------------------------------------------------------------------------------------------------
// Events
//------------------------------------------------------------------------------------------------

void AndroidAnalytics::SendEvent(const char* id, const char* label) {
  // The label reaches only the first two senders; the third gets the id with an empty Extra.
  PlatformUMengEvent(id, label, -1);
  PlatformTdEvent(id, label, -1);
  PlatformKpTwAppsflyerEvent(id, "");
}

void AndroidAnalytics::SendEvent(const char* id, const char* label, const char* extra) {
  PlatformUMengEvent(id, label, -1);
  PlatformTdEvent(id, label, -1);
  PlatformKpTwAppsflyerEvent(id, extra);
}

void AndroidAnalytics::SendEvent(const char* id, const char* label, int count) {
  PlatformUMengEvent(id, label, count);
  PlatformTdEvent(id, label, count);
  // A count of 25 is sent as "Extra=25". The text can sit in s_szParams because
  // PlatformKpTwAppsflyerEvent formats into its own buffer; with a shared one, source and
  // destination would overlap.
  formatText(s_szParams, sizeof s_szParams, "%d", count);
  PlatformKpTwAppsflyerEvent(id, s_szParams);
}

//------------------------------------------------------------------------------------------------
// Reports, configuration, links
//------------------------------------------------------------------------------------------------

void AndroidAnalytics::ReportMission(const char* id, int state, const char* reason) {
  // Any state other than 0 and 1, negative ones included, becomes "Failed". The reason is passed
  // on in every state, not just for failures.
  const char* word = state == 0 ? "Begin" : state == 1 ? "Completed" : "Failed";
  formatBridgeText(s_szParams, sizeof s_szParams, "Id=%s|State=%s|FailReason=%s", id, word, reason);
  callBridge("TalkingData", "Mission", s_szParams);
}

void AndroidAnalytics::ReportPlayerInfo(const char* account, int level, const char* extra) {
  // `extra` carries further key=value pairs on purpose, so it is appended as it is.
  formatBridgeText(s_szParams, sizeof s_szParams, "Account=%s|RoleLv=%d|", account, level);
  // The formatted part already ends in "|", so account "a1" at level 30 with the extra "Vip=2"
  // gives "Account=a1|RoleLv=30|Vip=2".
  appendText(s_szParams, sizeof s_szParams, extra);
  callBridge("TalkingData", "SetUserInfo", s_szParams);
}

const char* AndroidAnalytics::GetConfigParams(const char* key) {
  // Every call reuses this one string, so a returned pointer is good only until the next call,
  // whatever its key; copy the text to keep it.
  static std::string* result = new std::string();  // kept for the process
  *result = PlatformGetRemoteCfg(key);
  // strcmp must not be given null, hence the test of the key first. The match is exact and
  // case-sensitive.
  if (key && std::strcmp(key, "CanPay") == 0) *result = "TRUE";
  engine::log("AndroidAnalytics::GetConfigParams [%s]=[%s]", orEmpty(key), result->c_str());
  return result->c_str();
}

void AndroidAnalytics::HandleOpenUrl(const char* url) { PlatformOpenUrl(url); }

const char* AndroidAnalytics::GetAnalyticsAppKey() { return "NOTUSED"; }

//------------------------------------------------------------------------------------------------
// Social
//------------------------------------------------------------------------------------------------

void AndroidAnalytics::sendSocialEvent(const char* msg, const char* icon, int type) {
  // NotifyShareResult receives only a code, so the type has to be stored before the share starts.
  // There is one slot: a second share begun before the first is answered replaces its type.
  mLastShareType = type;
  engine::log("AndroidAnalytics::sendSocialEvent msg:%s, icon:%s, type:%d", orEmpty(msg), orEmpty(icon), type);
  PlatformUMengShare(msg, icon);
}

void AndroidAnalytics::sendSocialEvent(const char* msg, const char* caption, const char* desc, const char* link,
                                       const char* imgurl, int type) {
  mLastShareType = type;
  // Done before the logging and the fallbacks below, which use these pointers as strings.
  msg = orEmpty(msg);
  caption = orEmpty(caption);
  desc = orEmpty(desc);
  link = orEmpty(link);
  imgurl = orEmpty(imgurl);
  engine::log("AndroidAnalytics::sendSocialEvent msg:%s, caption:%s, desc:%s, link:%s, imgurl:%s", msg, caption, desc,
              link, imgurl);
  // The remote configuration may replace the picture and the link of every feed share. Its
  // "share_name" is read first, as the remote side expects, but the name stays the caller's.
  PlatformGetRemoteCfg("share_name");
  std::string image = PlatformGetRemoteCfg("share_image");
  std::string remoteLink = PlatformGetRemoteCfg("share_link");
  if (image.empty()) image = imgurl;
  if (remoteLink.empty()) remoteLink = link;
  // The message fills Name, and the fields do not follow the parameter order (Image comes before
  // Caption), so the arguments must be kept in step with the format.
  formatBridgeText(s_szParams, sizeof s_szParams, "Name=%s|Desc=%s|Image=%s|Caption=%s|Link=%s", msg, desc,
                   image.c_str(), caption, remoteLink.c_str());
  callBridge("Facebook", "FbFeed", s_szParams);
}

void AndroidAnalytics::RequestFacebookId(int type) {
  mFacebookRequestType = type;
  callBridge("Facebook", "FbLogin", nullptr);
}

void AndroidAnalytics::NotifyShareResult(int code) {
  engine::log("AndroidAnalytics::NotifyShareResult %d; mLastShareType:%d", code, mLastShareType);
  // Other codes are only logged. The stored type is not cleared here; it stays until the next
  // share sets it.
  if (code == 0) ZynGameAnalyticsMgr::sharedAnalyticsMgr()->SendSocialSDKMSG(mLastShareType);
}
