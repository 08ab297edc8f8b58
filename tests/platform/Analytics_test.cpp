// The analytics manager and its Android back end against the recording Java side.
#include "Classes/platform/AndroidAnalytics.h"
#include "Classes/platform/ZynGameAnalyticsMgr.h"

#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "platform/PlatformTestSupport.h"

#include <android/android_log_stub.h>
#include <gtest/gtest.h>

#include <functional>

using platformtest::bridgeLines;
using platformtest::Lines;
using testsupport::JavaSide;
using testsupport::JvmTest;

namespace {

// Calls the analytics manager and compares the text lines that reach the Java side, in order. The
// fixture gives a test an empty preference store and no shared manager; started() then creates and
// starts one, which brings up the back end that does the bridge calls. State lives in three places
// with different lifetimes: once-only flags in the preference store, the list of back ends in the
// manager, and the last request and share types in the back end. Several tests stop or purge one
// of them to show what survives.
class AnalyticsTest : public JvmTest {
 protected:
  void SetUp() override {
    JvmTest::SetUp();
    // The path is set before the store is dropped, so the next getInstance opens its file in the
    // new directory and finds no flags of an earlier test.
    engine::FileUtils::getInstance()->setWritablePath(testsupport::makeTempDir("analytics"));
    engine::UserDefault::destroyInstance();
  }
  void TearDown() override {
    // The manager goes first, as it deletes the back ends in its list. peekInstance then gives
    // null, for which delete does nothing, or an instance that no manager owns.
    ZynGameAnalyticsMgr::purgeSharedAnalyticsMgr();
    delete AndroidAnalytics::peekInstance();  // one made by an inbound answer, held by no list
    engine::UserDefault::destroyInstance();
    JvmTest::TearDown();
  }
  static ZynGameAnalyticsMgr* started() {
    ZynGameAnalyticsMgr* mgr = ZynGameAnalyticsMgr::sharedAnalyticsMgr();
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void. The pointer is
    // that of the shared manager and is valid until the next purge.
    EXPECT_TRUE(mgr->StartAnalyticsSystem());
    return mgr;
  }
};

}  // namespace

//------------------------------------------------------------------------------------------------
// Event forms and reports
//------------------------------------------------------------------------------------------------

struct FormCase {
  // Becomes the end of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  std::function<void(ZynGameAnalyticsMgr*)> call;
  // An empty list is a real expectation: the call must leave no line on the bridge.
  Lines expected;
};
// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type. Without it a failure would print the raw bytes of the struct.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class AnalyticsFormTest : public AnalyticsTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(AnalyticsFormTest, GivesTheExactCallsInOrder) {
  ZynGameAnalyticsMgr* mgr = started();
  GetParam().call(mgr);
  // Whole lists are compared, so an additional, missing or reordered call fails as well as a wrong
  // text.
  EXPECT_EQ(bridgeLines(), GetParam().expected);
}

