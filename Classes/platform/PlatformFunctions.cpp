/*
 * Reaches Java along two paths. Device functions go through callDevice, which looks up the static
 * method, runs a small lambda that makes the JNI call, and turns failures into a fallback value.
 * Bridge functions format a "Key=value" text and send it through PlatformMgr under a module and an
 * action name. Those that format share one buffer, so each must finish its call before the next
 * one starts.
 */
#include "Classes/platform/PlatformFunctions.h"

#include "Classes/platform/BridgeText.h"
#include "android/native/JniHelper.h"
#include "android/platform-mgr/native/PlatformMgr.h"
#include "engine/base/Log.h"

using engine::JniHelper;
using engine::JniLocalFrame;
using engine::JniLocalRef;
using engine::JniMethodInfo;

namespace {

// JNI class names use slashes instead of dots. The method names and signatures below must match
// this Java class exactly, or the lookup fails and the fallback is answered.
constexpr const char* kDeviceClass = "com/korvel/platform/PlatformGame";

// The parameter text of the Umeng/TalkingData events, the share and the remote-configuration
// read: one process-wide buffer, used on the GL thread only.
char s_szParams[512];

// Calls a static method of the device class inside a local frame. `call(env, cls, method)`
// makes the Java call and reads its result (only when no exception is pending). When the
// method is missing, or the call throws (logged, cleared), answers `fallback`.
template <typename T, typename Call>
T callDevice(const char* method, const char* signature, T fallback, Call&& call) {
  // T has to be a plain value such as int, bool or std::string. A Java reference made inside the
  // frame would no longer be valid after the return.
  JniMethodInfo mi;
  if (!JniHelper::getStaticMethodInfo(mi, kDeviceClass, method, signature)) return fallback;
  // Declared before the frame, so it is destroyed after it: the class reference was obtained
  // outside the frame and is not part of it.
  JniLocalRef<jclass> cls(mi.env, mi.classID);
  JniLocalFrame frame(mi.env);
  T result = call(mi.env, mi.classID, mi.methodID);
  // Checked after the call, because a throwing Java method still returns something to native code
  // and that value must not be used. Clearing matters as well, since most JNI functions may not be
  // called while an exception is pending.
  if (JniHelper::clearException(mi.env, method)) return fallback;
  return result;
}

std::string stringResult(JNIEnv* env, jobject answer) {
  // Reading the string with an exception pending is not allowed in JNI. The exception is left
  // pending here so that callDevice can log and clear it.
  if (env->ExceptionCheck()) return std::string();
  return JniHelper::jstring2string(env, static_cast<jstring>(answer));
}

std::string callStringMethod(const char* method) {
  return callDevice<std::string>(method, "()Ljava/lang/String;", std::string(), [](JNIEnv* env, jclass c, jmethodID m) {
    return stringResult(env, env->CallStaticObjectMethod(c, m));
  });
}

// A failed call answers 0, so callers cannot tell it from a real 0 sent by Java.
int callIntMethod(const char* method) {
  return callDevice<int>(method, "()I", 0, [](JNIEnv* env, jclass c, jmethodID m) {
    return static_cast<int>(env->CallStaticIntMethod(c, m));
  });
}

}  // namespace

//------------------------------------------------------------------------------------------------
// Device class
//------------------------------------------------------------------------------------------------

std::string PlatformGetDeviceId() { return callStringMethod("jniGetDeviceId"); }

int PlatformGetAccountChannel() { return callIntMethod("jniGetAccountChannel"); }

int PlatformGetNetworkState() { return callIntMethod("jniGetNetworkState"); }

std::string PlatformGetAppVersion() { return callStringMethod("jniGetAppVersion"); }

void PlatformOpenUrl(const char* url) {
  callDevice<bool>("jniOpenUrl", "(Ljava/lang/String;)V", false, [url](JNIEnv* env, jclass c, jmethodID m) {
    // The Java string is a local reference made inside callDevice's frame, so it needs no release
    // of its own. The lambda runs before callDevice returns, which keeps the captured pointer
    // valid.
    env->CallStaticVoidMethod(c, m, JniHelper::string2jstring(env, url));
    return true;
  });
}

std::string PlatformGetDeviceIdType() { return callStringMethod("jniGetDeviceIdType"); }

std::string PlatformGetDeviceName() { return callStringMethod("jniGetDeviceName"); }

void PlatformAddNotification(const char* key, int number, const char* text) {
  // The signature reads text, int, text, returning void. JNI does not check the arguments against
  // it, so their order and types in the call must be kept in step by hand.
  callDevice<bool>("jniAddNotification", "(Ljava/lang/String;ILjava/lang/String;)V", false,
                   [&](JNIEnv* env, jclass c, jmethodID m) {
                     jstring jkey = JniHelper::string2jstring(env, key);
                     jstring jtext = JniHelper::string2jstring(env, text);
                     env->CallStaticVoidMethod(c, m, jkey, static_cast<jint>(number), jtext);
                     return true;
                   });
}

