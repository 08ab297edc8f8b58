// The script classes Zyn.GameAnalyticsMgr and Zyn.OnlineSDKMgr over a real JVM and script host.
#include "Classes/platform/AndroidAnalytics.h"
#include "Classes/platform/InboundActions.h"
#include "Classes/platform/ZynGameAnalyticsMgr.h"
#include "Classes/platform/ZynOnlineSDKMgr.h"
#include "android/platform-mgr/native/NativeModule.h"
#include "engine/director/Director.h"
#include "engine/base/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "platform/PlatformTestSupport.h"
#include "support/ScriptFixture.h"

#include <gtest/gtest.h>

using platformtest::bridgeLines;
using platformtest::Lines;
using testsupport::JavaSide;
using testsupport::Jvm;

namespace {

// Runs snippets in a script host with a JVM behind it. Tests call the managers from script or
// straight from C++ and read the recorded Java calls through bridgeLines(). Those that need
// results coming in from Java call installModule() first.
class ManagerScriptTest : public testsupport::ScriptFixture {
 protected:
  void SetUp() override {
    // A fatal failure here ends SetUp and keeps the test body from running, so a JVM that did not
    // start shows up as its startup error.
    ASSERT_NE(Jvm::vm(), nullptr) << Jvm::startupError();
    JavaSide::reset();
    engine::FileUtils::getInstance()->setWritablePath(testsupport::makeTempDir("managers"));
    // The instance is dropped both before and after a test, so settings held in memory do not pass
    // from one test to the next.
    engine::UserDefault::destroyInstance();
    ScriptFixture::SetUp();
  }
  void TearDown() override {
    // Only tests that called installModule() have a module; in the others the pointer is still
    // null.
    if (module) module->release();
    // The shared managers are purged before the base class takes the script host down, and the
    // next test then begins with new ones.
    ZynGameAnalyticsMgr::purgeSharedAnalyticsMgr();
    ZynOnlineSDKMgr::purgeSharedOnlineSDKMgr();
    // Where peekInstance() gives null the delete does nothing, so tests that never made the object
    // need no check.
    delete AndroidAnalytics::peekInstance();
    ScriptFixture::TearDown();
    engine::UserDefault::destroyInstance();
  }
  // Connects results from Java to the managers through the inbound action handlers. Afterwards
  // JavaSide::nativeCall() only queues a result; it is handled in a later scheduler update, which
  // is why tests call tick() before looking at the outcome.
  void installModule() {
    module = new NativeModule(inboundActionHandlers());
    platform::PlatformMgr::getInstance()->addModule(module);
    scheduler()->update(0.0f);
  }
  static engine::Scheduler* scheduler() { return engine::Director::getInstance()->getScheduler(); }
  void tick() { scheduler()->update(0.1f); }

  NativeModule* module = nullptr;
};

// Put in front of a snippet to fetch the shared manager anew. The var is global and outlives the
// snippet, so later snippets can use a without this prefix, and running the prefix again points it
// at the current shared manager.
const char* const kA = "var a = Zyn.GameAnalyticsMgr.sharedAnalyticsMgr(); ";
const char* const kO = "var o = Zyn.OnlineSDKMgr.sharedOnlineSDKMgr(); ";

}  // namespace

//------------------------------------------------------------------------------------------------
// Argument counts and conversions
//------------------------------------------------------------------------------------------------

struct ScriptError {
  // An owning string, since the A() and O() rows are joined at run time and a pointer into the
  // temporary would dangle.
  std::string snippet;
  const char* error;
};
// Makes GoogleTest show the snippet for a failing row instead of the raw bytes of the struct.
void PrintTo(const ScriptError& c, std::ostream* os) { *os << c.snippet; }

class ManagerErrorTest : public ManagerScriptTest, public ::testing::WithParamInterface<ScriptError> {};

// The error has to match to the letter, and no Java call may have been recorded by the time it is
// raised.
TEST_P(ManagerErrorTest, FailsWithTheExactTextAndSendsNothing) {
  EXPECT_EQ(error(GetParam().snippet), GetParam().error);
  EXPECT_TRUE(bridgeLines().empty());
}

// The prefix is turned into a std::string first because two character pointers cannot be added. It
// ends in a semicolon and a blank, so the snippet follows as its own statement.
#define A(s) (std::string(kA) + (s))
#define O(s) (std::string(kO) + (s))
// The form without numbers. The rows expect it from the static functions and from sendSocialEvent
// and PushEvent; the other methods name the count given and the count wanted.
constexpr const char* kCount = "wrong number of arguments";