// An event gives three lines, one for each service, and its label appears in none of them. A `|`
// separates pairs, so it is taken out of the account, "a|RoleLv=99" becoming "aRoleLv=99", while
// the extra text of ReportPlayerInfo keeps its own separators. Mission state 0 is Begin and 1 is
// Completed; 5 and -1 both give Failed. Null texts come out empty.
INSTANTIATE_TEST_SUITE_P(
    Forms, AnalyticsFormTest,
    ::testing::Values(
        FormCase{"OnceOnlyEvent", [](ZynGameAnalyticsMgr* m) { m->PushEvent("LOAD_CLIENT", nullptr); },
                 {"Umeng Event Id=LOAD_CLIENT", "TalkingData Event Id=LOAD_CLIENT",
                  "Default AppsFlyerEvent Id=LOAD_CLIENT|Extra="}},
        FormCase{"OnceOnlyEventWithExtra", [](ZynGameAnalyticsMgr* m) { m->PushEvent("E", "label", "x=1"); },
                 {"Umeng Event Id=E", "TalkingData Event Id=E", "Default AppsFlyerEvent Id=E|Extra=x=1"}},
        FormCase{"CountedEvent", [](ZynGameAnalyticsMgr* m) { m->PushEventCount("C", nullptr, 0); },
                 {"Umeng Event Id=C", "TalkingData Event Id=C", "Default AppsFlyerEvent Id=C|Extra=0"}},
        FormCase{"PlayerInfoWithPairs", [](ZynGameAnalyticsMgr* m) { m->ReportPlayerInfo("acc", 12, "Server=s1|Vip=3"); },
                 {"TalkingData SetUserInfo Account=acc|RoleLv=12|Server=s1|Vip=3"}},
        FormCase{"PlayerInfoEmptyExtra", [](ZynGameAnalyticsMgr* m) { m->ReportPlayerInfo("acc", 1, ""); },
                 {"TalkingData SetUserInfo Account=acc|RoleLv=1|"}},
        FormCase{"PlayerAccountCannotAddPairs", [](ZynGameAnalyticsMgr* m) { m->ReportPlayerInfo("a|RoleLv=99", 1, nullptr); },
                 {"TalkingData SetUserInfo Account=aRoleLv=99|RoleLv=1|"}},
        FormCase{"MissionBegin", [](ZynGameAnalyticsMgr* m) { m->ReportMission("m1", 0, "none"); },
                 {"TalkingData Mission Id=m1|State=Begin|FailReason=none"}},
        FormCase{"MissionCompleted", [](ZynGameAnalyticsMgr* m) { m->ReportMission("m1", 1, ""); },
                 {"TalkingData Mission Id=m1|State=Completed|FailReason="}},
        FormCase{"MissionOtherStateFailed", [](ZynGameAnalyticsMgr* m) { m->ReportMission("m1", 5, nullptr); },
                 {"TalkingData Mission Id=m1|State=Failed|FailReason="}},
        FormCase{"MissionNegativeFailed", [](ZynGameAnalyticsMgr* m) { m->ReportMission("m1", -1, "boss"); },
                 {"TalkingData Mission Id=m1|State=Failed|FailReason=boss"}},
        FormCase{"UmengShare", [](ZynGameAnalyticsMgr* m) { m->sendSocialEvent("look", "icon.png", 3); },
                 {"Umeng Share Desc=look"}},
        FormCase{"FacebookId", [](ZynGameAnalyticsMgr* m) { m->RequestFacebookId(2); }, {"Facebook FbLogin "}},
        FormCase{"RemoteConfig", [](ZynGameAnalyticsMgr* m) { m->GetConfigParams("k"); }, {"Umeng GetCfg Key=k"}},
        FormCase{"OpenUrlIsADeviceCall", [](ZynGameAnalyticsMgr* m) { m->HandleOpenUrl("https://x.test"); }, {}}),
    [](const auto& info) { return std::string(info.param.name); });

//------------------------------------------------------------------------------------------------
// Once-only and counted events
//------------------------------------------------------------------------------------------------

TEST_F(AnalyticsTest, OnceOnlyEventIsSentOncePerInstallation) {
  ZynGameAnalyticsMgr* mgr = started();
  mgr->PushEvent("LOAD_CLIENT", nullptr);
  mgr->PushEvent("LOAD_CLIENT", nullptr);
  mgr->PushEvent("LOAD_CLIENT", nullptr, "again");
  // Three lines are one event for three services; the two later pushes add none. The id alone is
  // the key, so a different extra text does not make the event new.
  EXPECT_EQ(bridgeLines().size(), 3u);
  EXPECT_TRUE(engine::UserDefault::getInstance()->getBoolForKey("LOAD_CLIENT", false));

  // A restart: the store is read again from its file, the manager is new.
  ZynGameAnalyticsMgr::purgeSharedAnalyticsMgr();
  // Dropping the store forces it to be read from disk again, so the flag must have been written
  // out by now and not just held in memory.
  engine::UserDefault::destroyInstance();
  // Clears the lines of the first run, so that the empty list below speaks for the second run
  // alone.
  JavaSide::reset();
  started()->PushEvent("LOAD_CLIENT", nullptr);
  EXPECT_TRUE(bridgeLines().empty());
}

