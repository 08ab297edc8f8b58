/*
 * Gives the game static access to one shared IPlatform object. InitPlatform creates it and
 * DestoryPlatform takes it down; in between, each forwarding function fetches it through
 * platform() and passes its arguments on. Before the first and after the second, calls log a
 * message and answer an empty text, false, 0 or do nothing, so callers need no check of their own.
 * Nothing here locks the shared pointer.
 */
#include "Classes/platform/PlatformManager.h"

#include "Classes/platform/AndroidPlatform.h"
#include "engine/base/Log.h"

#include <iostream>

PlatformManager* PlatformManager::m_sharedManager = nullptr;
bool PlatformManager::m_sErrorSign = false;

int GetBuildTargetType() { return 0; }

// After DestoryPlatform the pointer is already null and this delete does nothing.
PlatformManager::~PlatformManager() { delete m_pPlatform; }

void PlatformManager::InitPlatform() {
  // A repeated call keeps the existing manager and its platform.
  if (m_sharedManager) return;
  std::cout << "initPlatform manager" << std::endl;
  // Plainly owned (not autoreleased): it lives until DestoryPlatform.
  m_sharedManager = new PlatformManager();
  // Here the implementation is chosen; the rest of the class works through the IPlatform
  // interface.
  m_sharedManager->m_pPlatform = new AndroidPlatform();
}

void PlatformManager::DestoryPlatform() {
  std::cout << "desoryPlatform manager" << std::endl;
  if (!m_sharedManager) return;
  // The platform goes now even if the manager object lives on through another reference. Setting
  // the pointer to null keeps the destructor from deleting it a second time.
  delete m_sharedManager->m_pPlatform;
  m_sharedManager->m_pPlatform = nullptr;
  // Released, not deleted: a notice-picture request still in flight holds it until its handler
  // has run (without one this deletes it at once).
  m_sharedManager->release();
  // From here on the forwarding functions find no platform, and InitPlatform can make a new
  // manager even while the old one is still held elsewhere.
  m_sharedManager = nullptr;
}

// Callers pass their own name so that the log tells which function was used too early or too late.
// The answer may be null and has to be tested before use.
const IPlatform* PlatformManager::platform(const char* caller) {
  if (m_sharedManager && m_sharedManager->m_pPlatform) return m_sharedManager->m_pPlatform;
  engine::log("PlatformManager::%s: the platform manager is not initialised", caller);
  return nullptr;
}

//------------------------------------------------------------------------------------------------
// Forwarding functions
//------------------------------------------------------------------------------------------------

const char* PlatformManager::getMacAddress() {
  const IPlatform* p = platform("getMacAddress");
  // Both results outlive the manager: the device text sits in a process-wide static and the
  // fallback is a literal.
  return p ? p->getMacAddress() : "";
}

void PlatformManager::setValueForKey(const char* key, const char* value) {
  if (const IPlatform* p = platform("setValueForKey")) p->setValueForKey(key, value);
}

std::string PlatformManager::getValueForKey(const char* key) {
  const IPlatform* p = platform("getValueForKey");
  return p ? p->getValueForKey(key) : std::string();
}

void PlatformManager::openURL(const char* url) {
  if (const IPlatform* p = platform("openURL")) p->openURL(url);
}

bool PlatformManager::isNetworkConnected() {
  const IPlatform* p = platform("isNetworkConnected");
  // Without a platform the answer is the same as for a device that is offline.
  return p ? p->isNetworkConnected() : false;
}

std::string PlatformManager::getVersion() {
  const IPlatform* p = platform("getVersion");
  return p ? p->getVersion() : std::string();
}

void PlatformManager::registerNotification(const char* first, const char* second, int number, const char* text,
                                           bool flag) {
  // The flag is passed through, though AndroidPlatform ignores it.
  if (const IPlatform* p = platform("registerNotification")) p->registerNotification(first, second, number, text, flag);
}

void PlatformManager::registerNotificationForDay(const char* first, const char* second, int a, int b, int c,
                                                 const char* text, bool flag) {
  if (const IPlatform* p = platform("registerNotificationForDay"))
    p->registerNotificationForDay(first, second, a, b, c, text, flag);
}

void PlatformManager::unregisterAllNotifications() {
  if (const IPlatform* p = platform("unregisterAllNotifications")) p->unregisterAllNotifications();
}

std::string PlatformManager::getDeviceUid() {
  const IPlatform* p = platform("getDeviceUid");
  return p ? p->getDeviceUid() : std::string();
}

std::string PlatformManager::getDeviceUidType() {
  const IPlatform* p = platform("getDeviceUidType");
  return p ? p->getDeviceUidType() : std::string();
}

std::string PlatformManager::getDeviceName() {
  const IPlatform* p = platform("getDeviceName");
  // Null is tested separately because building a std::string from a null pointer is undefined.
  // Unlike getMacAddress, this function hands the caller its own copy.
  const char* name = p ? p->getDeviceName() : nullptr;
  return name ? std::string(name) : std::string();
}

const char* PlatformManager::getPushTokenString() {
  const IPlatform* p = platform("getPushTokenString");
  return p ? p->getPushTokenString() : "";
}

void PlatformManager::registerPushNotification() {
  if (const IPlatform* p = platform("registerPushNotification")) p->registerPushNotification();
}

bool PlatformManager::isDebug() {
  const IPlatform* p = platform("isDebug");
  return p ? p->isDebug() : false;
}

int PlatformManager::getNetworkType() {
  const IPlatform* p = platform("getNetworkType");
  // The fallback 0 is also what AndroidPlatform gives for a type other than 1 or 2.
  return p ? p->getNetworkType() : 0;
}

std::string PlatformManager::getDeviceType() {
  const IPlatform* p = platform("getDeviceType");
  return p ? p->getDeviceType() : std::string();
}

std::string PlatformManager::getDeviceSystem() {
  const IPlatform* p = platform("getDeviceSystem");
  return p ? p->getDeviceSystem() : std::string();
}

std::string PlatformManager::getDeviceMemory() {
  const IPlatform* p = platform("getDeviceMemory");
  // An empty text can mean that there is no platform, that the Java call failed, or that Java
  // answered with nothing.
  return p ? p->getDeviceMemory() : std::string();
}