// Two kinds of failure are kept apart: a wrong count, and a right count with a value that is no
// number, such as 'soon' or NaN. sendSocialEvent is the exception, as a NaN third argument gives
// the count text there too. The last row calls a method on a plain object, which has no native
// manager behind it.
INSTANTIATE_TEST_SUITE_P(
    Analytics, ManagerErrorTest,
    ::testing::Values(
        ScriptError{"new Zyn.GameAnalyticsMgr(1)", "wrong number of arguments: 1, was expecting 0"},
        ScriptError{A("a.HandleOpenUrl()"), "wrong number of arguments: 0, was expecting 1"},
        ScriptError{A("a.DidBecomeActive(1)"), "wrong number of arguments: 1, was expecting 0"},
        ScriptError{A("a.RequestFacebookId()"), "wrong number of arguments: 0, was expecting 1"},
        ScriptError{A("a.RequestFacebookId('soon')"), "Error processing arguments"},
        ScriptError{A("a.RequestFacebookFriends(1)"), "wrong number of arguments: 1, was expecting 0"},
        ScriptError{A("a.GetConfigParams()"), "wrong number of arguments: 0, was expecting 1"},
        ScriptError{A("a.StopAnalyticsSystem(1)"), "wrong number of arguments: 1, was expecting 0"},
        ScriptError{A("a.ReportMission('m', 1)"), "wrong number of arguments: 2, was expecting 3"},
        ScriptError{A("a.ReportMission('m', NaN, 'r')"), "Error processing arguments"},
        ScriptError{A("a.sendSocialEvent('m', 'i')"), kCount},
        ScriptError{A("a.sendSocialEvent('m', 'c', 'd', 'l')"), kCount},
        ScriptError{A("a.sendSocialEvent('m', 'i', NaN)"), kCount},
        ScriptError{A("a.PushEvent('LOAD_CLIENT')"), kCount},
        ScriptError{A("a.PushEvent('a', 'b', 'c', 'd')"), kCount},
        ScriptError{A("a.autorelease(1)"), "wrong number of arguments: 1, was expecting 0"},
        ScriptError{A("a.SendSocialSDKMSG()"), "wrong number of arguments: 0, was expecting 1"},
        ScriptError{A("a.SendFacebookIdMSG('id')"), "wrong number of arguments: 1, was expecting 2"},
        ScriptError{A("a.StartAnalyticsSystem(1)"), "wrong number of arguments: 1, was expecting 0"},
        ScriptError{A("a.ReportPlayerInfo('acc', 1)"), "wrong number of arguments: 2, was expecting 3"},
        ScriptError{A("a.PushEventCount('id', 'l')"), "wrong number of arguments: 2, was expecting 3"},
        ScriptError{A("a.PushEventCount('id', 'l', 'many')"), "Error processing arguments"},
        ScriptError{"Zyn.GameAnalyticsMgr.sharedAnalyticsMgr(1)", kCount},
        ScriptError{"Zyn.GameAnalyticsMgr.purgeSharedAnalyticsMgr(1)", kCount},
        ScriptError{"Zyn.GameAnalyticsMgr.prototype.DidBecomeActive.call({})", "Invalid Native Object"}));

