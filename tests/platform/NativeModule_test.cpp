// The inbound call queue and the Platform natives, with calls from real Java threads.
#include "android/platform-mgr/native/NativeModule.h"

#include "Classes/platform/AndroidAnalytics.h"
#include "Classes/platform/AndroidSDK.h"
#include "Classes/platform/InboundActions.h"
#include "Classes/platform/ZynGameAnalyticsMgr.h"
#include "Classes/platform/ZynOnlineSDKMgr.h"
#include "engine/director/Director.h"
#include "engine/base/Scheduler.h"
#include "engine/platform/AudioEngine.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "platform/PlatformTestSupport.h"

#include <android/android_log_stub.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <thread>

using platformtest::Lines;
using testsupport::JavaSide;
using testsupport::JavaText;
using testsupport::JvmTest;

namespace {

// These tests play both sides of the bridge. Java calls enter through JavaSide and wait in the
// module's queue until the scheduler passes the drain interval, which happens here when a test
// calls tick(). A test can therefore look at the state between the arrival of a call and its
// handling. The usual order is back end first, then install(), inbound call, tick() and the
// checks.
class NativeModuleTest : public JvmTest {
 protected:
  // The writable path changes before the UserDefault instance is dropped, so the next instance is
  // created with the new directory already in place.
  void SetUp() override {
    JvmTest::SetUp();
    engine::FileUtils::getInstance()->setWritablePath(testsupport::makeTempDir("inbound"));
    engine::UserDefault::destroyInstance();
    engine::AudioEngine::getInstance()->clearCalls();
    scheduler()->update(0.0f);  // anything scheduled before starts its clock now
  }
  // The module goes first, while the managers its handlers reach still exist. peekInstance() may
  // have nothing to give in tests without analytics, and deleting a null pointer does nothing. The
  // base class is torn down last because the steps before it belong to this fixture.
  void TearDown() override {
    uninstall();
    ZynGameAnalyticsMgr::purgeSharedAnalyticsMgr();
    ZynOnlineSDKMgr::purgeSharedOnlineSDKMgr();
    delete AndroidAnalytics::peekInstance();
    engine::UserDefault::destroyInstance();
    JvmTest::TearDown();
  }

  static engine::Scheduler* scheduler() { return engine::Director::getInstance()->getScheduler(); }

  // Uses the game's own handler table and makes no back end, so a test that needs one calls
  // startedSdk() as well. After the zero-length update here, the next tick() is the first one that
  // can drain the queue.
  void install() {
    module = new NativeModule(inboundActionHandlers());
    platform::PlatformMgr::getInstance()->addModule(module);
    scheduler()->update(0.0f);  // the first update of a new schedule only starts its clock
  }
  // Clearing the pointer makes a second call harmless, and a test that never installed a module
  // returns at the first line. TearDown can therefore call this in either case.
  void uninstall() {
    if (!module) return;
    module->release();  // unschedules and uninstalls itself
    module = nullptr;
  }
  // One scheduled drain (the 0.1 s interval has passed).
  void tick() { scheduler()->update(0.1f); }

  static JavaText inbound(const std::string& action, const std::string& params) {
    return JavaSide::nativeCall(action, params);
  }
  // Uses EXPECT_TRUE because ASSERT_TRUE does not compile in a function that returns a value. The
  // returned pointer is the shared manager, which TearDown purges, so tests must not delete it.
  static ZynOnlineSDKMgr* startedSdk() {
    ZynOnlineSDKMgr* sdk = ZynOnlineSDKMgr::sharedOnlineSDKMgr();
    EXPECT_TRUE(sdk->StartOnlineSDKSystem());
    return sdk;
  }
  // rfind with start position 0 can match only at the beginning of the text, so a line that merely
  // mentions the prefix further on is left out. The log order is kept, and the ordering tests
  // depend on that.
  static std::vector<std::string> loginLines(const android_log::Capture& log) {
    std::vector<std::string> out;
    for (const auto& l : log.lines())
      if (l.text.rfind("NotifyLoginResult: ", 0) == 0) out.push_back(l.text);
    return out;
  }

  // Null while no module is installed. A test that builds its own module must store it here, or
  // TearDown will not release it.
  NativeModule* module = nullptr;
};

}  // namespace

//------------------------------------------------------------------------------------------------
// Queue and dispatch
//------------------------------------------------------------------------------------------------

