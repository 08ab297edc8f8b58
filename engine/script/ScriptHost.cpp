#include "engine/script/ScriptHost.h"

#include <js/BuildId.h>
#include <js/CompilationAndEvaluation.h>
#include <js/CompileOptions.h>
#include <js/Exception.h>
#include <js/GCAPI.h>
#include <js/Initialization.h>
#include <js/PropertyAndElement.h>
#include <js/SourceText.h>
#include <js/Stack.h>
#include <js/Transcoding.h>
#include <js/Warnings.h>
#include <js/experimental/JSStencil.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/2d/Node.h"
#include "engine/base/Log.h"
#include "engine/script/EngineEvents.h"
#include "engine/script/ScriptBinding.h"
#include "engine/script/ScriptBindingInternal.h"
#include "engine/script/ScriptBootstrap.h"
#include "engine/script/ScriptCall.h"
#include "engine/script/ScriptConversions.h"
#include "engine/script/ScriptFiles.h"

namespace engine {

// [SECTION] Process-wide engine initialisation ------------------------------------------------

namespace {

bool g_jsInitialised = false;
// Set once JS_ShutDown ran: the script engine cannot start again in this process. Atomic: the
// exit handlers read it on another thread than the one that shut the engine down.
std::atomic<bool> g_jsShutDown{false};
// The thread that made the script context; a context may only be destroyed on it.
std::thread::id g_contextThread;

// For processes that never called shutdownForExit (tests, tools): the host goes down at exit
// when exit() runs on the host's own thread.
void shutDownAtExit() {
  if (g_jsShutDown.load(std::memory_order_acquire)) return;  // done on the host's thread
  ScriptHost* host = ScriptHost::getInstance();
  if (host->isStarted() && std::this_thread::get_id() != g_contextThread) {
    // exit() was called on another thread than the GL thread: the context cannot be torn down
    // from here, and the process is ending anyway.
    return;
  }
  host->shutdownForExit();
}

// Byte code carries this id; byte code of another script engine build does not decode.
bool buildId(JS::BuildIdCharVector* id) {
// Two steps are needed because # does not expand its argument: the outer macro expands the version
// first, so 102 becomes "102" and not the macro's name.
#define ENGINE_SCRIPT_STR2(x) #x
#define ENGINE_SCRIPT_STR(x) ENGINE_SCRIPT_STR2(x)
  static constexpr char kId[] = "engine-script/mozjs-" ENGINE_SCRIPT_STR(MOZJS_MAJOR_VERSION) "." ENGINE_SCRIPT_STR(
      MOZJS_MINOR_VERSION);
#undef ENGINE_SCRIPT_STR
#undef ENGINE_SCRIPT_STR2
  // The length leaves out the terminating NUL, which sizeof counts.
  return id->append(kId, sizeof kId - 1);
}

bool initJsOnce() {
  if (g_jsInitialised) return true;
  if (g_jsShutDown) return false;
  JS::SetProcessBuildIdOp(buildId);
  if (!JS_Init()) return false;
  g_jsInitialised = true;
  std::atexit(shutDownAtExit);
  return true;
}

// [SECTION] Native stack limit --------------------------------------------------------------
//
// Scripts that recurse without end must meet the script engine's own "too much recursion"
// error, not the end of the thread's stack. The context may use the stack from the frame that
// creates it down to the thread's stack end, less a reserve for the native code that runs past
// the engine's last check: one round of bindings and engine calls between two script frames,
// the report of the error, a call into the JVM (which wants its shadow pages free), and the
// guard pages a Java thread keeps at the end of its stack. Sanitizer builds have larger frames.
#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_SCRIPT_LARGE_FRAMES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_SCRIPT_LARGE_FRAMES 1
#endif
#endif
#ifdef ENGINE_SCRIPT_LARGE_FRAMES
constexpr size_t kStackReserveFloor = 512 * 1024;
constexpr size_t kStackReserveDivisor = 2;  // half of what is left
#else
constexpr size_t kStackReserveFloor = 256 * 1024;
constexpr size_t kStackReserveDivisor = 4;  // a quarter of what is left
#endif
// Scripts stop this much before the engine's own code (the error's creation, the collector).
constexpr size_t kSystemCodeReserve = 64 * 1024;

}  // namespace

size_t ScriptHost::stackQuotaForThisThread() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  void* low = nullptr;
  size_t size = 0;
  const int rc = pthread_attr_getstack(&attr, &low, &size);
  pthread_attr_destroy(&attr);
  if (rc != 0 || !low || size == 0) return 0;
  // The frame address is on the thread's real stack also when a sanitizer moves locals away.
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  const auto end = reinterpret_cast<uintptr_t>(low);
  if (here <= end || here - end > size) return 0;
  // What is left below this frame; the thread's block also holds its static TLS above the
  // first frame (large in sanitizer builds), which no frame can use.
  const size_t usable = here - end;
  const size_t reserve = std::min(std::max(kStackReserveFloor, usable / kStackReserveDivisor), usable / 2);
  // The script engine counts its quota down from the top of the thread's stack block.
  return size - reserve;
}

