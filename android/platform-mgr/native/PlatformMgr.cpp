/*
 * Parses bridge texts and carries calls both ways between C++ and Java. An outbound call finds the
 * Java method, converts its arguments, invokes it and converts the answer back. An inbound call
 * enters through the exported JNI function, passes through the singleton to the installed module,
 * and returns its answer on the same thread. The singleton and module pointers are atomics, so
 * reading them takes no lock; the mutex covers only making and deleting the singleton.
 */
#include "android/platform-mgr/native/PlatformMgr.h"

#include "android/native/JniHelper.h"
#include "engine/base/Log.h"

#include <climits>
#include <cstdlib>
#include <mutex>

using engine::JniHelper;
using engine::JniLocalFrame;
using engine::JniLocalRef;
using engine::JniMethodInfo;

namespace platform {

namespace {

constexpr const char* kSourcePath = "android/platform-mgr/native/PlatformMgr.cpp";
constexpr const char* kJavaClass = "com/korvel/platform/api/PlatformMgr";
constexpr const char* kCallSignature =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;";
constexpr const char* kFail = "Result=Fail";

std::atomic<PlatformMgr*> g_instance{nullptr};
std::mutex g_instanceMutex;

// The six white-space characters of the C locale, whatever locale is currently set.
bool isStreamSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

//------------------------------------------------------------------------------------------------
// Bridge texts
//------------------------------------------------------------------------------------------------

std::vector<std::string> split(const std::string& text, const std::string& separator) {
  std::vector<std::string> pieces;
  // An empty separator would match at each position without moving forward, so the loop below
  // would never end; the text is returned as one piece instead.
  if (separator.empty()) {
    if (!text.empty()) pieces.push_back(text);
    return pieces;
  }
  size_t start = 0;
  size_t pos = 0;
  // Written as a sum because subtracting the separator's length from a shorter text would wrap
  // around.
  while (pos + separator.size() <= text.size()) {
    if (text.compare(pos, separator.size(), separator) == 0) {
      // With "a||b" and "|", "a" is stored at pos 1; at pos 2 start equals pos, so the empty piece
      // is dropped, and "b" is added after the loop.
      if (pos > start) pieces.push_back(text.substr(start, pos - start));
      pos += separator.size();
      start = pos;
    } else {
      ++pos;
    }
  }
  if (start < text.size()) pieces.push_back(text.substr(start));
  return pieces;
}

std::map<std::string, std::string> parseStringToMap(const std::string& text) {
  std::map<std::string, std::string> map;
  for (const std::string& piece : split(text, "|")) {
    size_t eq = piece.find('=');
    // "a=1=2|b=|c|a=3" yields the single pair a -> "1=2": "b=" has no value, "c" has no "=", and
    // the second "a" comes too late. A piece such as "=x" is kept, under the empty key.
    if (eq == std::string::npos || eq + 1 >= piece.size()) continue;
    map.emplace(piece.substr(0, eq), piece.substr(eq + 1));  // emplace keeps the first key
  }
  return map;
}

Request::Request(const std::string& text) : m_mapValues(parseStringToMap(text)) {}

std::string Request::getString(const std::string& key) const {
  auto it = m_mapValues.find(key);
  return it == m_mapValues.end() ? std::string() : it->second;
}

int Request::getInt(const std::string& key, int defaultValue) const {
  auto it = m_mapValues.find(key);
  if (it == m_mapValues.end()) return defaultValue;
  const std::string& v = it->second;
  size_t i = 0;
  while (i < v.size() && isStreamSpace(v[i])) ++i;
  size_t digits = i;
  // `digits` only looks past the sign to check that a digit follows; `i` stays on the sign for
  // strtoll. For " -12x", i is 1 and digits is 2, and the result is -12.
  if (digits < v.size() && (v[digits] == '+' || v[digits] == '-')) ++digits;
  if (digits >= v.size() || v[digits] < '0' || v[digits] > '9') return defaultValue;
  // A number beyond the int range reads as the nearest limit, as a stream extraction stores it.
  long long n = std::strtoll(v.c_str() + i, nullptr, 10);
  // strtoll itself stops at the long long limits, so even longer numbers end up in these two
  // checks: 3000000000 gives INT_MAX.
  if (n < INT_MIN) return INT_MIN;
  if (n > INT_MAX) return INT_MAX;
  return static_cast<int>(n);
}

void Request::insert(const std::string& key, const std::string& value) { m_mapValues.emplace(key, value); }

//------------------------------------------------------------------------------------------------
// Module and singleton
//------------------------------------------------------------------------------------------------

std::string Module::onCall(std::string, std::string) { return std::string(); }

PlatformMgr* PlatformMgr::getInstance() {
  PlatformMgr* mgr = g_instance.load(std::memory_order_acquire);
  if (mgr) return mgr;
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  // Checked again under the lock, since another thread may have made the instance after the first
  // load. Relaxed order is enough here because the mutex already orders the two threads.
  mgr = g_instance.load(std::memory_order_relaxed);
  if (!mgr) {
    mgr = new PlatformMgr();
    g_instance.store(mgr, std::memory_order_release);
  }
  return mgr;
}

void PlatformMgr::destroy() {
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  // The pointer is set to null before the object is deleted. A later getInstance makes a new one,
  // with no module installed.
  delete g_instance.exchange(nullptr, std::memory_order_acq_rel);
}

void PlatformMgr::addModule(Module* module) { m_pModule.store(module, std::memory_order_release); }

std::string PlatformMgr::onCall(std::string action, std::string params) {
  // Read once, so the null check and the call use the same pointer even if addModule runs in
  // between.
  Module* module = getModule();
  if (!module) return std::string();
  return module->onCall(std::move(action), std::move(params));
}

//------------------------------------------------------------------------------------------------
// Outbound call
//------------------------------------------------------------------------------------------------

std::string PlatformMgr::call(const char* module, const char* action, const char* params) {
  if (!module || !action) return kFail;
  if (!params) params = "";
  engine::log("PlatformMgr::call [%s.%s](%s)\n", module, action, params);

  // A call never starts with an exception left pending by someone else (JNI forbids it).
  if (JNIEnv* env = JniHelper::getEnv()) JniHelper::clearException(env, "before PlatformMgr::call");

  // Looked up on every call: calls are rare and the Java side may be reloaded.
  JniMethodInfo mi;
  if (!JniHelper::getStaticMethodInfo(mi, kJavaClass, "call", kCallSignature)) {
    engine::log("%s %d: error to find call", kSourcePath, __LINE__);
    return kFail;
  }
  JNIEnv* env = mi.env;
  // Declared outside the frame below because the class reference was made before that frame was
  // pushed; it is deleted on each way out of the function.
  JniLocalRef<jclass> javaClass(env, mi.classID);
  std::string result;
  {
    // Room for the three argument strings and the answer. The answer must be turned into a
    // std::string inside this block, as popping the frame ends its reference.
    JniLocalFrame frame(env, 8);
    jstring jmodule = JniHelper::string2jstring(env, module);
    jstring jaction = JniHelper::string2jstring(env, action);
    jstring jparams = JniHelper::string2jstring(env, params);
    // The arguments go through C varargs, which the compiler does not check against
    // kCallSignature; a change to one needs the same change to the other.
    auto answer = static_cast<jstring>(env->CallStaticObjectMethod(mi.classID, mi.methodID, jmodule, jaction, jparams));
    // A Java side that throws answers the failure text, logged as a result like any other.
    if (JniHelper::clearException(env, "PlatformMgr.call"))
      result = kFail;
    else
      result = JniHelper::jstring2string(env, answer);
  }
  engine::log("PlatformMgr::call result:%s", result.c_str());
  return result;
}

std::string PlatformMgr::call(const char* action, const char* params) { return call("Default", action, params); }

}  // namespace platform

//------------------------------------------------------------------------------------------------
// Inbound entry point
//------------------------------------------------------------------------------------------------

extern "C" JNIEXPORT jstring JNICALL Java_com_korvel_platform_api_PlatformMgr_nativeCall(JNIEnv* env, jclass,
                                                                                         jstring action,
                                                                                         jstring params) {
  // Runs on the Java thread that made the call. Null Java strings arrive at the module as empty
  // texts, and the singleton is made here if nothing has asked for it yet.
  std::string answer = platform::PlatformMgr::getInstance()->onCall(JniHelper::jstring2string(env, action),
                                                                    JniHelper::jstring2string(env, params));
  // The new local reference is handed to Java as the return value, so it must not be deleted here.
  return JniHelper::string2jstring(env, answer);
}
