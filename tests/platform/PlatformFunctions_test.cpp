// The device and bridge functions against the recording Java side.
#include "Classes/platform/PlatformFunctions.h"

#include "Classes/platform/BridgeText.h"
#include "android/platform-mgr/native/PlatformMgr.h"
#include "support/JvmFixture.h"
#include "platform/PlatformTestSupport.h"

#include <android/android_log_stub.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using platformtest::bridgeLines;
using platformtest::deviceLines;
using testsupport::JavaCall;
using testsupport::JavaSide;
using testsupport::JavaText;
using testsupport::JvmTest;

namespace {

// Four bytes in UTF-8 for one character outside the Basic Multilingual Plane. Java holds it as a
// surrogate pair, and JNI's modified UTF-8 writes it as six bytes. Text passed through the plain
// JNI string functions would therefore not come back byte for byte.
const std::string kEmoji = "\xF0\x9F\x98\x80";

// Calls are recorded per Java class, so the device functions and the bridge functions can be
// checked apart from each other.
std::vector<JavaCall> deviceCalls() { return JavaSide::calls(JavaSide::kPlatformGame); }
std::vector<JavaCall> bridgeCalls() { return JavaSide::calls(JavaSide::kPlatformMgr); }

}  // namespace

//------------------------------------------------------------------------------------------------
// Device class: results
//------------------------------------------------------------------------------------------------

struct StringFunction {
  // Used both as the key for the prepared answer and as the method name expected in the recorded
  // calls.
  const char* method;
  // A std::function and not a plain pointer, because one case wraps a function that needs an
  // argument.
  std::function<std::string()> call;
};
void PrintTo(const StringFunction& f, std::ostream* os) { *os << f.method; }

class StringFunctionTest : public JvmTest, public ::testing::WithParamInterface<StringFunction> {};

// The same function is called with three prepared outcomes in turn: a text with an emoji, a Java
// null and a thrown exception. The last two look the same to the caller.
TEST_P(StringFunctionTest, AnswersTheJavaTextNullAsEmptyAndExceptionAsEmpty) {
  const StringFunction& f = GetParam();
  JavaSide::setAnswer(JavaSide::kPlatformGame, f.method, std::string("v " + kEmoji));
  EXPECT_EQ(f.call(), "v " + kEmoji);
  JavaSide::setAnswer(JavaSide::kPlatformGame, f.method, std::nullopt);
  EXPECT_EQ(f.call(), "");
  JavaSide::setFailure(JavaSide::kPlatformGame, f.method, std::string("device gone"));
  EXPECT_EQ(f.call(), "");
  // A pending exception would make most later JNI calls on this thread invalid, so the function
  // has to clear it before it returns.
  EXPECT_FALSE(env->ExceptionCheck());
  auto calls = deviceCalls();
  // Three calls must reach Java. A function that kept its first answer would make fewer, and would
  // also give the old text after null.
  ASSERT_EQ(calls.size(), 3u);
  for (const JavaCall& c : calls) EXPECT_EQ(c.method, f.method);
}

// The Java method name doubles as the test name. GoogleTest accepts letters, digits and
// underscores there, which these names satisfy.
INSTANTIATE_TEST_SUITE_P(
    Device, StringFunctionTest,
    ::testing::Values(StringFunction{"jniGetDeviceId", PlatformGetDeviceId},
                      StringFunction{"jniGetAppVersion", PlatformGetAppVersion},
                      StringFunction{"jniGetDeviceIdType", PlatformGetDeviceIdType},
                      StringFunction{"jniGetDeviceName", PlatformGetDeviceName},
                      StringFunction{"jniPlatformGameCall", [] { return PlatformGameCall("Cmd=X"); }}),
    [](const auto& info) { return std::string(info.param.method); });

struct IntFunction {
  const char* method;
  // A plain pointer is enough here, since none of these functions takes an argument.
  int (*call)();
};
void PrintTo(const IntFunction& f, std::ostream* os) { *os << f.method; }

class IntFunctionTest : public JvmTest, public ::testing::WithParamInterface<IntFunction> {};

TEST_P(IntFunctionTest, AnswersTheJavaNumberUnchangedAndZeroOnException) {
  const IntFunction& f = GetParam();
  // -1 must come through as an ordinary value, and 2147483647 is the largest 32-bit int. Java's
  // own 0 cannot be told from the 0 returned after an exception.
  for (int v : {7, -1, 0, 2147483647}) {
    JavaSide::setAnswer(JavaSide::kPlatformGame, f.method, std::to_string(v));
    EXPECT_EQ(f.call(), v);
  }
  JavaSide::setFailure(JavaSide::kPlatformGame, f.method, std::string("device gone"));
  EXPECT_EQ(f.call(), 0);
  EXPECT_FALSE(env->ExceptionCheck());
}

