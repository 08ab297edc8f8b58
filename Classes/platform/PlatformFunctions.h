// The native side's view of the device and the outside services.
//
// Device functions call static methods of the Java device class com/korvel/platform/PlatformGame
// (looked up on every call; a missing class or method, or a Java exception, gives the empty
// text, 0 or no action, as each function says). Bridge functions send named calls through
// platform::PlatformMgr (the answer is dropped unless a function says otherwise).
//
// Thread safety: GL thread (the shared parameter buffer of the bridge functions assumes it).
// The device functions use the calling thread's Java environment.
#pragma once

#include <string>

// -- Device class ------------------------------------------------------------------------------
std::string PlatformGetDeviceId();                 // "jniGetDeviceId"; empty when missing
int PlatformGetAccountChannel();                   // "jniGetAccountChannel"; 0 when missing
int PlatformGetNetworkState();                     // "jniGetNetworkState"; 1 = connected
std::string PlatformGetAppVersion();               // "jniGetAppVersion"
void PlatformOpenUrl(const char* url);             // "jniOpenUrl"
std::string PlatformGetDeviceIdType();             // "jniGetDeviceIdType"
std::string PlatformGetDeviceName();               // "jniGetDeviceName"
void PlatformAddNotification(const char* key, int number, const char* text);  // "jniAddNotification"
void PlatformAddNotificationInWeek(const char* key, int a, int b, int c, const char* text);
void PlatformDelAllNotification();                 // "delAllNotification"
int PlatformGetNetType();                          // "jniGetNetType"
// The generic device query: a "Cmd=..." text in, the answer text back unparsed.
std::string PlatformGameCall(const char* command);  // "jniPlatformGameCall"

// -- Bridge calls ------------------------------------------------------------------------------
void PlatformLogin();                               // User Login
void PlatformChangeUid();                           // Native LogoutResult, then User SwitchAccount
void PlatformBuy(const char* order);                // Pay Pay with the order text unchanged
void PlatformUMengEvent(const char* id, const char* label, int count);  // Umeng Event "Id=%s"
void PlatformUMengShare(const char* description, const char* extra);    // Umeng Share "Desc=%s"
void PlatformTdEvent(const char* id, const char* label, int count);     // TalkingData Event "Id=%s"
// Umeng GetCfg "Key=%s": the answer's "Value", or the empty text.
std::string PlatformGetRemoteCfg(const char* key);
// PlatformGetRemoteCfg read as a decimal integer; `defaultValue` when absent, empty or not a number.
int PlatformGetRemoteCfgInt(const char* key, int defaultValue);

// -- No call ------------------------------------------------------------------------------------
std::string PlatformGetNickName();  // always the empty text on this platform
int PlatformIsLogined();            // always 0
