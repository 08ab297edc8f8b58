// Error reports against the loopback HTTP server: the exact form, the once-only flag shared by
// script errors and logerror, engine reports every time, the file part of script errors.
#include "Classes/platform/PlatformManager.h"
#include "Classes/update/ZynAssetsMgr.h"
#include "engine-ext/script/ScriptCellAnswer.h"
#include "engine/director/Director.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/script/ScriptHost.h"
#include "support/HttpServer.h"
#include "support/JvmFixture.h"
#include "support/TempDir.h"

#include <android/android_log_stub.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using testsupport::HttpServer;
using testsupport::HttpStep;
using testsupport::JavaSide;
using namespace std::chrono_literals;

namespace {

// The part of the form after the message. SetUp provides the numbers 7, 12 and 3, the client
// version comes from the prepared jniGetAppVersion answer, and 1.0.42 is the last part of the
// stored "versionres" text. The logid is not set by the fixture.
const char* kContext = "&accountId=7&serverId=12&roleId=3&clientVer=2.5.1&resourceVer=1.0.42&logid=QX0001";

// Reports go through the real HttpClient to a server inside the test. Nothing moves by itself: a
// test triggers its errors first, then calls reportsBeforeMarker(), which runs the frames and
// returns what was posted to "/report".
class ErrorReportTest : public testsupport::JvmTest {
 protected:
  // The resource version and the prepared app version are in place before InitPlatform() runs. The
  // once-only flag is static and survives from test to test, so it has to be cleared here. TIP
  // holds the address that reports are posted to.
  void SetUp() override {
    JvmTest::SetUp();
    engine::FileUtils::getInstance()->setWritablePath(testsupport::makeTempDir("reports"));
    engine::UserDefault::destroyInstance();
    engine::UserDefault::getInstance()->setStringForKey("versionres", "kp-tw-ko-1.0.42");
    engine::UserDefault::getInstance()->flush();
    JavaSide::setAnswer(JavaSide::kPlatformGame, "jniGetAppVersion", std::string("2.5.1"));
    PlatformManager::InitPlatform();
    PlatformManager::m_sErrorSign = false;
    server.setBody("/report", "ok");
    server.setBody("/marker", "ok");
    PlatformManager::setValueForKey("TIP", server.url("/report").c_str());
    PlatformManager::setValueForKey("TAccountId", "7");
    PlatformManager::setValueForKey("TRoleId", "3");
    PlatformManager::setValueForKey("TServerIdId", "12");
  }
  // Scripts stop first, so that no script error can be reported while the client and the managers
  // are being removed. The base class, which was set up first, is torn down last.
  void TearDown() override {
    engine::ScriptHost::getInstance()->shutdown();
    engine::HttpClient::destroyInstance();
    ZynAssetsMgr::DestroyInstance();
    PlatformManager::DestoryPlatform();
    engine::UserDefault::destroyInstance();
    engine::Director::resetForTests();
    JvmTest::TearDown();
  }

  // A failed ASSERT_TRUE leaves this helper but not the test that called it. The reporter is then
  // not set.
  void startScripts() {
    engine::ScriptHost* host = engine::ScriptHost::getInstance();
    ASSERT_TRUE(host->start());
    host->setErrorReporter(&PlatformManager::reportError);
  }
  void scriptError(const std::string& message, const char* file = "js/BasicJs/main.js") {
    engine::ScriptHost::getInstance()->evalString("\n\nthrow new Error('" + message + "');", file);
  }