namespace {

void setStackQuota(JSContext* cx, size_t quota) {
  if (quota == 0) return;  // unknown stack: the engine's default (no limit)
  const size_t scripts = quota > 2 * kSystemCodeReserve ? quota - kSystemCodeReserve : quota;
  JS_SetNativeStackQuota(cx, quota, scripts, scripts);
}

// DefaultGlobalClassOps supplies the trace hook through which the collector follows the realm's
// built-in objects.
const JSClass kGlobalClass = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps,
                              nullptr, nullptr, nullptr};

// A warning leaves no exception pending, so it goes straight to the reporter instead of through
// reportPendingException(). A missing message becomes an empty text.
void warningReporter(JSContext* cx, JSErrorReport* report) {
  ScriptHost* host = ScriptHost::getInstance();
  host->getErrorReporter()(cx, report->message() ? report->message().c_str() : "", report);
}

// Passing the text as an argument keeps percent signs in it from being read as format directives.
void defaultLog(const char* text) { engine::log("%s", text); }

// The global function "log" of the scripts: writes its arguments through the host's log.
bool scriptLog(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  std::string line;
  // Arguments are joined by single spaces, so log("a", 1) writes "a 1". If one does not convert,
  // the call fails before anything is written, leaving the exception for the calling script.
  for (unsigned i = 0; i < argc; ++i) {
    std::string part;
    if (!jsb::jsval_to_std_string(cx, args[i], &part)) return false;
    if (i) line += ' ';
    line += part;
  }
  ScriptHost::getInstance()->log("%s", line.c_str());
  args.rval().setUndefined();
  return true;
}

// The global function "forceGC" (as the engine's script host gives it to scripts).
bool scriptForceGC(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS_GC(cx);
  args.rval().setUndefined();
  return true;
}

// The properties are permanent but not read-only: scripts can assign over them but cannot delete
// them. The zeros are the functions' reported lengths and do not limit the arguments passed.
const JSFunctionSpec kGlobalFunctions[] = {
    JS_FN("log", scriptLog, 0, JSPROP_ENUMERATE | JSPROP_PERMANENT),
    JS_FN("forceGC", scriptForceGC, 0, JSPROP_ENUMERATE | JSPROP_PERMANENT),
    JS_FS_END};

}  // namespace

// [SECTION] Construction and start ------------------------------------------------------------

ScriptHost* ScriptHost::getInstance() {
  static ScriptHost* host = new ScriptHost();  // lives for the process
  return host;
}

ScriptHost::ScriptHost() : m_errorReporter(defaultErrorReporter) {}

ScriptHost::~ScriptHost() { shutdown(); }