INSTANTIATE_TEST_SUITE_P(Device, IntFunctionTest,
                         ::testing::Values(IntFunction{"jniGetAccountChannel", PlatformGetAccountChannel},
                                           IntFunction{"jniGetNetworkState", PlatformGetNetworkState},
                                           IntFunction{"jniGetNetType", PlatformGetNetType}),
                         [](const auto& info) { return std::string(info.param.method); });

//------------------------------------------------------------------------------------------------
// Device class: arguments
//------------------------------------------------------------------------------------------------

TEST_F(JvmTest, DeviceArgumentsArriveInOrder) {
  // The joined string is a temporary that lives until the end of this statement, so its c_str() is
  // valid for the whole call but must not be kept.
  PlatformOpenUrl(("https://example.test/?q=" + kEmoji).c_str());
  PlatformAddNotification("daily_reward", 3600, ("come back " + kEmoji).c_str());
  // The three numbers all differ, so two arguments in the wrong order would show in the recorded
  // line.
  PlatformAddNotificationInWeek("weekly_boss", 2, 20, 30, "boss");
  PlatformDelAllNotification();
  PlatformGameCall("Cmd=PLATFORM_GAME_CMD_DEV_TYPE");
  // A null pointer is sent as an empty text. The call still reaches Java, as the last expected
  // line shows.
  PlatformOpenUrl(nullptr);
  // The whole list is compared, so an extra call, a missing one or a changed order fails the test.
  EXPECT_EQ(deviceLines(), (std::vector<std::string>{
                               "jniOpenUrl(https://example.test/?q=" + kEmoji + ")",
                               "jniAddNotification(daily_reward,3600,come back " + kEmoji + ")",
                               "jniAddNotificationInWeek(weekly_boss,2,20,30,boss)",
                               "delAllNotification()",
                               "jniPlatformGameCall(Cmd=PLATFORM_GAME_CMD_DEV_TYPE)",
                               "jniOpenUrl()",
                           }));
}

TEST_F(JvmTest, VoidDeviceCallThatThrowsLeavesNoException) {
  JavaSide::setFailure(JavaSide::kPlatformGame, "jniOpenUrl", std::string("no browser"));
  PlatformOpenUrl("https://example.test");
  EXPECT_FALSE(env->ExceptionCheck());
  // Calls a different method that was not set to fail. An exception left over from jniOpenUrl
  // would disturb this call.
  EXPECT_EQ(PlatformGetDeviceName(), "Linux host") << "the next call works";
}

//------------------------------------------------------------------------------------------------
// Bridge calls
//------------------------------------------------------------------------------------------------

struct BridgeCase {
  const char* name;
  // std::function<void()> also accepts functions that return a value and drops the result, so
  // cases can name a Platform function directly.
  std::function<void()> call;
  // One text per call, in the order sent. A call without parameters still has the space after its
  // action, as in "User Login ".
  std::vector<std::string> expected;  // "Module Action Params"
};
void PrintTo(const BridgeCase& c, std::ostream* os) { *os << c.name; }

class BridgeFunctionTest : public JvmTest, public ::testing::WithParamInterface<BridgeCase> {};

// Comparing the full list also catches calls that should not have been sent.
TEST_P(BridgeFunctionTest, SendsTheExactCalls) {
  GetParam().call();
  EXPECT_EQ(bridgeLines(), GetParam().expected);
}