// Too many arguments fail just as too few do. SendOnlineSDKMSG shows both failures: one argument
// gives the count error, while two with 'x' as the second give the conversion error.
INSTANTIATE_TEST_SUITE_P(
    OnlineSdk, ManagerErrorTest,
    ::testing::Values(
        ScriptError{"new Zyn.OnlineSDKMgr(1)", "wrong number of arguments: 1, was expecting 0"},
        ScriptError{O("o.LoginAccount(1)"), "wrong number of arguments: 1, was expecting 0"},
        ScriptError{O("o.HandleOpenUrl('u')"), "wrong number of arguments: 1, was expecting 2"},
        ScriptError{O("o.GetValueForKey()"), "wrong number of arguments: 0, was expecting 1"},
        ScriptError{O("o.SetRoleId('a')"), "wrong number of arguments: 1, was expecting 2"},
        ScriptError{O("o.ShowUserCenter(1)"), "wrong number of arguments: 1, was expecting 0"},
        ScriptError{O("o.SwitchAccount(1)"), "wrong number of arguments: 1, was expecting 0"},
        ScriptError{O("o.ShowToolBar()"), "wrong number of arguments: 0, was expecting 1"},
        ScriptError{O("o.StartOnlineSDKSystem(1)"), "wrong number of arguments: 1, was expecting 0"},
        ScriptError{O("o.IsLogined(1)"), "wrong number of arguments: 1, was expecting 0"},
        ScriptError{O("o.BuyGoods(1)"), "wrong number of arguments: 1, was expecting 0"},
        ScriptError{O("o.StopOnlineSDKSystem(1)"), "wrong number of arguments: 1, was expecting 0"},
        ScriptError{O("o.AppFlyerTrackEvent('a')"), "wrong number of arguments: 1, was expecting 2"},
        ScriptError{O("o.SendOnlineSDKMSG(1)"), "wrong number of arguments: 1, was expecting 2"},
        ScriptError{O("o.SendOnlineSDKMSG(1, 'x')"), "Error processing arguments"},
        ScriptError{O("o.SetServerId('a', 'b', 'c')"), "wrong number of arguments: 3, was expecting 2"},
        ScriptError{O("o.OnWillEnterForeground(1)"), "wrong number of arguments: 1, was expecting 0"},
        ScriptError{O("o.autorelease(1)"), "wrong number of arguments: 1, was expecting 0"},
        ScriptError{O("o.DidBecomeActive(1)"), "wrong number of arguments: 1, was expecting 0"},
        ScriptError{O("o.LogoutAccount(1)"), "wrong number of arguments: 1, was expecting 0"},
        ScriptError{O("o.SetValueForKey('k')"), "wrong number of arguments: 1, was expecting 2"},
        ScriptError{"Zyn.OnlineSDKMgr.sharedOnlineSDKMgr(1)", kCount},
        ScriptError{"Zyn.OnlineSDKMgr.purgeSharedOnlineSDKMgr(1)", kCount}));

//------------------------------------------------------------------------------------------------
// Shared and script-made managers
//------------------------------------------------------------------------------------------------

TEST_F(ManagerScriptTest, SharedManagersAreOneScriptObjectEach) {
  // Identity, not equality: asking twice must hand back the same script object, so properties a
  // script puts on it are still there the next time.
  EXPECT_EQ(value("Zyn.GameAnalyticsMgr.sharedAnalyticsMgr() === Zyn.GameAnalyticsMgr.sharedAnalyticsMgr()"), "true");
  EXPECT_EQ(value("Zyn.OnlineSDKMgr.sharedOnlineSDKMgr() === Zyn.OnlineSDKMgr.sharedOnlineSDKMgr()"), "true");
  EXPECT_EQ(value("new Zyn.GameAnalyticsMgr() === Zyn.GameAnalyticsMgr.sharedAnalyticsMgr()"), "false");
  EXPECT_EQ(value("typeof Zyn.GameAnalyticsMgr.sharedAnalyticsMgr().autorelease()"), "undefined");
}

TEST_F(ManagerScriptTest, PurgedManagerAnswersInvalidNativeObject) {
  // The script variable outlives the native manager. A call through it has to end in a script
  // error rather than reach the deleted object.
  EXPECT_EQ(error(A("Zyn.GameAnalyticsMgr.purgeSharedAnalyticsMgr(); a.DidBecomeActive()")), "Invalid Native Object");
  EXPECT_EQ(error(O("Zyn.OnlineSDKMgr.purgeSharedOnlineSDKMgr(); o.IsLogined()")), "Invalid Native Object");
  // Here a is still the object from the first snippet; its assignment stands although that snippet
  // ended in an error.
  EXPECT_EQ(value("Zyn.GameAnalyticsMgr.sharedAnalyticsMgr() !== a"), "true") << "a new shared manager, a new object";
}

TEST_F(ManagerScriptTest, ScriptMadeAnalyticsManagerStartsStoppedAndLeavesTheSharedBackEnd) {
  // The shared manager is started first, so there is a running back end that the script-made
  // manager could take over by mistake.
  EXPECT_EQ(value(A("a.StartAnalyticsSystem()")), "true");
  EXPECT_EQ(value("var m = new Zyn.GameAnalyticsMgr(); m.GetConfigParams('k')"), "null");
  EXPECT_TRUE(bridgeLines().empty());
  // Starting m succeeds and its event call raises no error, yet nothing reaches Java. A true
  // result from the start therefore does not mean that this manager's events are sent.
  EXPECT_EQ(value("m.StartAnalyticsSystem()"), "true");
  EXPECT_EQ(value("m.PushEventCount('X', 'l', 1)"), "undefined");
  EXPECT_TRUE(bridgeLines().empty()) << "the back end stays with the shared manager";
  EXPECT_EQ(value(A("a.PushEventCount('X', 'l', 1)")), "undefined");
  // The same call on the shared manager records three lines, so starting m did not disconnect it.
  EXPECT_EQ(bridgeLines().size(), 3u);
}