void ScriptHost::addRegisterCallback(RegisterCallback callback) {
  // Null callbacks are dropped here because start() calls each entry without testing it.
  if (callback) m_callbacks.push_back(callback);
}

void ScriptHost::clearRegisterCallbacks() { m_callbacks.clear(); }

bool ScriptHost::start() {
  if (m_cx) return true;
  if (!initJsOnce()) {
    log(g_jsShutDown ? "script host: the script engine was shut down for this process"
                     : "script host: JS_Init failed");
    return false;
  }
  JSContext* cx = JS_NewContext(JS::DefaultHeapMaxBytes);
  if (!cx) {
    log("script host: cannot create the script context");
    return false;
  }
  setStackQuota(cx, stackQuotaForThisThread());
  g_contextThread = std::this_thread::get_id();
  if (!JS::InitSelfHostedCode(cx)) {
    log("script host: cannot initialise the self-hosted code");
    JS_DestroyContext(cx);
    return false;
  }
  JS::SetWarningReporter(cx, warningReporter);

  JS::RealmOptions options;
  JS::RootedObject global(
      cx, JS_NewGlobalObject(cx, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, options));
  if (!global) {
    log("script host: cannot create the global object");
    JS_DestroyContext(cx);
    return false;
  }
  m_cx = cx;
  jsb::internal::attach(cx);
  m_globalRoot = jsb::addRoot(cx, global, kGlobalRootName, nullptr);

  // The realm of the global stays entered for the life of the context: every caller on the GL
  // thread works in it.
  JS::EnterRealm(cx, global);
  if (!JS::InitRealmStandardClasses(cx) || !JS_DefineFunctions(cx, global, kGlobalFunctions) ||
      !runBootstrap()) {
    log("script host: cannot set up the global object");
    reportPendingException();
    shutdown();
    return false;
  }
  ScriptEngineManager::getInstance()->setLifetimeListener(this);

  for (RegisterCallback callback : m_callbacks) {
    callback(cx, global);
    reportPendingException();
  }
  return true;
}

bool ScriptHost::runBootstrap() {
  JS::RootedValue fnValue(m_cx);
  if (!evaluate(jsb::kBootstrapSource, "jsb_bootstrap.js", 1, &fnValue, false) ||
      !fnValue.isObject())
    return false;
  JS::RootedObject newInstance(m_cx, JS_GetFunctionObject(JS_NewFunction(
                                         m_cx, jsb::internal::newInstanceForPrototype, 1, 0,
                                         "newInstance")));
  if (!newInstance) return false;
  JS::RootedValueArray<1> args(m_cx);
  args[0].setObject(*newInstance);
  JS::RootedValue extend(m_cx);
  JS::RootedObject global(m_cx, getGlobalObject());
  if (!JS_CallFunctionValue(m_cx, global, fnValue, args, &extend) || !extend.isObject())
    return false;
  JS::RootedObject extendObject(m_cx, &extend.toObject());
  m_extendRoot = jsb::addRoot(m_cx, extendObject, kExtendRootName, nullptr);
  return true;
}

void ScriptHost::shutdown() {
  if (!m_cx) return;
  if (ScriptEngineManager::getInstance()->getLifetimeListener() == this)
    ScriptEngineManager::getInstance()->setLifetimeListener(nullptr);
  if (ScriptEngineManager::getInstance()->getScriptEngine() == this)
    ScriptEngineManager::getInstance()->removeScriptEngine();
  JSContext* cx = m_cx;
  const bool enteredRealm = getGlobalObject() != nullptr;
  // Every root goes with the registry (the global object's and the bootstrap's among them), so
  // none is left when the context is destroyed.
  jsb::internal::detach();
  m_globalRoot = 0;
  m_extendRoot = 0;
  if (enteredRealm) JS::LeaveRealm(cx, nullptr);
  m_cx = nullptr;
  JS_DestroyContext(cx);
}