TEST_F(AnalyticsTest, OnceOnlyEventBeforeStartIsNeverSent) {
  ZynGameAnalyticsMgr* mgr = ZynGameAnalyticsMgr::sharedAnalyticsMgr();
  mgr->PushEvent("WQZ_SDK_INIT", nullptr);
  // The flag is set even though nothing was sent. The event is used up, and starting the manager
  // later does not bring it back, so start must come before the first once-only event.
  EXPECT_TRUE(engine::UserDefault::getInstance()->getBoolForKey("WQZ_SDK_INIT", false));
  ASSERT_TRUE(mgr->StartAnalyticsSystem());
  mgr->PushEvent("WQZ_SDK_INIT", nullptr);
  EXPECT_TRUE(bridgeLines().empty());
}

TEST_F(AnalyticsTest, CountedEventIsSentEveryTimeAndSetsNoFlag) {
  ZynGameAnalyticsMgr* mgr = started();
  mgr->PushEventCount("KILL", nullptr, 1);
  mgr->PushEventCount("KILL", nullptr, 2);
  // Two pushes for three services each. The same id is sent again because counted events neither
  // read nor write the store.
  EXPECT_EQ(bridgeLines().size(), 6u);
  // Asks for the key itself, since getBoolForKey with a default of false could not tell a missing
  // flag from a false one.
  EXPECT_FALSE(engine::UserDefault::getInstance()->hasKey("KILL"));
}

//------------------------------------------------------------------------------------------------
// Remote configuration and shares
//------------------------------------------------------------------------------------------------

TEST_F(AnalyticsTest, ConfigParams) {
  ZynGameAnalyticsMgr* mgr = ZynGameAnalyticsMgr::sharedAnalyticsMgr();
  EXPECT_EQ(mgr->GetConfigParams("k"), "") << "a stopped manager answers empty";
  EXPECT_TRUE(bridgeLines().empty()) << "and makes no bridge call";

  ASSERT_TRUE(mgr->StartAnalyticsSystem());
  // The Java side answers with "Value=" and the text; the manager hands back just the text, here
  // "v1".
  JavaSide::setAnswer(JavaSide::kPlatformMgr, "Umeng.GetCfg(Key=k)", std::string("Value=v1"));
  JavaSide::setAnswer(JavaSide::kPlatformMgr, "Umeng.GetCfg(Key=CanPay)", std::string("Value=FALSE"));
  EXPECT_EQ(mgr->GetConfigParams("k"), "v1");
  // CanPay is a fixed answer: TRUE comes back for a remote FALSE and, below, for no remote value
  // at all. The bridge is asked all the same.
  EXPECT_EQ(mgr->GetConfigParams("CanPay"), "TRUE");
  JavaSide::clearAnswer(JavaSide::kPlatformMgr, "Umeng.GetCfg(Key=CanPay)");
  EXPECT_EQ(mgr->GetConfigParams("CanPay"), "TRUE");
  EXPECT_EQ(mgr->GetConfigParams("missing"), "");
  // CanPay appears twice, so answers are not cached and each call on a started manager costs one
  // bridge call.
  EXPECT_EQ(bridgeLines(), (Lines{"Umeng GetCfg Key=k", "Umeng GetCfg Key=CanPay", "Umeng GetCfg Key=CanPay",
                                  "Umeng GetCfg Key=missing"}));
}

struct FeedCase {
  const char* name;
  // nullopt means that no answer is set on the Java side; an empty string means the answer
  // "Value=" with nothing behind it. The two are separate cases with the same expected result.
  testsupport::JavaText remoteImage;
  testsupport::JavaText remoteLink;
  // The part of the line behind "Facebook FbFeed ".
  std::string feed;
};
void PrintTo(const FeedCase& c, std::ostream* os) { *os << c.name; }