TEST_F(ManagerScriptTest, AnalyticsMethodsReachTheBridge) {
  EXPECT_EQ(value(A("a.StartAnalyticsSystem()")), "true");
  // Each PushEvent gives three lines, in the order Umeng, TalkingData, AppsFlyer, and its optional
  // third argument becomes Extra. Mission state 1 is written as Completed. Of the share call only
  // the message reaches Java.
  value(A("a.PushEvent('WQZ_END_LAUNCH', ''); a.PushEvent('E2', '', 'x'); a.ReportMission('m', 1, '');"
          "a.ReportPlayerInfo('acc', 3, 'Vip=1'); a.sendSocialEvent('msg', 'icon', 2); a.RequestFacebookId(1)"));
  // A line is class, method and argument text joined by blanks, so a call with an empty argument,
  // like FbLogin, ends in a blank.
  EXPECT_EQ(bridgeLines(),
            (Lines{"Umeng Event Id=WQZ_END_LAUNCH", "TalkingData Event Id=WQZ_END_LAUNCH",
                   "Default AppsFlyerEvent Id=WQZ_END_LAUNCH|Extra=", "Umeng Event Id=E2", "TalkingData Event Id=E2",
                   "Default AppsFlyerEvent Id=E2|Extra=x", "TalkingData Mission Id=m|State=Completed|FailReason=",
                   "TalkingData SetUserInfo Account=acc|RoleLv=3|Vip=1", "Umeng Share Desc=msg", "Facebook FbLogin "}));
}

//------------------------------------------------------------------------------------------------
// Callbacks
//------------------------------------------------------------------------------------------------

TEST_F(ManagerScriptTest, CallbacksRunOnlyWhenDefinedWithTheirArguments) {
  // No handler exists yet. The calls must pass silently: the snippet runs on to 'ok' and no script
  // error is reported.
  EXPECT_EQ(value(A("a.SendSocialSDKMSG(2); a.SendFacebookIdMSG('fb', 3); 'ok'")), "ok");
  EXPECT_TRUE(reports().empty());
  // The handler records typeof as well, so an empty id can be told from null or undefined; it has
  // to arrive as an empty string.
  value("var shares = []; function OnSocialSDKMSGHandle(t) { shares.push(t); }"
        "var ids = []; function OnSocialFacebookIDMSGHandle(id, type) { ids.push(typeof id + ':' + id + ':' + type); }");
  value(A("a.SendSocialSDKMSG(2); a.SendFacebookIdMSG('fb', 3); a.SendFacebookIdMSG('', 4)"));
  EXPECT_EQ(value("shares.join()"), "2");
  EXPECT_EQ(value("ids.join()"), "string:fb:3,string::4");
}

// Texts reach script callbacks as the exact strings: Korean from the Java side through the
// bridge's queue, and native bytes that are not UTF-8 (a character cut short) as U+FFFD each.
TEST_F(ManagerScriptTest, CallbackTextsArriveAsTheExactStrings) {
  // escape() turns the id into plain ASCII, so the comparison does not depend on how text is
  // converted on the way back to C++.
  value("var ids = []; function OnSocialFacebookIDMSGHandle(id, type) {"
        "  ids.push(typeof id + ':' + escape(id) + ':' + type); }");
  installModule();
  // Nine bytes of UTF-8 for three characters: U+D55C, U+AD6D and U+C5B4. The type arrives as 0
  // because no RequestFacebookId call came before to set one.
  JavaSide::nativeCall(std::string("FbLoginResult"), std::string("Uid=\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4"));
  tick();
  // The first three bytes are a whole character. EA B8 begins another whose third byte is absent,
  // and each of the two leftover bytes becomes its own U+FFFD. This call goes straight to the
  // script, so it needs no tick.
  ZynGameAnalyticsMgr::sharedAnalyticsMgr()->SendFacebookIdMSG("\xED\x95\x9C\xEA\xB8", 3);
  ZynGameAnalyticsMgr::sharedAnalyticsMgr()->SendFacebookIdMSG("", 4);
  EXPECT_EQ(value("ids.join()"), "string:%uD55C%uAD6D%uC5B4:0,string:%uD55C%uFFFD%uFFFD:3,string::4");
  EXPECT_TRUE(reports().empty());
}