  // Posts one engine report to "/marker" and runs frames until it arrived: every report sent
  // before it has then been transferred (the client keeps order) and answered.
  std::vector<testsupport::HttpRecordedRequest> reportsBeforeMarker() {
    // A copy, so the address can be put back after the key has been overwritten.
    const std::string tip = PlatformManager::getValueForKey("TIP");
    PlatformManager::setValueForKey("TIP", server.url("/marker").c_str());
    // An engine report neither checks nor sets the once-only flag, so the marker gets through in
    // any state and leaves the flag as the test made it.
    PlatformManager::ReportExceptionLog("marker", "");
    // Put back before any frame has run. The marker still has to arrive at its own address, so a
    // report takes its address when it is made and not when it is sent.
    PlatformManager::setValueForKey("TIP", tip.c_str());
    // A marker that never arrives ends in a failed check after 10 seconds and not in an endless
    // loop.
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (server.attempts("/marker") == 0 && std::chrono::steady_clock::now() < deadline) {
      engine::Director::getInstance()->mainLoop(1.0f / 30.0f);
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(server.attempts("/marker"), 1u) << "the marker report did not arrive";
    // The loop above stops as soon as the server has seen the marker. These extra frames give the
    // client a chance to process the answer.
    for (int i = 0; i < 3; ++i) engine::Director::getInstance()->mainLoop(1.0f / 30.0f);
    return server.requests("/report");
  }

  // GoogleTest destroys the fixture's members after TearDown, so the server is still there when
  // HttpClient is destroyed.
  HttpServer server;
};

TEST_F(ErrorReportTest, EngineReportBodyIsTheFormInItsOrder) {
  PlatformManager::ReportExceptionLog("could not find a.png", "Not Find Png");
  auto posts = reportsBeforeMarker();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].method, "POST");
  // The second argument, "Not Find Png", does not appear in the posted form.
  EXPECT_EQ(posts[0].body, std::string("errorMsg=could not find a.png") + kContext);
}

TEST_F(ErrorReportTest, AmpersandsAndEqualsStayInsideTheMessage) {
  PlatformManager::ReportExceptionLog("a=1&b=2", "");
  auto posts = reportsBeforeMarker();
  ASSERT_EQ(posts.size(), 1u);
  // The body is compared byte for byte, so the message goes in as written, without
  // percent-encoding.
  EXPECT_EQ(posts[0].body, std::string("errorMsg=a=1&b=2") + kContext);
}

TEST_F(ErrorReportTest, MissingContextKeysGiveEmptyFields) {
  // The keys were set through PlatformManager and are removed through UserDefault, so both work on
  // the same store. The field names must stay in the form even without a value.
  engine::UserDefault::getInstance()->removeKey("TAccountId");
  engine::UserDefault::getInstance()->removeKey("TRoleId");
  PlatformManager::ReportExceptionLog("m", "");
  auto posts = reportsBeforeMarker();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].body, "errorMsg=m&accountId=&serverId=12&roleId=&clientVer=2.5.1&resourceVer=1.0.42&logid=QX0001");
}

TEST_F(ErrorReportTest, NothingIsPostedWithoutAReportAddress) {
  PlatformManager::setValueForKey("TIP", "");
  PlatformManager::ReportExceptionLog("lost", "");
  PlatformManager::logerror("lost too", "");
  // The flag records that logerror was called, not that something was sent.
  EXPECT_TRUE(PlatformManager::m_sErrorSign) << "logerror used up its once-only report";
  // With the address back in place, a report that had merely been held back would now turn up at
  // "/report".
  PlatformManager::setValueForKey("TIP", server.url("/report").c_str());
  EXPECT_TRUE(reportsBeforeMarker().empty());
}

TEST_F(ErrorReportTest, AnOverlongMessageIsShortenedSoTheFormKeepsItsFields) {
  const std::string message(20000, 'm');
  PlatformManager::ReportExceptionLog(message.c_str(), "");
  auto posts = reportsBeforeMarker();
  ASSERT_EQ(posts.size(), 1u);
  const std::string& body = posts[0].body;
  // 9 bytes of "errorMsg=" and 81 bytes of context leave room for 10149 of the 20000 characters.
  // The cut is made in the message, so the fields after it stay complete.
  EXPECT_EQ(body.size(), 10239u);
  EXPECT_EQ(body.compare(0, 12, "errorMsg=mmm"), 0);
  EXPECT_EQ(body.substr(body.size() - std::string(kContext).size()), kContext);
}

TEST_F(ErrorReportTest, AServerErrorIsNotRetried) {
  // A retry would appear as a second post, since the marker that ends the wait is sent after this
  // report.
  server.setSteps("/report", {HttpStep::withStatus(500)});
  PlatformManager::ReportExceptionLog("once", "");
  auto posts = reportsBeforeMarker();
  EXPECT_EQ(posts.size(), 1u);
}

TEST_F(ErrorReportTest, EngineReportsLogTheirMessage) {
  android_log::Capture log;
  PlatformManager::ReportExceptionLog("logged text", "tag");
  EXPECT_TRUE(log.has("logged text"));
}

