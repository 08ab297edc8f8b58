/*
 * Holds at most one account and payment back end and forwards requests to it; without one,
 * requests reach nobody and IsLogined answers false. StartOnlineSDKSystem makes the back end
 * through a replaceable factory, and StopOnlineSDKSystem, also run by the destructor, deletes it.
 * The text map belongs to the manager, not the back end, so its values survive stops and restarts.
 * A purchase needs its map flag set before BuyGoods, which uses the flag up.
 */
#include "Classes/platform/ZynOnlineSDKMgr.h"

#include "Classes/platform/AndroidSDK.h"
#include "Classes/platform/BridgeText.h"
#include "Classes/platform/PlatformFunctions.h"
#include "Classes/platform/ScriptCallback.h"
#include "engine/base/Log.h"
#include "engine/base/ScriptEngineManager.h"

ZynOnlineSDKMgr* ZynOnlineSDKMgr::ms_pSharedOnlineSDK = nullptr;

namespace {

constexpr const char* kBuildTarget = "kp-tw-ko";
constexpr const char* kPayType = "141";

TorviOnlineSDK* makeAndroidSDK() { return new AndroidSDK(); }
// One factory for all managers, read only when a manager starts: changing it leaves a running back
// end alone.
ZynOnlineSDKMgr::BackEndFactory g_factory = makeAndroidSDK;

// The account channel in decimal while it is stored.
char s_szChannel[16];

}  // namespace

ZynOnlineSDKMgr::ZynOnlineSDKMgr() {
  SetValueForKey("E_S_BUILD_TARGET", kBuildTarget);
  engine::log("Build target: [%s]", kBuildTarget);
}

ZynOnlineSDKMgr::~ZynOnlineSDKMgr() {
  StopOnlineSDKSystem();
  // A script object made for this manager answers "Invalid Native Object" from now on.
  engine::ScriptEngineManager::plainObjectDestroyed(this);
}

ZynOnlineSDKMgr* ZynOnlineSDKMgr::sharedOnlineSDKMgr() {
  if (!ms_pSharedOnlineSDK) ms_pSharedOnlineSDK = new ZynOnlineSDKMgr();
  return ms_pSharedOnlineSDK;
}

void ZynOnlineSDKMgr::purgeSharedOnlineSDKMgr() {
  ZynOnlineSDKMgr* mgr = ms_pSharedOnlineSDK;
  // Cleared first, so that back-end cleanup run by the destructor cannot reach the dying manager
  // through the shared pointer.
  ms_pSharedOnlineSDK = nullptr;
  delete mgr;
}

void ZynOnlineSDKMgr::setBackEndFactory(BackEndFactory factory) { g_factory = factory ? factory : makeAndroidSDK; }

//------------------------------------------------------------------------------------------------
// Map
//------------------------------------------------------------------------------------------------

const char* ZynOnlineSDKMgr::GetValueForKey(const char* key) const {
  // A null key means the empty key, here as in SetValueForKey. Looking up with find adds no entry
  // for a missing key, and the caller cannot tell a missing key from an empty value.
  auto it = m_mapValues.find(key ? key : "");
  return it == m_mapValues.end() ? "" : it->second.c_str();
}

void ZynOnlineSDKMgr::SetValueForKey(const char* key, const char* value) {
  m_mapValues[key ? key : ""] = value ? value : "";
}

//------------------------------------------------------------------------------------------------
// Lifecycle
//------------------------------------------------------------------------------------------------

