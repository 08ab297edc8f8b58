// The engine's Java call utility against a real JVM.
#include "android/native/JniHelper.h"
#include "support/JvmFixture.h"

#include <android/android_log_stub.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <fcntl.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

using engine::JniHelper;
using engine::JniLocalFrame;
using engine::JniLocalRef;
using engine::JniMethodInfo;
using testsupport::JavaSide;
using testsupport::Jvm;
using testsupport::JvmTest;

namespace {

// Drives the utility through small Java probe methods and compares what comes back with tables of
// expected values. callProbe is the common path for look-up, call, exception check and text
// conversion; the string tests also build Java strings from raw UTF-16 units, so each direction is
// checked apart from the other. Failure tests end with a working call, to show that no exception
// or stale state remains. The reference test runs many rounds inside one native call and reads the
// JVM's own complaints from standard output.
constexpr const char* kProbe = "com/korvel/platform/testing/JniProbe";
constexpr const char* kGame = "com/korvel/platform/PlatformGame";
constexpr const char* kStringToString = "(Ljava/lang/String;)Ljava/lang/String;";

// Calls JniProbe.<method>(String) -> String through the utility; nullopt when the look-up fails.
std::optional<std::string> callProbe(const char* method, const std::string& arg) {
  JniMethodInfo mi;
  if (!JniHelper::getStaticMethodInfo(mi, kProbe, method, kStringToString)) return std::nullopt;
  // Releases jarg and result when the function returns, so neither needs a delete of its own.
  JniLocalFrame frame(mi.env);
  jstring jarg = JniHelper::string2jstring(mi.env, arg);
  auto result = static_cast<jstring>(mi.env->CallStaticObjectMethod(mi.classID, mi.methodID, jarg));
  // A call that threw has no usable result. Null converts to "", so a throwing method gives empty
  // text while nullopt stays reserved for a failed look-up.
  if (JniHelper::clearException(mi.env, method)) result = nullptr;
  std::string text = JniHelper::jstring2string(mi.env, result);
  mi.env->DeleteLocalRef(mi.classID);
  return text;
}

}  // namespace

//------------------------------------------------------------------------------------------------
// Start-up and the VM
//------------------------------------------------------------------------------------------------

TEST_F(JvmTest, UtilityHoldsTheProcessVm) {
  EXPECT_EQ(JniHelper::getJavaVM(), Jvm::vm());
  EXPECT_EQ(JniHelper::getEnv(), env) << "the main thread keeps the env the JVM made for it";
  // A missing load hook is only noted on stderr and doesn't fail the test.
  if (!Jvm::libraryHasLoadHook()) std::fprintf(stderr, "note: libgame.so has no JNI_OnLoad yet\n");
}

//------------------------------------------------------------------------------------------------
// Static methods
//------------------------------------------------------------------------------------------------

TEST_F(JvmTest, StaticMethodAnswersThroughTheUtility) {
  JavaSide::setAnswer(JavaSide::kPlatformGame, "jniGetDeviceName", std::string("Pixel \xF0\x9F\x98\x80"));
  JniMethodInfo mi;
  ASSERT_TRUE(JniHelper::getStaticMethodInfo(mi, kGame, "jniGetDeviceName", "()Ljava/lang/String;"));
  EXPECT_EQ(mi.env, env);
  // The wrappers own both references, so they are released even if the ASSERT below leaves the
  // test early.
  JniLocalRef<jclass> cls(mi.env, mi.classID);
  JniLocalRef<jstring> answer(mi.env, static_cast<jstring>(mi.env->CallStaticObjectMethod(mi.classID, mi.methodID)));
  EXPECT_FALSE(JniHelper::clearException(mi.env, "jniGetDeviceName"));
  EXPECT_EQ(JniHelper::jstring2string(mi.env, answer.get()), "Pixel \xF0\x9F\x98\x80");

  auto calls = JavaSide::calls(JavaSide::kPlatformGame);
  // Has to be an ASSERT: calls[0] must not be read from an empty list.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, "jniGetDeviceName");
  EXPECT_TRUE(calls[0].args.empty());
}