TEST_F(NativeModuleTest, MusicActionsActAtOnceAndAreNeverQueued) {
  install();
  EXPECT_EQ(inbound("NativePauseMusic", ""), JavaText(""));
  // There is no tick() between the inbound call and this check, so the audio calls must have been
  // made during the call itself.
  EXPECT_EQ(engine::AudioEngine::getInstance()->callNames(),
            (Lines{"pauseBackgroundMusic", "pauseAllEffects"}));
  EXPECT_EQ(inbound("NativeResumeMusic", ""), JavaText(""));
  // The recorded names add up over the test, which is why the two pause calls come before the
  // resume calls in this list.
  EXPECT_EQ(engine::AudioEngine::getInstance()->callNames(),
            (Lines{"pauseBackgroundMusic", "pauseAllEffects", "resumeBackgroundMusic", "resumeAllEffects"}));
  EXPECT_EQ(module->pendingCount(), 0u);
}

TEST_F(NativeModuleTest, InboundCallBeforeTheModuleIsInstalledIsLost) {
  ZynOnlineSDKMgr* sdk = startedSdk();
  // No module exists yet to hold the call. The later install() and tick() show that it was not
  // kept somewhere and delivered afterwards.
  EXPECT_EQ(inbound("LoginResult", "Uid=early"), JavaText(""));
  install();
  tick();
  EXPECT_STREQ(sdk->GetValueForKey("E_S_ACCOUNT_UID"), "");
}

// One set of parameters for LoginResult, the single login line it must log, and the value of
// E_S_LOGIN_OK that must follow.
struct LoginCase {
  const char* name;
  std::string params;
  std::string logLine;
  const char* loginOk;
};
// GoogleTest finds PrintTo by argument type and uses it to show the parameter in its messages.
// Without it a struct like this is printed as raw bytes.
void PrintTo(const LoginCase& c, std::ostream* os) { *os << c.name; }

class LoginResultTest : public NativeModuleTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(LoginResultTest, ReachesTheBackEndOnTheGlThreadOnly) {
  ZynOnlineSDKMgr* sdk = startedSdk();
  install();
  android_log::Capture log;
  EXPECT_EQ(inbound("LoginResult", GetParam().params), JavaText(""));
  // Checks the login lines and not the whole log, because queuing a call writes a log line of its
  // own.
  EXPECT_TRUE(loginLines(log).empty()) << "nothing happens on the Java thread";
  tick();
  EXPECT_EQ(loginLines(log), (Lines{GetParam().logLine}));
  EXPECT_STREQ(sdk->GetValueForKey("E_S_LOGIN_OK"), GetParam().loginOk);
}

