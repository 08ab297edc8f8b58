/*
 * Starts one JVM for the test process and lets C++ tests drive and inspect a Java helper class
 * through JNI. The first call to a Jvm method runs startJvm once, which records the VM, a
 * load-hook flag and an error text in one shared state that later calls read. The JavaSide methods
 * go through callSide, which looks up the Java method, runs a lambda that makes the call, and
 * turns a Java exception into a test failure. JvmTest checks the start-up result before each test,
 * resets the Java side, and afterwards looks for an exception left pending.
 */
#include "support/JvmFixture.h"

#include "android/native/JniHelper.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

using engine::JniHelper;

//------------------------------------------------------------------------------------------------
// Sanitizer options of processes that run a JVM
//------------------------------------------------------------------------------------------------
// The JVM catches SIGSEGV itself (implicit null checks, safepoints), keeps memory it never frees,
// and the intercepted calls of its own threads look like races. These defaults are compiled into
// every test process that uses the fixture, so they hold under ctest and when a test binary is
// run by hand; ASAN_OPTIONS / TSAN_OPTIONS from the environment still override them. The tsan
// suppressions (tests/support/tsan.supp) are compiled into every test process by
// SanitizerDefaults.cpp.
#if defined(__SANITIZE_ADDRESS__)
#define GAME_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test for the feature sits in its own nested #if because a preprocessor without __has_feature
// could not parse the call, even behind a defined() check on the same line.
#define GAME_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define GAME_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define GAME_TEST_TSAN 1
#endif
#endif

#ifdef GAME_TEST_ASAN
extern "C" const char* __asan_default_options() {
  // handle_segv=0 leaves SIGSEGV to the JVM's handler, allow_user_segv_handler=1 lets that handler
  // be installed, and detect_leaks=0 keeps memory the JVM still holds at exit from failing the
  // run.
  return "handle_segv=0:allow_user_segv_handler=1:detect_leaks=0:use_sigaltstack=0";
}
#endif
#ifdef GAME_TEST_TSAN
extern "C" const char* __tsan_default_options() { return "report_signal_unsafe=0:ignore_noninstrumented_modules=1"; }
// The suppressions are in SanitizerDefaults.cpp, which every test executable has.
#endif