TEST_F(JvmTest, NullJavaStringGivesEmptyText) {
  JavaSide::setAnswer(JavaSide::kPlatformGame, "jniGetDeviceName", std::nullopt);
  JniMethodInfo mi;
  ASSERT_TRUE(JniHelper::getStaticMethodInfo(mi, kGame, "jniGetDeviceName", "()Ljava/lang/String;"));
  auto answer = static_cast<jstring>(mi.env->CallStaticObjectMethod(mi.classID, mi.methodID));
  EXPECT_EQ(answer, nullptr);
  // Null and an empty Java string give the same text, so a caller who needs the difference must
  // test the reference first.
  EXPECT_EQ(JniHelper::jstring2string(mi.env, answer), "");
  mi.env->DeleteLocalRef(mi.classID);
}

struct FailedLookup {
  const char* name;
  const char* className;
  const char* method;
  const char* signature;
  const char* logged;  // part of the log line
};

// GoogleTest calls this to show the parameter; without it the struct would be printed as raw
// bytes.
void PrintTo(const FailedLookup& p, std::ostream* os) { *os << p.name; }

class FailedLookupTest : public JvmTest, public ::testing::WithParamInterface<FailedLookup> {};

TEST_P(FailedLookupTest, AnswersFalseLeavesNoExceptionAndTheNextCallWorks) {
  const FailedLookup& p = GetParam();
  android_log::Capture log;
  JniMethodInfo mi;
  mi.env = env;  // must be reset by the failed look-up
  // mi starts with a real env, so the null checks below prove that the failed look-up reset it
  // rather than left it untouched.
  EXPECT_FALSE(JniHelper::getStaticMethodInfo(mi, p.className, p.method, p.signature));
  EXPECT_EQ(mi.env, nullptr);
  EXPECT_EQ(mi.classID, nullptr);
  EXPECT_EQ(mi.methodID, nullptr);
  // Checked before callProbe runs, since a pending exception would upset the JNI calls made there.
  EXPECT_FALSE(env->ExceptionCheck()) << "the failed look-up left a Java exception pending";
  EXPECT_TRUE(log.contains(p.logged)) << "expected a log line naming " << p.logged;

  EXPECT_EQ(callProbe("echo", "again"), std::optional<std::string>("again"));
}

