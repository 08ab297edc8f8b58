// The library's load hook; the game initialisation and the foreground handler around the online SDK: a failed SDK start
// stops the initialisation before the events, the main script and the bridge module; the SDK
// hears of the foreground after the audio resumed and before the script does.
#include "Classes/GameApplication.h"
#include "Classes/LaunchScene.h"
#include "Classes/platform/TorviOnlineSDK.h"
#include "Classes/platform/ZynOnlineSDKMgr.h"
#include "ShellFixture.h"
#include "android/native/JniHelper.h"
#include "android/platform-mgr/native/PlatformMgr.h"
#include "engine/director/Director.h"
#include "engine/platform/AudioEngine.h"
#include "engine/platform/UserDefault.h"
#include "engine/base/ScriptEngineManager.h"
#include "engine/script/ScriptHost.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <jni.h>

#include <ostream>
#include <string>
#include <vector>

using namespace shelltest;
using engine::Director;

namespace {

// An SDK back end whose start result is chosen by the test and that records what had happened
// when it was told of the foreground.
struct FakeSdk : TorviOnlineSDK {
  static bool s_initResult;
  static int s_foregrounds;
  static std::vector<std::string> s_audioAtForeground;
  static size_t s_probesAtForeground;

  bool InitOnlineSDK() override { return s_initResult; }
  void CleanupOnlineSDK() override {}
  void OnLogin() override {}
  bool IsLogined() override { return false; }
  void OnLogout() override {}
  void OnSwitchAccount() override {}
  void BuyGoods() override {}
  void OnWillEnterForeground() override {
    ++s_foregrounds;
    s_audioAtForeground = engine::AudioEngine::getInstance()->callNames();
    s_probesAtForeground = probes().size();
  }
};
bool FakeSdk::s_initResult = true;
int FakeSdk::s_foregrounds = 0;
std::vector<std::string> FakeSdk::s_audioAtForeground;
size_t FakeSdk::s_probesAtForeground = 0;

TorviOnlineSDK* makeFakeSdk() { return new FakeSdk(); }

class SdkGameInitTest : public ShellJvmTest {
 protected:
  void SetUp() override {
    ShellJvmTest::SetUp();
    engine::ScriptHost::getInstance()->addRegisterCallback(&registerProbe);
    ZynOnlineSDKMgr::setBackEndFactory(&makeFakeSdk);
  }
  void TearDown() override {
    ZynOnlineSDKMgr::purgeSharedOnlineSDKMgr();
    ZynOnlineSDKMgr::setBackEndFactory(nullptr);
    ShellJvmTest::TearDown();
  }
};

struct SdkStartCase {
  const char* name;
  bool sdkStarts;
};
// Test names and failure messages show the case name.
void PrintTo(const SdkStartCase& c, std::ostream* os) { *os << c.name; }

class SdkStart : public SdkGameInitTest, public ::testing::WithParamInterface<SdkStartCase> {};

TEST_P(SdkStart, DecidesWhetherTheGameInitialisationGoesOn) {
  const SdkStartCase& c = GetParam();
  FakeSdk::s_initResult = c.sdkStarts;
  files->writeMainScript("probe('main');\n");
  start();
  renderer->render(6);

  engine::ScriptHost* host = engine::ScriptHost::getInstance();
  EXPECT_TRUE(host->isStarted()) << "the script host starts before the SDK";
  engine::UserDefault* store = engine::UserDefault::getInstance();
  EXPECT_EQ(c.sdkStarts, store->getBoolForKey("LOAD_CLIENT", false));
  EXPECT_EQ(c.sdkStarts, store->getBoolForKey("WQZ_SDK_INIT", false));
  EXPECT_EQ(c.sdkStarts ? 1u : 0u, probes().size()) << "the main script runs only after a started SDK";
  EXPECT_EQ(c.sdkStarts, engine::ScriptEngineManager::getInstance()->getScriptEngine() == host);
  platform::Module* module = platform::PlatformMgr::getInstance()->getModule();
  EXPECT_EQ(c.sdkStarts, module != nullptr) << "the bridge module";
  if (!c.sdkStarts) {
    EXPECT_NE(nullptr, dynamic_cast<LaunchScene*>(Director::getInstance()->getRunningScene()))
        << "the launch scene stays";
    renderer->render(4);
    EXPECT_TRUE(probes().empty()) << "nothing retries";
  } else {
    // A second install changes nothing.
    setAndroidMsgQuene();
    EXPECT_EQ(module, platform::PlatformMgr::getInstance()->getModule());
  }
}

INSTANTIATE_TEST_SUITE_P(Shell, SdkStart,
                         ::testing::Values(SdkStartCase{"Started", true}, SdkStartCase{"Failed", false}),
                         [](const ::testing::TestParamInfo<SdkStartCase>& info) { return std::string(info.param.name); });

TEST_F(SdkGameInitTest, ForegroundTellsTheSdkAfterTheAudioAndBeforeTheScript) {
  files->writeMainScript("function AppDidEnterForeground() { probe('foreground'); }\n");
  start();
  renderer->render(6);
  ASSERT_TRUE(engine::ScriptHost::getInstance()->isStarted());
  engine::AudioEngine::getInstance()->clearCalls();

  renderer->pause();
  EXPECT_EQ(0, FakeSdk::s_foregrounds);
  renderer->resume();
  ASSERT_EQ(1, FakeSdk::s_foregrounds);
  EXPECT_EQ((std::vector<std::string>{"pauseBackgroundMusic", "pauseAllEffects", "resumeBackgroundMusic",
                                      "resumeAllEffects"}),
            FakeSdk::s_audioAtForeground)
      << "the SDK is told after the audio resumed";
  EXPECT_EQ(0u, FakeSdk::s_probesAtForeground) << "and before the script";
  ASSERT_EQ(1u, probes().size());
  EXPECT_EQ("foreground", probes()[0].what);
}

// [SECTION] load hook
// The JVM ran the hook when it loaded the library; called again it hands over the same VM and
// asks for JNI 1.4, and nothing else happens (no application object).
TEST_F(SdkGameInitTest, LoadHookHandsOverTheVmAndAsksForJni14) {
  ASSERT_TRUE(testsupport::Jvm::libraryHasLoadHook());
  using LoadHook = jint (*)(JavaVM*, void*);
  auto hook = reinterpret_cast<LoadHook>(::dlsym(RTLD_DEFAULT, "JNI_OnLoad"));
  ASSERT_NE(nullptr, hook);
  EXPECT_EQ(testsupport::Jvm::vm(), engine::JniHelper::getJavaVM());
  EXPECT_EQ(0x10004, hook(testsupport::Jvm::vm(), nullptr));
  EXPECT_EQ(testsupport::Jvm::vm(), engine::JniHelper::getJavaVM());
  EXPECT_EQ(nullptr, engine::Application::getInstance());
  EXPECT_FALSE(IsAppInited());
}

}  // namespace
