// The JVM of a test process and the recording Java side.
//
// One JVM per test process, made with the invocation API on first use with the game's jar
// (GAME_JAR_PATH) and the tests' jar (GAME_TEST_JAR_PATH) on the class path. libgame.so
// (GAME_SO_PATH) is then loaded with System.load from a class of the tests' jar (one class loader
// holds both), so the JVM itself binds the library's exported natives and calls its load hook,
// which hands the JavaVM to the engine's Java call utility.
//
// Tests derive from JvmTest. JavaSide reaches com/korvel/platform/testing/JavaSide: answers and
// failures of the stand-in classes, their recorded calls, and inbound calls from Java threads.
//
// Environment: GAME_JVM_CHECK_JNI=0 turns off the JVM's JNI checks (-Xcheck:jni, on by default).
// With the checks on, a process that also starts the script engine gets one "SIGSEGV/SIGILL
// handler modified" warning each from the JVM: the script engine installs its handlers after
// the JVM and passes faults that are not its own on to the JVM's, so the warning is expected.
#pragma once

#include <jni.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class Jvm {
 public:
  // The process's JVM, created (and libgame.so loaded) on the first call. Thread-safe.
  static JavaVM* vm();
  // The calling thread's environment (through the engine's Java call utility).
  static JNIEnv* env();
  // True when libgame.so exports JNI_OnLoad (so the JVM handed the VM over through it). When it
  // does not, the fixture gives the VM to the utility itself and says so on standard error.
  static bool libraryHasLoadHook();
  // Empty when the JVM came up and the library loaded; else what went wrong.
  static const std::string& startupError();
};

// A Java string argument or answer that may be null.
using JavaText = std::optional<std::string>;

struct JavaCall {
  std::string method;
  std::string threadName;
  long long threadId = 0;
  std::vector<JavaText> args;

  // Argument i as text ("<null>" for null, "<missing>" past the end): for messages and EXPECT_EQ.
  std::string arg(size_t i) const;
};

class JavaSide {
 public:
  // Recorder names.
  static constexpr const char* kPlatformGame = "PlatformGame";
  static constexpr const char* kPlatformMgr = "PlatformMgr";

  // Clears every recorded call, answer, failure and inbound hook.
  static void reset();
  // Answer for a method ("jniGetDeviceName", "jniPlatformGameCall(Cmd=...)") of PlatformGame, or
  // for "Module.Action" or "Module.Action(params)" of PlatformMgr.call. std::nullopt answers Java null. Int methods read
  // the text as a decimal number.
  static void setAnswer(const char* recorder, const std::string& key, const JavaText& value);
  static void clearAnswer(const char* recorder, const std::string& key);
  // From now on `method` ("call" for PlatformMgr) throws with `message`; nullopt ends that.
  static void setFailure(const char* recorder, const std::string& method, const JavaText& message);
  static std::vector<JavaCall> calls(const char* recorder);
  // While set, PlatformMgr.call(module, action, ...) first calls nativeCall(inAction, inParams)
  // on the same thread. A nullopt inAction removes the hook.
  static void setInbound(const std::string& module, const std::string& action, const JavaText& inAction,
                         const std::string& inParams = "");
  // One inbound call PlatformMgr.nativeCall(action, params) on this thread; native code's answer.
  static JavaText nativeCall(const JavaText& action, const JavaText& params);
  // `threads` Java threads each make `callsPerThread` calls nativeCall(action,
  // "Thread=t|Seq=i[|extra]") ("{t}" and "{i}" in `extra` become t and i); answers the problems
  // seen (empty: every call answered "").
  static std::vector<std::string> nativeCallFromThreads(int threads, int callsPerThread,
                                                        const std::string& action,
                                                        const std::string& extra = "");
  // Calls a native of com/korvel/platform/Platform ("nativeLogin" takes `arg`) on a new Java
  // thread or on this one; answers the Java thread's name, or "error: ..." when it threw.
  static std::string callPlatform(const std::string& method, const JavaText& arg, bool onNewThread);
};

// Base fixture: the JVM is up, the Java side's records are clear, and no Java exception is left
// pending at the end of a test.
class JvmTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  JNIEnv* env = nullptr;
};

// Helpers over raw JNI for tests. Each fails the test (and clears the exception) when Java
// throws or the method is missing.
std::string javaStringOf(JNIEnv* env, jstring s);  // through the utility
jclass findClass(JNIEnv* env, const char* name);    // local reference
std::vector<std::string> toStrings(JNIEnv* env, jobjectArray array);

}  // namespace testsupport
