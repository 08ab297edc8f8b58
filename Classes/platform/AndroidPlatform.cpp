/*
 * Answers the game's platform queries by passing them to the Platform... functions, which ask the
 * Java device class, and keeps settings in the engine's UserDefault store. The device id, its type
 * and the device name come from kept statics, while the version, the network state and the
 * game-call queries go to Java on each call. The two notification methods first join their key
 * parts in a stack buffer. The object has no fields, so its methods can be const.
 */
#include "Classes/platform/AndroidPlatform.h"

#include "Classes/platform/BridgeText.h"
#include "Classes/platform/PlatformFunctions.h"
#include "engine/base/Log.h"
#include "engine/platform/UserDefault.h"

namespace {

// The kept device values: function-local statics, so each is fetched exactly once per process
// even when two threads ask first.
const std::string& keptMacAddress() {
  static const std::string value = PlatformGetDeviceId();
  return value;
}
// Asks for the same id as keptMacAddress but keeps it in its own static. If one first fetch fails
// and the other succeeds, the two differ for the rest of the process.
const std::string& keptDeviceUid() {
  static const std::string value = PlatformGetDeviceId();
  return value;
}
const std::string& keptDeviceUidType() {
  static const std::string value = PlatformGetDeviceIdType();
  return value;
}
const std::string& keptDeviceName() {
  static const std::string value = PlatformGetDeviceName();
  return value;
}

// Notification keys are "first_second", at most 99 bytes (cut at a character boundary).
struct NotificationKey {
  // A longer pair is cut without a report, so two pairs that share their first 99 bytes give the
  // same key.
  char text[100] = {};
  NotificationKey(const char* first, const char* second) { formatText(text, sizeof text, "%s_%s", first, second); }
};

}  // namespace

// The pointer outlives the call because it points into a static string that nothing changes.
const char* AndroidPlatform::getMacAddress() const { return keptMacAddress().c_str(); }

void AndroidPlatform::setValueForKey(const char* key, const char* value) const {
  if (!key) {
    engine::log("AndroidPlatform::setValueForKey: null key ignored");
    return;
  }
  engine::UserDefault* store = engine::UserDefault::getInstance();
  // A null value is stored as empty text, so getValueForKey answers the same for it as for a key
  // that was not stored.
  store->setStringForKey(key, value ? value : "");
  store->flush();
}

std::string AndroidPlatform::getValueForKey(const char* key) const {
  if (!key) return std::string();
  return engine::UserDefault::getInstance()->getStringForKey(key, "");
}

void AndroidPlatform::openURL(const char* url) const { PlatformOpenUrl(url); }

// The 0 that a failed Java call gives also counts as not connected.
bool AndroidPlatform::isNetworkConnected() const { return PlatformGetNetworkState() == 1; }

std::string AndroidPlatform::getVersion() const { return PlatformGetAppVersion(); }

void AndroidPlatform::registerNotification(const char* first, const char* second, int number, const char* text,
                                           bool) const {
  NotificationKey key(first, second);
  PlatformAddNotification(key.text, number, text);
}

void AndroidPlatform::registerNotificationForDay(const char* first, const char* second, int a, int b, int c,
                                                 const char* text, bool) const {
  NotificationKey key(first, second);
  PlatformAddNotificationInWeek(key.text, a, b, c, text);
}

void AndroidPlatform::unregisterAllNotifications() const { PlatformDelAllNotification(); }

std::string AndroidPlatform::getDeviceUid() const { return keptDeviceUid(); }

std::string AndroidPlatform::getDeviceUidType() const { return keptDeviceUidType(); }

const char* AndroidPlatform::getDeviceName() const { return keptDeviceName().c_str(); }

const char* AndroidPlatform::getPushTokenString() const { return "TODO_getPushTokenString"; }

void AndroidPlatform::registerPushNotification() const {}

int AndroidPlatform::getNetworkType() const {
  int type = PlatformGetNetType();
  // A type of 3 becomes 0, the same answer as a failed Java call.
  return (type == 1 || type == 2) ? type : 0;
}

bool AndroidPlatform::isDebug() const { return false; }

std::string AndroidPlatform::getDeviceType() const { return PlatformGameCall("Cmd=PLATFORM_GAME_CMD_DEV_TYPE"); }

std::string AndroidPlatform::getDeviceSystem() const { return PlatformGameCall("Cmd=PLATFORM_GAME_CMD_DEV_OS_VER"); }

std::string AndroidPlatform::getDeviceMemory() const { return PlatformGameCall("Cmd=PLATFORM_GAME_CMD_DEV_MEMSIZE"); }