bool ScriptHost::shutdownForExit() {
  if (m_cx && std::this_thread::get_id() != g_contextThread) {
    log("script host: the script engine can only be shut down on the thread that started it");
    return false;
  }
  shutdown();
  if (g_jsInitialised) {
    JS_ShutDown();
    g_jsInitialised = false;
    g_jsShutDown.store(true, std::memory_order_release);
  }
  return true;
}

JSObject* ScriptHost::getGlobalObject() const { return m_globalRoot ? jsb::rootedObject(m_globalRoot) : nullptr; }

JSObject* ScriptHost::extendFunction() const { return m_extendRoot ? jsb::rootedObject(m_extendRoot) : nullptr; }

// [SECTION] Evaluation ------------------------------------------------------------------------

bool ScriptHost::evaluate(const std::string& source, const char* filename, unsigned line,
                          JS::MutableHandleValue result, bool report) {
  if (!m_cx) return false;
  JS::CompileOptions options(m_cx);
  options.setFileAndLine(filename, line);
  JS::SourceText<mozilla::Utf8Unit> text;
  // Borrowed means the text is not copied: `source` must stay alive and unchanged until the
  // evaluation below has finished.
  if (!text.init(m_cx, source.data(), source.size(), JS::SourceOwnership::Borrowed)) {
    if (report) reportPendingException();
    return false;
  }
  bool ok = JS::Evaluate(m_cx, options, text, result);
  if (!ok && report) reportPendingException();
  return ok;
}

bool ScriptHost::evalString(const std::string& source, JS::MutableHandleValue result,
                            const char* filename, unsigned line) {
  return evaluate(source, filename, line, result, true);
}

bool ScriptHost::evalString(const std::string& source, const char* filename) {
  // A rooted value needs a live context, so the test cannot be left to evaluate().
  if (!m_cx) return false;
  JS::RootedValue ignored(m_cx);
  return evaluate(source, filename, 1, &ignored, true);
}

bool ScriptHost::evaluateNoReport(const std::string& source, JS::MutableHandleValue result,
                                  const char* filename, unsigned line) {
  return evaluate(source, filename, line, result, false);
}

bool ScriptHost::runScript(const std::string& path) {
  if (!m_cx) return false;
  JS::RootedValue ignored(m_cx);
  return runScript(path, &ignored);
}

bool ScriptHost::runScript(const std::string& path, JS::MutableHandleValue result) {
  if (!m_cx) return false;
  std::vector<uint8_t> bytes;
  // For "main.js" this looks for "main.jsc" first.
  const std::string byteCodePath = path + "c";
  if (script_files::read(byteCodePath, bytes)) {
    // Only undecodable byte code falls back to the source. After Threw the script may have run in
    // part, and running the source would repeat its effects. Errors name the source path, not the
    // byte code file.
    switch (runByteCode(bytes, path, result)) {
      case ByteCodeResult::Ran: return true;
      case ByteCodeResult::Threw: return false;
      case ByteCodeResult::NotDecodable:
        log("script host: byte code %s cannot be decoded; running the source",
            byteCodePath.c_str());
        break;
    }
  }
  bytes.clear();
  if (!script_files::read(path, bytes)) {
    log("script host: cannot read script %s", path.c_str());
    return false;
  }
  std::string source(bytes.begin(), bytes.end());
  return evaluate(source, path.c_str(), 1, result, true);
}

