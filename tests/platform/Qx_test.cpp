// The script namespace qx over a real JVM, a real key-value store and the script host.
#include "shared/jsb_qx.h"

#include "Classes/platform/PlatformManager.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "support/JvmFixture.h"
#include "support/ScriptFixture.h"
#include "platform/PlatformTestSupport.h"

#include <js/PropertyAndElement.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using platformtest::deviceLines;
using testsupport::JavaSide;
using testsupport::Jvm;

namespace {

// Runs script snippets against the qx namespace and checks both ends: the value the script gets
// back and the calls that reach the recording Java side. QxTest builds the layers from the bottom
// up (JVM, Java recorder, key-value store, PlatformManager, script host) and takes them down in
// reverse. Tests then evaluate text through value() or error() and compare deviceLines() or the
// stored settings. QxReuseTest places a qx object before registration runs, and QxErrorTest feeds
// a table of bad calls through the same setup.
const std::string kEmoji = "\xF0\x9F\x98\x80";

// A JVM with the recording Java side, a fresh key-value store, the shared PlatformManager, and a
// script host with the engine sets, Zyn and qx.
class QxTest : public testsupport::ScriptFixture {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body, so nothing runs without a JVM, and the startup
    // error becomes the message.
    ASSERT_NE(Jvm::vm(), nullptr) << Jvm::startupError();
    JavaSide::reset();
    engine::FileUtils::getInstance()->setWritablePath(testsupport::makeTempDir("qx"));
    // The path is changed first and the old instance dropped second, so the next use opens the
    // store in the fresh directory and no settings leak in from an earlier test.
    engine::UserDefault::destroyInstance();
    PlatformManager::InitPlatform();
    ScriptFixture::SetUp();
  }
  void TearDown() override {
    // The script host goes first because its objects may still refer to the native manager that is
    // destroyed next.
    ScriptFixture::TearDown();
    PlatformManager::DestoryPlatform();
    engine::UserDefault::destroyInstance();
  }
  void registerCallbacks() override {
    ScriptFixture::registerCallbacks();
    // Added after the base callbacks, so the engine sets and Zyn are registered before qx.
    host()->addRegisterCallback(register_all_qx);
  }
};

}  // namespace

TEST_F(QxTest, NamespaceIsCreatedWithItsFunctionsAndClass) {
  EXPECT_EQ(value("typeof qx"), "object");
  // The strict comparison tells the types apart: qx.IsDebug gives a boolean, while isDebug on the
  // class gives the integer 0. With == both would pass as either.
  EXPECT_EQ(value("qx.IsDebug() === false"), "true");
  EXPECT_EQ(value("qx.BuildTarget() === 0"), "true");
  EXPECT_EQ(value("qx.PlatformManager.isDebug() === 0"), "true") << "the class answers an integer";
  // Object.keys lists enumerable properties only. PlatformManager is missing from the result
  // although it exists on qx, so it must stay non-enumerable.
  EXPECT_EQ(value("Object.keys(qx).join()"), "IsDebug,BuildTarget");
  EXPECT_EQ(value("Object.keys(qx.PlatformManager).length"), "19");
  // Indexes 0 and 18 are the first and last of the 19 keys, which ties the check to registration
  // order without repeating the whole list.
  EXPECT_EQ(value("Object.keys(qx.PlatformManager)[0] + ',' + Object.keys(qx.PlatformManager)[18]"),
            "getDeviceType,downloadWebViewPic");
}

TEST_F(QxTest, ClassPropertyIsReadOnlyAndPermanent) {
  // Outside strict mode, assigning to a read-only property is silently ignored, and deleting a
  // permanent one yields false. In strict mode both would throw a TypeError, so the snippets must
  // stay sloppy.
  EXPECT_EQ(value("qx.PlatformManager = 1; typeof qx.PlatformManager"), "function");
  EXPECT_EQ(value("delete qx.PlatformManager"), "false");
  EXPECT_EQ(value("delete qx.IsDebug"), "false");
}

class QxReuseTest : public QxTest {
 protected:
  void registerCallbacks() override {
    // Queued before the callbacks of QxTest, so the global already holds a qx object when
    // register_all_qx runs. The values are kept in Rooted handles because JS API calls may trigger
    // a garbage collection that would otherwise free or move them.
    host()->addRegisterCallback([](JSContext* cx, JS::HandleObject global) {
      JS::RootedObject existing(cx, JS_NewPlainObject(cx));
      JS::RootedValue marker(cx, JS::Int32Value(7));
      JS_SetProperty(cx, existing, "marker", marker);
      JS::RootedValue v(cx, JS::ObjectValue(*existing));
      JS_SetProperty(cx, global, "qx", v);
    });
    QxTest::registerCallbacks();
  }
};