// ---- the once-only flag ---------------------------------------------------------------------

struct OnceCase {
  const char* name;
  const char* events;  // S: script error, L: logerror, E: engine report
  std::vector<std::string> posted;  // error texts posted, in order
  bool flagAfter;
};

void PrintTo(const OnceCase& c, std::ostream* os) { *os << c.name; }

class OnceOnly : public ErrorReportTest, public ::testing::WithParamInterface<OnceCase> {};

TEST_P(OnceOnly, ScriptErrorsAndLogerrorShareOneReport) {
  startScripts();
  const OnceCase& c = GetParam();
  int n = 0;
  for (const char* e = c.events; *e; ++e, ++n) {
    // The letter and the position name the event, so "SL" produces S0 and L1 and the posted text
    // tells which of them got through.
    const std::string id = std::string(1, *e) + std::to_string(n);
    if (*e == 'S') scriptError(id);
    if (*e == 'L') PlatformManager::logerror(id.c_str(), "");
    if (*e == 'E') PlatformManager::ReportExceptionLog(id.c_str(), "");
  }
  std::vector<std::string> posted;
  for (const auto& r : reportsBeforeMarker()) {
    // 9 is the length of "errorMsg=". The message ends where the first context field begins.
    std::string msg = r.body.substr(9, r.body.find("&accountId=") - 9);
    posted.push_back(msg);
  }
  EXPECT_EQ(posted, c.posted);
  EXPECT_EQ(PlatformManager::m_sErrorSign, c.flagAfter);
}

// Whichever of S and L comes first uses up the shared report, and the other is dropped. Engine
// reports are posted before and after that and leave the flag alone, so "EE" ends with it still
// false and "ESEE" posts all four.
INSTANTIATE_TEST_SUITE_P(
    Reports, OnceOnly,
    ::testing::Values(
        OnceCase{"TwoScriptErrors", "SS", {"/main.js:3:Error: S0"}, true},
        OnceCase{"LogerrorThenScriptError", "LS", {"L0"}, true},
        OnceCase{"ScriptErrorThenLogerror", "SL", {"/main.js:3:Error: S0"}, true},
        OnceCase{"TwoLogerrors", "LL", {"L0"}, true},
        OnceCase{"EngineReportsEveryTime", "EE", {"E0", "E1"}, false},
        OnceCase{"EngineReportsAroundTheFlag", "ESEE", {"E0", "/main.js:3:Error: S1", "E2", "E3"}, true}),
    [](const ::testing::TestParamInfo<OnceCase>& info) { return std::string(info.param.name); });

TEST_F(ErrorReportTest, LogerrorAfterTheFlagDoesNothingAtAll) {
  PlatformManager::m_sErrorSign = true;
  android_log::Capture log;
  PlatformManager::logerror("silent", "");
  // Once the flag is set, logerror does not even write to the log. Script errors differ here, as
  // the next test shows.
  EXPECT_FALSE(log.contains("silent"));
  EXPECT_TRUE(reportsBeforeMarker().empty());
}

TEST_F(ErrorReportTest, EveryScriptErrorIsLoggedOnlyTheFirstPosted) {
  startScripts();
  android_log::Capture log;
  scriptError("one");
  scriptError("two");
  // The log shows the full path, while the posted text below starts at the last slash.
  EXPECT_TRUE(log.contains("js/BasicJs/main.js:3:Error: one"));
  EXPECT_TRUE(log.contains("js/BasicJs/main.js:3:Error: two"));
  auto posts = reportsBeforeMarker();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].body, std::string("errorMsg=/main.js:3:Error: one") + kContext);
}

// ---- the file part of script errors ---------------------------------------------------------

struct FileCase {
  const char* name;
  const char* file;  // nullptr: no file name
  // What must stand before the line number in the posted text.
  const char* part;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class ScriptErrorFile : public ErrorReportTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(ScriptErrorFile, FilePartIsTheNameFromItsLastSlash) {
  startScripts();
  // The throw is on the second line of this script, hence the ":2:" expected below.
  engine::ScriptHost::getInstance()->evalString("var a = 1;\nthrow new Error('bad');", GetParam().file);
  EXPECT_TRUE(PlatformManager::m_sErrorSign);
  auto posts = reportsBeforeMarker();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].body, std::string("errorMsg=") + GetParam().part + ":2:Error: bad" + kContext);
}

