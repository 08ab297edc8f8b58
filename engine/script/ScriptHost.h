// ScriptHost: the engine's script host over SpiderMonkey 102. One per process.
//
// Start-up: registration callbacks are added first (addRegisterCallback), then start() creates
// the context and the global object, evaluates the binding layer's bootstrap script (the
// script-side class extension `extend`), installs the Ref destroy listener and runs the callbacks
// in the order they were added, each with the context and the global object.
//
// Errors: every uncaught script error (and warning) that reaches the host — from runScript,
// evalString, callGlobalFunction, callFunctionOnObject, engine events, schedules, or any native
// caller that uses AutoReportException / reportPendingException — goes to the error reporter with
// the message and the engine's error report (file name, possibly null, and line). The default
// reporter logs "%s:%u:%s\n" (file or "<no filename=\"filename\">", line, message) through the
// host's log function; setErrorReporter replaces it.
//
// Lifetime: JS_Init runs once per process (on the first start). shutdown() tears the context
// down (roots, proxies, type table), after which start() may run again (tests).
// shutdownForExit() then ends the script engine itself (JS_ShutDown), once: the GL thread calls
// it before it ends, so nothing of the engine is left for the process exit handlers (which
// destroy the engine's static locks on another thread). A process that never calls it gets the
// same at exit when exit() runs on the host's thread. The host object itself lives for the
// whole process.
//
// Thread safety: GL thread only (the thread that called start()).
#pragma once

#include <jsapi.h>
#include <js/ErrorReport.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/ScriptEngineManager.h"
#include "engine/script/ScriptBinding.h"

namespace engine {

class HttpClient;
class HttpResponse;

class ScriptHost : public ScriptEngineProtocol, public Ref {
 public:
  using RegisterCallback = void (*)(JSContext* cx, JS::HandleObject global);
  // Receives every uncaught error: `message` is the error's text ("Error: ..." for Error
  // objects), `report` the file (may be null) and line.
  using ErrorReporter = void (*)(JSContext* cx, const char* message, JSErrorReport* report);
  // Receives the host's log lines (default: engine::log).
  using LogFunction = void (*)(const char* text);

  static ScriptHost* getInstance();

  // Registration callbacks, run by start() in the order added. Adding after start only queues
  // the callback for the next start.
  void addRegisterCallback(RegisterCallback callback);
  void clearRegisterCallbacks();

  // Creates context and global object and runs the callbacks. Returns false when the script
  // engine cannot start (logged). A second start without shutdown does nothing and returns true.
  bool start();
  // Drops every root, proxy and prototype, destroys the context. Safe when not started.
  void shutdown();
  bool isStarted() const { return m_cx != nullptr; }
  // shutdown(), then JS_ShutDown once; start() fails afterwards. Only on the thread that started
  // the host (false, logged, nothing done on another thread while it runs). Safe to call again.
  bool shutdownForExit();

  // Null before start and after shutdown.
  JSContext* getGlobalContext() const { return m_cx; }
  JSObject* getGlobalObject() const;

  // Runs a script file through FileUtils: the byte code "<path>c" when it exists (decoded with
  // JS::DecodeStencil), else the source "<path>". Errors go to the reporter; false on failure
  // (missing file, bad byte code, syntax error, uncaught exception).
  bool runScript(const std::string& path);
  bool runScript(const std::string& path, JS::MutableHandleValue result);

  // Evaluates `source` as a script named `filename` starting at `line`. Uncaught errors go to
  // the reporter; false on failure.
  bool evalString(const std::string& source, JS::MutableHandleValue result,
                  const char* filename = "<eval>", unsigned line = 1);
  bool evalString(const std::string& source, const char* filename = "<eval>");
  // Same, but an uncaught error is left pending for the caller (test fixtures read it).
  bool evaluateNoReport(const std::string& source, JS::MutableHandleValue result,
                        const char* filename, unsigned line);