ScriptHost::ByteCodeResult ScriptHost::runByteCode(const std::vector<uint8_t>& bytes,
                                                   const std::string& filename,
                                                   JS::MutableHandleValue result) {
  // An empty file counts as undecodable, so the source gets its chance.
  if (bytes.empty()) return ByteCodeResult::NotDecodable;
  JS::CompileOptions compileOptions(m_cx);
  compileOptions.setFileAndLine(filename.c_str(), 1);
  JS::DecodeOptions decodeOptions(compileOptions);
  // The decoder needs the bytes aligned like the encoder's buffer; a vector's storage is.
  JS::TranscodeRange range(bytes.data(), bytes.size());
  JS::Stencil* stencil = nullptr;
  JS::TranscodeResult rc = JS::DecodeStencil(m_cx, decodeOptions, range, &stencil);
  if (rc != JS::TranscodeResult::Ok || !stencil) {
    // A failed decode may leave an exception; it is cleared so that the source run starts without
    // one.
    JS_ClearPendingException(m_cx);
    return ByteCodeResult::NotDecodable;
  }
  JS::InstantiateOptions instantiateOptions(compileOptions);
  JS::RootedScript script(m_cx, JS::InstantiateGlobalStencil(m_cx, instantiateOptions, stencil));
  // The decoder hands over a reference that must be released by hand. Doing so before the test
  // below covers both outcomes, and the script no longer needs it.
  JS::StencilRelease(stencil);
  // A failed instantiation is treated as Threw although nothing ran, so the source is not tried.
  if (!script) {
    reportPendingException();
    return ByteCodeResult::Threw;
  }
  if (!JS_ExecuteScript(m_cx, script, result)) {
    reportPendingException();
    return ByteCodeResult::Threw;
  }
  return ByteCodeResult::Ran;
}

bool ScriptHost::compileToByteCode(const std::string& source, const std::string& filename,
                                   std::vector<uint8_t>& out) {
  if (!m_cx) return false;
  JS::CompileOptions options(m_cx);
  options.setFileAndLine(filename.c_str(), 1);
  JS::SourceText<mozilla::Utf8Unit> text;
  if (!text.init(m_cx, source.data(), source.size(), JS::SourceOwnership::Borrowed)) {
    reportPendingException();
    return false;
  }
  ::RefPtr<JS::Stencil> stencil = JS::CompileGlobalScriptToStencil(m_cx, options, text);
  if (!stencil) {
    reportPendingException();
    return false;
  }
  JS::TranscodeBuffer buffer;
  if (JS::EncodeStencil(m_cx, stencil, buffer) != JS::TranscodeResult::Ok) {
    JS_ClearPendingException(m_cx);
    log("script host: cannot encode %s", filename.c_str());
    return false;
  }
  // `out` is replaced only here, so it keeps its old contents on every failure above.
  out.assign(buffer.begin(), buffer.end());
  return true;
}

void ScriptHost::forceGC() {
  if (!m_cx) return;
  JS_GC(m_cx);
}

// [SECTION] Calls into scripts ----------------------------------------------------------------

bool ScriptHost::callFunctionOnObject(JS::HandleObject thisObj, const char* name,
                                      const JS::HandleValueArray& args,
                                      JS::MutableHandleValue result, bool* called) {
  // Reset before the early return, so the caller's flag is set on every path.
  if (called) *called = false;
  if (!m_cx || !thisObj) return false;
  const jsb::CallResult r = jsb::callFunctionIfDefined(m_cx, thisObj, name, args, result, jsb::OnError::Report);
  // The return value alone cannot tell an absent function from a failed one: both give false, but
  // `called` is false for the first and true for the second.
  if (called) *called = r != jsb::CallResult::NotDefined;
  return r == jsb::CallResult::Called;
}

bool ScriptHost::callGlobalFunction(const char* name, const JS::HandleValueArray& args,
                                    JS::MutableHandleValue result, bool* called) {
  if (!m_cx) {
    if (called) *called = false;
    return false;
  }
  JS::RootedObject global(m_cx, getGlobalObject());
  return callFunctionOnObject(global, name, args, result, called);
}

bool ScriptHost::callGlobalFunction(const char* name) {
  if (!m_cx) return false;
  JS::RootedValue ignored(m_cx);
  return callGlobalFunction(name, JS::HandleValueArray::empty(), &ignored);
}

// [SECTION] Errors and log --------------------------------------------------------------------

