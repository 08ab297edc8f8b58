/*
 * Gives shell tests their game data on disk, a C++ handle on the Java renderer and a script
 * function that records engine state. The fixture creates files and renderer in SetUp; start()
 * then hands the folders and the surface size to Java, and frames, touches and pauses take the
 * same way through Renderer::call. Scripts report back through probe(), which appends a snapshot
 * to one list shared by the whole process, so SetUp empties it. Data must be written before
 * start().
 */
#include "ShellFixture.h"

#include "engine/2d/Scene.h"
#include "engine/director/Director.h"
#include "engine/platform/AudioEngine.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/GLView.h"
#include "Classes/LaunchScene.h"
#include "support/SheetWriter.h"

#include <jsapi.h>
#include <js/Conversions.h>

#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace shelltest {

// [SECTION] files
void writeLaunchData(const std::string& root, bool withRightFrame) {
  // Two pixels a point, matching a content scale factor of 2. The root is joined to the names as
  // it is, so it has to end with a slash.
  const int scale = 2, height = 8;
  const int lw = kLeftPoints * scale, rw = kRightPoints * scale;
  std::vector<uint8_t> px = testsupport::fillRgba(lw + rw, height, kLeftColour);
  // Both halves share one picture: the right one is painted over the fill from x = lw, and the
  // sheet entries below cut them apart at the same x.
  testsupport::blitRgba(px, lw + rw, testsupport::fillRgba(rw, height, kRightColour), rw, height, lw, 0);
  std::filesystem::create_directories(root + "uis/BasicImage/Login");
  testsupport::writePng(root + "uis/BasicImage/Login/loginback.png", lw + rw, height, px);
  std::vector<testsupport::SheetFrame> frames = {{"loginback/ditu1024.png", 0, 0, lw, height}};
  if (withRightFrame) frames.push_back({"loginback/ditu136.png", lw, 0, rw, height});
  testsupport::writeSheetPlist(root + "uis/BasicImage/Login/loginback.plist", "loginback.png", frames);
  testsupport::writePng(root + "white.png", 4, 4, testsupport::fillRgba(4, 4, {255, 255, 255, 255}));
}

// Writes a complete default set, which a test may overwrite afterwards, and points the engine's
// shared FileUtils at these folders.
ShellFiles::ShellFiles() {
  writeLaunchData(package.path());
  writeMainScript("log('test main script');\n");
  engine::FileUtils::getInstance()->setDefaultResourceRootPath(package.path());
  engine::FileUtils::getInstance()->setWritablePath(writable.path());
}

// [SECTION] probe
std::vector<Probe>& probes() {
  // Created at the first call and kept until the process ends; an append may move the entries, so
  // don't hold references to them across script calls.
  static std::vector<Probe> all;
  return all;
}

namespace {
// Takes the snapshot while the script is still in the call, so a test can check what had happened
// by that moment. Without an argument, or without a running launch scene, the matching field keeps
// its default.
bool probeNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Probe p;
  if (argc > 0) {
    // Rooted because the garbage collector may run while the string is in use. A failed conversion
    // leaves its exception pending, and returning false passes it on to the script.
    JS::RootedString s(cx, JS::ToString(cx, args[0]));
    if (!s) return false;
    JS::UniqueChars chars = JS_EncodeStringToUTF8(cx, s);
    p.what = chars.get();
  }
  engine::Director* d = engine::Director::getInstance();
  p.animating = d->isAnimationRunning();
  p.audio = engine::AudioEngine::getInstance()->callNames();
  if (auto* launch = dynamic_cast<LaunchScene*>(d->getRunningScene())) p.launchFrames = launch->getFrameCount();
  probes().push_back(p);
  args.rval().setUndefined();
  return true;
}
}  // namespace

// Has to be registered with the script host before the main script runs, otherwise a script's call
// to probe() finds no such function.
void registerProbe(JSContext* cx, JS::HandleObject global) {
  JS_DefineFunction(cx, global, "probe", probeNative, 1, 0);
}

// [SECTION] renderer
Renderer::Renderer(JNIEnv* env) : m_env(env) {
  jclass cls = env->FindClass("com/korvel/platform/host/GameRenderer");
  if (!cls) {
    // A failed FindClass leaves an exception pending, which must be cleared before further JNI
    // calls. No object is held then, and call() does nothing.
    env->ExceptionDescribe();
    env->ExceptionClear();
    ADD_FAILURE() << "no GameRenderer class";
    return;
  }
  jmethodID ctor = env->GetMethodID(cls, "<init>", "()V");
  jobject obj = env->NewObject(cls, ctor);
  // The object is used across many calls, so it needs a global reference; the local ones are freed
  // by hand.
  m_obj = env->NewGlobalRef(obj);
  env->DeleteLocalRef(obj);
  env->DeleteLocalRef(cls);
}

