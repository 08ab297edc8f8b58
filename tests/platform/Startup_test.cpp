// The platform's part of the game initialisation: the online-SDK start and what it gates, the
// start-up events, the qx namespace and the bridge module.
#include "Classes/GameApplication.h"

#include "Classes/platform/TorviOnlineSDK.h"
#include "Classes/platform/ZynGameAnalyticsMgr.h"
#include "Classes/platform/ZynOnlineSDKMgr.h"
#include "android/platform-mgr/native/NativeModule.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/script/ScriptHost.h"
#include "platform/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <js/Conversions.h>

#include <fstream>

using platformtest::bridgeLines;
using platformtest::Lines;
using testsupport::JavaSide;
using testsupport::JvmTest;

namespace {

// An online-SDK back end whose start fails.
class FailingSDK : public TorviOnlineSDK {
 public:
  // The false result is what the failing-start test turns on: with this back end installed,
  // LaunchGameInit is expected to return false as well.
  bool InitOnlineSDK() override { return false; }
  void CleanupOnlineSDK() override {}
  void OnLogin() override {}
  bool IsLogined() override { return false; }
  void OnLogout() override {}
  void OnSwitchAccount() override {}
  void BuyGoods() override {}
};

// Gives each test its own package folder with a tiny main.js and its own writable folder. The
// back-end factory, the script host and the settings store outlive a single test, so TearDown
// resets all three.
class PlatformStartupTest : public JvmTest {
 protected:
  void SetUp() override {
    JvmTest::SetUp();
    package = testsupport::makeTempDir("package");
    engine::FileUtils::getInstance()->setDefaultResourceRootPath(package);
    engine::FileUtils::getInstance()->setWritablePath(testsupport::makeTempDir("writable"));
    // Dropped after the writable path has changed, so the next getInstance starts from the new
    // folder instead of values an earlier test left in memory.
    engine::UserDefault::destroyInstance();
    std::string dir = package + "js/BasicJs";
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
    // The temporary stream closes at the end of the statement, so the script is complete on disk
    // before a test starts. mainRan shows that the script ran, and sdk records each call of the
    // handler.
    std::ofstream(dir + "/main.js") << "var mainRan = true;\n"
                                       "var sdk = [];\n"
                                       "function OnMSGOnlineSDKHandle(kind, result) { sdk.push(kind + ':' + result); }\n";
  }
  void TearDown() override {
    // Takes back the factory a test may have set; otherwise the failing back end would still be in
    // place for the next test.
    ZynOnlineSDKMgr::setBackEndFactory(nullptr);
    engine::ScriptHost::getInstance()->shutdown();
    engine::UserDefault::destroyInstance();
    JvmTest::TearDown();
  }
  // Turns the result into text, so that true compares as "true" and 0 as "0". A script that fails
  // and a value that cannot be converted both give "<error>".
  static std::string eval(const char* source) {
    engine::ScriptHost* host = engine::ScriptHost::getInstance();
    JSContext* cx = host->getGlobalContext();
    JS::RootedValue v(cx);
    if (!host->evalString(source, &v)) return "<error>";
    JS::RootedString s(cx, JS::ToString(cx, v));
    JS::UniqueChars utf8 = s ? JS_EncodeStringToUTF8(cx, s) : nullptr;
    return utf8 ? utf8.get() : "<error>";
  }

  // Used as a prefix, so it must end in a slash: SetUp appends js/BasicJs to it directly.
  std::string package;
};

}  // namespace

TEST_F(PlatformStartupTest, FailingSdkStartStopsBeforeTheEventsTheMainScriptAndTheModule) {
  ZynOnlineSDKMgr::setBackEndFactory([]() -> TorviOnlineSDK* { return new FailingSDK(); });
  // Analytics runs before the launch, so the empty bridge below means that no event was sent, not
  // that there was nothing to send it.
  ASSERT_TRUE(ZynGameAnalyticsMgr::sharedAnalyticsMgr()->StartAnalyticsSystem());
  EXPECT_FALSE(GameApplication::LaunchGameInit());
  EXPECT_TRUE(bridgeLines().empty()) << "no event was pushed";
  EXPECT_FALSE(engine::UserDefault::getInstance()->hasKey("LOAD_CLIENT"));
  EXPECT_FALSE(engine::UserDefault::getInstance()->hasKey("WQZ_SDK_INIT"));
  EXPECT_TRUE(engine::ScriptHost::getInstance()->isStarted()) << "the script host did start";
  // typeof accepts an undeclared name, so a script that never ran gives "undefined" here and not
  // "<error>".
  EXPECT_EQ(eval("typeof mainRan"), "undefined") << "main.js must not run";
  EXPECT_EQ(platform::PlatformMgr::getInstance()->getModule(), nullptr) << "no bridge module";
}

TEST_F(PlatformStartupTest, StartedSdkPushesTheEventsRunsMainAndInstallsTheModule) {
  ASSERT_TRUE(ZynGameAnalyticsMgr::sharedAnalyticsMgr()->StartAnalyticsSystem());
  EXPECT_TRUE(GameApplication::LaunchGameInit());
  // Two events go to three services each, and the order counts: LOAD_CLIENT reaches all three
  // before WQZ_SDK_INIT reaches the first.
  EXPECT_EQ(bridgeLines(), (Lines{"Umeng Event Id=LOAD_CLIENT", "TalkingData Event Id=LOAD_CLIENT",
                                  "Default AppsFlyerEvent Id=LOAD_CLIENT|Extra=", "Umeng Event Id=WQZ_SDK_INIT",
                                  "TalkingData Event Id=WQZ_SDK_INIT", "Default AppsFlyerEvent Id=WQZ_SDK_INIT|Extra="}));
  EXPECT_EQ(eval("mainRan"), "true");
  EXPECT_EQ(eval("sdk.length"), "0") << "the init result came before the script's handler existed";
  EXPECT_EQ(eval("Zyn.OnlineSDKMgr.sharedOnlineSDKMgr().GetValueForKey('E_S_INIT_OK')"), "TRUE");
  EXPECT_EQ(eval("typeof qx.PlatformManager + ':' + qx.IsDebug() + ':' + qx.BuildTarget()"), "function:false:0");
  EXPECT_NE(NativeModule::installed(), nullptr);
  // setAndroidMsgQuene installs the module once.
  NativeModule* first = NativeModule::installed();
  setAndroidMsgQuene();
  EXPECT_EQ(NativeModule::installed(), first);
}