void ScriptHost::reportPendingException() {
  if (!m_cx || !JS_IsExceptionPending(m_cx)) return;
  JSContext* cx = m_cx;
  JS::ExceptionStack stack(cx);
  // Takes the exception and its stack off the context, so the description and the reporter start
  // with nothing pending.
  if (!JS::StealPendingExceptionStack(cx, &stack)) {
    JS_ClearPendingException(cx);
    return;
  }
  JS::ErrorReportBuilder builder(cx);
  // WithSideEffects allows the thrown value's own toString to run script, which can throw in turn;
  // that second exception is dropped.
  if (!builder.init(cx, stack, JS::ErrorReportBuilder::WithSideEffects)) {
    JS_ClearPendingException(cx);
    log("script host: an uncaught exception could not be described");
    return;
  }
  const char* message = builder.toStringResult() ? builder.toStringResult().c_str() : "";
  // The message and report belong to the builder, so a reporter must copy whatever it wants to
  // keep after returning.
  m_errorReporter(cx, message, builder.report());
  // Removes anything the reporter itself left pending.
  JS_ClearPendingException(cx);
}

void ScriptHost::setErrorReporter(ErrorReporter reporter) {
  m_errorReporter = reporter ? reporter : defaultErrorReporter;
}

void ScriptHost::defaultErrorReporter(JSContext*, const char* message, JSErrorReport* report) {
  const char* file = report && report->filename ? report->filename : "<no filename=\"filename\">";
  unsigned line = report ? report->lineno : 0;
  ScriptHost::getInstance()->log("%s:%u:%s\n", file, line, message ? message : "");
}

void ScriptHost::log(const char* fmt, ...) {
  // Longer text is cut to 16383 characters plus the NUL, which also limits what a script's log
  // call can write.
  char buffer[16 * 1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buffer, sizeof buffer, fmt, ap);
  va_end(ap);
  (m_logFunction ? m_logFunction : defaultLog)(buffer);
}

void ScriptHost::setLogFunction(LogFunction fn) { m_logFunction = fn; }

void ScriptHost::onHttpRequestCompleted(HttpClient*, HttpResponse*) {}

// [SECTION] Engine events ---------------------------------------------------------------------

void ScriptHost::onNativeObjectDestroyed(Ref* native) {
  if (native == static_cast<Ref*>(this)) return;
  jsb::nativeDestroyed(native);
}

// A destroyed delegate loses its script object, so a kept one answers "Invalid Native Object".
void ScriptHost::onPlainObjectDestroyed(const void* native) { jsb::nativeDestroyed(native); }

int ScriptHost::executeLayerTouch(Layer* layer, TouchPhase phase, Touch* touch, Event* event) {
  // Without a context the answer is -1, not 0.
  return m_cx ? jsb::events::layerTouch(layer, phase, touch, event) : -1;
}

int ScriptHost::executeLayerTouches(Layer* layer, TouchPhase phase, const std::vector<Touch*>& touches, Event* event) {
  return m_cx ? jsb::events::layerTouches(layer, phase, touches, event) : -1;
}

bool ScriptHost::executeNodeEvent(Node* node, NodeEvent event) {
  return m_cx && jsb::events::nodeEvent(node, event);
}

bool ScriptHost::executeNodeUpdate(Node* node, float dt) {
  if (!m_cx) {
    // With no script side to handle the event, the native update still runs, so the node keeps
    // advancing.
    node->update(dt);
    return false;
  }
  return jsb::events::nodeUpdate(node, dt);
}

// [SECTION] AutoReportException ----------------------------------------------------------------

jsb::AutoReportException::~AutoReportException() {
  // The report works on the host's context, so the guarded context has to be that one. A null
  // context makes the guard do nothing.
  if (m_cx && JS_IsExceptionPending(m_cx)) ScriptHost::getInstance()->reportPendingException();
}

}  // namespace engine