  // Compiles `source` to the byte code format runScript reads ("<path>c" files). False (error
  // reported) when the source does not compile.
  bool compileToByteCode(const std::string& source, const std::string& filename,
                         std::vector<uint8_t>& out);

  // The native stack quota of a script context on this thread, counted (as the script engine
  // counts it) from the top of the thread's stack block: all of it but a reserve at its end for
  // native code, a part of what is left below the calling frame (larger in sanitizer builds).
  // start() gives it to the context, so runaway recursion raises the script engine's "too much
  // recursion" error instead of overrunning the stack. 0 when the stack is unknown.
  static size_t stackQuotaForThisThread();

  // Full, non-incremental garbage collection.
  void forceGC();

  // The global function `name` is called only when the global object has that property and its
  // value is not undefined (a defined non-function value fails inside the call and is reported).
  // Returns true when it was called and did not throw. `called` tells whether it was called.
  bool callGlobalFunction(const char* name, const JS::HandleValueArray& args,
                          JS::MutableHandleValue result, bool* called = nullptr);
  bool callGlobalFunction(const char* name);
  // The same rule on any object (delegates): `thisObj[name](args)` with `thisObj` as this.
  bool callFunctionOnObject(JS::HandleObject thisObj, const char* name,
                            const JS::HandleValueArray& args, JS::MutableHandleValue result,
                            bool* called = nullptr);

  // Hands a pending exception (if any) to the error reporter and clears it.
  void reportPendingException();

  void setErrorReporter(ErrorReporter reporter);  // nullptr restores the default
  ErrorReporter getErrorReporter() const { return m_errorReporter; }
  static void defaultErrorReporter(JSContext* cx, const char* message, JSErrorReport* report);

  // The host's log function: formats and writes one line.
  void log(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void setLogFunction(LogFunction fn);  // nullptr restores the default

  // Response target of the script-error report request; does nothing.
  void onHttpRequestCompleted(HttpClient* sender, HttpResponse* response);

  // ScriptEngineProtocol
  void onNativeObjectDestroyed(Ref* native) override;
  void onPlainObjectDestroyed(const void* native) override;
  bool executeNodeEvent(Node* node, NodeEvent event) override;
  bool executeNodeUpdate(Node* node, float dt) override;
  int executeLayerTouch(Layer* layer, TouchPhase phase, Touch* touch, Event* event) override;
  int executeLayerTouches(Layer* layer, TouchPhase phase, const std::vector<Touch*>& touches, Event* event) override;
  void garbageCollect() override { forceGC(); }

  // The bootstrap's `extend` function (given to every registered class constructor).
  JSObject* extendFunction() const;

  // Names of the host's two roots in the binding layer's root registry.
  static constexpr const char kGlobalRootName[] = "ScriptHost.global";
  static constexpr const char kExtendRootName[] = "ScriptHost.extend";

 private:
  ScriptHost();
  ~ScriptHost() override;

  bool evaluate(const std::string& source, const char* filename, unsigned line,
                JS::MutableHandleValue result, bool report);
  enum class ByteCodeResult { Ran, Threw, NotDecodable };
  ByteCodeResult runByteCode(const std::vector<uint8_t>& bytes, const std::string& filename,
                             JS::MutableHandleValue result);
  bool runBootstrap();

  JSContext* m_cx = nullptr;
  jsb::RootId m_globalRoot = 0;  // roots of the binding layer's registry
  jsb::RootId m_extendRoot = 0;
  std::vector<RegisterCallback> m_callbacks;
  ErrorReporter m_errorReporter;
  LogFunction m_logFunction = nullptr;
};

namespace jsb {

// Reports an exception left pending when the scope ends (for native code that calls into
// scripts with the raw JSAPI, e.g. JS_CallFunctionName).
class AutoReportException {
 public:
  explicit AutoReportException(JSContext* cx) : m_cx(cx) {}
  ~AutoReportException();
  AutoReportException(const AutoReportException&) = delete;
  AutoReportException& operator=(const AutoReportException&) = delete;

 private:
  JSContext* m_cx;
};

}  // namespace jsb
}  // namespace engine