bool ZynOnlineSDKMgr::StartOnlineSDKSystem() {
  // A second start replaces the back end; the earlier one is cleaned up and deleted first.
  StopOnlineSDKSystem();
  // The factory has to return an object, as it is used below without a null test.
  m_pOnlineSDK = g_factory();
  int channel = PlatformGetAccountChannel();
  // Only logged: the start goes on and "0" is stored as the channel.
  if (channel == 0) engine::log("error: Not set abalyid in buildsetting");
  // 16 bytes hold the longest int, "-2147483648", which takes 11 characters and the terminator.
  formatText(s_szChannel, sizeof s_szChannel, "%d", channel);
  SetValueForKey("E_S_ABALY_TYPE", s_szChannel);
  SetValueForKey("E_S_PAY_TYPE", kPayType);
  // Runs last, so the channel and payment type are already in the map during initialisation. After
  // a false answer the back end stays in place: isStarted() is true and requests are forwarded
  // until a stop.
  return m_pOnlineSDK->InitOnlineSDK();
}

void ZynOnlineSDKMgr::StopOnlineSDKSystem() {
  if (!m_pOnlineSDK) return;
  TorviOnlineSDK* backEnd = m_pOnlineSDK;
  // Detached before cleanup, so a request or second stop arriving during CleanupOnlineSDK finds no
  // back end.
  m_pOnlineSDK = nullptr;
  backEnd->CleanupOnlineSDK();
  delete backEnd;
}

//------------------------------------------------------------------------------------------------
// Forwarding
//------------------------------------------------------------------------------------------------

void ZynOnlineSDKMgr::LoginAccount() {
  if (m_pOnlineSDK) m_pOnlineSDK->OnLogin();
}

bool ZynOnlineSDKMgr::IsLogined() { return m_pOnlineSDK ? m_pOnlineSDK->IsLogined() : false; }

void ZynOnlineSDKMgr::LogoutAccount() {
  if (m_pOnlineSDK) m_pOnlineSDK->OnLogout();
}

void ZynOnlineSDKMgr::SwitchAccount() {
  if (m_pOnlineSDK) m_pOnlineSDK->OnSwitchAccount();
}

void ZynOnlineSDKMgr::ShowToolBar(bool show) {
  if (m_pOnlineSDK) m_pOnlineSDK->ShowToolBar(show);
}

void ZynOnlineSDKMgr::OnWillEnterForeground() {
  if (m_pOnlineSDK) m_pOnlineSDK->OnWillEnterForeground();
}

void ZynOnlineSDKMgr::HandleOpenUrl(const char* url, const char* source) {
  if (m_pOnlineSDK) m_pOnlineSDK->HandleOpenUrl(url, source);
}

void ZynOnlineSDKMgr::ShowUserCenter() {
  if (m_pOnlineSDK) m_pOnlineSDK->ShowUserCenter();
}

void ZynOnlineSDKMgr::DidBecomeActive() {
  if (m_pOnlineSDK) m_pOnlineSDK->DidBecomeActive();
}

void ZynOnlineSDKMgr::SetServerId(const char* a, const char* b) {
  if (m_pOnlineSDK) m_pOnlineSDK->SetServerId(a, b);
}

void ZynOnlineSDKMgr::SetRoleId(const char* a, const char* b) {
  if (m_pOnlineSDK) m_pOnlineSDK->SetRoleId(a, b);
}

void ZynOnlineSDKMgr::AppFlyerTrackEvent(const char* a, const char* b) {
  if (m_pOnlineSDK) m_pOnlineSDK->AppFlyerTrackEvent(a, b);
}

void ZynOnlineSDKMgr::BuyGoods() {
  // Compares the text, not the pointer; a missing key reads as empty and so buys nothing.
  if (std::string(GetValueForKey("E_S_PAY_DATA")) != "TRUE") return;
  if (m_pOnlineSDK) m_pOnlineSDK->BuyGoods();
  // Reset after the back end returns, so it still reads "TRUE" during its BuyGoods. Each further
  // purchase needs "TRUE" stored again.
  SetValueForKey("E_S_PAY_DATA", "FALSE");
}

void ZynOnlineSDKMgr::SendOnlineSDKMSG(int kind, int result) {
  // The chain order is the argument order the script sees.
  scriptcallback::call("OnMSGOnlineSDKHandle", [&](scriptcallback::Args& a) { a.integer(kind).integer(result); });
}