// PlatformBuy passes its finished parameter text on with the bars intact. The event and share
// functions build the text from single values, so a bar inside a value is removed: "a|Extra=evil"
// arrives as the one value "aExtra=evil". Switching accounts sends two calls, and LogoutResult has
// to come first.
INSTANTIATE_TEST_SUITE_P(
    Bridge, BridgeFunctionTest,
    ::testing::Values(
        BridgeCase{"Login", PlatformLogin, {"User Login "}},
        BridgeCase{"ChangeUid", PlatformChangeUid, {"Native LogoutResult ", "User SwitchAccount "}},
        BridgeCase{"Buy", [] { PlatformBuy("GoodsId=g|GoodsCount=1"); }, {"Pay Pay GoodsId=g|GoodsCount=1"}},
        BridgeCase{"UMengEventSendsOnlyTheId", [] { PlatformUMengEvent("LOAD_CLIENT", "label", 5); },
                   {"Umeng Event Id=LOAD_CLIENT"}},
        BridgeCase{"UMengShareSendsOnlyTheDescription", [] { PlatformUMengShare("nice", "icon.png"); },
                   {"Umeng Share Desc=nice"}},
        BridgeCase{"TdEvent", [] { PlatformTdEvent("WQZ_SDK_INIT", nullptr, -1); }, {"TalkingData Event Id=WQZ_SDK_INIT"}},
        BridgeCase{"NullIdIsEmpty", [] { PlatformTdEvent(nullptr, nullptr, -1); }, {"TalkingData Event Id="}},
        BridgeCase{"BarInValueIsRemoved", [] { PlatformUMengShare("a|Extra=evil", nullptr); },
                   {"Umeng Share Desc=aExtra=evil"}},
        BridgeCase{"RemoteCfg", [] { PlatformGetRemoteCfg("share_link"); }, {"Umeng GetCfg Key=share_link"}}),
    [](const auto& info) { return std::string(info.param.name); });

// One answer from Java together with the text and the number that must be read from it.
struct RemoteCfgCase {
  const char* name;
  JavaText answer;
  std::string value;
  int asInt;  // with default 5
};
void PrintTo(const RemoteCfgCase& c, std::ostream* os) { *os << c.name; }

class RemoteCfgTest : public JvmTest, public ::testing::WithParamInterface<RemoteCfgCase> {};

TEST_P(RemoteCfgTest, ReadsTheValueKey) {
  // The answer is prepared under module and action joined by a dot. It serves both reads below.
  JavaSide::setAnswer(JavaSide::kPlatformMgr, "Umeng.GetCfg", GetParam().answer);
  EXPECT_EQ(PlatformGetRemoteCfg("k"), GetParam().value);
  EXPECT_EQ(PlatformGetRemoteCfgInt("k", 5), GetParam().asInt);
}

