// The method tables of the platform's script classes as the scripts see them: names in
// registration order with their declared lengths, and the namespace functions of qx.
#include "Classes/platform/AndroidAnalytics.h"
#include "Classes/platform/PlatformManager.h"
#include "Classes/platform/ZynGameAnalyticsMgr.h"
#include "Classes/platform/ZynOnlineSDKMgr.h"
#include "engine/script/ScriptBinding.h"
#include "shared/jsb_qx.h"
#include "support/JvmFixture.h"
#include "support/ScriptFixture.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::Jvm;

namespace {

// Pins down the script-visible surface of the platform classes: which functions exist, in which
// order, with which declared lengths, and how their objects are rooted. The fixture brings up
// PlatformManager and then the script host with qx registered, and table() turns the functions of
// any script object into one comparable line. The table tests compare such lines for constructors,
// which hold the static functions, and for prototypes, which hold the instance methods.
// ScriptRootsTest reuses the fixture to count the roots that a constructor and its ctor hook add.
class ScriptTablesTest : public testsupport::ScriptFixture {
 protected:
  void SetUp() override {
    ASSERT_NE(Jvm::vm(), nullptr) << Jvm::startupError();
    PlatformManager::InitPlatform();
    ScriptFixture::SetUp();
  }
  void TearDown() override {
    // The shared managers outlive a single test unless they are purged, so this happens while the
    // script host and PlatformManager still exist.
    ZynGameAnalyticsMgr::purgeSharedAnalyticsMgr();
    ZynOnlineSDKMgr::purgeSharedOnlineSDKMgr();
    // Deleting a null pointer does nothing, so this line also holds when peekInstance() has no
    // instance to give.
    delete AndroidAnalytics::peekInstance();
    ScriptFixture::TearDown();
    PlatformManager::DestoryPlatform();
  }
  void registerCallbacks() override {
    ScriptFixture::registerCallbacks();
    host()->addRegisterCallback(register_all_qx);
  }
  // "name/length,..." of the enumerable function properties of `object`, in enumeration order.
  std::string table(const std::string& object) {
    // The expression in object is pasted in as the argument of a function called on the spot, so
    // the snippet leaves no globals behind. Object.keys skips inherited and non-enumerable
    // properties, and length is the declared argument count: a function ReportMission declared
    // with 3 becomes "ReportMission/3".
    return value("(function (o) { return Object.keys(o).filter(function (k) { return typeof o[k] === 'function'; })"
                 ".map(function (k) { return k + '/' + o[k].length; }).join(); })(" +
                 object + ")");
  }
};

}  // namespace

TEST_F(ScriptTablesTest, GameAnalyticsMgr) {
  // The whole line is compared, so adding, renaming or moving a method, or changing its declared
  // length, means updating this text too.
  EXPECT_EQ(table("Zyn.GameAnalyticsMgr.prototype"),
            "HandleOpenUrl/1,DidBecomeActive/0,RequestFacebookId/1,RequestFacebookFriends/0,GetConfigParams/1,"
            "StopAnalyticsSystem/0,ReportMission/3,sendSocialEvent/3,PushEvent/2,autorelease/0,SendSocialSDKMSG/1,"
            "SendFacebookIdMSG/2,StartAnalyticsSystem/0,ReportPlayerInfo/3,PushEventCount/3,ctor/0");
  EXPECT_EQ(table("Zyn.GameAnalyticsMgr"), "sharedAnalyticsMgr/0,purgeSharedAnalyticsMgr/0");
  EXPECT_EQ(value("Zyn.GameAnalyticsMgr.length"), "0");
}

TEST_F(ScriptTablesTest, OnlineSDKMgr) {
  EXPECT_EQ(table("Zyn.OnlineSDKMgr.prototype"),
            "LoginAccount/0,HandleOpenUrl/2,GetValueForKey/1,SetRoleId/2,ShowUserCenter/0,SwitchAccount/0,"
            "ShowToolBar/1,StartOnlineSDKSystem/0,IsLogined/0,BuyGoods/0,StopOnlineSDKSystem/0,AppFlyerTrackEvent/2,"
            "SendOnlineSDKMSG/2,SetServerId/2,OnWillEnterForeground/0,autorelease/0,DidBecomeActive/0,"
            "LogoutAccount/0,SetValueForKey/2,ctor/0");
  // The static functions sit on the constructor itself, so they appear here and not in the
  // prototype line above.
  EXPECT_EQ(table("Zyn.OnlineSDKMgr"), "sharedOnlineSDKMgr/0,purgeSharedOnlineSDKMgr/0");
  EXPECT_EQ(value("Zyn.OnlineSDKMgr.length"), "0");
}