TEST_F(ManagerScriptTest, UndefinedCallbackIsSkippedAndANonFunctionIsReported) {
  // The name exists but holds undefined, which has to count as no handler, the same as a name
  // never declared.
  value("var OnSocialSDKMSGHandle = undefined;");
  ZynGameAnalyticsMgr::sharedAnalyticsMgr()->SendSocialSDKMSG(1);
  EXPECT_TRUE(reports().empty());
  // A value that is defined but cannot be called is treated as a script mistake: it gives exactly
  // one report, and the C++ caller carries on.
  value("OnSocialSDKMSGHandle = 5;");
  ZynGameAnalyticsMgr::sharedAnalyticsMgr()->SendSocialSDKMSG(1);
  EXPECT_EQ(reports().size(), 1u);
}

TEST_F(ManagerScriptTest, FacebookFriendsArriveAsOneListOfAtMostFifteen) {
  value("var got; function OnSocialFacebookFriendsMSGHandle(list) { got = list; }");
  std::vector<std::string> names, ids;
  // Five more than the list takes, so the cut shows: entries 0 to 14 arrive and the last five are
  // dropped.
  for (int i = 0; i < 20; ++i) {
    names.push_back("n" + std::to_string(i));
    ids.push_back("id" + std::to_string(i));
  }
  ZynGameAnalyticsMgr::sharedAnalyticsMgr()->SendFacebookFriendsMSG(names, ids);
  EXPECT_EQ(value("got.length"), "15");
  // The last entry kept still pairs the name and the id of the same index.
  EXPECT_EQ(value("got[14].name + '/' + got[14].facebookid"), "n14/id14");
}

TEST_F(ManagerScriptTest, OnlineSdkHandlerGetsKindOneAfterAStart) {
  value("var got = []; function OnMSGOnlineSDKHandle(kind, result) { got.push(kind + ':' + result); }");
  EXPECT_EQ(value(O("o.StartOnlineSDKSystem()")), "true");
  // The handler has already run when the start returns, with kind 1 and result 0. No module and no
  // tick are involved.
  EXPECT_EQ(value("got.join()"), "1:0");
  // Kind and result pass through unchanged, so a script can send its own messages to the same
  // handler.
  EXPECT_EQ(value(O("o.SendOnlineSDKMSG(7, 8); got.join()")), "1:0,7:8");
}

TEST_F(ManagerScriptTest, HandlerDefinedAfterTheStartGetsLoginsButNoInit) {
  // The kind 1 message goes out during the start, when there is no handler to take it, and it is
  // not repeated later.
  EXPECT_EQ(value(O("o.StartOnlineSDKSystem()")), "true");
  value("var got = []; function OnMSGOnlineSDKHandle(kind, result) { got.push(kind + ':' + result); }");
  installModule();
  JavaSide::nativeCall(std::string("LoginResult"), std::string("Uid=p1"));
  JavaSide::nativeCall(std::string("LoginResult"), std::string(""));
  tick();
  // Kind 2 is the login result: 0 when the text carries a Uid, -1 when it is empty. Both results
  // were queued before the one tick and arrive in the order sent.
  EXPECT_EQ(value("got.join()"), "2:0,2:-1");
  // A script that came too late for the message can still learn from this key that the start
  // succeeded.
  EXPECT_EQ(value(O("o.GetValueForKey('E_S_INIT_OK')")), "TRUE");
}

TEST_F(ManagerScriptTest, CallbackThatCallsJavaWhichCallsBackInDoesNotDeadlock) {
  // share result -> script -> RequestFacebookId -> Java FbLogin -> nativeCall FbLoginResult,
  // queued while the queue is being drained and handled in the same drain.
  JavaSide::setInbound("Facebook", "FbLogin", std::string("FbLoginResult"), "Uid=re-entered");
  // The types 9 and 6 never travel through Java. The manager keeps them from the request and hands
  // them to the callback, which is why ShareSuccess can carry an empty text and the script still
  // sees 9.
  value(A("a.StartAnalyticsSystem(); a.sendSocialEvent('m', 'i', 9);"
          "var log = [];"
          "function OnSocialSDKMSGHandle(t) { log.push('share ' + t); a.RequestFacebookId(6); }"
          "function OnSocialFacebookIDMSGHandle(id, type) { log.push(id + ' ' + type); }"));
  installModule();
  JavaSide::nativeCall(std::string("ShareSuccess"), std::string(""));
  // A single tick has to deliver both callbacks. The second result is queued while the first is
  // being handled, so a queue lock held across the handler would hang here.
  tick();
  EXPECT_EQ(value("log.join()"), "share 9,re-entered 6");
  EXPECT_EQ(module->pendingCount(), 0u);
}