// A uid of abc gives result 0 and also serves as the nickname. An empty Uid and a missing Uid key
// both end in result -1 with E_S_LOGIN_OK set to FALSE.
INSTANTIATE_TEST_SUITE_P(
    Inbound, LoginResultTest,
    ::testing::Values(LoginCase{"WithUid", "Uid=abc", "NotifyLoginResult: result=0, uid=abc, nikName=abc", "TRUE"},
                      LoginCase{"EmptyUid", "Uid=", "NotifyLoginResult: result=-1, uid=, nikName=", "FALSE"},
                      LoginCase{"NoUid", "", "NotifyLoginResult: result=-1, uid=, nikName=", "FALSE"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NativeModuleTest, LoginResultWithoutBackEndDoesNothing) {
  install();
  android_log::Capture log;
  inbound("LoginResult", "Uid=abc");
  tick();
  // Proves that the drain ran and took up the action. Without this line the next check would also
  // pass if the call had never left the queue.
  EXPECT_TRUE(log.has("NativeModule::processCalls action=LoginResult"));
  EXPECT_TRUE(loginLines(log).empty());
}

// The back end that the inbound queue hands login results to is the one made last; once it is
// destroyed there is none, even while an older back end still lives, so later results are
// dropped rather than given to a back end the manager no longer uses.
TEST_F(NativeModuleTest, LoginResultAfterTheNewestBackEndIsDestroyedIsDropped) {
  ZynOnlineSDKMgr* sdk = startedSdk();
  AndroidSDK* older = AndroidSDK::GetInstance();
  ASSERT_NE(older, nullptr);
  // Constructing the object is enough to replace the current instance; the test makes no further
  // call to register it.
  auto* newer = new AndroidSDK();
  EXPECT_EQ(AndroidSDK::GetInstance(), newer);
  delete newer;
  EXPECT_EQ(AndroidSDK::GetInstance(), nullptr);
  install();
  android_log::Capture log;
  inbound("LoginResult", "Uid=abc");
  tick();
  EXPECT_TRUE(loginLines(log).empty());
  // Asks the surviving back end directly, so a result that fell back to it would be noticed even
  // without a log line.
  EXPECT_FALSE(older->IsLogined());
  EXPECT_STREQ(sdk->GetValueForKey("E_S_ACCOUNT_UID"), "");
}

TEST_F(NativeModuleTest, ActionPairInTheParametersWins) {
  ZynOnlineSDKMgr* sdk = startedSdk();
  install();
  // The action argument is SomethingElse, yet the uid zz arrives. The handler was therefore chosen
  // by the Action pair inside the parameters.
  inbound("SomethingElse", "Action=LoginResult|Uid=zz");
  tick();
  EXPECT_STREQ(sdk->GetValueForKey("E_S_ACCOUNT_UID"), "zz");
}

TEST_F(NativeModuleTest, ExitResultEndsTheDirector) {
  install();
  inbound("ExitResult", "");
  // Through the queue the exit waits for the drain. The nativeExit call in the last test of these
  // natives ends the director without a tick.
  EXPECT_FALSE(engine::Director::getInstance()->isEnding());
  tick();
  EXPECT_TRUE(engine::Director::getInstance()->isEnding());
}

TEST_F(NativeModuleTest, ShareSuccessAfterAShareReportsItsType) {
  ZynGameAnalyticsMgr::sharedAnalyticsMgr()->StartAnalyticsSystem();
  // ShareSuccess carries no share type. The 4 given here has to be remembered by the analytics
  // object and turns up again in the log line below.
  ZynGameAnalyticsMgr::sharedAnalyticsMgr()->sendSocialEvent("m", "i", 4);
  install();
  android_log::Capture log;
  inbound("ShareSuccess", "");
  tick();
  EXPECT_TRUE(log.has("AndroidAnalytics::NotifyShareResult 0; mLastShareType:4"));
}

TEST_F(NativeModuleTest, FbLoginResultIsPairedWithTheLastRequestType) {
  ZynGameAnalyticsMgr* mgr = ZynGameAnalyticsMgr::sharedAnalyticsMgr();
  mgr->StartAnalyticsSystem();
  mgr->RequestFacebookId(1);
  // Two requests are open when a single result arrives. The second replaces the type kept from the
  // first, so 2 is expected at the end.
  mgr->RequestFacebookId(2);
  install();
  android_log::Capture log;
  inbound("FbLoginResult", "Uid=fb-77");
  tick();
  EXPECT_TRUE(log.has("SendFacebookIdMSG [fb-77]"));
  // This is a different line from the one above: it has a colon before the bracket where the other
  // has a space. Both must be logged.
  EXPECT_TRUE(log.has("SendFacebookIdMSG:[fb-77]"));
  EXPECT_EQ(AndroidAnalytics::getInstance()->mFacebookRequestType, 2);
}

struct FeedResultCase {
  const char* name;
  std::string params;
  bool success;
};
void PrintTo(const FeedResultCase& c, std::ostream* os) { *os << c.name; }

class FbFeedResultTest : public NativeModuleTest, public ::testing::WithParamInterface<FeedResultCase> {};

// Both checks compare the presence of a log line with the expected success, so the failing cases
// also prove that the success lines are absent.
TEST_P(FbFeedResultTest, OnlyCodeZeroIsASuccess) {
  install();
  android_log::Capture log;
  inbound("FbFeedResult", GetParam().params);
  tick();
  EXPECT_EQ(log.has("onShareSuccess "), GetParam().success);
  EXPECT_EQ(log.contains("AndroidAnalytics::NotifyShareResult 0"), GetParam().success);
}

// A plain text-to-number conversion such as atoi turns an empty text into 0. The EmptyCode and
// NoCode cases make sure that a missing code does not count as code 0.
INSTANTIATE_TEST_SUITE_P(Inbound, FbFeedResultTest,
                         ::testing::Values(FeedResultCase{"CodeZero", "Code=0", true},
                                           FeedResultCase{"CodeOne", "Code=1", false},
                                           FeedResultCase{"EmptyCode", "Code=", false},
                                           FeedResultCase{"NoCode", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NativeModuleTest, UnknownActionOnlyLogs) {
  install();
  android_log::Capture log;
  inbound("NoSuchAction", "a=1");
  tick();
  EXPECT_TRUE(log.has("NativeModule::onCall queued action:NoSuchAction, params:a=1"));
  EXPECT_TRUE(log.has("NativeModule::processCalls action=NoSuchAction"));
  // An action without a handler is still taken off the queue and does not wait for a later drain.
  EXPECT_EQ(module->pendingCount(), 0u);
}

// The bridge knows no action of its own: it runs the handler the table names, with the request.
static std::vector<std::string> g_handled;
// The action is read from the request itself, although inbound() passes it as a separate argument.
// A call to Mine with k=1 is recorded as "Mine:1".
static void recordHandled(const platform::Request& r) { g_handled.push_back(r.getString("Action") + ":" + r.getString("k")); }

TEST_F(NativeModuleTest, QueuedActionsRunTheHandlerTheirTableNames) {
  // The list is global and outlives a single run of the test, for example when the tests are
  // repeated in one process.
  g_handled.clear();
  // Built by hand because install() would use the game's table. The zero-length update below is
  // needed here for the same reason as in install().
  module = new NativeModule({{"Mine", recordHandled}});
  platform::PlatformMgr::getInstance()->addModule(module);
  scheduler()->update(0.0f);
  inbound("Mine", "k=1");
  inbound("LoginResult", "Uid=u1");  // the game's action, not in this table: dropped
  inbound("Mine", "k=2");
  tick();
  EXPECT_EQ(g_handled, (std::vector<std::string>{"Mine:1", "Mine:2"}));
  EXPECT_EQ(module->pendingCount(), 0u);
}

TEST_F(NativeModuleTest, CallsQueuedBetweenTwoDrainsAreHandledInOrderInOneDrain) {
  startedSdk();
  install();
  android_log::Capture log;
  for (const char* uid : {"u1", "u2", "u3"}) inbound("LoginResult", std::string("Uid=") + uid);
  EXPECT_EQ(module->pendingCount(), 3u);
  // One tick has to empty the whole queue. Handling one call per tick would leave two of the three
  // waiting.
  tick();
  EXPECT_EQ(module->pendingCount(), 0u);
  EXPECT_EQ(loginLines(log), (Lines{"NotifyLoginResult: result=0, uid=u1, nikName=u1",
                                    "NotifyLoginResult: result=0, uid=u2, nikName=u2",
                                    "NotifyLoginResult: result=0, uid=u3, nikName=u3"}));
}

TEST_F(NativeModuleTest, NoDrainBeforeTheIntervalHasPassed) {
  startedSdk();
  install();
  inbound("LoginResult", "Uid=u1");
  scheduler()->update(0.05f);
  EXPECT_EQ(module->pendingCount(), 1u);
  // Two steps of 0.05 reach the interval of 0.1 exactly, since doubling a float does not round.
  // The first step alone must leave the call pending.
  scheduler()->update(0.05f);
  EXPECT_EQ(module->pendingCount(), 0u);
}

TEST_F(NativeModuleTest, EightJavaThreadsDeliverEveryCallOnceAndInOrder) {
  constexpr int kThreads = 8;
  constexpr int kCalls = 500;
  startedSdk();
  install();
  android_log::Capture log;
  std::atomic<bool> done{false};
  // Written by the producer thread and read by the test after join(), so it needs no lock.
  std::vector<std::string> problems;
  std::thread producer([&] {
    // The placeholders become the thread number and the call number, so call 41 of thread 3 sends
    // "Uid=3-41". The store below comes after this call has returned.
    problems = JavaSide::nativeCallFromThreads(kThreads, kCalls, "LoginResult", "Uid={t}-{i}");
    done.store(true);
  });
  // The GL thread ticks while the Java threads push; it never waits for them.
  int ticks = 0;
  // The flag has to be read before the count. Once done is seen as true no more calls are coming,
  // so a count of 0 read after it is final. In the opposite order, calls pushed between the two
  // reads could be left in the queue.
  while (!done.load() || module->pendingCount() > 0) {
    tick();
    ++ticks;
    std::this_thread::yield();
  }
  producer.join();
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(problems.empty()) << problems.front();

  std::map<int, int> next;  // thread -> next expected call number
  int delivered = 0;
  for (const std::string& line : loginLines(log)) {
    int t = -1, i = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "NotifyLoginResult: result=0, uid=%d-%d", &t, &i), 2) << line;
    // A missing map entry starts at 0, which is the first call number expected. After a gap the
    // expected number continues from the call just seen, so one lost call is reported once and not
    // again for each later call.
    EXPECT_EQ(i, next[t]) << "thread " << t << " out of order";
    next[t] = i + 1;
    ++delivered;
  }
  // 8 threads with 500 calls each make 4000 lines. Together with the order check and the final
  // number per thread, this rules out both lost and repeated calls.
  EXPECT_EQ(delivered, kThreads * kCalls);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kCalls) << "thread " << t;
  EXPECT_GT(ticks, 0);
}

//------------------------------------------------------------------------------------------------
// Platform natives
//------------------------------------------------------------------------------------------------

TEST_F(NativeModuleTest, NativeLoginFromAJavaThreadIsHandledOnTheGlThread) {
  ZynOnlineSDKMgr* sdk = startedSdk();
  install();
  EXPECT_EQ(JavaSide::callPlatform("nativeLogin", std::string("uid-9"), true), "java-platform");
  EXPECT_STREQ(sdk->GetValueForKey("E_S_ACCOUNT_UID"), "") << "not handled on the Java thread";
  tick();
  EXPECT_STREQ(sdk->GetValueForKey("E_S_ACCOUNT_UID"), "uid-9");
  // The uid is used as the name as well, as in the LoginResult case with a uid.
  EXPECT_STREQ(sdk->GetValueForKey("E_S_NAME_NC"), "uid-9");
  EXPECT_TRUE(AndroidSDK::GetInstance()->IsLogined());
}

TEST_F(NativeModuleTest, NativeLoginWithNullUidFailsTheLogin) {
  ZynOnlineSDKMgr* sdk = startedSdk();
  install();
  // std::nullopt stands for a Java null. It has to end as a failed login and must not be passed on
  // as a uid.
  EXPECT_EQ(JavaSide::callPlatform("nativeLogin", std::nullopt, true), "java-platform");
  tick();
  EXPECT_STREQ(sdk->GetValueForKey("E_S_LOGIN_OK"), "FALSE");
  EXPECT_STREQ(sdk->GetValueForKey("E_S_ERROR_LAST"), "Login faild!");
}

TEST_F(NativeModuleTest, NativeLoginBeforeTheModuleIsDroppedWithALogLine) {
  ZynOnlineSDKMgr* sdk = startedSdk();
  android_log::Capture log;
  EXPECT_EQ(JavaSide::callPlatform("nativeLogin", std::string("u"), true), "java-platform");
  EXPECT_TRUE(log.contains("uid=u dropped"));
  install();
  // The drain after a late install() shows that the dropped login was not stored for later.
  tick();
  EXPECT_STREQ(sdk->GetValueForKey("E_S_ACCOUNT_UID"), "");
}

TEST_F(NativeModuleTest, ExitAndMusicNativesActAtOnceOnTheJavaThread) {
  engine::Director::getInstance();  // made on the GL thread before Java threads use it
  install();
  EXPECT_EQ(JavaSide::callPlatform("nativePauseMusic", std::nullopt, true), "java-platform");
  EXPECT_EQ(JavaSide::callPlatform("nativeResumeMusic", std::nullopt, true), "java-platform");
  EXPECT_EQ(engine::AudioEngine::getInstance()->callNames(),
            (Lines{"pauseBackgroundMusic", "pauseAllEffects", "resumeBackgroundMusic", "resumeAllEffects"}));
  android_log::Capture log;
  EXPECT_EQ(JavaSide::callPlatform("nativeLogout", std::nullopt, true), "java-platform");
  EXPECT_TRUE(log.has("Native logout. TODO"));
  EXPECT_EQ(JavaSide::callPlatform("nativeExit", std::nullopt, true), "java-platform");
  EXPECT_TRUE(engine::Director::getInstance()->isEnding());
  // None of the four natives called here may leave anything in the queue, and no tick() has run
  // that could have emptied it.
  EXPECT_EQ(module->pendingCount(), 0u);
}
