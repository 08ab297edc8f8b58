// The bridge: bridge texts, outbound calls into a real JVM, inbound calls from Java threads.
#include "android/platform-mgr/native/PlatformMgr.h"

#include "android/native/JniHelper.h"
#include "support/JvmFixture.h"

#include <android/android_log_stub.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using platform::PlatformMgr;
using platform::Request;
using testsupport::JavaCall;
using testsupport::JavaSide;
using testsupport::JavaText;
using testsupport::JvmTest;

namespace {

// Exercises the text bridge between native code and Java in both directions. Table-driven cases
// first settle how texts are split, parsed into maps and read as integers, with no JVM involved.
// The outbound tests then prepare an answer or failure on JavaSide, send a call through the
// PlatformMgr singleton and compare the result with the calls Java recorded. The inbound tests go
// the other way: JavaSide enters native code, and PlatformMgr hands the text to whichever module
// addModule installed last. That module pointer lives in the singleton and is shared by the tests,
// so each BridgeTest clears it when it ends.
const std::string kEmoji = "\xF0\x9F\x98\x80";
using Map = std::map<std::string, std::string>;

}  // namespace

//------------------------------------------------------------------------------------------------
// Bridge texts
//------------------------------------------------------------------------------------------------

struct ParseCase {
  const char* name;
  std::string text;
  Map expected;
};
// gtest finds this overload by argument-dependent lookup and prints the case name on failure
// instead of the raw bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ParsesToTheMap) {
  // The free function and the Request constructor are held to the same table, so a change to one
  // parser path that misses the other fails here.
  EXPECT_EQ(platform::parseStringToMap(GetParam().text), GetParam().expected) << "text: " << GetParam().text;
  EXPECT_EQ(Request(GetParam().text).values(), GetParam().expected);
}

