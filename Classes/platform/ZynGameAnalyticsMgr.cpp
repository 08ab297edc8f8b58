/*
 * Passes analytics and social requests to a list of heap-allocated back ends and hands results
 * back to the scripts. StartAnalyticsSystem fills and initialises the list, StopAnalyticsSystem
 * (also run by the destructor) empties it, and requests in between walk the list or go to its
 * front entry. A file-wide set of held back ends spans the managers, so it has to change together
 * with their lists. The Send...MSG methods do not use the list: they build script arguments and
 * call the global callbacks directly.
 */
#include "Classes/platform/ZynGameAnalyticsMgr.h"

#include "Classes/platform/AndroidAnalytics.h"
#include "Classes/platform/ScriptCallback.h"
#include "engine/base/Log.h"
#include "engine/platform/UserDefault.h"
#include "engine/base/ScriptEngineManager.h"
#include "engine/script/ScriptConversions.h"

#include <algorithm>
#include <set>

ZynGameAnalyticsMgr* ZynGameAnalyticsMgr::ms_pSharedAnalytics = nullptr;

namespace {

// Every back end held by some manager's list: a back end is added to one list at most.
std::set<TorviAnalytics*>& heldBackEnds() {
  static std::set<TorviAnalytics*> held;
  return held;
}

constexpr size_t kMaxFriends = 15;

}  // namespace

//------------------------------------------------------------------------------------------------
// Life
//------------------------------------------------------------------------------------------------

ZynGameAnalyticsMgr::~ZynGameAnalyticsMgr() {
  StopAnalyticsSystem();
  // A script object made for this manager answers "Invalid Native Object" from now on.
  engine::ScriptEngineManager::plainObjectDestroyed(this);
}

ZynGameAnalyticsMgr* ZynGameAnalyticsMgr::sharedAnalyticsMgr() {
  if (!ms_pSharedAnalytics) ms_pSharedAnalytics = new ZynGameAnalyticsMgr();
  return ms_pSharedAnalytics;
}

void ZynGameAnalyticsMgr::purgeSharedAnalyticsMgr() {
  ZynGameAnalyticsMgr* mgr = ms_pSharedAnalytics;
  // Cleared before the delete, because the destructor runs back-end cleanup: code called from
  // there finds no shared manager instead of one half destroyed.
  ms_pSharedAnalytics = nullptr;
  delete mgr;
}

bool ZynGameAnalyticsMgr::StartAnalyticsSystem() {
  TorviAnalytics* android = AndroidAnalytics::getInstance();
  if (android) {
    // insert().second is true only for a pointer new to the set. On a second start of the same
    // manager it is false and the find below succeeds, so nothing is added or logged, yet
    // InitAnalyticsSDK runs again.
    if (heldBackEnds().insert(android).second) {
      m_vecAnalytics.push_back(android);
    } else if (std::find(m_vecAnalytics.begin(), m_vecAnalytics.end(), android) == m_vecAnalytics.end()) {
      engine::log("ZynGameAnalyticsMgr::StartAnalyticsSystem: the Android back end belongs to another manager");
    }
  }
  // A failure ends the loop with later back ends uninitialised, but all stay in the list, so
  // StopAnalyticsSystem still cleans up and deletes them. An empty list answers true.
  for (TorviAnalytics* backEnd : m_vecAnalytics)
    if (!backEnd->InitAnalyticsSDK()) return false;
  return true;
}

void ZynGameAnalyticsMgr::StopAnalyticsSystem() {
  std::vector<TorviAnalytics*> backEnds;
  // The list is emptied before cleanup starts: a call that comes back to this manager meanwhile
  // reaches no back end, and a nested stop deletes nothing twice.
  backEnds.swap(m_vecAnalytics);
  for (TorviAnalytics* backEnd : backEnds) {
    backEnd->CleanupAnalyticsSDK();
    // The pointer must leave the set along with the object, or a later back end allocated at the
    // same address would look already held.
    heldBackEnds().erase(backEnd);
    delete backEnd;
  }
}

//------------------------------------------------------------------------------------------------
// Requests
//------------------------------------------------------------------------------------------------

void ZynGameAnalyticsMgr::PushEvent(const char* id, const char* label) {
  // The id doubles as the store key, so null is refused here.
  if (!id) return;
  engine::UserDefault* store = engine::UserDefault::getInstance();
  if (store->getBoolForKey(id, false)) return;
  for (TorviAnalytics* backEnd : m_vecAnalytics) backEnd->SendEvent(id, label);
  // Written after the loop whatever the back ends did with the event, since SendEvent gives no
  // answer; from then on this id is skipped.
  store->setBoolForKey(id, true);
  store->flush();
}

