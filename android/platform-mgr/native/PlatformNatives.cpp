// The natives of the Java class com/korvel/platform/Platform. Each acts at once on the Java
// thread that calls it; what ends in a script callback (a login) is handed to the GL thread
// through the bridge's inbound queue, since the script engine is used on the GL thread only.
#include "android/native/JniHelper.h"
#include "android/platform-mgr/native/NativeModule.h"
#include "engine/director/Director.h"
#include "engine/base/Log.h"

#include <jni.h>

extern "C" {

// A login result: queued as "LoginResult" with its uid (the nick name is empty on this
// platform, so the name the back end gets is the uid). Before the bridge module is installed the
// result has nowhere to go: it is logged and dropped.
JNIEXPORT void JNICALL Java_com_korvel_platform_Platform_nativeLogin(JNIEnv* env, jobject, jstring uid) {
  std::string id = engine::JniHelper::jstring2string(env, uid);  // null gives ""
  NativeModule* module = NativeModule::installed();
  if (!module) {
    engine::log("Platform.nativeLogin before the bridge module is installed: uid=%s dropped", id.c_str());
    return;
  }
  platform::Request request;
  request.insert("Action", "LoginResult");
  request.insert("Uid", id);
  module->pushResult(request);
}

JNIEXPORT void JNICALL Java_com_korvel_platform_Platform_nativeLogout(JNIEnv*, jobject) {
  engine::log("Native logout. TODO");
}

JNIEXPORT void JNICALL Java_com_korvel_platform_Platform_nativeExit(JNIEnv*, jobject) {
  engine::Director::getInstance()->end();
}

JNIEXPORT void JNICALL Java_com_korvel_platform_Platform_nativePauseMusic(JNIEnv*, jobject) { NativeModule::pauseMusic(); }

JNIEXPORT void JNICALL Java_com_korvel_platform_Platform_nativeResumeMusic(JNIEnv*, jobject) { NativeModule::resumeMusic(); }

}  // extern "C"