// The slash itself is kept: "js/game/ui/bag.js" becomes "/bag.js" and "js/" becomes "/". A name
// without a slash is used whole, and an empty name leaves the text starting with the line number.
INSTANTIATE_TEST_SUITE_P(Reports, ScriptErrorFile,
                         ::testing::Values(FileCase{"Path", "js/game/ui/bag.js", "/bag.js"},
                                           FileCase{"NoSlash", "main.js", "main.js"},
                                           FileCase{"TrailingSlash", "js/", "/"},
                                           FileCase{"EmptyName", "", ""}),
                         [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST_F(ErrorReportTest, AnErrorWithoutAFileNameSaysSo) {
  startScripts();
  // Calling a defined value that is not a function fails outside any script: no file name.
  engine::ScriptHost::getInstance()->evalString("var notAFunction = 5;", "setup.js");
  engine::ScriptHost::getInstance()->callGlobalFunction("notAFunction");
  auto posts = reportsBeforeMarker();
  ASSERT_EQ(posts.size(), 1u);
  // The 36 characters are "errorMsg=", the 24-character placeholder and ":0:". The rest of the
  // message is left open because its wording comes from the script engine.
  EXPECT_EQ(posts[0].body.compare(0, 36, "errorMsg=<no filename=\"filename\">:0:"), 0) << posts[0].body;
}

TEST_F(ErrorReportTest, ARealScriptErrorInANamedFileGivesItsFileAndLine) {
  startScripts();
  engine::ScriptHost::getInstance()->evalString("var a = 1;\nfunction f() { return undefinedThing + 1; }\nf();",
                                                "js/BasicJs/logic/fight.js");
  auto posts = reportsBeforeMarker();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].body.compare(0, 22, "errorMsg=/fight.js:2:R"), 0) << posts[0].body;
  EXPECT_NE(posts[0].body.find("undefinedThing is not defined"), std::string::npos) << posts[0].body;
}

TEST_F(ErrorReportTest, AScriptErrorTextIsCutTo5119Characters) {
  startScripts();
  engine::ScriptHost::getInstance()->evalString("throw new Error('x'.repeat(6000));", "a.js");
  auto posts = reportsBeforeMarker();
  ASSERT_EQ(posts.size(), 1u);
  std::string text = posts[0].body.substr(9, posts[0].body.find("&accountId=") - 9);
  EXPECT_EQ(text.size(), 5119u);
  // "a.js:1:Error: " takes 14 characters, so 5105 of the 6000 x characters remain. The limit
  // covers the whole text, position included.
  EXPECT_EQ(text, ("a.js:1:Error: " + std::string(6000, 'x')).substr(0, 5119));
}

}  // namespace

#include "Classes/GameApplication.h"
#include "support/GlFixture.h"

namespace {

TEST_F(ErrorReportTest, TheLaunchHandlerInstallsBothReporters) {
  testsupport::GlHarness gl;
  std::string error;
  ASSERT_TRUE(gl.setUp(64, 48, &error)) << error;
  // The hook is empty before the launch, so the checks below prove that the launch handler set it.
  EXPECT_EQ(engine::Director::getInstance()->exceptionLogHook, nullptr);
  {
    // The inner block destroys the application before gl.tearDown() takes away the graphics
    // context.
    GameApplication app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(engine::Director::getInstance()->exceptionLogHook, &PlatformManager::ReportExceptionLog);
    EXPECT_EQ(engine::ScriptHost::getInstance()->getErrorReporter(), &PlatformManager::reportError);
    EXPECT_EQ(engine::jsb::getErrorLogHook(), &PlatformManager::logerror);
    // A missing picture now reaches the report server.
    engine::Director::getInstance()->exceptionLogHook("could not find x.png", "Not Find Png");
    auto posts = reportsBeforeMarker();
    bool found = false;
    // The launch may post reports of its own, so the test searches for this one. The "&" at the
    // end makes sure that the message stops there.
    for (const auto& p : posts) found |= p.body.rfind("errorMsg=could not find x.png&", 0) == 0;
    EXPECT_TRUE(found);
  }
  // ScriptHost is shared between tests, so the reporter set by the launch is taken out again.
  engine::ScriptHost::getInstance()->setErrorReporter(nullptr);
  gl.tearDown();
}

}  // namespace