class FeedShareTest : public AnalyticsTest, public ::testing::WithParamInterface<FeedCase> {};

TEST_P(FeedShareTest, RemoteValuesReplacePictureAndLink) {
  ZynGameAnalyticsMgr* mgr = started();
  if (GetParam().remoteImage)
    JavaSide::setAnswer(JavaSide::kPlatformMgr, "Umeng.GetCfg(Key=share_image)", "Value=" + *GetParam().remoteImage);
  if (GetParam().remoteLink)
    JavaSide::setAnswer(JavaSide::kPlatformMgr, "Umeng.GetCfg(Key=share_link)", "Value=" + *GetParam().remoteLink);
  // A remote name never replaces the caller's.
  JavaSide::setAnswer(JavaSide::kPlatformMgr, "Umeng.GetCfg(Key=share_name)", std::string("Value=Remote"));
  // The arguments run name, caption, description, link, image, type, while the line has name,
  // description, image, caption, link. Swapping two of these strings would still compile, so
  // distinct texts are used.
  mgr->sendSocialEvent("Hero", "caption", "desc", "http://link.test", "http://img.test/a.png", 4);
  // All three remote values are asked for before the feed is sent, in this order; share_name is
  // asked for although its answer has no effect.
  EXPECT_EQ(bridgeLines(), (Lines{"Umeng GetCfg Key=share_name", "Umeng GetCfg Key=share_image",
                                  "Umeng GetCfg Key=share_link", "Facebook FbFeed " + GetParam().feed}));
  ASSERT_NE(AndroidAnalytics::peekInstance(), nullptr);
  // The share type is not part of the feed text. The back end keeps it for the result that comes
  // later.
  EXPECT_EQ(AndroidAnalytics::peekInstance()->mLastShareType, 4);
}