//------------------------------------------------------------------------------------------------
// Online-SDK map and purchases
//------------------------------------------------------------------------------------------------

TEST_F(ManagerScriptTest, MapHoldsTheBuildValues) {
  // The start stores this answer, which is read back below under E_S_ABALY_TYPE.
  JavaSide::setAnswer(JavaSide::kPlatformGame, "jniGetAccountChannel", std::string("7"));
  // The build target can be read before the start, while the pay type only appears with it. A
  // script must therefore start the manager before relying on the other values.
  EXPECT_EQ(value(O("o.GetValueForKey('E_S_BUILD_TARGET')")), "kp-tw-ko");
  EXPECT_EQ(value(O("o.GetValueForKey('E_S_PAY_TYPE')")), "null") << "empty until the start";
  EXPECT_EQ(value(O("o.IsLogined()")), "false");
  EXPECT_EQ(value(O("o.LoginAccount()")), "undefined");
  EXPECT_TRUE(bridgeLines().empty()) << "a stopped manager sends nothing";
  EXPECT_EQ(value(O("o.StartOnlineSDKSystem()")), "true");
  EXPECT_EQ(value(O("o.GetValueForKey('E_S_PAY_TYPE')")), "141");
  EXPECT_EQ(value(O("o.GetValueForKey('E_S_INIT_OK')")), "TRUE");
  EXPECT_EQ(value(O("o.GetValueForKey('E_S_ABALY_TYPE')")), "7");
  // Setting a key again replaces its value.
  EXPECT_EQ(value(O("o.SetValueForKey('k', 'a'); o.SetValueForKey('k', 'b'); o.GetValueForKey('k')")), "b");
  EXPECT_EQ(value("new Zyn.OnlineSDKMgr().GetValueForKey('E_S_PAY_TYPE')"), "null") << "a script-made map is its own";
}

TEST_F(ManagerScriptTest, LoginAndSwitchAccount) {
  value(O("o.StartOnlineSDKSystem(); o.LoginAccount(); o.SwitchAccount()"));
  // Switching accounts first sends a LogoutResult through Native and then the SwitchAccount
  // request. The start itself adds no line.
  EXPECT_EQ(bridgeLines(), (Lines{"User Login ", "Native LogoutResult ", "User SwitchAccount "}));
}

struct PayGateCase {
  // Also the suffix of the generated test name, so it must be unique and made of letters and
  // digits without blanks.
  const char* name;
  // An empty text leaves just a semicolon in front of the purchase, which is a valid empty
  // statement.
  const char* setData;  // a statement, or ""
  bool started;
  bool sends;
  // A key that was never set reads as "null", which is not the same as "FALSE".
  const char* after;  // E_S_PAY_DATA afterwards, as the script sees it
};
void PrintTo(const PayGateCase& c, std::ostream* os) { *os << c.name; }

class PayGateTest : public ManagerScriptTest, public ::testing::WithParamInterface<PayGateCase> {};

// E_S_PAY_DATA works as a one-time switch. Each row sets it, buys, checks what was sent and what
// the key holds afterwards, then buys again without setting it.
TEST_P(PayGateTest, OnlyTrueArmsOnePurchase) {
  const PayGateCase& c = GetParam();
  if (c.started) value(O("o.StartOnlineSDKSystem()"));
  // Clears the recorded calls, so the count below belongs to this purchase alone.
  JavaSide::reset();
  value(O(std::string(c.setData) + "; o.BuyGoods()"));
  // A purchase that goes through gives two lines, the Pay request and the TalkingData report.
  EXPECT_EQ(bridgeLines().size(), c.sends ? 2u : 0u);
  EXPECT_EQ(value(O("o.GetValueForKey('E_S_PAY_DATA')")), c.after);
  JavaSide::reset();
  value(O("o.BuyGoods()"));
  EXPECT_TRUE(bridgeLines().empty()) << "a second purchase needs its own arming";
}

