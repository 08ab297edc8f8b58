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

#include <cstddef>
#include <string>

namespace engine {
class HttpClient;
class HttpResponse;
}  // namespace engine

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
  // Ten slots, 0 to 9. Per slot n the key-value store holds "WEB_PIC_INDEX_n" (n when a picture is
  // stored, -1 when the slot is empty), "WEB_PIC_FILE_PATH_n" (relative to the writable
  // directory), "WEB_PIC_CLICK_URL_n" and "WEB_PIC_URL_n".
  static constexpr int kWebPicSlots = 10;
  // The most bytes a notice picture's answer may bring.
  static constexpr size_t kWebPicMaxBodyBytes = size_t(8) << 20;
  // The largest width or height of a notice picture that is stored (a cell is 480 x 280 points).
  static constexpr int kWebPicMaxSide = 2048;

  // Notice `index` of a list of `count` notices (`count` 0: every slot becomes empty). Slots from
  // `count` up become empty and are withdrawn; the picture is fetched when its address, its click
  // address or its file changed since it was last stored. An index outside the slots, a negative
  // count or a path that isStorablePicturePath refuses is ignored with a log line. GL thread.
  static void downloadWebViewPic(std::string url, std::string filePath, std::string clickUrl, int index, int count);
  // The picture request's handler: stores a successful answer that decodes as a PNG or JPEG of
  // at most kWebPicMaxSide pixels a side (through a temporary file renamed into place) and its
  // slot's keys, unless the current list no longer holds the slot or has given it another
  // address, or the path is refused now. Failures change nothing; refusals
  // write one log line. GL thread.
  void onDownloadWebViewPicCallBack(engine::HttpClient* node, engine::HttpResponse* response);
  // A notice picture may be stored under `path`, and a stored path may be read back, only when
  // the writable directory's rule lets it through (ZynWritablePath::MayWrite: a plain relative
  // name, short enough, no link, not the updater's manifests nor the settings store, no leading
  // folder that is a file) and no lookup could find the picture instead of another file: for the
  // path and each of its leading folders, no name whose lookup could find it there (through any
  // search path and resolution folder, ZynWritablePath::LookupNamesOf) is a script (".js",
  // ".jsc"), a manifest ("downres.md5", "downresbak.md5", "upgrade/add.cfg"), the settings store,
  // a name the updater's downloaded-files manifest lists, or a name a lookup already finds another
  // file for (a packaged file). `why` gets the reason of a refusal, `plain` the plain form.
  static bool isStorablePicturePath(const std::string& path, std::string* why = nullptr, std::string* plain = nullptr);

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