TEST_F(QxReuseTest, ExistingNamespaceIsReusedAndFilled) {
  // The marker survives only if registration filled the existing object; a newly made namespace
  // would give undefined here.
  EXPECT_EQ(value("qx.marker"), "7");
  EXPECT_EQ(value("qx.IsDebug()"), "false");
  EXPECT_EQ(value("typeof qx.PlatformManager.getVersion"), "function");
}

//------------------------------------------------------------------------------------------------
// Argument counts and conversions
//------------------------------------------------------------------------------------------------

struct ErrorCase {
  const char* snippet;
  const char* error;
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.snippet; }

// Takes the parameter through WithParamInterface because QxTest already derives from the gtest
// base class; TestWithParam would bring in a second one.
class QxErrorTest : public QxTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(QxErrorTest, FailsWithTheExactTextAndCallsNothing) {
  EXPECT_EQ(error(GetParam().snippet), GetParam().error);
  // Arguments must be checked before any work starts, so a rejected call leaves no trace in either
  // Java class.
  EXPECT_TRUE(deviceLines().empty());
  EXPECT_TRUE(JavaSide::calls(JavaSide::kPlatformMgr).empty());
}

// The static functions of the class report this short text, whereas the namespace functions and
// the constructor also name the counts.
constexpr const char* kWrongCount = "wrong number of arguments";

// Functions with a fixed count are tried just beside it: registerNotification takes 5 arguments
// and is called with 4 and with 6. The last two cases have the right count but a number that
// cannot be used: 'soon' converts to NaN, and the other passes NaN itself. They fail in conversion
// and so give a different text.
INSTANTIATE_TEST_SUITE_P(
    Counts, QxErrorTest,
    ::testing::Values(
        ErrorCase{"qx.IsDebug(1)", "wrong number of arguments: 1, was expecting 0(js_qx_jsb_IsDebugMode)"},
        ErrorCase{"qx.BuildTarget(1, 2)", "wrong number of arguments: 2, was expecting 0(js_qx_jsb_GetBuildTargetType)"},
        ErrorCase{"new qx.PlatformManager(1)", "wrong number of arguments: 1, was expecting 0"},
        ErrorCase{"qx.PlatformManager.getDeviceType(1)", kWrongCount},
        ErrorCase{"qx.PlatformManager.getDeviceSystem(1)", kWrongCount},
        ErrorCase{"qx.PlatformManager.getDeviceMemory(1)", kWrongCount},
        ErrorCase{"qx.PlatformManager.getVersion(1)", kWrongCount},
        ErrorCase{"qx.PlatformManager.getPushTokenString(1)", kWrongCount},
        ErrorCase{"qx.PlatformManager.getDeviceUidType(1)", kWrongCount},
        ErrorCase{"qx.PlatformManager.getDeviceUid(1)", kWrongCount},
        ErrorCase{"qx.PlatformManager.getDeviceName(1)", kWrongCount},
        ErrorCase{"qx.PlatformManager.openURL()", kWrongCount},
        ErrorCase{"qx.PlatformManager.openURL('a', 'b')", kWrongCount},
        ErrorCase{"qx.PlatformManager.getNetworkType(1)", kWrongCount},
        ErrorCase{"qx.PlatformManager.isDebug(1)", kWrongCount},
        ErrorCase{"qx.PlatformManager.setValueForKey('k')", kWrongCount},
        ErrorCase{"qx.PlatformManager.getValueForKey()", kWrongCount},
        ErrorCase{"qx.PlatformManager.registerNotification('a', 'b', 1, 't')", kWrongCount},
        ErrorCase{"qx.PlatformManager.registerNotification('a', 'b', 1, 't', 1, 2)", kWrongCount},
        ErrorCase{"qx.PlatformManager.registerNotificationForDay('a', 'b', 1, 2, 3, 't')", kWrongCount},
        ErrorCase{"qx.PlatformManager.unregisterAllNotifications(1)", kWrongCount},
        ErrorCase{"qx.PlatformManager.logerror('m')", kWrongCount},
        ErrorCase{"qx.PlatformManager.registerPushNotification(1)", kWrongCount},
        ErrorCase{"qx.PlatformManager.downloadWebViewPic('u', 'f', 'c', 0)", kWrongCount},
        ErrorCase{"qx.PlatformManager.registerNotification('a', 'b', 'soon', 't', 1)", "Error processing arguments"},
        ErrorCase{"qx.PlatformManager.registerNotificationForDay('a', 'b', 1, NaN, 3, 't', 0)",
                  "Error processing arguments"}));

