// The library's load hook and the natives of the host's renderer
// (com/korvel/platform/host/GameRenderer): initialisation, frames, pause and resume, touches,
// frame capture, the two folders, the keyboard's text events and the record of audio calls.
// All renderer natives run on the GL thread.
#include "Classes/GameApplication.h"
#include "android/native/JniHelper.h"
#include "engine/base/IMEDispatcher.h"
#include "engine/director/Director.h"
#include "engine/base/Log.h"
#include "engine/base/NotificationCenter.h"
#include "engine/base/TouchDispatcher.h"
#include "engine/platform/Application.h"
#include "engine/platform/AudioEngine.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/DrawPrimitives.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/GLView.h"
#include "engine/renderer/ShaderCache.h"
#include "engine/renderer/TextureCache.h"
#include "engine/script/ScriptHost.h"

#include <jni.h>

#include <mutex>
#include <string>

using engine::Director;
using engine::GLView;

namespace {

constexpr const char* kRendererClass = "com/korvel/platform/host/GameRenderer";

// Surface pixels (y down) -> design points (y down), through the view's scale and viewport.
void toViewPoints(float* x, float* y) {
  GLView* view = Director::getInstance()->getOpenGLView();
  if (!view) return;
  const engine::Rect& vp = view->getViewPortRect();  // pixels, origin bottom-left
  float top = view->getFrameSize().height - vp.getMaxY();
  float sx = view->getScaleX(), sy = view->getScaleY();
  if (sx > 0.0f) *x = (*x - vp.origin.x) / sx;
  if (sy > 0.0f) *y = (*y - top) / sy;
}

void dispatchTouch(int phase, jint id, jfloat px, jfloat py) {
  Director* director = Director::getInstance();
  if (!director->getOpenGLView()) return;  // no view yet: no design space to map the touch to
  int ids[1] = {id};
  float x = px, y = py;
  toViewPoints(&x, &y);
  engine::TouchDispatcher* d = director->getTouchDispatcher();
  switch (phase) {
    case 0: d->handleTouchesBegin(1, ids, &x, &y); break;
    case 1: d->handleTouchesMove(1, ids, &x, &y); break;
    default: d->handleTouchesEnd(1, ids, &x, &y); break;
  }
}

// [SECTION] record of audio calls
// The host's record file takes one line per audio call, from whichever thread made it (Java
// threads pause and resume music), so the class and method are resolved once, when recording
// starts on the GL thread, and kept as a global reference.
std::mutex g_recordMutex;
jclass g_recordClass = nullptr;
jmethodID g_recordLine = nullptr;

std::string audioLine(const engine::AudioCall& call) {
  std::string line = "audio\t" + call.action;
  if (!call.path.empty()) line += "\t" + call.path;
  if (call.action.rfind("play", 0) == 0) line += call.loop ? "\tloop=1" : "\tloop=0";
  if (call.id != 0) line += "\tid=" + std::to_string(call.id);
  return line;
}

void recordAudioCall(const engine::AudioCall& call) {
  std::lock_guard<std::mutex> lock(g_recordMutex);
  JNIEnv* env = engine::JniHelper::getEnv();
  if (!env || !g_recordClass || !g_recordLine) return;
  jstring line = engine::JniHelper::string2jstring(env, audioLine(call));
  if (!line) return;
  env->CallStaticVoidMethod(g_recordClass, g_recordLine, line);
  engine::JniHelper::clearException(env, "GameRenderer.recordLine");
  env->DeleteLocalRef(line);
}

void setRecording(JNIEnv* env, bool on) {
  engine::AudioEngine::getInstance()->setCallListener(nullptr);
  std::lock_guard<std::mutex> lock(g_recordMutex);
  if (g_recordClass) env->DeleteGlobalRef(g_recordClass);
  g_recordClass = nullptr;
  g_recordLine = nullptr;
  if (!on) return;
  jclass cls = env->FindClass(kRendererClass);
  if (engine::JniHelper::clearException(env, "GameRenderer class") || !cls) return;
  g_recordLine = env->GetStaticMethodID(cls, "recordLine", "(Ljava/lang/String;)V");
  if (engine::JniHelper::clearException(env, "GameRenderer.recordLine") || !g_recordLine) {
    g_recordLine = nullptr;
    env->DeleteLocalRef(cls);
    return;
  }
  g_recordClass = static_cast<jclass>(env->NewGlobalRef(cls));
  env->DeleteLocalRef(cls);
  engine::AudioEngine::getInstance()->setCallListener(recordAudioCall);
}

// Tells the host that the run is over (the director ended).
void requestTermination() {
  engine::JniMethodInfo info;
  if (!engine::JniHelper::getStaticMethodInfo(info, kRendererClass, "terminateProcess", "()V")) return;
  info.env->CallStaticVoidMethod(info.classID, info.methodID);
  engine::JniHelper::clearException(info.env, "GameRenderer.terminateProcess");
  info.env->DeleteLocalRef(info.classID);
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
  engine::JniHelper::setJavaVM(vm);
  return 0x10004;  // JNI_VERSION_1_4
}

JNIEXPORT void JNICALL Java_com_korvel_platform_host_GameRenderer_nativeSetPaths(JNIEnv* env, jobject,
                                                                                jstring resourceRoot,
                                                                                jstring writablePath) {
  engine::FileUtils* fu = engine::FileUtils::getInstance();
  std::string root = engine::JniHelper::jstring2string(env, resourceRoot);
  std::string writable = engine::JniHelper::jstring2string(env, writablePath);
  if (!root.empty()) fu->setDefaultResourceRootPath(root);
  if (!writable.empty()) fu->setWritablePath(writable);
}

JNIEXPORT void JNICALL Java_com_korvel_platform_host_GameRenderer_nativeInit(JNIEnv*, jobject, jint width, jint height) {
  Director* director = Director::getInstance();
  if (director->getOpenGLView()) {
    // The GL context was re-created (the surface came back): every GL object is gone.
    GLView* view = director->getOpenGLView();
    if (!view->isOpenGLReady()) view->recreateContext();
    engine::drawPrimitivesInit();
    engine::invalidateStateCache();
    engine::ShaderCache::getInstance()->reloadDefaultShaders();
    engine::TextureCache::getInstance()->reloadAllTextures();
    engine::NotificationCenter::getInstance()->postNotification(engine::kEventComeToForeground, nullptr);
    director->setGLDefaultValues();
    return;
  }
  GLView::getInstance()->setFrameSize(static_cast<float>(width), static_cast<float>(height));
  new GameApplication();  // the shared application for the rest of the process
  engine::Application::getInstance()->run();
  SetAppInited();
}

JNIEXPORT void JNICALL Java_com_korvel_platform_host_GameRenderer_nativeRender(JNIEnv*, jobject) {
  Director* director = Director::getInstance();
  director->mainLoop();
  if (director->hasEnded()) requestTermination();
}

// The GL thread's last call, before the thread ends; the host exits the process only after it
// returned. The script engine belongs to this thread and must be gone before the exit handlers
// run on another thread (they destroy the engine's static locks). In this order: the director
// ends (its scenes exit and are released, with their script callbacks), the binding layer's
// roots are cleared and the script context is destroyed, then the script engine shuts down,
// once. The application object and the managers stay: they live as long as the process.
JNIEXPORT void JNICALL Java_com_korvel_platform_host_GameRenderer_nativeEnd(JNIEnv*, jclass) {
  Director* director = Director::getInstance();
  director->end();
  director->mainLoop(0.0f);  // carries the end out at once
  engine::ScriptHost::getInstance()->shutdownForExit();
}

JNIEXPORT void JNICALL Java_com_korvel_platform_host_GameRenderer_nativeOnPause(JNIEnv*, jobject) {
  // Lifecycle events before the start-up has finished are dropped.
  if (!IsAppInited() || !engine::Application::getInstance()) return;
  engine::Application::getInstance()->applicationDidEnterBackground();
  engine::NotificationCenter::getInstance()->postNotification(engine::kEventComeToBackground, nullptr);
}

JNIEXPORT void JNICALL Java_com_korvel_platform_host_GameRenderer_nativeOnResume(JNIEnv*, jobject) {
  if (!IsAppInited() || !Director::getInstance()->getOpenGLView() || !engine::Application::getInstance()) return;
  engine::Application::getInstance()->applicationWillEnterForeground();
}

JNIEXPORT void JNICALL Java_com_korvel_platform_host_GameRenderer_nativeTouchesBegin(JNIEnv*, jobject, jint id,
                                                                                    jfloat x, jfloat y) {
  dispatchTouch(0, id, x, y);
}

JNIEXPORT void JNICALL Java_com_korvel_platform_host_GameRenderer_nativeTouchesMove(JNIEnv*, jobject, jint id,
                                                                                   jfloat x, jfloat y) {
  dispatchTouch(1, id, x, y);
}

JNIEXPORT void JNICALL Java_com_korvel_platform_host_GameRenderer_nativeTouchesEnd(JNIEnv*, jobject, jint id,
                                                                                  jfloat x, jfloat y) {
  dispatchTouch(2, id, x, y);
}

JNIEXPORT void JNICALL Java_com_korvel_platform_host_GameRenderer_nativeInsertText(JNIEnv* env, jobject,
                                                                                  jstring text) {
  std::string utf8 = engine::JniHelper::jstring2string(env, text);
  engine::IMEDispatcher::sharedDispatcher()->dispatchInsertText(utf8.data(), utf8.size());
}

JNIEXPORT void JNICALL Java_com_korvel_platform_host_GameRenderer_nativeDeleteBackward(JNIEnv*, jobject) {
  engine::IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
}

JNIEXPORT void JNICALL Java_com_korvel_platform_host_GameRenderer_nativeSetRecording(JNIEnv* env, jobject,
                                                                                   jboolean on) {
  setRecording(env, on == JNI_TRUE);
}

JNIEXPORT void JNICALL Java_com_korvel_platform_host_GameRenderer_nativeSaveFrame(JNIEnv* env, jobject,
                                                                                 jstring path) {
  std::string file = engine::JniHelper::jstring2string(env, path);
  GLView* view = Director::getInstance()->getOpenGLView();
  if (!view) view = GLView::getInstance();
  if (!view->saveFrameToPng(file)) engine::log("GameRenderer: could not write the frame to %s", file.c_str());
}

}  // extern "C"
