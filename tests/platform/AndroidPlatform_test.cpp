// AndroidPlatform and PlatformManager against the recording Java side and a real key-value store.
#include "Classes/platform/AndroidPlatform.h"
#include "Classes/platform/PlatformManager.h"

#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "support/JvmFixture.h"
#include "support/TempDir.h"

#include <android/android_log_stub.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::JavaCall;
using testsupport::JavaSide;
using testsupport::JvmTest;

namespace {

// Checks what the platform layer asks of Java and what it hands back, using canned answers and a
// record of calls. A test gives JavaSide an answer under a method name, calls either its own
// AndroidPlatform or the static PlatformManager functions, then compares the result and the
// recorded calls. The fixture sets PlatformManager up before the test body and takes it down
// afterwards, because its static functions need a live instance. The settings test goes through a
// store on disk instead, in a directory made for that test.
std::vector<JavaCall> deviceCalls() { return JavaSide::calls(JavaSide::kPlatformGame); }

// The comparison adds 1 for a match and 0 otherwise, so the result is how often Java was asked for
// exactly this method name.
size_t countCalls(const char* method) {
  size_t n = 0;
  for (const JavaCall& c : deviceCalls()) n += c.method == method;
  return n;
}

// A JVM, a fresh writable directory for the key-value store, and the shared PlatformManager.
class PlatformTest : public JvmTest {
 protected:
  void SetUp() override {
    JvmTest::SetUp();
    // The directory is set before the old store instance is dropped, so the store opened next
    // works on this test's files and not on values left by an earlier test.
    engine::FileUtils::getInstance()->setWritablePath(testsupport::makeTempDir("platform"));
    engine::UserDefault::destroyInstance();
    PlatformManager::InitPlatform();
  }
  void TearDown() override {
    PlatformManager::DestoryPlatform();
    engine::UserDefault::destroyInstance();
    JvmTest::TearDown();
  }
  // A second way in, next to the shared manager. Tests mix the two to show that both give the same
  // answers.
  AndroidPlatform platform;
};

}  // namespace

// One Java answer and what both network queries must make of it. A known type does not imply a
// connection: answer 2 gives type 2 but connected false.
struct NetCase {
  int java;
  int type;
  bool connected;
};
void PrintTo(const NetCase& c, std::ostream* os) { *os << "java " << c.java; }

class NetworkTest : public PlatformTest, public ::testing::WithParamInterface<NetCase> {};

TEST_P(NetworkTest, TypeAndConnectionTables) {
  // Both queries get the same number, passed as text, so a single case row drives the type table
  // and the connection table.
  JavaSide::setAnswer(JavaSide::kPlatformGame, "jniGetNetType", std::to_string(GetParam().java));
  JavaSide::setAnswer(JavaSide::kPlatformGame, "jniGetNetworkState", std::to_string(GetParam().java));
  EXPECT_EQ(platform.getNetworkType(), GetParam().type);
  EXPECT_EQ(platform.isNetworkConnected(), GetParam().connected);
  EXPECT_EQ(PlatformManager::getNetworkType(), GetParam().type);
}

// Only 1 counts as connected. The answers 3, -1 and 0 fall back to type 0, so a value outside the
// known types is not passed on.
INSTANTIATE_TEST_SUITE_P(Android, NetworkTest,
                         ::testing::Values(NetCase{1, 1, true}, NetCase{2, 2, false}, NetCase{3, 0, false},
                                           NetCase{-1, 0, false}, NetCase{0, 0, false}));

TEST_F(PlatformTest, NotificationKeysJoinFirstAndSecond) {
  // The key is first, underscore, second, giving "daily_reward". The closing bool does not appear
  // among the arguments Java receives.
  platform.registerNotification("daily", "reward", 60, "come back", true);
  platform.registerNotificationForDay("weekly", "boss", 3, 20, 30, "boss", false);
  // The same key is registered again with another delay, and the call still reaches Java; repeated
  // keys are not filtered out on the native side.
  PlatformManager::registerNotification("daily", "reward", 120, "again", false);
  // Joined, this key would be 122 characters: 120 of 'a' plus "_x". The cut at 99 drops the whole
  // second part, so long names that share their first 99 characters end up with the same key.
  std::string longFirst(120, 'a');
  platform.registerNotification(longFirst.c_str(), "x", 1, "t", true);
  auto calls = deviceCalls();
  // A fatal check, because the lines below index up to calls[3] and would read past the end of a
  // shorter list.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].method, "jniAddNotification");
  EXPECT_EQ(calls[0].args, (std::vector<testsupport::JavaText>{"daily_reward", "60", "come back"}));
  EXPECT_EQ(calls[1].method, "jniAddNotificationInWeek");
  EXPECT_EQ(calls[1].args, (std::vector<testsupport::JavaText>{"weekly_boss", "3", "20", "30", "boss"}));
  EXPECT_EQ(calls[2].arg(0), "daily_reward");
  EXPECT_EQ(calls[3].arg(0), std::string(99, 'a')) << "the key is cut to its 99-byte buffer";
}