TEST_F(ScriptTablesTest, QxNamespaceAndPlatformManager) {
  // PlatformManager is a function on qx too, but it is not enumerable and so does not show up; the
  // classes on Zyn, checked below, are.
  EXPECT_EQ(table("qx"), "IsDebug/0,BuildTarget/0");
  EXPECT_EQ(table("qx.PlatformManager"),
            "getDeviceType/0,getDeviceSystem/0,getDeviceMemory/0,getVersion/0,getPushTokenString/0,"
            "getDeviceUidType/0,getDeviceUid/0,getDeviceName/0,openURL/1,getNetworkType/0,isDebug/0,"
            "setValueForKey/2,getValueForKey/1,registerNotification/5,registerNotificationForDay/7,"
            "unregisterAllNotifications/0,logerror/2,registerPushNotification/0,downloadWebViewPic/5");
  EXPECT_EQ(table("qx.PlatformManager.prototype"), "") << "no instance methods, no ctor hook";
  EXPECT_EQ(value("qx.PlatformManager.length"), "0");
}

TEST_F(ScriptTablesTest, ClassPropertiesOfZynAreEnumerableAndReadOnly) {
  EXPECT_EQ(value("Object.keys(Zyn).indexOf('GameAnalyticsMgr') >= 0 && Object.keys(Zyn).indexOf('OnlineSDKMgr') >= 0"),
            "true");
  // The sloppy-mode assignments are ignored instead of throwing. The && yields the typeof text
  // only when OnlineSDKMgr is unchanged; otherwise the result would be "false", so one comparison
  // covers both classes.
  EXPECT_EQ(value("var saved = Zyn.OnlineSDKMgr; Zyn.OnlineSDKMgr = 1; Zyn.GameAnalyticsMgr = 1;"
                  "Zyn.OnlineSDKMgr === saved && typeof Zyn.GameAnalyticsMgr"),
            "function");
}

struct RootCase {
  const char* name;
  const char* construct;  // a `new` expression
  const char* rootName;   // the root of the constructor and of the "ctor" hook
  // False for a class whose prototype has no ctor function; the test then checks its absence and
  // stops early.
  bool hasCtorHook;
};
void PrintTo(const RootCase& c, std::ostream* os) { *os << c.name; }

class ScriptRootsTest : public ScriptTablesTest, public ::testing::WithParamInterface<RootCase> {};

TEST_P(ScriptRootsTest, ConstructorAndCtorHookRootUnderTheNativeName) {
  const RootCase& c = GetParam();
  // Earlier objects may have left roots under this name, so only the growth is checked: starting
  // from 2, the constructor must give 3 and the ctor hook 4.
  size_t before = engine::jsb::rootCount(c.rootName);
  EXPECT_EQ(value(std::string("var m = ") + c.construct + "; typeof m"), "object");
  EXPECT_EQ(engine::jsb::rootCount(c.rootName), before + 1);
  if (!c.hasCtorHook) {
    EXPECT_EQ(value("typeof m.ctor"), "undefined");
    return;
  }
  EXPECT_EQ(value("m.ctor(1, 2, 3)"), "undefined") << "any count, arguments ignored";
  // The hook adds a second root for the same object under the same name, on top of the one from
  // the constructor.
  EXPECT_EQ(engine::jsb::rootCount(c.rootName), before + 2);
}

// The root name is the native class name and not the script path: Zyn.OnlineSDKMgr is counted
// under "ZynOnlineSDKMgr", without the dot.
INSTANTIATE_TEST_SUITE_P(
    Platform, ScriptRootsTest,
    ::testing::Values(RootCase{"GameAnalyticsMgr", "new Zyn.GameAnalyticsMgr()", "ZynGameAnalyticsMgr", true},
                      RootCase{"OnlineSDKMgr", "new Zyn.OnlineSDKMgr()", "ZynOnlineSDKMgr", true},
                      RootCase{"PlatformManager", "new qx.PlatformManager()", "PlatformManager", false}),
    [](const auto& info) { return std::string(info.param.name); });