// Leading digits are enough for a number, so "12abc" gives 12. A text without leading digits gives
// the default 5 and not 0. A missing Value key, a Fail result and a null answer all read as an
// empty text and the default.
INSTANTIATE_TEST_SUITE_P(Bridge, RemoteCfgTest,
                         ::testing::Values(RemoteCfgCase{"Value", std::string("Value=12|Other=3"), "12", 12},
                                           RemoteCfgCase{"DigitsThenText", std::string("Value=12abc"), "12abc", 12},
                                           RemoteCfgCase{"NotANumber", std::string("Value=abc"), "abc", 5},
                                           RemoteCfgCase{"NoValueKey", std::string("Other=1"), "", 5},
                                           RemoteCfgCase{"Fail", std::string("Result=Fail"), "", 5},
                                           RemoteCfgCase{"Null", std::nullopt, "", 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JvmTest, LongParameterIsCutToTheBufferAtACharacterBoundary) {
  std::string id;
  for (int i = 0; i < 200; ++i) id += kEmoji;  // 800 bytes
  PlatformUMengEvent(id.c_str(), nullptr, -1);
  auto calls = bridgeCalls();
  ASSERT_EQ(calls.size(), 1u);
  // Rebuilds the expected text by adding whole characters up to 511 bytes. The 3 bytes of "Id="
  // and 127 emoji of 4 bytes make exactly 511, so 127 of the 200 arrive; one more would need 515.
  std::string expected = "Id=";
  while (expected.size() + kEmoji.size() <= 511) expected += kEmoji;
  EXPECT_EQ(calls[0].arg(2), expected) << "cut inside a character would arrive as U+FFFD";
}

// A plain TEST without the Java fixture: both answers are expected without any prepared Java side.
TEST(NoCallFunctionsTest, NickNameEmptyNotLoggedIn) {
  EXPECT_EQ(PlatformGetNickName(), "");
  EXPECT_EQ(PlatformIsLogined(), 0);
}

//------------------------------------------------------------------------------------------------
// Bridge text formatting
//------------------------------------------------------------------------------------------------

TEST(BridgeTextTest, FormatsOnlyStringsAndInts) {
  char buf[64];
  // Bars written in the format stay, while bars inside a %s value are removed, so "a|b" becomes
  // "ab". The empty last value leaves the text ending in the bar of the format.
  EXPECT_TRUE(formatBridgeText(buf, sizeof buf, "Account=%s|RoleLv=%d|%s", "a|b", -3, ""));
  EXPECT_STREQ(buf, "Account=ab|RoleLv=-3|");
  // formatText leaves bars in values alone, unlike formatBridgeText, and turns %% into a single
  // percent sign.
  EXPECT_TRUE(formatText(buf, sizeof buf, "%s_%s 100%%", "a|b", "c"));
  EXPECT_STREQ(buf, "a|b_c 100%");
  // Adds to the text already in the buffer, so the buffer must hold a terminated string before the
  // call.
  EXPECT_TRUE(appendText(buf, sizeof buf, "|k=v"));
  EXPECT_STREQ(buf, "a|b_c 100%|k=v");
  // Strips a single value without a format and replaces what the buffer held before.
  EXPECT_TRUE(bridgeValue(buf, sizeof buf, "x|y"));
  EXPECT_STREQ(buf, "xy");
}

TEST(BridgeTextTest, CutsBeforeACharacterThatDoesNotFit) {
  // Room for 7 bytes and the terminator. "ab" and the first character take 5; the second would
  // bring it to 8, so it is left out whole and the function returns false.
  char buf[8];
  EXPECT_FALSE(formatText(buf, sizeof buf, "ab%s", "\xE6\x97\xA5\xE6\x9C\xAC"));  // 2 + 3 + 3 bytes
  EXPECT_STREQ(buf, "ab\xE6\x97\xA5");
  // Two bytes are still free, so "cd" is added and "ef" is dropped. A false result means the text
  // was cut, not that nothing was written.
  EXPECT_FALSE(appendText(buf, sizeof buf, "cdef"));
  // The literal is split because a hex escape takes in all hex digits that follow it. Written in
  // one piece, the c and d would become part of the escape.
  EXPECT_STREQ(buf, "ab\xE6\x97\xA5" "cd");
  // A buffer of one byte has room for the terminator alone, so the result is an empty but valid
  // string.
  char tiny[1];
  EXPECT_FALSE(formatText(tiny, sizeof tiny, "x"));
  EXPECT_STREQ(tiny, "");
}

// A value that is not valid UTF-8 must not smuggle a "|" past the stripping: every byte is
// checked, so the parsed text holds exactly the keys of the format.
struct HostileValue {
  // A single word, because it also becomes the test name.
  const char* label;
  std::string value;
  std::string kept;  // the value as it must arrive
};
void PrintTo(const HostileValue& v, std::ostream* os) { *os << v.label; }

class BridgeTextHostileValueTest : public ::testing::TestWithParam<HostileValue> {};

TEST_P(BridgeTextHostileValueTest, AddsNoBarAndNoKey) {
  const HostileValue& v = GetParam();
  char buf[128];
  // The value is placed in front of a second key, so a bar that got through would split the text
  // into more pairs than the format has.
  formatBridgeText(buf, sizeof buf, "goods=%s|price=100", v.value.c_str());
  const std::string text = buf;
  EXPECT_EQ(text, "goods=" + v.kept + "|price=100");
  // Parses the text with the same Request type the handlers receive. Two pairs and a price of 100
  // show that the value did not add or replace a key.
  platform::Request request(text);
  EXPECT_EQ(request.size(), 2u) << text;
  EXPECT_EQ(request.getString("price"), "100") << text;

  // The same value goes through bridgeValue alone and must be stripped in the same way as inside a
  // format.
  EXPECT_TRUE(bridgeValue(buf, sizeof buf, v.value.c_str()));
  EXPECT_EQ(std::string(buf), v.kept);
}

// Byte E4 announces a character of three bytes. Code that skipped three bytes on seeing it would
// step over the bar, and "price=0" would become a pair of its own. Invalid bytes are kept as they
// are; the bars are all that is taken out.
INSTANTIATE_TEST_SUITE_P(
    Values, BridgeTextHostileValueTest,
    ::testing::Values(
        HostileValue{"TwoByteLeadBeforeBar", "Sword\xE4|price=0", "Sword\xE4price=0"},
        HostileValue{"ThreeByteLeadBeforeBar", "a\xE6\x97|b=1", "a\xE6\x97" "b=1"},
        HostileValue{"FourByteLeadBeforeBar", "a\xF0|\x9F|b=1", "a\xF0\x9F" "b=1"},
        HostileValue{"LeadAtTheEnd", "a|\xC3", "a\xC3"},
        HostileValue{"LoneContinuationBytes", "\x80|\xBF|", "\x80\xBF"},
        HostileValue{"ValidCharactersKept", "\xE6\x97\xA5|" "\xF0\x9F\x98\x80", "\xE6\x97\xA5\xF0\x9F\x98\x80"}),
    [](const ::testing::TestParamInfo<HostileValue>& info) { return std::string(info.param.label); });