//------------------------------------------------------------------------------------------------
// Calls
//------------------------------------------------------------------------------------------------

TEST_F(QxTest, DeviceFunctionsReachTheJavaSide) {
  // The key may include the argument, so this answer applies only to this one Cmd and not to every
  // jniPlatformGameCall.
  JavaSide::setAnswer(JavaSide::kPlatformGame, "jniPlatformGameCall(Cmd=PLATFORM_GAME_CMD_DEV_TYPE)",
                      std::string("Pixel"));
  JavaSide::setAnswer(JavaSide::kPlatformGame, "jniGetAppVersion", std::string("2.0 " + kEmoji));
  JavaSide::setAnswer(JavaSide::kPlatformGame, "jniGetNetType", std::string("2"));
  EXPECT_EQ(value("qx.PlatformManager.getDeviceType()"), "Pixel");
  EXPECT_EQ(value("qx.PlatformManager.getVersion()"), "2.0 " + kEmoji);
  EXPECT_EQ(value("qx.PlatformManager.getNetworkType()"), "2");
  // Answered without a device call, which is why the list at the end has no line for it.
  EXPECT_EQ(value("qx.PlatformManager.getPushTokenString()"), "TODO_getPushTokenString");
  EXPECT_EQ(value("typeof qx.PlatformManager.openURL('https://example.test/" + kEmoji + "')"), "undefined");
  // The first two texts are joined with an underscore into a single Java argument, "daily_reward",
  // and the final 1 is not passed on. The weekly form below does the same with "weekly_boss" and
  // sends 3, 20 and 30 as separate arguments.
  EXPECT_EQ(value("qx.PlatformManager.registerNotification('daily', 'reward', 60, 'come back', 1)"), "undefined");
  EXPECT_EQ(value("qx.PlatformManager.registerNotificationForDay('weekly', 'boss', 3, 20, 30, 'boss', 0)"),
            "undefined");
  EXPECT_EQ(value("qx.PlatformManager.unregisterAllNotifications()"), "undefined");
  // Compares the full list in order, so an extra, missing or reordered Java call fails as well.
  EXPECT_EQ(deviceLines(), (std::vector<std::string>{
                               "jniPlatformGameCall(Cmd=PLATFORM_GAME_CMD_DEV_TYPE)",
                               "jniGetAppVersion()",
                               "jniGetNetType()",
                               "jniOpenUrl(https://example.test/" + kEmoji + ")",
                               "jniAddNotification(daily_reward,60,come back)",
                               "jniAddNotificationInWeek(weekly_boss,3,20,30,boss)",
                               "delAllNotification()",
                           }));
}

TEST_F(QxTest, SettingsAreStoredAndReadBackAfterTheStoreIsReopened) {
  EXPECT_EQ(value("qx.PlatformManager.setValueForKey('TAccountId', '7')"), "undefined");
  EXPECT_EQ(value("qx.PlatformManager.setValueForKey('name', '" + kEmoji + "')"), "undefined");
  EXPECT_EQ(value("qx.PlatformManager.getValueForKey('TAccountId')"), "7");
  // Dropping the instance forces the next read to open the store again, so the values must come
  // from the saved data and not from memory.
  engine::UserDefault::destroyInstance();
  EXPECT_EQ(value("qx.PlatformManager.getValueForKey('TAccountId')"), "7");
  EXPECT_EQ(value("qx.PlatformManager.getValueForKey('name')"), kEmoji);
  EXPECT_EQ(value("qx.PlatformManager.getValueForKey('never set')"), "null") << "the empty text comes back as null";
}

TEST_F(QxTest, ScriptConstructorMakesASeparateManager) {
  // Remembered before the script runs, to show that constructing a manager does not replace the
  // shared one.
  PlatformManager* shared = PlatformManager::getSharedManager();
  // Declared with var at top level, m becomes a global that later snippets can still reach.
  EXPECT_EQ(value("var m = new qx.PlatformManager(); m instanceof qx.PlatformManager"), "true");
  endFrame();  // the script-made manager is not autoreleased: it stays linked
  EXPECT_EQ(value("m instanceof qx.PlatformManager"), "true");
  EXPECT_EQ(PlatformManager::getSharedManager(), shared);
  // This test sets no answer for jniGetAppVersion, so the default text comes back.
  EXPECT_EQ(value("qx.PlatformManager.getVersion()"), "1.0.0");
}

TEST_F(QxTest, LogErrorIsOncePerRun) {
  EXPECT_EQ(value("qx.PlatformManager.logerror('first', 'tag')"), "undefined");
  // The script sees only undefined, so the effect is read from the static flag, which the call
  // must leave set.
  EXPECT_TRUE(PlatformManager::m_sErrorSign);
}