// Pairs are separated by | and split at their first =, so "k=x=y" gives k the value "x=y". A pair
// with an empty value is dropped before duplicates are considered: "a=1|a=2" keeps 1, but "a=|a=2"
// gives 2 because the first pair never enters the map. An empty key is kept, while an empty value
// is not.
INSTANTIATE_TEST_SUITE_P(
    BridgeTexts, ParseTest,
    ::testing::Values(ParseCase{"Empty", "", {}},
                      ParseCase{"TwoPairs", "a=1|b=2", {{"a", "1"}, {"b", "2"}}},
                      ParseCase{"EmptyPieces", "|a=1||b=2|", {{"a", "1"}, {"b", "2"}}},
                      ParseCase{"EmptyValue", "a=", {}},
                      ParseCase{"NoEquals", "a", {}},
                      ParseCase{"EmptyKey", "=x", {{"", "x"}}},
                      ParseCase{"FirstKeyWins", "a=1|a=2", {{"a", "1"}}},
                      ParseCase{"EqualsInValue", "k=x=y", {{"k", "x=y"}}},
                      ParseCase{"DroppedPairDoesNotShadow", "a=|a=2", {{"a", "2"}}},
                      ParseCase{"NonBmpValue", "Name=" + kEmoji, {{"Name", kEmoji}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SplitCase {
  const char* name;
  std::string text;
  std::string separator;
  std::vector<std::string> pieces;
};
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, GivesTheNonEmptyPieces) {
  EXPECT_EQ(platform::split(GetParam().text, GetParam().separator), GetParam().pieces);
}

// The separator is matched as a whole text, not as a set of characters. "a::b::::c" cuts into a,
// b, an empty piece and c, and the empty one is dropped, leaving three. A text without any
// separator comes back as a single piece.
INSTANTIATE_TEST_SUITE_P(Texts, SplitTest,
                         ::testing::Values(SplitCase{"Empty", "", "|", {}},
                                           SplitCase{"NoSeparator", "abc", "|", {"abc"}},
                                           SplitCase{"OnlySeparators", "|||", "|", {}},
                                           SplitCase{"LeadingAndTrailing", "|a|b|", "|", {"a", "b"}},
                                           SplitCase{"Adjacent", "a||b", "|", {"a", "b"}},
                                           SplitCase{"LongSeparator", "a::b::::c", "::", {"a", "b", "c"}},
                                           SplitCase{"SeparatorLongerThanText", "a", "::", {"a"}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct IntCase {
  const char* name;
  std::string text;
  int expected;
};
void PrintTo(const IntCase& c, std::ostream* os) { *os << c.name; }

class GetIntTest : public ::testing::TestWithParam<IntCase> {};

// The default covers two different situations: the key is not in the map, or its value does not
// start with a number.
TEST_P(GetIntTest, ReadsLikeAStreamWithDefaultMinusOne) {
  EXPECT_EQ(Request(GetParam().text).getInt("Code", -1), GetParam().expected) << "text: " << GetParam().text;
}

// Reading skips leading spaces and stops at the first character that is no digit, so " 12 34"
// gives 12 and "12abc" gives 12. A failed stream extraction stores 0, so the -1 expected for "abc"
// and "- 5" shows that the default wins over that 0. Values out of range are clamped to the
// nearest int limit. The lowest int is written as -2147483647 - 1 because 2147483648 does not fit
// in a 32-bit int literal.
INSTANTIATE_TEST_SUITE_P(Codes, GetIntTest,
                         ::testing::Values(IntCase{"Zero", "Code=0", 0},
                                           IntCase{"AbsentKey", "Other=1", -1},
                                           IntCase{"EmptyValueDropped", "Code=", -1},
                                           IntCase{"DigitsThenLetters", "Code=12abc", 12},
                                           IntCase{"LeadingSpaces", "Code=  42", 42},
                                           IntCase{"Negative", "Code=-7", -7},
                                           IntCase{"PlusSign", "Code=+3", 3},
                                           IntCase{"LettersOnlyGiveDefault", "Code=abc", -1},
                                           IntCase{"SignWithoutDigits", "Code=- 5", -1},
                                           IntCase{"AboveIntRangeIsIntMax", "Code=99999999999", 2147483647},
                                           IntCase{"BelowIntRangeIsIntMin", "Code=-99999999999x", -2147483647 - 1},
                                           IntCase{"SpacesAndDigits", "Code= 12 34", 12},
                                           IntCase{"IntMin", "Code=-2147483648", -2147483647 - 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RequestTest, GetStringAndInsert) {
  Request r("a=1");
  EXPECT_EQ(r.getString("a"), "1");
  // An absent key reads as empty text. As the parser also drops empty values, a caller cannot tell
  // "a=" from a text without a.
  EXPECT_EQ(r.getString("missing"), "");
  r.insert("a", "2");
  EXPECT_EQ(r.getString("a"), "1") << "insert must keep the existing value";
  r.insert("b", "3");
  EXPECT_EQ(r.getString("b"), "3");
}

//------------------------------------------------------------------------------------------------
// Outbound calls
//------------------------------------------------------------------------------------------------

class BridgeTest : public JvmTest {
 protected:
  // The inbound tests install modules that live on their own stack, while the singleton outlives
  // them. Without this reset a later test would call into a destroyed module, and the test that
  // expects no module at all would depend on the order of the run.
  void TearDown() override {
    PlatformMgr::getInstance()->addModule(nullptr);
    JvmTest::TearDown();
  }
  static std::vector<JavaCall> bridgeCalls() { return JavaSide::calls(JavaSide::kPlatformMgr); }
};

TEST_F(BridgeTest, CallReachesJavaWithExactTextsAndAnswers) {
  // Answers are keyed as "Module.Action", matching the first two arguments of the call below. The
  // emoji lies outside the BMP: four bytes in UTF-8, but a surrogate pair in Java, which JNI's
  // modified UTF-8 would write as six bytes. Sending it both ways shows that the bridge converts
  // real UTF-8.
  JavaSide::setAnswer(JavaSide::kPlatformMgr, "Umeng.GetCfg", std::string("Value=" + kEmoji));
  android_log::Capture log;
  EXPECT_EQ(PlatformMgr::getInstance()->call("Umeng", "GetCfg", ("Key=k" + kEmoji).c_str()), "Value=" + kEmoji);
  auto calls = bridgeCalls();
  // A fatal check, since indexing calls[0] in an empty vector would be undefined behaviour.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, "call");
  EXPECT_EQ(calls[0].arg(0), "Umeng");
  EXPECT_EQ(calls[0].arg(1), "GetCfg");
  EXPECT_EQ(calls[0].arg(2), "Key=k" + kEmoji);
  EXPECT_EQ(calls[0].threadName, "main");
  EXPECT_TRUE(log.has("PlatformMgr::call [Umeng.GetCfg](Key=k" + kEmoji + ")\n"));
  EXPECT_TRUE(log.has("PlatformMgr::call result:Value=" + kEmoji));
}

TEST_F(BridgeTest, NullParamsAreSentEmptyAndDefaultModuleIsDefault) {
  PlatformMgr::getInstance()->call("User", "Login", nullptr);
  // The two-argument form takes action and params, not module and action, and fills in "Default"
  // as the module. The params travel verbatim: "Extra=" keeps its empty value here, although
  // parsing the same text natively would drop it.
  PlatformMgr::getInstance()->call("AppsFlyerEvent", "Id=x|Extra=");
  auto calls = bridgeCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].arg(2), "");
  EXPECT_EQ(calls[1].arg(0), "Default");
  EXPECT_EQ(calls[1].arg(1), "AppsFlyerEvent");
  EXPECT_EQ(calls[1].arg(2), "Id=x|Extra=");
}

TEST_F(BridgeTest, NullModuleOrActionFailsWithoutJavaCall) {
  EXPECT_EQ(PlatformMgr::getInstance()->call(nullptr, "Login", ""), "Result=Fail");
  EXPECT_EQ(PlatformMgr::getInstance()->call("User", nullptr, ""), "Result=Fail");
  // In this overload the null is the action, as the module is already filled in.
  EXPECT_EQ(PlatformMgr::getInstance()->call(nullptr, ""), "Result=Fail");
  EXPECT_TRUE(bridgeCalls().empty());
}

TEST_F(BridgeTest, NullJavaAnswerIsEmptyText) {
  // An empty optional makes Java return null. That counts as a successful call with empty text,
  // distinct from the "Result=Fail" of a call that went wrong.
  JavaSide::setAnswer(JavaSide::kPlatformMgr, "User.Login", std::nullopt);
  EXPECT_EQ(PlatformMgr::getInstance()->call("User", "Login", nullptr), "");
}

TEST_F(BridgeTest, JavaExceptionAnswersFailAndDoesNotPoisonTheNextCall) {
  JavaSide::setFailure(JavaSide::kPlatformMgr, "User.Login", std::string("sdk crashed"));
  android_log::Capture log;
  EXPECT_EQ(PlatformMgr::getInstance()->call("User", "Login", nullptr), "Result=Fail");
  // Most JNI functions must not be called while an exception is pending, so the bridge has to
  // clear it before it returns; otherwise the next call on this thread would break.
  EXPECT_FALSE(env->ExceptionCheck());
  EXPECT_TRUE(log.contains("sdk crashed"));
  EXPECT_TRUE(log.has("PlatformMgr::call result:Result=Fail")) << "the failed call still logs its result";
  // The failure is withdrawn before an answer is set, so the second call can succeed. The count of
  // 2 at the end shows that the call that threw was recorded as well.
  JavaSide::setFailure(JavaSide::kPlatformMgr, "User.Login", std::nullopt);
  JavaSide::setAnswer(JavaSide::kPlatformMgr, "User.Login", std::string("Result=Ok"));
  EXPECT_EQ(PlatformMgr::getInstance()->call("User", "Login", nullptr), "Result=Ok");
  EXPECT_EQ(bridgeCalls().size(), 2u);
}

TEST_F(BridgeTest, PendingExceptionFromElsewhereIsClearedBeforeTheCall) {
  jclass cls = env->FindClass("java/lang/IllegalStateException");
  // ThrowNew only marks the exception as pending on this thread, and native code runs on.
  // DeleteLocalRef is among the few JNI functions allowed in that state.
  env->ThrowNew(cls, "left behind");
  env->DeleteLocalRef(cls);
  // No answer is prepared, so empty text is the normal result; "Result=Fail" would mean that the
  // old exception was blamed on this call.
  EXPECT_EQ(PlatformMgr::getInstance()->call("User", "Login", nullptr), "");
  EXPECT_FALSE(env->ExceptionCheck());
  EXPECT_EQ(bridgeCalls().size(), 1u);
}

TEST_F(BridgeTest, MissingJavaSideAnswersFailWithTheLookupLine) {
  android_log::Capture log;
  JavaVM* vm = engine::JniHelper::getJavaVM();
  engine::JniHelper::setJavaVM(nullptr);
  std::string answer = PlatformMgr::getInstance()->call("User", "Login", nullptr);
  // The pointer is shared by the whole process, so it is restored before any check runs; the
  // answer is held in a local until then.
  engine::JniHelper::setJavaVM(vm);
  EXPECT_EQ(answer, "Result=Fail");
  EXPECT_TRUE(log.contains("android/platform-mgr/native/PlatformMgr.cpp"));
  EXPECT_TRUE(log.contains(": error to find call"));
  EXPECT_TRUE(bridgeCalls().empty());
}

//------------------------------------------------------------------------------------------------
// Inbound calls
//------------------------------------------------------------------------------------------------

namespace {

// Records inbound calls (any thread) and answers a fixed text.
class RecordingModule : public platform::Module {
 public:
  explicit RecordingModule(std::string answer) : m_strAnswer(std::move(answer)) {}
  std::string onCall(std::string action, std::string params) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecCalls.emplace_back(std::move(action), std::move(params));
    return m_strAnswer;
  }
  // Returns a copy made under the lock, so a test can walk the list while Java threads are still
  // adding to it.
  std::vector<std::pair<std::string, std::string>> calls() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecCalls;
  }

 private:
  const std::string m_strAnswer;  // written before the module is published, read by Java threads
  std::mutex m_mutex;
  std::vector<std::pair<std::string, std::string>> m_vecCalls;
};

}  // namespace

TEST_F(BridgeTest, InboundCallBeforeAnyModuleAnswersEmpty) {
  // Checked through the JNI entry and then directly on the singleton, so a missing module must be
  // handled below both paths.
  EXPECT_EQ(JavaSide::nativeCall(std::string("LoginResult"), std::string("Uid=1")), JavaText(""));
  EXPECT_EQ(PlatformMgr::getInstance()->onCall("LoginResult", "Uid=1"), "");
}

TEST_F(BridgeTest, InboundCallReachesTheInstalledModuleBothWaysUnchanged) {
  RecordingModule module("answer " + kEmoji);
  PlatformMgr::getInstance()->addModule(&module);
  EXPECT_EQ(JavaSide::nativeCall(std::string("FbLoginResult"), std::string("Uid=" + kEmoji)),
            JavaText("answer " + kEmoji));
  EXPECT_EQ(JavaSide::nativeCall(std::nullopt, std::nullopt), JavaText("answer " + kEmoji));
  auto calls = module.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], std::make_pair(std::string("FbLoginResult"), "Uid=" + kEmoji));
  EXPECT_EQ(calls[1], std::make_pair(std::string(), std::string())) << "null Java strings arrive as empty texts";
}

TEST_F(BridgeTest, ModuleInstalledWhileJavaThreadsCallIsSeenWhole) {
  // Java threads call in while the GL thread installs the module: every call is either before
  // the install (answered "", lost) or reaches the whole module (answered "ok").
  RecordingModule module("");
  // The yield gives the Java threads a chance to get in first, but nothing guarantees an order, so
  // the checks below must hold for any interleaving.
  std::thread installer([&module] {
    std::this_thread::yield();
    PlatformMgr::getInstance()->addModule(&module);
  });
  auto problems = JavaSide::nativeCallFromThreads(4, 200, "ShareSuccess");
  installer.join();
  // gtest evaluates the streamed message only when the check fails, so front() is not reached on
  // an empty list.
  EXPECT_TRUE(problems.empty()) << problems.front();
  auto calls = module.calls();
  // 4 threads with 200 calls each make 800, which is only an upper bound: calls that arrive before
  // addModule get an answer but are not recorded.
  EXPECT_LE(calls.size(), 800u);
  for (const auto& c : calls) EXPECT_EQ(c.first, "ShareSuccess");
  // After the install every call arrives.
  size_t before = calls.size();
  EXPECT_TRUE(JavaSide::nativeCallFromThreads(2, 10, "ShareSuccess").empty());
  // 2 threads with 10 calls each; with the installer joined, none of these 20 may be lost.
  EXPECT_EQ(module.calls().size(), before + 20);
}

TEST(PlatformMgrSingletonTest, TwoThreadsAskingFirstGetOneInstance) {
  std::atomic<int> ready{0};
  PlatformMgr* seen[2] = {nullptr, nullptr};
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([t, &ready, &seen] {
      // Each thread counts itself in and spins until both have arrived, so the two getInstance
      // calls start as close together as possible. Each then writes its own slot of seen, and the
      // main thread reads the slots only after the joins, so they need no lock.
      ready.fetch_add(1);
      while (ready.load() < 2) std::this_thread::yield();
      seen[t] = PlatformMgr::getInstance();
    });
  }
  for (auto& th : threads) th.join();
  ASSERT_NE(seen[0], nullptr);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(PlatformMgr::getInstance(), seen[0]);
}