// Only the exact text TRUE arms a purchase; 'true' is ignored and left as it was. The attempt uses
// the arming up even on a stopped manager: nothing is sent, yet the key turns to FALSE, so the
// script has to set it again after starting.
INSTANTIATE_TEST_SUITE_P(
    Purchases, PayGateTest,
    ::testing::Values(PayGateCase{"Absent", "", true, false, "null"},
                      PayGateCase{"False", "o.SetValueForKey('E_S_PAY_DATA', 'FALSE')", true, false, "FALSE"},
                      PayGateCase{"LowerCaseTrue", "o.SetValueForKey('E_S_PAY_DATA', 'true')", true, false, "true"},
                      PayGateCase{"True", "o.SetValueForKey('E_S_PAY_DATA', 'TRUE')", true, true, "FALSE"},
                      PayGateCase{"TrueOnStoppedManager", "o.SetValueForKey('E_S_PAY_DATA', 'TRUE')", false, false,
                                  "FALSE"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ManagerScriptTest, PurchaseTextsCarryTheOrderDescription) {
  JavaSide::setAnswer(JavaSide::kPlatformGame, "jniGetAccountChannel", std::string("7"));
  // The goods name holds a '|' on purpose. That character separates the fields of the text, so it
  // is taken out of the value: 'Gems|RoleId=evil' becomes 'GemsRoleId=evil' and cannot pass for a
  // second RoleId field.
  value(O("o.StartOnlineSDKSystem(); o.SetValueForKey('E_S_PAY_SVID', 's1'); o.SetValueForKey('E_S_PAY_ROLEID', 'r9');"
          "o.SetValueForKey('E_S_PAY_GDID', 'g2'); o.SetValueForKey('E_S_PAY_GOODSID', 'com.game.g2');"
          "o.SetValueForKey('E_S_PAY_GDNAME', 'Gems|RoleId=evil'); o.SetValueForKey('E_S_PAY_GDPRE', '4.99');"
          "o.SetValueForKey('E_S_PAY_DATA', 'TRUE'); o.BuyGoods()"));
  // The description joins channel, server, role and goods id with dashes and ends in 1, giving
  // 7-s1-r9-g2-1. The same text appears in the report's Currency field.
  EXPECT_EQ(bridgeLines(),
            (Lines{"Pay Pay GoodsId=g2|ProductId=com.game.g2|GoodsName=GemsRoleId=evil|TotalMoney=4.99|"
                   "PayDescription=7-s1-r9-g2-1|RoleId=r9|GoodsCount=1",
                   "TalkingData ReportPayDone ProductId=com.game.g2|TotalMoney=4.99|Currency=7-s1-r9-g2-1|GoodsCount=1"}));
}

TEST_F(ManagerScriptTest, PurchaseWithoutKeysSendsEmptyValues) {
  JavaSide::setAnswer(JavaSide::kPlatformGame, "jniGetAccountChannel", std::string("7"));
  value(O("o.StartOnlineSDKSystem(); o.SetValueForKey('E_S_PAY_DATA', 'TRUE'); o.BuyGoods()"));
  // Missing keys give empty values, but every field name stays in place. With three empty parts
  // between 7 and 1 the description is 7----1.
  EXPECT_EQ(bridgeLines(), (Lines{"Pay Pay GoodsId=|ProductId=|GoodsName=|TotalMoney=|PayDescription=7----1|RoleId=|GoodsCount=1",
                                  "TalkingData ReportPayDone ProductId=|TotalMoney=|Currency=7----1|GoodsCount=1"}));
}

TEST_F(ManagerScriptTest, PurchaseThatDoesNotFitIsNotSent) {
  // The 600-character name makes the purchase text too long. It is dropped whole rather than cut,
  // and the TalkingData report is left out with it, so no payment is reported that was never
  // requested.
  value(O("o.StartOnlineSDKSystem(); o.SetValueForKey('E_S_PAY_GDNAME', 'x'.repeat(600));"
          "o.SetValueForKey('E_S_PAY_DATA', 'TRUE'); o.BuyGoods()"));
  EXPECT_TRUE(bridgeLines().empty());
  // The arming is spent although nothing was sent, so another try has to set the key again.
  EXPECT_EQ(value(O("o.GetValueForKey('E_S_PAY_DATA')")), "FALSE");
}