// Picture and link are replaced independently: with a remote image alone, the caller's link stays.
// An empty remote value counts as none, so it can't blank out what the caller gave.
INSTANTIATE_TEST_SUITE_P(
    Shares, FeedShareTest,
    ::testing::Values(
        FeedCase{"NoRemoteValues", std::nullopt, std::nullopt,
                 "Name=Hero|Desc=desc|Image=http://img.test/a.png|Caption=caption|Link=http://link.test"},
        FeedCase{"RemoteImage", std::string("http://cdn.test/b.png"), std::nullopt,
                 "Name=Hero|Desc=desc|Image=http://cdn.test/b.png|Caption=caption|Link=http://link.test"},
        FeedCase{"RemoteLink", std::nullopt, std::string("http://promo.test"),
                 "Name=Hero|Desc=desc|Image=http://img.test/a.png|Caption=caption|Link=http://promo.test"},
        FeedCase{"EmptyRemoteValuesKeepTheCallers", std::string(""), std::string(""),
                 "Name=Hero|Desc=desc|Image=http://img.test/a.png|Caption=caption|Link=http://link.test"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnalyticsTest, ShareTextsCannotAddKeys) {
  started()->sendSocialEvent("Hero|Link=evil", "c", "d|Image=x", "l", "i", 1);
  auto lines = bridgeLines();
  // Three questions for remote values come before the feed, which makes it the line at index 3.
  // ASSERT stops the test before a shorter list is indexed.
  ASSERT_EQ(lines.size(), 4u);
  // Separators are removed from the texts, so "Hero|Link=evil" stays one value, "HeroLink=evil",
  // and the true Link at the end is the only one.
  EXPECT_EQ(lines[3], "Facebook FbFeed Name=HeroLink=evil|Desc=dImage=x|Image=i|Caption=c|Link=l");
}

TEST_F(AnalyticsTest, ShareResultOtherThanZeroOnlyLogs) {
  started()->sendSocialEvent("m", "i", 6);
  // Capturing begins after the share, so the line looked for comes from the result. It carries 6,
  // the type kept from the share before.
  android_log::Capture log;
  AndroidAnalytics::getInstance()->NotifyShareResult(1);
  EXPECT_TRUE(log.has("AndroidAnalytics::NotifyShareResult 1; mLastShareType:6"));
}

TEST_F(AnalyticsTest, FacebookRequestTypeIsTheLastOne) {
  ZynGameAnalyticsMgr* mgr = started();
  mgr->RequestFacebookId(1);
  mgr->RequestFacebookId(2);
  // One field holds the type, so a second request overwrites the first; while both are open, only
  // the later type is known.
  EXPECT_EQ(AndroidAnalytics::getInstance()->mFacebookRequestType, 2);
}

//------------------------------------------------------------------------------------------------
// Back-end ownership
//------------------------------------------------------------------------------------------------

TEST_F(AnalyticsTest, StartingTwiceOrFromAnotherManagerAddsTheBackEndOnce) {
  ZynGameAnalyticsMgr* mgr = started();
  // A second start succeeds without adding anything, so callers need not check whether the manager
  // is already running.
  EXPECT_TRUE(mgr->StartAnalyticsSystem());
  EXPECT_EQ(mgr->backEnds().size(), 1u);
  {
    ZynGameAnalyticsMgr other;  // a script-made manager
    // Starting reports success even though this manager gets no back end of its own.
    EXPECT_TRUE(other.StartAnalyticsSystem());
    EXPECT_TRUE(other.backEnds().empty()) << "the back end belongs to the shared manager";
  }  // `other` stops and must not delete the shared manager's back end
  ASSERT_EQ(AndroidAnalytics::peekInstance(), mgr->backEnds().front());
  // Three lines show that the back end is still usable after the other manager is gone, not just
  // that its pointer is unchanged.
  mgr->PushEventCount("AFTER", nullptr, 1);
  EXPECT_EQ(bridgeLines().size(), 3u);
}

TEST_F(AnalyticsTest, StopDeletesTheBackEndAndARestartMakesAFreshOne) {
  ZynGameAnalyticsMgr* mgr = started();
  mgr->PushEvent("ONCE", nullptr);
  mgr->RequestFacebookId(5);
  mgr->StopAnalyticsSystem();
  // peekInstance never creates an instance, so it can show that none exists; getInstance would
  // make one and hide the deletion.
  EXPECT_EQ(AndroidAnalytics::peekInstance(), nullptr);
  EXPECT_TRUE(mgr->backEnds().empty());
  JavaSide::reset();
  mgr->PushEventCount("COUNTED", nullptr, 2);
  EXPECT_TRUE(bridgeLines().empty()) << "a stopped manager sends nothing";

  ASSERT_TRUE(mgr->StartAnalyticsSystem());
  // The 5 requested before the stop was lost with the old back end.
  EXPECT_EQ(AndroidAnalytics::getInstance()->mFacebookRequestType, 0) << "a fresh back end";
  mgr->PushEventCount("COUNTED", nullptr, 2);
  // The flag for ONCE is in the preference store and outlives the back end, so this push adds no
  // line and the list holds the counted event alone.
  mgr->PushEvent("ONCE", nullptr);
  EXPECT_EQ(bridgeLines(), (Lines{"Umeng Event Id=COUNTED", "TalkingData Event Id=COUNTED",
                                  "Default AppsFlyerEvent Id=COUNTED|Extra=2"}));
}

TEST_F(AnalyticsTest, InboundAnswerAfterStopMakesAFreshBackEnd) {
  ZynGameAnalyticsMgr* mgr = started();
  mgr->RequestFacebookId(3);
  ZynGameAnalyticsMgr::purgeSharedAnalyticsMgr();
  EXPECT_EQ(AndroidAnalytics::peekInstance(), nullptr);
  // getInstance makes a new back end when there is none, so a late answer finds an object, but the
  // requested type 3 is gone and reads as 0. No manager lists this instance; TearDown deletes it.
  EXPECT_EQ(AndroidAnalytics::getInstance()->mFacebookRequestType, 0);
}
