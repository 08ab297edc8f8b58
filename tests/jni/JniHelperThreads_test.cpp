// The Java call utility used from many threads at once: Java threads calling a native that uses
// it, and native threads that the utility attaches and detaches.
#include "android/native/JniHelper.h"
#include "support/JvmFixture.h"

#include <android/android_log_stub.h>
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

using engine::JniHelper;
using engine::JniLocalFrame;
using engine::JniMethodInfo;
using testsupport::JavaSide;
using testsupport::Jvm;
using testsupport::JvmTest;

namespace {

// Text is the evidence in these tests: echoThroughUtility looks up a Java method, calls it and
// converts strings both ways, so an env mix-up or a bad conversion shows as text that differs from
// what was sent. Java threads reach it through roundTrip, which bindRoundTrip must register first,
// while native threads call it directly after getEnv. Problems are gathered as strings and checked
// on the main thread once the work is done. The last test swaps the VM pointer that all threads
// share, so it restores it before using the utility again.
constexpr const char* kProbe = "com/korvel/platform/testing/JniProbe";
constexpr const char* kStringToString = "(Ljava/lang/String;)Ljava/lang/String;";
const std::string kEmoji = "\xF0\x9F\x98\x80";

// Text -> Java echo -> text, through the utility only. Answers what came back, or a problem.
std::string echoThroughUtility(JNIEnv* env, const std::string& text) {
  JniMethodInfo mi;
  if (!JniHelper::getStaticMethodInfo(mi, kProbe, "echo", kStringToString)) return "<look-up failed>";
  // A JNIEnv is valid only on its own thread, so a look-up that answered with another one must not
  // be used for the call below.
  if (mi.env != env) return "<look-up used another thread's env>";
  std::string echoed;
  {
    // The frame releases arg and r at the closing brace, so r has to be converted inside it.
    // mi.classID was made before the frame and needs its own delete.
    JniLocalFrame frame(env);
    jstring arg = JniHelper::string2jstring(env, text);
    auto r = static_cast<jstring>(env->CallStaticObjectMethod(mi.classID, mi.methodID, arg));
    // The exception is cleared before the conversion, because most JNI calls are not allowed while
    // one is pending.
    echoed = JniHelper::clearException(env, "echo") ? "<echo threw>" : JniHelper::jstring2string(env, r);
  }
  env->DeleteLocalRef(mi.classID);
  return echoed;
}

// JniProbe.roundTrip, called by Java threads.
jstring JNICALL roundTrip(JNIEnv* env, jclass, jstring text) {
  if (JniHelper::getEnv() != env) return JniHelper::string2jstring(env, "<getEnv gave another env>");
  // The text crosses the border four times: in from Java, out to echo, back from echo, and out as
  // the return value.
  return JniHelper::string2jstring(env, echoThroughUtility(env, JniHelper::jstring2string(env, text)));
}

void bindRoundTrip(JNIEnv* env) {
  jclass probe = testsupport::findClass(env, kProbe);
  JNINativeMethod m{const_cast<char*>("roundTrip"), const_cast<char*>(kStringToString),
                    reinterpret_cast<void*>(roundTrip)};
  // ASSERT_EQ returns from the enclosing function on failure, which is why this helper has to be
  // void.
  ASSERT_EQ(env->RegisterNatives(probe, &m, 1), 0);
  env->DeleteLocalRef(probe);
}

std::vector<std::string> liveJavaThreads(JNIEnv* env) {
  jclass probe = testsupport::findClass(env, kProbe);
  jmethodID m = env->GetStaticMethodID(probe, "liveThreadNames", "()[Ljava/lang/String;");
  auto array = static_cast<jobjectArray>(env->CallStaticObjectMethod(probe, m));
  std::vector<std::string> names;
  if (!JniHelper::clearException(env, "liveThreadNames")) names = testsupport::toStrings(env, array);
  // DeleteLocalRef accepts null, so this also holds when the call threw and gave no array.
  env->DeleteLocalRef(array);
  env->DeleteLocalRef(probe);
  return names;
}

}  // namespace

