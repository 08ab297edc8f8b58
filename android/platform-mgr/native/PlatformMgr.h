// The bridge to the Java side: named calls out (module, action, parameter text -> result text)
// and named calls in (action, parameter text -> answer text).
//
// Bridge texts are key=value pairs joined by "|", without escaping: a key never holds "|" or
// "=", a value never holds "|" and may hold "=" (everything after the first "=" is the value).
// Readers parse them with parseStringToMap: pieces without "=" or with an empty value are
// dropped, and the first occurrence of a key wins. A failed outbound call answers "Result=Fail".
#pragma once

#include <jni.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace platform {

// The pieces of `text` between occurrences of `separator`, in order; empty pieces are dropped.
std::vector<std::string> split(const std::string& text, const std::string& separator);

// The map of a bridge text (see above). Never fails; malformed pieces are skipped.
std::map<std::string, std::string> parseStringToMap(const std::string& text);

// A parsed bridge text: an ordered map of unique keys. A value type.
class Request {
 public:
  Request() = default;
  explicit Request(const std::string& text);

  // The value under `key`, or the empty text.
  std::string getString(const std::string& key) const;
  // The value read as a decimal integer the way a stream extraction reads it (leading white
  // space, an optional sign and the longest run of digits; the rest ignored). An absent key, an
  // empty value or a value without leading digits answers `defaultValue`; a number beyond the
  // int range answers the nearest limit (INT_MAX or INT_MIN), as the stream stores it.
  int getInt(const std::string& key, int defaultValue) const;
  // Adds the pair; a key already present keeps its value.
  void insert(const std::string& key, const std::string& value);

  bool has(const std::string& key) const { return m_mapValues.count(key) != 0; }
  size_t size() const { return m_mapValues.size(); }
  const std::map<std::string, std::string>& values() const { return m_mapValues; }

 private:
  std::map<std::string, std::string> m_mapValues;
};

// Receiver of inbound calls. Never destroyed through this interface (the installed module
// lives for the process).
class Module {
 public:
  // Called on the Java thread of the inbound call; answers the text handed back to Java.
  virtual std::string onCall(std::string action, std::string params);

 protected:
  ~Module() = default;
};

class PlatformMgr {
 public:
  // The singleton, made on first use; exactly once even when two threads ask first.
  // Thread safety: any thread.
  static PlatformMgr* getInstance();
  // Deletes the singleton (no caller in the game; not safe while other threads use it).
  static void destroy();

  // Installs the receiver of inbound calls (replacing an earlier one). Not owned.
  // Thread safety: any thread; the pointer is published so Java threads see the whole module.
  void addModule(Module* module);
  Module* getModule() const { return m_pModule.load(std::memory_order_acquire); }

  // Calls the Java side's PlatformMgr.call(module, action, params) and answers its result
  // (a null result: the empty text). A null module or action answers "Result=Fail" without a
  // Java call; a null params is sent as the empty text. A missing Java class or method, or a
  // Java exception thrown by the call, answers "Result=Fail" (logged; the exception cleared).
  // Thread safety: any thread with a Java environment; every caller in the game uses the GL thread.
  std::string call(const char* module, const char* action, const char* params);
  // The same with the module "Default".
  std::string call(const char* action, const char* params);

  // Hands an inbound call to the installed module; the empty text when none is installed.
  // Thread safety: any thread (the module handles its own thread safety).
  std::string onCall(std::string action, std::string params);

 private:
  PlatformMgr() = default;

  std::atomic<Module*> m_pModule{nullptr};
};

}  // namespace platform

// PlatformMgr.nativeCall(String action, String params) of com/korvel/platform/api/PlatformMgr.
extern "C" JNIEXPORT jstring JNICALL Java_com_korvel_platform_api_PlatformMgr_nativeCall(JNIEnv* env, jclass,
                                                                                         jstring action,
                                                                                         jstring params);