void PlatformAddNotificationInWeek(const char* key, int a, int b, int c, const char* text) {
  // The class parameter is named cls here because c is already the third number.
  callDevice<bool>("jniAddNotificationInWeek", "(Ljava/lang/String;IIILjava/lang/String;)V", false,
                   [&](JNIEnv* env, jclass cls, jmethodID m) {
                     jstring jkey = JniHelper::string2jstring(env, key);
                     jstring jtext = JniHelper::string2jstring(env, text);
                     env->CallStaticVoidMethod(cls, m, jkey, static_cast<jint>(a), static_cast<jint>(b),
                                               static_cast<jint>(c), jtext);
                     return true;
                   });
}

void PlatformDelAllNotification() {
  // Java's name for this method has no "jni" prefix, unlike the other device methods.
  callDevice<bool>("delAllNotification", "()V", false, [](JNIEnv* env, jclass c, jmethodID m) {
    env->CallStaticVoidMethod(c, m);
    return true;
  });
}

int PlatformGetNetType() { return callIntMethod("jniGetNetType"); }

std::string PlatformGameCall(const char* command) {
  return callDevice<std::string>("jniPlatformGameCall", "(Ljava/lang/String;)Ljava/lang/String;", std::string(),
                                 [command](JNIEnv* env, jclass c, jmethodID m) {
                                   jstring jcommand = JniHelper::string2jstring(env, command);
                                   // The answer is copied into a std::string while the frame is
                                   // still open.
                                   return stringResult(env, env->CallStaticObjectMethod(c, m, jcommand));
                                 });
}

//------------------------------------------------------------------------------------------------
// Bridge calls
//------------------------------------------------------------------------------------------------

void PlatformLogin() {
  engine::log("PlatformLogin");
  platform::PlatformMgr::getInstance()->call("User", "Login", nullptr);
}

void PlatformChangeUid() {
  platform::PlatformMgr* mgr = platform::PlatformMgr::getInstance();
  // This goes out before the account switch, so the logout notice is sent ahead of any new login.
  mgr->call("Native", "LogoutResult", nullptr);
  mgr->call("User", "SwitchAccount", nullptr);
}

// A null order is sent as empty text, whereas Login passes null for its parameters.
void PlatformBuy(const char* order) { platform::PlatformMgr::getInstance()->call("Pay", "Pay", order ? order : ""); }

void PlatformUMengEvent(const char* id, const char* label, int count) {
  // Only the id reaches the Java side; label and count are part of the interface only.
  formatBridgeText(s_szParams, sizeof s_szParams, "Id=%s", id);
  // With "Id=" and the final zero in the 512 bytes, up to 508 bytes of the id fit. A longer one is
  // cut and the event is still sent.
  platform::PlatformMgr::getInstance()->call("Umeng", "Event", s_szParams);
}

void PlatformUMengShare(const char* description, const char* extra) {
  // The extra text is not sent.
  formatBridgeText(s_szParams, sizeof s_szParams, "Desc=%s", description);
  platform::PlatformMgr::getInstance()->call("Umeng", "Share", s_szParams);
}

void PlatformTdEvent(const char* id, const char* label, int count) {
  // As with the Umeng event, label and count are not sent.
  formatBridgeText(s_szParams, sizeof s_szParams, "Id=%s", id);
  platform::PlatformMgr::getInstance()->call("TalkingData", "Event", s_szParams);
}

std::string PlatformGetRemoteCfg(const char* key) {
  formatBridgeText(s_szParams, sizeof s_szParams, "Key=%s", key);
  // The answer is itself a parameter text, so it is parsed as a Request to pick out one key. A
  // long key would be cut before sending and could then ask for a different setting.
  platform::Request answer(platform::PlatformMgr::getInstance()->call("Umeng", "GetCfg", s_szParams));
  std::string value = answer.getString("Value");
  engine::log("PlatformGetRemoteCfg: %s:%s", key ? key : "", value.c_str());
  return value;
}

int PlatformGetRemoteCfgInt(const char* key, int defaultValue) {
  std::string value = PlatformGetRemoteCfg(key);
  platform::Request parsed;
  // The text is put into a fresh Request so that getInt does the number parsing and picks the
  // default. "30" gives 30, while "abc" with a default of 5 gives 5.
  parsed.insert("Value", value);
  int result = parsed.getInt("Value", defaultValue);
  engine::log("PlatformGetRemoteCfgInt [%s:%s][%d]", key ? key : "", value.c_str(), result);
  return result;
}

//------------------------------------------------------------------------------------------------
// No call
//------------------------------------------------------------------------------------------------

std::string PlatformGetNickName() { return std::string(); }

// Makes no query; the login state is kept by AndroidSDK, whose IsLogined tests its stored user id.
int PlatformIsLogined() { return 0; }