TEST_F(JvmTest, TenJavaThreadsCallIntoNativeCodeAtOnce) {
  bindRoundTrip(env);
  jclass probe = testsupport::findClass(env, kProbe);
  jmethodID run = env->GetStaticMethodID(probe, "roundTripFromThreads", "(IILjava/lang/String;)[Ljava/lang/String;");
  ASSERT_NE(run, nullptr);
  // Mixes ASCII, a four-byte character that becomes two UTF-16 units and a three-byte one that
  // becomes a single unit.
  jstring text = JniHelper::string2jstring(env, "call " + kEmoji + " \xE6\x97\xA5");
  auto problems = static_cast<jobjectArray>(env->CallStaticObjectMethod(probe, run, 10, 300, text));
  ASSERT_FALSE(JniHelper::clearException(env, "roundTripFromThreads"));
  std::vector<std::string> list = testsupport::toStrings(env, problems);
  // The message is evaluated only when the expectation fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(list.empty()) << list.size() << " problems, first: " << list.front();
  env->DeleteLocalRef(problems);
  env->DeleteLocalRef(text);
  env->DeleteLocalRef(probe);
}

TEST_F(JvmTest, NativeThreadsAreAttachedUnderTheirNameAndDetachedAtExit) {
  constexpr int kThreads = 10;
  std::atomic<int> ready{0};
  // Sized before the threads start: each thread writes just its own element, so no lock is needed,
  // and the main thread reads after the joins.
  std::vector<std::string> problems(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &ready, &problems] {
      std::string name = "jni-worker-" + std::to_string(t);
      // The name has to be set before the first getEnv, which attaches the thread under it. Linux
      // allows 15 characters; "jni-worker-9" takes 12.
      pthread_setname_np(pthread_self(), name.c_str());
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();  // all attach at the same moment
      JNIEnv* env = JniHelper::getEnv();
      if (!env) {
        problems[t] = "no env";
        return;
      }
      if (JniHelper::getEnv() != env) problems[t] = "a second getEnv gave another env";
      for (int i = 0; i < 50 && problems[t].empty(); ++i) {
        std::string text = name + " " + kEmoji + " " + std::to_string(i);
        std::string got = echoThroughUtility(env, text);
        if (got != text) problems[t] = "sent " + text + " got " + got;
      }
      // The device class records the Java name of the calling thread.
      JniMethodInfo mi;
      if (JniHelper::getStaticMethodInfo(mi, "com/korvel/platform/PlatformGame", "jniGetDeviceName",
                                         "()Ljava/lang/String;")) {
        // The answer doesn't matter, only that the call is recorded. Deleting a local reference is
        // allowed while an exception is pending, so clearing can follow.
        env->DeleteLocalRef(env->CallStaticObjectMethod(mi.classID, mi.methodID));
        JniHelper::clearException(env, "jniGetDeviceName");
        env->DeleteLocalRef(mi.classID);
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(problems[t], "") << "thread " << t;

  std::vector<std::string> recordedThreads;
  for (const auto& call : JavaSide::calls(JavaSide::kPlatformGame)) recordedThreads.push_back(call.threadName);
  // Threads reach Java in no fixed order, so both lists are sorted. The exact comparison also
  // catches a missing or repeated call.
  std::sort(recordedThreads.begin(), recordedThreads.end());
  std::vector<std::string> expected;
  for (int t = 0; t < kThreads; ++t) expected.push_back("jni-worker-" + std::to_string(t));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(recordedThreads, expected);

  // A joined thread has finished its exit handlers, so a detach done there is already complete.
  // rfind from position 0 can match only at the start, which makes it a prefix test.
  for (const std::string& name : liveJavaThreads(env))
    EXPECT_EQ(name.rfind("jni-worker-", 0), std::string::npos) << name << " is still attached after it exited";
}

TEST_F(JvmTest, WithoutVmNothingIsAttachedAndLookupsFail) {
  android_log::Capture log;
  JavaVM* vm = JniHelper::getJavaVM();
  JniHelper::setJavaVM(nullptr);
  // A new thread has no env from earlier use, unlike the main thread. It is joined before the VM
  // is put back, so both calls run without one.
  std::thread([] {
    EXPECT_EQ(JniHelper::getEnv(), nullptr);
    JniMethodInfo mi;
    EXPECT_FALSE(JniHelper::getStaticMethodInfo(mi, kProbe, "echo", kStringToString));
  }).join();
  JniHelper::setJavaVM(vm);
  EXPECT_TRUE(log.contains("No JavaVM"));
  EXPECT_EQ(echoThroughUtility(env, "back"), "back");
}