Renderer::~Renderer() {
  if (m_obj) m_env->DeleteGlobalRef(m_obj);
}

// The arguments go to Java unchecked, so their number and types must fit sig. A method that is not
// found or throws fails the test without ending it, and the exception is cleared so that later JNI
// calls still work.
void Renderer::call(const char* name, const char* sig, ...) {
  if (!m_obj) return;
  jclass cls = m_env->GetObjectClass(m_obj);
  jmethodID m = m_env->GetMethodID(cls, name, sig);
  m_env->DeleteLocalRef(cls);
  if (!m) {
    m_env->ExceptionClear();
    ADD_FAILURE() << "GameRenderer." << name << sig << " missing";
    return;
  }
  va_list ap;
  va_start(ap, sig);
  m_env->CallVoidMethodV(m_obj, m, ap);
  va_end(ap);
  if (m_env->ExceptionCheck()) {
    m_env->ExceptionDescribe();
    m_env->ExceptionClear();
    ADD_FAILURE() << "GameRenderer." << name << " threw";
  }
}

void Renderer::setPaths(const std::string& root, const std::string& writable) {
  jstring r = m_env->NewStringUTF(root.c_str());
  jstring w = m_env->NewStringUTF(writable.c_str());
  call("setPaths", "(Ljava/lang/String;Ljava/lang/String;)V", r, w);
  m_env->DeleteLocalRef(r);
  m_env->DeleteLocalRef(w);
}

void Renderer::init(int width, int height) { call("init", "(II)V", static_cast<jint>(width), static_cast<jint>(height)); }

void Renderer::render(int frames) {
  for (int i = 0; i < frames; ++i) call("render", "()V");
}

void Renderer::pause() { call("pause", "()V"); }

void Renderer::touchBegin(int id, float x, float y) {
  // Float parameters travel as jdouble: variadic calls promote float to double, and JNI reads them
  // from the list that way.
  call("touchBegin", "(IFF)V", static_cast<jint>(id), static_cast<jdouble>(x), static_cast<jdouble>(y));
}
void Renderer::touchMove(int id, float x, float y) {
  call("touchMove", "(IFF)V", static_cast<jint>(id), static_cast<jdouble>(x), static_cast<jdouble>(y));
}
void Renderer::touchEnd(int id, float x, float y) {
  call("touchEnd", "(IFF)V", static_cast<jint>(id), static_cast<jdouble>(x), static_cast<jdouble>(y));
}

void Renderer::resume() { call("resume", "()V"); }

void Renderer::saveFrame(const std::string& path) {
  jstring p = m_env->NewStringUTF(path.c_str());
  call("saveFrame", "(Ljava/lang/String;)V", p);
  m_env->DeleteLocalRef(p);
}

// [SECTION] JVM test
void ShellJvmTest::SetUp() {
  JvmTest::SetUp();
  if (HasFatalFailure()) return;
  files = new ShellFiles();
  renderer = new Renderer(env);
  probes().clear();
  engine::AudioEngine::getInstance()->clearCalls();
}

void ShellJvmTest::TearDown() {
  // The renderer goes first, because its destructor needs the JNI environment that the base class
  // still holds.
  delete renderer;
  delete files;
  JvmTest::TearDown();
}

void ShellJvmTest::start(int width, int height) {
  // The folders are set before init, so they are known when the surface is set up. No frame is
  // drawn here; tests call render() themselves.
  renderer->setPaths(files->package.path(), files->writable.path());
  renderer->init(width, height);
}

// Here y counts from the bottom edge. If the read fails, the test is marked as failed and a
// default colour is returned, so the caller carries on.
testsupport::Rgba8 ShellJvmTest::pixel(int x, int y) const {
  std::vector<uint8_t> rgba;
  testsupport::Rgba8 c;
  engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
  if (!view || !view->readPixels(x, y, 1, 1, rgba) || rgba.size() < 4) {
    ADD_FAILURE() << "cannot read pixel " << x << "," << y;
    return c;
  }
  return testsupport::Rgba8{rgba[0], rgba[1], rgba[2], rgba[3]};
}

}  // namespace shelltest
