// PlatformManager: the process-wide front of the platform services, for the program and (through
// the script class qx.PlatformManager) for the scripts.
//
// InitPlatform makes the shared instance with its AndroidPlatform; the static functions forward
// to that platform. Before InitPlatform (or after DestoryPlatform) they log once per call and
// answer the empty text, false or 0 instead of touching a missing instance.
//
// Also declared here, implemented with their own features: the notice-picture download
// (PlatformManagerWebPic.cpp) and the error reports (PlatformManagerReports.cpp).
//
// Thread safety: GL thread.
#pragma once

#include "engine/base/Ref.h"

#include <string>

class IPlatform;
struct JSContext;
class JSErrorReport;

class PlatformManager : public engine::Ref {
 public:
  // A manager without platform implementation (the script constructor makes such separate
  // objects; the shared one is made by InitPlatform).
  PlatformManager() = default;
  ~PlatformManager() override;

  // Makes the shared instance once (a second call does nothing).
  static void InitPlatform();
  // Destroys the shared instance and its platform, if any.
  static void DestoryPlatform();
  static PlatformManager* getSharedManager() { return m_sharedManager; }

  static const char* getMacAddress();
  // Stores a script setting in the key-value store, flushed to disk at once.
  static void setValueForKey(const char* key, const char* value);
  static std::string getValueForKey(const char* key);
  static void openURL(const char* url);
  static bool isNetworkConnected();
  static std::string getVersion();
  static void registerNotification(const char* first, const char* second, int number, const char* text, bool flag);
  static void registerNotificationForDay(const char* first, const char* second, int a, int b, int c,
                                         const char* text, bool flag);
  static void unregisterAllNotifications();
  static std::string getDeviceUid();
  static std::string getDeviceUidType();
  static std::string getDeviceName();
  static const char* getPushTokenString();
  static void registerPushNotification();
  static bool isDebug();
  static int getNetworkType();
  static std::string getDeviceType();
  static std::string getDeviceSystem();
  static std::string getDeviceMemory();

  // -- Notice pictures (PlatformManagerWebPic.cpp) -----------------------------------------------
  static void downloadWebViewPic(const char* picUrl, const char* filePath, const char* clickUrl, unsigned int index,
                                 unsigned int count);

  // -- Error reports (PlatformManagerReports.cpp) ------------------------------------------------
  // Every engine-side report (the director's exceptionLogHook).
  static void ReportExceptionLog(const char* message, const char* tag);
  // The first report of the run only (shares m_sErrorSign with the script-error report).
  static void logerror(const char* message, const char* tag);
  // Set after the first error report of the run.
  static bool m_sErrorSign;
  // The script host's error reporter (installed by the launch handler): logs every script error
  // and warning, and posts the first of the run unless logerror came first.
  static void reportError(JSContext* cx, const char* message, JSErrorReport* report);
  // Posts the report of one script error (its file part, line and message) and sets m_sErrorSign.
  static void uploadScriptError(const char* message, JSErrorReport* report);

 private:
  // The platform of the shared instance, or null (logged) when there is none.
  static const IPlatform* platform(const char* caller);

  IPlatform* m_pPlatform = nullptr;
  static PlatformManager* m_sharedManager;
};

// The build target number of this build (0).
int GetBuildTargetType();