TEST_F(PlatformTest, KeptValuesAreAskedOnceVersionEveryTime) {
  // An empty first answer is the telling case: a cache that took empty for "not asked yet" would
  // ask Java again and pick up "later".
  JavaSide::setAnswer(JavaSide::kPlatformGame, "jniGetDeviceName", std::string(""));
  JavaSide::setAnswer(JavaSide::kPlatformGame, "jniGetDeviceId", std::string("id-1"));
  JavaSide::setAnswer(JavaSide::kPlatformGame, "jniGetDeviceIdType", std::string("imei"));
  JavaSide::setAnswer(JavaSide::kPlatformGame, "jniGetAppVersion", std::string("1.0"));
  EXPECT_STREQ(platform.getDeviceName(), "");
  EXPECT_EQ(platform.getDeviceUid(), "id-1");
  // The mac address is answered from jniGetDeviceId too, hence the same "id-1" as the device uid.
  EXPECT_STREQ(platform.getMacAddress(), "id-1");
  EXPECT_EQ(platform.getDeviceUidType(), "imei");
  EXPECT_EQ(platform.getVersion(), "1.0");

  // Changing the answers after the first round makes a repeated question visible in the result.
  // Only the version may move, from 1.0 to 1.1.
  JavaSide::setAnswer(JavaSide::kPlatformGame, "jniGetDeviceName", std::string("later"));
  JavaSide::setAnswer(JavaSide::kPlatformGame, "jniGetDeviceId", std::string("id-2"));
  JavaSide::setAnswer(JavaSide::kPlatformGame, "jniGetAppVersion", std::string("1.1"));
  EXPECT_STREQ(platform.getDeviceName(), "") << "the first (empty) answer stays";
  EXPECT_EQ(PlatformManager::getDeviceName(), "");
  EXPECT_EQ(PlatformManager::getDeviceUid(), "id-1");
  EXPECT_STREQ(PlatformManager::getMacAddress(), "id-1");
  EXPECT_EQ(PlatformManager::getDeviceUidType(), "imei");
  EXPECT_EQ(PlatformManager::getVersion(), "1.1");

  // The name was read three times, twice through platform and once through the manager, yet Java
  // was asked once. The kept value is therefore shared by both routes.
  EXPECT_EQ(countCalls("jniGetDeviceName"), 1u);
  EXPECT_EQ(countCalls("jniGetDeviceId"), 2u) << "mac address and device uid are fetched separately";
  EXPECT_EQ(countCalls("jniGetDeviceIdType"), 1u);
  EXPECT_EQ(countCalls("jniGetAppVersion"), 2u);
}

TEST_F(PlatformTest, DeviceQueriesAndFixedAnswers) {
  // The answer is registered under the method name together with its Cmd argument, since the three
  // device queries go through one Java method and differ only in the command.
  JavaSide::setAnswer(JavaSide::kPlatformGame, "jniPlatformGameCall(Cmd=PLATFORM_GAME_CMD_DEV_TYPE)",
                      std::string("Pixel"));
  JavaSide::setAnswer(JavaSide::kPlatformGame, "jniPlatformGameCall(Cmd=PLATFORM_GAME_CMD_DEV_OS_VER)",
                      std::string("14"));
  JavaSide::setAnswer(JavaSide::kPlatformGame, "jniPlatformGameCall(Cmd=PLATFORM_GAME_CMD_DEV_MEMSIZE)",
                      std::string("8192"));
  EXPECT_EQ(PlatformManager::getDeviceType(), "Pixel");
  EXPECT_EQ(PlatformManager::getDeviceSystem(), "14");
  EXPECT_EQ(PlatformManager::getDeviceMemory(), "8192");
  EXPECT_STREQ(PlatformManager::getPushTokenString(), "TODO_getPushTokenString");
  EXPECT_FALSE(PlatformManager::isDebug());
  PlatformManager::registerPushNotification();
  PlatformManager::unregisterAllNotifications();
  PlatformManager::openURL("https://example.test");
  auto calls = deviceCalls();
  // Three device queries, the delete and the URL make five. The push token, isDebug and
  // registerPushNotification leave no call behind, which fixes the indexes 3 and 4 below.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[3].method, "delAllNotification");
  EXPECT_EQ(calls[4].method, "jniOpenUrl");
  EXPECT_EQ(calls[4].arg(0), "https://example.test");
}

TEST_F(PlatformTest, SettingsAreFlushedAndReadBackAfterReopen) {
  PlatformManager::setValueForKey("TIP", "http://127.0.0.1/report");
  // A four-byte UTF-8 character is stored first and then overwritten, so the reopened file must
  // hold only "second" for this key.
  PlatformManager::setValueForKey("name", "\xF0\x9F\x98\x80");
  PlatformManager::setValueForKey("name", "second");
  EXPECT_EQ(PlatformManager::getValueForKey("TIP"), "http://127.0.0.1/report");
  engine::UserDefault::destroyInstance();  // forget the memory copy; the next read uses the file
  EXPECT_EQ(PlatformManager::getValueForKey("TIP"), "http://127.0.0.1/report");
  EXPECT_EQ(PlatformManager::getValueForKey("name"), "second");
  // A key that was never set reads as empty text, so a caller cannot tell it from a stored empty
  // value.
  EXPECT_EQ(PlatformManager::getValueForKey("never set"), "");
}

TEST_F(PlatformTest, SecondInitKeepsTheFirstInstance) {
  PlatformManager* first = PlatformManager::getSharedManager();
  // Without this check the test would also pass with no instance at all, as two null pointers
  // compare equal.
  ASSERT_NE(first, nullptr);
  PlatformManager::InitPlatform();
  EXPECT_EQ(PlatformManager::getSharedManager(), first);
}

TEST_F(JvmTest, WithoutInitThePlatformAnswersEmptyAndLogs) {
  android_log::Capture log;
  // This test runs on the plain JVM fixture, which does not call InitPlatform here; the call
  // removes an instance that might remain from elsewhere.
  PlatformManager::DestoryPlatform();
  EXPECT_EQ(PlatformManager::getSharedManager(), nullptr);
  EXPECT_EQ(PlatformManager::getVersion(), "");
  EXPECT_EQ(PlatformManager::getNetworkType(), 0);
  PlatformManager::openURL("x");
  // With no instance the URL is dropped before it reaches Java, and the log line is the only trace
  // of it.
  EXPECT_TRUE(deviceCalls().empty());
  EXPECT_TRUE(log.contains("not initialised"));
}