// Shares its flag with the two-text version: an id sent through one is skipped by the other.
void ZynGameAnalyticsMgr::PushEvent(const char* id, const char* label, const char* extra) {
  if (!id) return;
  engine::UserDefault* store = engine::UserDefault::getInstance();
  if (store->getBoolForKey(id, false)) return;
  for (TorviAnalytics* backEnd : m_vecAnalytics) backEnd->SendEvent(id, label, extra);
  store->setBoolForKey(id, true);
  store->flush();
}

// Neither reads nor sets the once-only flag, so an id already used with PushEvent still goes out.
// Null texts pass through and count as empty for the back end.
void ZynGameAnalyticsMgr::PushEventCount(const char* id, const char* label, int count) {
  for (TorviAnalytics* backEnd : m_vecAnalytics) backEnd->SendEvent(id, label, count);
}

void ZynGameAnalyticsMgr::ReportPlayerInfo(const char* account, int level, const char* extra) {
  for (TorviAnalytics* backEnd : m_vecAnalytics) backEnd->ReportPlayerInfo(account, level, extra);
}

void ZynGameAnalyticsMgr::ReportMission(const char* id, int state, const char* reason) {
  for (TorviAnalytics* backEnd : m_vecAnalytics) backEnd->ReportMission(id, state, reason);
}

void ZynGameAnalyticsMgr::sendSocialEvent(const char* msg, const char* icon, int type) {
  if (TorviAnalytics* b = first()) b->sendSocialEvent(msg, icon, type);
}

void ZynGameAnalyticsMgr::sendSocialEvent(const char* msg, const char* caption, const char* desc, const char* link,
                                          const char* imgurl, int type) {
  if (TorviAnalytics* b = first()) b->sendSocialEvent(msg, caption, desc, link, imgurl, type);
}

std::string ZynGameAnalyticsMgr::GetConfigParams(const char* key) {
  TorviAnalytics* b = first();
  const char* value = b ? b->GetConfigParams(key) : nullptr;
  // Copied because the back end's pointer lasts only until its next GetConfigParams call. A null
  // answer and an empty list both give the empty string.
  return value ? std::string(value) : std::string();
}

void ZynGameAnalyticsMgr::HandleOpenUrl(const char* url) {
  if (TorviAnalytics* b = first()) b->HandleOpenUrl(url);
}

void ZynGameAnalyticsMgr::DidBecomeActive() {
  if (TorviAnalytics* b = first()) b->DidBecomeActive();
}

void ZynGameAnalyticsMgr::RequestFacebookId(int type) {
  if (TorviAnalytics* b = first()) b->RequestFacebookId(type);
}

void ZynGameAnalyticsMgr::RequestFacebookFriends() {
  if (TorviAnalytics* b = first()) b->RequestFacebookFriends();
}

//------------------------------------------------------------------------------------------------
// Script callbacks
//------------------------------------------------------------------------------------------------

void ZynGameAnalyticsMgr::SendSocialSDKMSG(int type) {
  scriptcallback::call("OnSocialSDKMSGHandle", [&](scriptcallback::Args& a) { a.integer(type); });
}

void ZynGameAnalyticsMgr::SendFacebookIdMSG(const char* id, int type) {
  // A null id is replaced in the log and in the argument alike, since neither %s nor std::string
  // accepts null.
  engine::log("SendFacebookIdMSG:[%s]", id ? id : "");
  scriptcallback::call("OnSocialFacebookIDMSGHandle",
                       [&](scriptcallback::Args& a) { a.text(id ? id : "").integer(type); });
}

void ZynGameAnalyticsMgr::SendFacebookFriendsMSG(const std::vector<std::string>& names,
                                                 const std::vector<std::string>& ids) {
  // The shortest of the three wins: 20 names with 18 ids give 15 rows, 3 names with 2 ids give 2,
  // and the unpaired name is dropped.
  const size_t n = std::min({names.size(), ids.size(), kMaxFriends});
  scriptcallback::call("OnSocialFacebookFriendsMSGHandle", [&](scriptcallback::Args& a) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(n);
    // The order inside a row must match the property names passed below: name first, then
    // facebookid.
    for (size_t i = 0; i < n; ++i) rows.push_back({names[i], ids[i]});
    // Rooted, so that a garbage collection during the conversion cannot take the array away.
    JS::RootedValue list(a.cx);
    if (!engine::jsb::string_rows_to_jsval(a.cx, {"name", "facebookid"}, rows, &list)) {
      JS_ClearPendingException(a.cx);  // out of memory: the argument is null
      list.setNull();
    }
    a.value(list);
  });
}