namespace testsupport {

namespace {

constexpr const char* kJavaSide = "com/korvel/platform/testing/JavaSide";

// Result of the single start-up. A non-null vm does not mean success: loading the library can fail
// after the VM was created, and then vm and error are both set, so callers have to check both.
struct JvmState {
  JavaVM* vm = nullptr;
  bool hasLoadHook = false;
  std::string error;
};

JvmState& state() {
  static JvmState s;
  return s;
}

// Clears the pending exception of this thread and returns its text, or an empty string when none
// is pending.
std::string takeException(JNIEnv* env) {
  if (!env->ExceptionCheck()) return std::string();
  jthrowable t = env->ExceptionOccurred();
  // Clearing comes before the lookups below, since FindClass, GetMethodID and CallObjectMethod
  // must not be called with an exception pending. The local reference t keeps the throwable
  // reachable.
  env->ExceptionClear();
  std::string text = "(exception)";
  jclass object = env->FindClass("java/lang/Object");
  jmethodID toString = env->GetMethodID(object, "toString", "()Ljava/lang/String;");
  auto s = static_cast<jstring>(env->CallObjectMethod(t, toString));
  // toString() can itself throw; the text then stays "(exception)" and the next line clears that
  // second exception too.
  if (!env->ExceptionCheck()) text = JniHelper::jstring2string(env, s);
  env->ExceptionClear();
  env->DeleteLocalRef(s);
  env->DeleteLocalRef(object);
  env->DeleteLocalRef(t);
  return text;
}

// Runs inside the call_once of Jvm::vm(), so it works with its own env and state(). Calling
// Jvm::vm(), Jvm::env() or callSide from here would enter the same call_once again and hang.
// Failures are stored in st.error rather than reported, because the outcome outlives the test that
// happened to trigger the start.
void startJvm() {
  JvmState& st = state();
  std::vector<std::string> opts = {
      std::string("-Djava.class.path=") + GAME_JAR_PATH + ":" + GAME_TEST_JAR_PATH,
      "-Xrs",                // leave SIGINT/SIGTERM/SIGQUIT to the test process
      "-XX:+UseSerialGC",    // fewer JVM threads per test process
      "-XX:-UsePerfData",    // no hsperfdata files
      "-Xmx256m",
  };
  const char* check = std::getenv("GAME_JVM_CHECK_JNI");
  // JNI checking is on unless the variable is exactly "0"; unset, empty or "1" all leave it on.
  if (!check || std::strcmp(check, "0") != 0) opts.push_back("-Xcheck:jni");
  std::vector<JavaVMOption> options(opts.size());
  // optionString points into the strings of opts, so this loop has to follow the last push_back,
  // and opts must stay alive until JNI_CreateJavaVM returns.
  for (size_t i = 0; i < opts.size(); ++i) options[i].optionString = const_cast<char*>(opts[i].c_str());
  JavaVMInitArgs args{};
  args.version = JNI_VERSION_1_8;
  args.nOptions = static_cast<jint>(options.size());
  args.options = options.data();
  // With JNI_FALSE an option the JVM does not know makes creation fail instead of being dropped
  // silently.
  args.ignoreUnrecognized = JNI_FALSE;

  JNIEnv* env = nullptr;
  if (JNI_CreateJavaVM(&st.vm, reinterpret_cast<void**>(&env), &args) != JNI_OK || !env) {
    // Reset so that a null vm reliably means creation failed; Jvm::env() and JvmTest::SetUp test
    // for it.
    st.vm = nullptr;
    st.error = "JNI_CreateJavaVM failed";
    return;
  }

  // libgame.so is already mapped (the test executable links it); dlopen just finds it again.
  if (void* handle = dlopen(GAME_SO_PATH, RTLD_NOW | RTLD_NOLOAD)) {
    st.hasLoadHook = dlsym(handle, "JNI_OnLoad") != nullptr;
    // Gives back the reference this dlopen added; the executable's own link keeps the library
    // mapped.
    dlclose(handle);
  }

  // System.load from a class of the jar (the application class loader): the natives of the
  // jar's classes are then bound from libgame.so, and JNI_OnLoad runs.
  jclass side = env->FindClass(kJavaSide);
  // A missing class skips the method lookup, so both a missing class and a missing method arrive
  // at the one error below with their exception text.
  jmethodID load = side ? env->GetStaticMethodID(side, "load", "(Ljava/lang/String;)V") : nullptr;
  if (!load) {
    st.error = "cannot find " + std::string(kJavaSide) + ".load: " + takeException(env);
    return;
  }
  jstring path = JniHelper::string2jstring(env, GAME_SO_PATH);
  env->CallStaticVoidMethod(side, load, path);
  env->DeleteLocalRef(path);
  env->DeleteLocalRef(side);
  if (env->ExceptionCheck()) {
    st.error = "System.load(" + std::string(GAME_SO_PATH) + ") failed: " + takeException(env);
    return;
  }
  if (!st.hasLoadHook) {
    std::fprintf(stderr,
                 "JvmFixture: libgame.so exports no JNI_OnLoad; giving the JavaVM to JniHelper directly\n");
    JniHelper::setJavaVM(st.vm);
  } else if (JniHelper::getJavaVM() != st.vm) {
    // Catches a hook that ran but left JniHelper with no VM or a different one, which would
    // otherwise show up later as unrelated failures in the tests.
    st.error = "JNI_OnLoad ran but did not give the JavaVM to JniHelper";
  }
}

// Calls a static method of JavaSide; a Java exception fails the current test and is cleared.
template <typename Fn>
auto callSide(const char* name, const char* sig, Fn&& call) {
  // Also starts the JVM if this is the first use in the process.
  JNIEnv* env = Jvm::env();
  jclass side = env->FindClass(kJavaSide);
  jmethodID m = env->GetStaticMethodID(side, name, sig);
  if (!m) {
    ADD_FAILURE() << "JavaSide." << name << sig << " missing: " << takeException(env);
    env->DeleteLocalRef(side);
    // A value-initialised result of the lambda's type: 0, an empty optional, an empty string or an
    // empty vector. The lambda therefore has to return something, which is why calls to void Java
    // methods return a dummy 0.
    return decltype(call(env, side, m))();
  }
  // The lambda may return with an exception pending. It should check for one before using a
  // result, but not clear it, because the check below is what reports it.
  auto result = call(env, side, m);
  if (env->ExceptionCheck()) ADD_FAILURE() << "JavaSide." << name << " threw " << takeException(env);
  env->DeleteLocalRef(side);
  return result;
}

// Keeps null and empty apart: an empty optional becomes a Java null, while "" becomes an empty
// Java string.
jstring newText(JNIEnv* env, const JavaText& t) {
  return t ? JniHelper::string2jstring(env, *t) : nullptr;
}

// Frees the argument strings of one Java call when the lambda ends. Code that enters the JVM from
// C++ has no native method return to release local references, so they would pile up on the
// thread. DeleteLocalRef is allowed with an exception pending, so this may run before callSide
// checks for one.
struct LocalStrings {
  JNIEnv* env;
  std::vector<jstring> refs;
  jstring add(jstring s) {
    refs.push_back(s);
    return s;
  }
  ~LocalStrings() {
    for (jstring s : refs)
      if (s) env->DeleteLocalRef(s);
  }
};

}  // namespace

//------------------------------------------------------------------------------------------------
// Jvm
//------------------------------------------------------------------------------------------------

JavaVM* Jvm::vm() {
  // call_once makes concurrent first callers wait until start-up has finished, so they see the
  // final state. A failed start is not retried.
  static std::once_flag once;
  std::call_once(once, startJvm);
  return state().vm;
}

JNIEnv* Jvm::env() {
  if (!vm()) return nullptr;
  return JniHelper::getEnv();
}

bool Jvm::libraryHasLoadHook() {
  vm();
  return state().hasLoadHook;
}

const std::string& Jvm::startupError() {
  vm();
  return state().error;
}

// For readable expectations: an index past the end gives "<missing>" and a Java null gives
// "<null>", so neither needs a separate check.
std::string JavaCall::arg(size_t i) const {
  if (i >= args.size()) return "<missing>";
  return args[i] ? *args[i] : "<null>";
}

//------------------------------------------------------------------------------------------------
// JavaSide
//------------------------------------------------------------------------------------------------

void JavaSide::reset() {
  callSide("reset", "()V", [](JNIEnv* env, jclass c, jmethodID m) {
    env->CallStaticVoidMethod(c, m);
    return 0;
  });
}

void JavaSide::setAnswer(const char* recorder, const std::string& key, const JavaText& value) {
  callSide("setAnswer", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
           [&](JNIEnv* env, jclass c, jmethodID m) {
             LocalStrings s{env, {}};
             env->CallStaticVoidMethod(c, m, s.add(JniHelper::string2jstring(env, recorder)),
                                       s.add(JniHelper::string2jstring(env, key)), s.add(newText(env, value)));
             return 0;
           });
}

void JavaSide::clearAnswer(const char* recorder, const std::string& key) {
  callSide("clearAnswer", "(Ljava/lang/String;Ljava/lang/String;)V", [&](JNIEnv* env, jclass c, jmethodID m) {
    LocalStrings s{env, {}};
    env->CallStaticVoidMethod(c, m, s.add(JniHelper::string2jstring(env, recorder)),
                              s.add(JniHelper::string2jstring(env, key)));
    return 0;
  });
}

void JavaSide::setFailure(const char* recorder, const std::string& method, const JavaText& message) {
  callSide("setFailure", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
           [&](JNIEnv* env, jclass c, jmethodID m) {
             LocalStrings s{env, {}};
             env->CallStaticVoidMethod(c, m, s.add(JniHelper::string2jstring(env, recorder)),
                                       s.add(JniHelper::string2jstring(env, method)), s.add(newText(env, message)));
             return 0;
           });
}

// Fetches the count first and then one call per index, so calls recorded after the count was read
// are left out.
std::vector<JavaCall> JavaSide::calls(const char* recorder) {
  int count = callSide("callCount", "(Ljava/lang/String;)I", [&](JNIEnv* env, jclass c, jmethodID m) {
    LocalStrings s{env, {}};
    int n = static_cast<int>(env->CallStaticIntMethod(c, m, s.add(JniHelper::string2jstring(env, recorder))));
    // The value returned by a call that threw is meaningless, so it is replaced by 0 and the loop
    // below does not run.
    return env->ExceptionCheck() ? 0 : n;
  });
  std::vector<JavaCall> out;
  for (int i = 0; i < count; ++i) {
    callSide("call", "(Ljava/lang/String;I)[Ljava/lang/String;", [&](JNIEnv* env, jclass c, jmethodID m) {
      LocalStrings s{env, {}};
      auto array = static_cast<jobjectArray>(
          env->CallStaticObjectMethod(c, m, s.add(JniHelper::string2jstring(env, recorder)), static_cast<jint>(i)));
      // A call that cannot be fetched is skipped after callSide has reported any exception, so the
      // result can be shorter than count.
      if (!array || env->ExceptionCheck()) return 0;
      JavaCall call;
      jsize n = env->GetArrayLength(array);
      for (jsize k = 0; k < n; ++k) {
        auto e = static_cast<jstring>(env->GetObjectArrayElement(array, k));
        JavaText text = e ? JavaText(JniHelper::jstring2string(env, e)) : std::nullopt;
        if (e) env->DeleteLocalRef(e);
        // The array holds method, thread name, thread id, then the arguments. For example {"open",
        // "main", "1", null, "x"} gives method "open", threadName "main", threadId 1 and two args,
        // where arg(0) is "<null>" and arg(1) is "x". Nulls in the first three places become "",
        // "" and 0.
        if (k == 0) call.method = text.value_or("");
        else if (k == 1) call.threadName = text.value_or("");
        else if (k == 2) call.threadId = std::atoll(text.value_or("0").c_str());
        else call.args.push_back(text);
      }
      env->DeleteLocalRef(array);
      out.push_back(std::move(call));
      return 0;
    });
  }
  return out;
}

void JavaSide::setInbound(const std::string& module, const std::string& action, const JavaText& inAction,
                          const std::string& inParams) {
  callSide("setInbound", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
           [&](JNIEnv* env, jclass c, jmethodID m) {
             LocalStrings s{env, {}};
             env->CallStaticVoidMethod(c, m, s.add(JniHelper::string2jstring(env, module)),
                                       s.add(JniHelper::string2jstring(env, action)), s.add(newText(env, inAction)),
                                       s.add(JniHelper::string2jstring(env, inParams)));
             return 0;
           });
}

JavaText JavaSide::nativeCall(const JavaText& action, const JavaText& params) {
  return callSide("nativeCall", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;",
                  [&](JNIEnv* env, jclass c, jmethodID m) -> JavaText {
                    LocalStrings s{env, {}};
                    auto r = static_cast<jstring>(
                        env->CallStaticObjectMethod(c, m, s.add(newText(env, action)), s.add(newText(env, params))));
                    // An empty optional stands for a Java null as well as for an exception; in the
                    // second case callSide also fails the test.
                    if (env->ExceptionCheck() || !r) return std::nullopt;
                    std::string out = JniHelper::jstring2string(env, r);
                    env->DeleteLocalRef(r);
                    return out;
                  });
}

std::vector<std::string> JavaSide::nativeCallFromThreads(int threads, int callsPerThread, const std::string& action,
                                                         const std::string& extra) {
  return callSide("nativeCallFromThreads", "(IILjava/lang/String;Ljava/lang/String;)[Ljava/lang/String;",
                  [&](JNIEnv* env, jclass c, jmethodID m) {
                    LocalStrings s{env, {}};
                    auto array = static_cast<jobjectArray>(env->CallStaticObjectMethod(
                        c, m, static_cast<jint>(threads), static_cast<jint>(callsPerThread),
                        s.add(JniHelper::string2jstring(env, action)), s.add(JniHelper::string2jstring(env, extra))));
                    // Returns a one-line message instead of an empty list, so a throw cannot be
                    // mistaken for a run without any strings to report.
                    if (env->ExceptionCheck()) return std::vector<std::string>{"JavaSide.nativeCallFromThreads threw"};
                    std::vector<std::string> out = toStrings(env, array);
                    if (array) env->DeleteLocalRef(array);
                    return out;
                  });
}

std::string JavaSide::callPlatform(const std::string& method, const JavaText& arg, bool onNewThread) {
  return callSide("callPlatform", "(Ljava/lang/String;Ljava/lang/String;Z)Ljava/lang/String;",
                  [&](JNIEnv* env, jclass c, jmethodID m) {
                    LocalStrings s{env, {}};
                    auto r = static_cast<jstring>(
                        env->CallStaticObjectMethod(c, m, s.add(JniHelper::string2jstring(env, method)),
                                                    s.add(newText(env, arg)), onNewThread ? JNI_TRUE : JNI_FALSE));
                    if (env->ExceptionCheck()) return std::string("error: JavaSide.callPlatform threw");
                    std::string out = JniHelper::jstring2string(env, r);
                    if (r) env->DeleteLocalRef(r);
                    return out;
                  });
}

//------------------------------------------------------------------------------------------------
// JvmTest and helpers
//------------------------------------------------------------------------------------------------

void JvmTest::SetUp() {
  // Two checks, because the VM can exist while loading the library failed. Each ASSERT leaves
  // SetUp at once, so env stays unset and JavaSide is not touched.
  ASSERT_NE(Jvm::vm(), nullptr) << Jvm::startupError();
  ASSERT_TRUE(Jvm::startupError().empty()) << Jvm::startupError();
  env = Jvm::env();
  ASSERT_NE(env, nullptr);
  JavaSide::reset();
}

void JvmTest::TearDown() {
  // GoogleTest runs TearDown even after a fatal failure in SetUp; without an env there is nothing
  // to check.
  if (!env) return;
  JNIEnv* current = Jvm::env();
  if (current && current->ExceptionCheck()) {
    // takeException also clears the exception, so it does not leak into the next test of this
    // process.
    ADD_FAILURE() << "a Java exception is still pending: " << takeException(current);
  }
}

std::string javaStringOf(JNIEnv* env, jstring s) { return JniHelper::jstring2string(env, s); }

// Returns a local reference that the caller owns, or null after failing the test. The lookup's
// exception is cleared by then, so further JNI calls are allowed.
jclass findClass(JNIEnv* env, const char* name) {
  jclass c = env->FindClass(name);
  if (!c) ADD_FAILURE() << "class " << name << " not found: " << takeException(env);
  return c;
}

// Copies the array in order, so out[i] is element i; a null array gives an empty vector. The array
// reference itself stays with the caller.
std::vector<std::string> toStrings(JNIEnv* env, jobjectArray array) {
  std::vector<std::string> out;
  if (!array) return out;
  jsize n = env->GetArrayLength(array);
  for (jsize i = 0; i < n; ++i) {
    auto e = static_cast<jstring>(env->GetObjectArrayElement(array, i));
    out.push_back(JniHelper::jstring2string(env, e));
    // Released in each round so that a long array does not hold one local reference per element.
    if (e) env->DeleteLocalRef(e);
  }
  return out;
}

}  // namespace testsupport
