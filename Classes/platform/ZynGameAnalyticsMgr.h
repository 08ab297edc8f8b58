// ZynGameAnalyticsMgr: the one place through which the game reports analytics and social
// actions. It keeps a list of back ends (TorviAnalytics) and hands each request to all of them
// or to the first; it sends once-only events once per installation (flags in the key-value
// store under the event id) and calls the scripts' callbacks for share results and Facebook ids.
//
// A back end is in at most one manager's list, once: starting a manager twice, or starting a
// script-made manager while another holds the back end, adds nothing. A manager deletes the
// back ends of its list when it stops.
// Thread safety: GL thread.
#pragma once

#include <string>
#include <vector>

class TorviAnalytics;

class ZynGameAnalyticsMgr {
 public:
  ZynGameAnalyticsMgr() = default;
  virtual ~ZynGameAnalyticsMgr();

  // The shared manager, made (stopped) on first use.
  static ZynGameAnalyticsMgr* sharedAnalyticsMgr();
  static void purgeSharedAnalyticsMgr();
  static ZynGameAnalyticsMgr* peekSharedAnalyticsMgr() { return ms_pSharedAnalytics; }

  // Adds the Android back end (unless a list already holds it) and initialises every back end;
  // false at the first that fails.
  bool StartAnalyticsSystem();
  // Cleans up and deletes every back end of the list.
  void StopAnalyticsSystem();

  // Once per installation (flag under the key `id`), to every back end.
  void PushEvent(const char* id, const char* label);
  void PushEvent(const char* id, const char* label, const char* extra);
  // Every time, to every back end.
  void PushEventCount(const char* id, const char* label, int count);
  void ReportPlayerInfo(const char* account, int level, const char* extra);
  void ReportMission(const char* id, int state, const char* reason);

  // To the first back end (nothing when the list is empty).
  void sendSocialEvent(const char* msg, const char* icon, int type);
  void sendSocialEvent(const char* msg, const char* caption, const char* desc, const char* link, const char* imgurl,
                       int type);
  std::string GetConfigParams(const char* key);  // empty when the list is empty
  void HandleOpenUrl(const char* url);
  void DidBecomeActive();
  void RequestFacebookId(int type);
  void RequestFacebookFriends();

  // Script callbacks (called only when the global function is defined).
  void SendSocialSDKMSG(int type);                           // "OnSocialSDKMSGHandle"(type)
  void SendFacebookIdMSG(const char* id, int type);          // "OnSocialFacebookIDMSGHandle"(id, type)
  // "OnSocialFacebookFriendsMSGHandle"(friends): one array of at most 15 objects
  // {name, facebookid}, from the two parallel lists.
  void SendFacebookFriendsMSG(const std::vector<std::string>& names, const std::vector<std::string>& ids);

  const std::vector<TorviAnalytics*>& backEnds() const { return m_vecAnalytics; }


 private:
  TorviAnalytics* first() const { return m_vecAnalytics.empty() ? nullptr : m_vecAnalytics.front(); }

  std::vector<TorviAnalytics*> m_vecAnalytics;
  static ZynGameAnalyticsMgr* ms_pSharedAnalytics;
};
