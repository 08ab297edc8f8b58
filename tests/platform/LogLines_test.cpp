// The platform log lines of the bridge's parts, as support reads them from device logs.
#include "Classes/platform/AndroidAnalytics.h"
#include "Classes/platform/AndroidSDK.h"
#include "Classes/platform/InboundActions.h"
#include "Classes/platform/PlatformFunctions.h"
#include "Classes/platform/PlatformManager.h"
#include "Classes/platform/ZynGameAnalyticsMgr.h"
#include "Classes/platform/ZynOnlineSDKMgr.h"
#include "android/platform-mgr/native/NativeModule.h"
#include "engine/director/Director.h"
#include "engine/base/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "platform/PlatformTestSupport.h"

#include <android/android_log_stub.h>
#include <gtest/gtest.h>

#include <functional>

using platformtest::Lines;
using testsupport::JavaSide;
using testsupport::JvmTest;

namespace {

// Runs short scenarios through the platform parts and requires exact log lines, so rewording a
// message breaks a test here. Each table case carries a function to run and the lines it must
// leave; the log is captured before the function starts and searched after it returns. Inbound
// cases go through a freshly installed module and the scheduler, as the module queues a call first
// and handles it on an update. The managers and the module are shared objects that outlive a case,
// so the fixture removes them after each test. The last test reads standard output instead of the
// log.
class LogLinesTest : public JvmTest {
 protected:
  void SetUp() override {
    JvmTest::SetUp();
    engine::FileUtils::getInstance()->setWritablePath(testsupport::makeTempDir("loglines"));
    engine::UserDefault::destroyInstance();
  }
  void TearDown() override {
    // The module goes first, while the managers its handlers may use still exist. Cases that never
    // called inbound have none installed.
    if (NativeModule* module = NativeModule::installed()) module->release();
    ZynGameAnalyticsMgr::purgeSharedAnalyticsMgr();
    ZynOnlineSDKMgr::purgeSharedOnlineSDKMgr();
    // Deleting a null pointer does nothing, so this also holds for tests in which no analytics
    // object was made.
    delete AndroidAnalytics::peekInstance();
    engine::UserDefault::destroyInstance();
    JvmTest::TearDown();
  }
};

// Installs a NativeModule and hands it one inbound call, drained at once.
void inbound(const char* action, const char* params) {
  // The pointer is not kept here; TearDown finds the module again through installed() and releases
  // it.
  auto* module = new NativeModule(inboundActionHandlers());
  platform::PlatformMgr::getInstance()->addModule(module);
  engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
  // The first update lets the scheduler run once with the new module before Java calls in; the
  // second one handles the queued call.
  scheduler->update(0.0f);
  JavaSide::nativeCall(std::string(action), std::string(params));
  scheduler->update(0.1f);
}

// A case holds a whole scenario as a function, so set-up such as canned Java answers runs inside
// the test and not while the table is built.
struct LogCase {
  const char* name;
  std::function<void()> run;
  Lines expected;  // each must be one whole log line
};
void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

class LogLineTableTest : public LogLinesTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(LogLineTableTest, WritesTheExactLines) {
  android_log::Capture log;
  GetParam().run();
  // Order is not checked and extra log lines are allowed. A missing line does not stop the loop,
  // so one run reports all that are absent.
  for (const std::string& line : GetParam().expected) EXPECT_TRUE(log.has(line)) << "missing log line: " << line;
}

INSTANTIATE_TEST_SUITE_P(
    Platform, LogLineTableTest,
    ::testing::Values(
        LogCase{"Login", PlatformLogin, {"PlatformLogin"}},
        LogCase{"RemoteCfg",
                [] {
                  // Java answers with a field list, of which the part after "Value=" is used. The
                  // integer comes from the leading digits, so "12abc" gives 12 and the default 5
                  // is not taken.
                  JavaSide::setAnswer(JavaSide::kPlatformMgr, "Umeng.GetCfg", std::string("Value=12abc"));
                  PlatformGetRemoteCfgInt("k", 5);
                },
                {"PlatformGetRemoteCfg: k:12abc", "PlatformGetRemoteCfgInt [k:12abc][12]"}},
        LogCase{"PauseMusic", [] { inbound("NativePauseMusic", ""); }, {"NativeModule pauseMusic"}},
        LogCase{"ResumeMusic", [] { inbound("NativeResumeMusic", ""); }, {"NativeModule resumeMusic"}},
        LogCase{"LogoutResult", [] { inbound("LogoutResult", ""); },
                {"NativeModule::onCall queued action:LogoutResult, params:", "NativeModule::processCalls action=LogoutResult",
                 "Native logout. TODO"}},
        LogCase{"OnlineSdkStartLoginSwitchAndBuy",
                [] {
                  ZynOnlineSDKMgr* sdk = ZynOnlineSDKMgr::sharedOnlineSDKMgr();
                  // The start comes first because a stopped manager sends nothing.
                  sdk->StartOnlineSDKSystem();
                  sdk->LoginAccount();
                  sdk->SwitchAccount();
                  // BuyGoods acts only when this key holds exactly "TRUE", so without this line
                  // the last expected log line would be missing.
                  sdk->SetValueForKey("E_S_PAY_DATA", "TRUE");
                  sdk->BuyGoods();
                },
                {"Build target: [kp-tw-ko]", "AndroidSDK::InitOnlineSDK ",
                 "ZynGameAnalyticsMgr::sharedAnalyticsMgr()->ReportPlayerInfo  is a MUST for Talkinggame",
                 "AndroidSDK::OnLogin ", "AndroidSDK::OnSwitchAccount", "AndroidSDK::BuyGoods"}},
        LogCase{"AnalyticsConfigAndShares",
                [] {
                  ZynGameAnalyticsMgr* mgr = ZynGameAnalyticsMgr::sharedAnalyticsMgr();
                  mgr->StartAnalyticsSystem();
                  mgr->GetConfigParams("CanPay");
                  // The two overloads log differently: the short one writes its type, 3, while the
                  // long one writes five texts and leaves out its type, 4.
                  mgr->sendSocialEvent("m", "i", 3);
                  mgr->sendSocialEvent("m", "c", "d", "l", "u", 4);
                },
                {"AndroidAnalytics::GetConfigParams [CanPay]=[TRUE]",
                 "AndroidAnalytics::sendSocialEvent msg:m, icon:i, type:3",
                 "AndroidAnalytics::sendSocialEvent msg:m, caption:c, desc:d, link:l, imgurl:u"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogLinesTest, PlatformManagerTracesItsLifeOnStandardOutput) {
  // Clears any earlier instance before capturing starts, so that its trace does not land in the
  // compared output.
  PlatformManager::DestoryPlatform();
  ::testing::internal::CaptureStdout();
  PlatformManager::InitPlatform();
  PlatformManager::InitPlatform();  // a second call does nothing, not even the trace
  PlatformManager::DestoryPlatform();
  PlatformManager::DestoryPlatform();  // without an instance: only the trace
  // One line comes from the first init and one from each of the two destroy calls. The second init
  // adds nothing, which makes three lines in all.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "initPlatform manager\ndesoryPlatform manager\ndesoryPlatform manager\n");
}

}  // namespace