// WrongSignature names a method that other tests find with a String result, so just the return
// type is wrong and the log must show name and signature joined. InstanceMethod exists in Object
// but isn't static. DottedClassName is the right class written with dots, where JNI wants slashes.
// NullMethod expects the word "null" in the log instead of a crash.
INSTANTIATE_TEST_SUITE_P(
    Lookups, FailedLookupTest,
    ::testing::Values(
        FailedLookup{"MissingClass", "com/korvel/platform/NoSuchClass", "call", "()V", "com/korvel/platform/NoSuchClass"},
        FailedLookup{"MissingMethod", kGame, "jniNoSuchMethod", "()V", "jniNoSuchMethod"},
        FailedLookup{"WrongSignature", kGame, "jniGetDeviceName", "()I", "jniGetDeviceName()I"},
        FailedLookup{"InstanceMethod", "java/lang/Object", "toString", "()Ljava/lang/String;", "toString"},
        FailedLookup{"DottedClassName", "com.korvel.platform.PlatformGame", "jniGetDeviceName",
                     "()Ljava/lang/String;", "com.korvel.platform.PlatformGame"},
        FailedLookup{"NullMethod", kGame, nullptr, "()V", "null"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JvmTest, JavaExceptionIsLoggedAndCleared) {
  android_log::Capture log;
  // The look-up succeeds and the call throws, so the answer is "" and not nullopt.
  EXPECT_EQ(callProbe("fail", "boom"), std::optional<std::string>(""));
  EXPECT_FALSE(env->ExceptionCheck());
  EXPECT_TRUE(log.contains("JniProbe.fail: boom"));
  // With nothing pending the answer must be false, because callers use it to tell whether their
  // call threw.
  EXPECT_FALSE(JniHelper::clearException(env, "nothing pending"));
  EXPECT_EQ(callProbe("echo", "after"), std::optional<std::string>("after"));
}

//------------------------------------------------------------------------------------------------
// Strings through UTF-16
//------------------------------------------------------------------------------------------------

struct TextCase {
  const char* name;
  // A std::string keeps its length, so the row with a NUL inside isn't cut short.
  std::string utf8;
  const char* codePoints;  // as Java sees them
  const char* units;       // UTF-16 units, hex
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class TextTest : public JvmTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextTest, NativeToJavaGivesTheCodePoints) {
  const TextCase& c = GetParam();
  // Java lists code points, so a correctly encoded emoji appears once as U+1F600 and not as two
  // surrogates.
  EXPECT_EQ(callProbe("codePoints", c.utf8), std::optional<std::string>(c.codePoints));
}

TEST_P(TextTest, JavaToNativeGivesTheUtf8) {
  const TextCase& c = GetParam();
  jclass probe = testsupport::findClass(env, kProbe);
  jmethodID fromUnits = env->GetStaticMethodID(probe, "fromUnits", kStringToString);
  ASSERT_NE(fromUnits, nullptr);
  jstring units = JniHelper::string2jstring(env, c.units);
  // The Java string is built from hex numbers sent as plain ASCII, so an encoder error on the
  // tested characters can't hide a decoder error.
  auto s = static_cast<jstring>(env->CallStaticObjectMethod(probe, fromUnits, units));
  ASSERT_FALSE(JniHelper::clearException(env, "fromUnits"));
  EXPECT_EQ(JniHelper::jstring2string(env, s), c.utf8);
  // GetStringLength counts UTF-16 units, not characters or bytes: the emoji has four bytes in
  // UTF-8 and a length of 2 here.
  EXPECT_EQ(env->GetStringLength(s), static_cast<jsize>(JniHelper::utf8ToUtf16(c.utf8).size()));
  env->DeleteLocalRef(s);
  env->DeleteLocalRef(units);
  env->DeleteLocalRef(probe);
}

TEST_P(TextTest, RoundTripIsUnchanged) {
  const TextCase& c = GetParam();
  EXPECT_EQ(callProbe("echo", c.utf8), std::optional<std::string>(c.utf8));
  // The same trip without Java, which shows whether a failure lies in the converters or in the JNI
  // calls around them.
  EXPECT_EQ(JniHelper::utf16ToUtf8(JniHelper::utf8ToUtf16(c.utf8)), c.utf8);
}

// A code point above U+FFFF becomes a surrogate pair: U+1F600 minus 0x10000 is 0xF600, whose upper
// ten bits 0x3D give D83D and lower ten bits 0x200 give DE00. These rows and EmbeddedNul would
// fail with JNI's modified UTF-8, which writes surrogates separately and NUL as C0 80. Literals
// are split before "e" and "b" because a hex escape would swallow those letters as digits.
INSTANTIATE_TEST_SUITE_P(
    Unicode, TextTest,
    ::testing::Values(
        TextCase{"Empty", "", "", ""},
        TextCase{"Ascii", "Id=1|x", "U+0049 U+0064 U+003D U+0031 U+007C U+0078", "49 64 3D 31 7C 78"},
        TextCase{"Latin", "Gr\xC3\xBC\xC3\x9F" "e", "U+0047 U+0072 U+00FC U+00DF U+0065", "47 72 FC DF 65"},
        TextCase{"Cjk", "\xE6\x97\xA5\xE6\x9C\xAC", "U+65E5 U+672C", "65E5 672C"},
        TextCase{"Emoji", "\xF0\x9F\x98\x80", "U+1F600", "D83D DE00"},
        TextCase{"MixedNonBmp", "a\xF0\x9F\x98\x80" "b\xF0\x9D\x84\x9E", "U+0061 U+1F600 U+0062 U+1D11E",
                 "61 D83D DE00 62 D834 DD1E"},
        TextCase{"HighestCodePoint", "\xF4\x8F\xBF\xBF", "U+10FFFF", "DBFF DFFF"},
        TextCase{"EmbeddedNul", std::string("a\0b", 3), "U+0061 U+0000 U+0062", "61 0 62"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JvmTest, UnpairedSurrogateFromJavaBecomesReplacementCharacter) {
  jclass probe = testsupport::findClass(env, kProbe);
  jmethodID fromUnits = env->GetStaticMethodID(probe, "fromUnits", kStringToString);
  // A high surrogate at the end, a low one at the start, and a high one followed by a complete
  // pair, where just the first unit is unpaired.
  for (const char* units : {"61 D83D", "DE00 61", "D83D D83D DE00"}) {
    jstring u = JniHelper::string2jstring(env, units);
    auto s = static_cast<jstring>(env->CallStaticObjectMethod(probe, fromUnits, u));
    ASSERT_FALSE(JniHelper::clearException(env, "fromUnits"));
    std::string text = JniHelper::jstring2string(env, s);
    EXPECT_NE(text.find("\xEF\xBF\xBD"), std::string::npos) << units;
    // A surrogate written directly as UTF-8 starts with ED. No correct output for these three
    // inputs contains that byte, so finding it means a leak.
    EXPECT_EQ(text.find("\xED"), std::string::npos) << units << ": a surrogate leaked into UTF-8";
    env->DeleteLocalRef(s);
    env->DeleteLocalRef(u);
  }
  env->DeleteLocalRef(probe);
}

struct BadUtf8 {
  const char* name;
  std::string bytes;
  std::u16string units;
};

void PrintTo(const BadUtf8& c, std::ostream* os) { *os << c.name; }

// Doesn't use the JVM fixture, because the conversion under test works on plain strings and takes
// no env.
class BadUtf8Test : public ::testing::TestWithParam<BadUtf8> {};

TEST_P(BadUtf8Test, BecomesReplacementCharacters) {
  EXPECT_EQ(JniHelper::utf8ToUtf16(GetParam().bytes), GetParam().units);
}

// Bytes that begin a valid sequence share one U+FFFD; a byte that can't continue it starts afresh.
// After ED only 80 to 9F may follow, so ED A0 80 gives three, and F4 90 80 80 gives four because
// F4 allows at most 8F. F0 9F 98 is a correct start cut short and gives one. ASCII after a broken
// sequence is kept, as in E2 82 z.
INSTANTIATE_TEST_SUITE_P(
    Utf8, BadUtf8Test,
    ::testing::Values(BadUtf8{"OverlongNul", "\xC0\x80", u"\uFFFD\uFFFD"},
                      BadUtf8{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                      BadUtf8{"BeyondUnicode", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                      BadUtf8{"TruncatedAtEnd", "a\xF0\x9F\x98", u"a\uFFFD"},
                      BadUtf8{"TruncatedBeforeAscii", "\xE2\x82z", u"\uFFFDz"},
                      BadUtf8{"StrayContinuation", "\x80x", u"\uFFFDx"},
                      BadUtf8{"InvalidLead", "\xFFx", u"\uFFFDx"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JvmTest, NullTextMakesEmptyJavaString) {
  // The cast gives the null a type, so it arrives as a missing C string. The answer must be a real
  // Java string of length 0, not a null reference.
  JniLocalRef<jstring> s(env, JniHelper::string2jstring(env, static_cast<const char*>(nullptr)));
  ASSERT_TRUE(s);
  EXPECT_EQ(env->GetStringLength(s.get()), 0);
}

//------------------------------------------------------------------------------------------------
// Local references
//------------------------------------------------------------------------------------------------

namespace {

// One round of every operation of the utility; answers how many behaved as expected (6).
int utilityRound(JNIEnv* env) {
  int ok = 0;
  JniMethodInfo mi;
  if (JniHelper::getStaticMethodInfo(mi, kProbe, "echo", kStringToString)) {
    jstring arg = JniHelper::string2jstring(env, "x\xF0\x9F\x98\x80");
    auto r = static_cast<jstring>(env->CallStaticObjectMethod(mi.classID, mi.methodID, arg));
    if (!JniHelper::clearException(env, "echo") && JniHelper::jstring2string(env, r) == "x\xF0\x9F\x98\x80") ++ok;
    // References made by this function are deleted by hand and not by a frame, so whatever piles
    // up over the rounds comes from the utility.
    env->DeleteLocalRef(r);
    env->DeleteLocalRef(arg);
    env->DeleteLocalRef(mi.classID);
  }
  // mi can be reused here: its class reference has been deleted, and a failed look-up resets the
  // fields.
  if (!JniHelper::getStaticMethodInfo(mi, "com/korvel/platform/NoSuchClass", "x", "()V")) ++ok;
  if (!JniHelper::getStaticMethodInfo(mi, kProbe, "noSuchMethod", "()V")) ++ok;
  if (JniHelper::getStaticMethodInfo(mi, kProbe, "fail", kStringToString)) {
    jstring arg = JniHelper::string2jstring(env, "leak");
    env->CallStaticObjectMethod(mi.classID, mi.methodID, arg);
    // Must come before the next round of JNI calls, which may not run with the exception still
    // pending.
    if (JniHelper::clearException(env, "fail")) ++ok;
    env->DeleteLocalRef(arg);
    env->DeleteLocalRef(mi.classID);
  }
  {
    JniLocalFrame frame(env, 4);
    if (frame.ok()) ++ok;
    // Nothing deletes these eight strings except the end of the frame. If it failed to release
    // them, 100 rounds would leave 800 references behind.
    for (int i = 0; i < 8; ++i) JniHelper::string2jstring(env, "released by the frame");
  }
  if (JniHelper::getEnv() == env) ++ok;
  return ok;
}

jint JNICALL leakProbe(JNIEnv* env, jclass, jint iterations) {
  android_log::Capture quiet;  // the failing look-ups log every round
  int ok = 0;
  // All rounds run inside a single native call on purpose: the JVM frees a native method's local
  // references when it returns, so separate calls would hide a leak.
  for (int i = 0; i < iterations; ++i) ok += utilityRound(env);
  return ok;
}

// Runs `fn` with the process's standard output going to a file; answers what was written.
template <typename Fn>
std::string captureStdout(Fn fn) {
  // Text buffered earlier is pushed to the real output first, or it would end up in the file.
  std::fflush(stdout);
  // mkstemp overwrites the six X characters with the chosen name, so this has to be a writable
  // array and not a pointer to a literal.
  char path[] = "/tmp/jni-stdout-XXXXXX";
  int fd = mkstemp(path);
  int saved = dup(1);
  // Redirects the descriptor itself, so output the JVM writes to descriptor 1 is caught as well as
  // that of this program's stdio.
  dup2(fd, 1);
  fn();
  // What fn left in the buffer must reach the file before descriptor 1 points back to the saved
  // output.
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  close(fd);
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  // The file is removed only after it has been read, since the stream above opens it by path.
  unlink(path);
  return s.str();
}

}  // namespace

TEST_F(JvmTest, UtilityReleasesItsLocalReferences) {
  // A native method's frame holds 16 local references; the JVM's JNI checks report every
  // reference beyond that, and every JNI call made while an exception is pending. 100 rounds of
  // every operation stay quiet only if the utility deletes what it makes and checks after its
  // calls.
  jclass probe = testsupport::findClass(env, kProbe);
  JNINativeMethod m{const_cast<char*>("leakProbe"), const_cast<char*>("(I)I"), reinterpret_cast<void*>(leakProbe)};
  ASSERT_EQ(env->RegisterNatives(probe, &m, 1), 0);
  jmethodID call = env->GetStaticMethodID(probe, "leakProbe", "(I)I");
  jint ok = 0;
  // Just this call is captured, so the messages searched below come from the rounds and not from
  // the registration or look-up.
  std::string out = captureStdout([&] { ok = env->CallStaticIntMethod(probe, call, 100); });
  // Six checks in each of 100 rounds. The count also proves that the rounds ran, which the two
  // searches can't, as they pass on empty output too.
  EXPECT_EQ(ok, 600);
  EXPECT_EQ(out.find("exceeds capacity"), std::string::npos) << out;
  EXPECT_EQ(out.find("without checking exceptions"), std::string::npos) << out;
  env->DeleteLocalRef(probe);
}
