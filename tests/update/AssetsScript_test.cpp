// The script class Zyn.AssetsMgr: method shapes and errors, an update driven from a script, and
// what old script objects answer after their updater went away.
#include <gtest/gtest.h>

#include "engine/script/ScriptBinding.h"
#include "support/ScriptFixture.h"
#include "tests/update/UpdaterFixture.h"

using testsupport::HttpStep;
using namespace updater_test;

namespace {

// Runs script text against the updater class with directories and a local HTTP server of its own,
// so an update started from a script really downloads. A test publishes a version, starts the
// update in script and then runs frames until the state changes.
class AssetsScriptTest : public testsupport::ScriptFixture {
 protected:
  void SetUp() override {
    // The directories and the app version are set before the base fixture starts, so they are in
    // place before a script can create the updater.
    useDirs(dirs.pkg(), dirs.wr());
    ZynUpdatePlatform::SetAppVersionForTests([] { return std::string("app-1"); });
    testsupport::ScriptFixture::SetUp();
  }
  void TearDown() override {
    // The shared updater goes first, and one more frame runs while the script environment is still
    // up. The version hook is cleared afterwards because it is static and would otherwise carry
    // over into the next test.
    ZynAssetsMgr::DestroyInstance();
    engine::Director::getInstance()->mainLoop(1.0f / 30.0f);
    testsupport::ScriptFixture::TearDown();
    ZynUpdatePlatform::SetAppVersionForTests(nullptr);
    engine::UserDefault::destroyInstance();
  }

  // Serves the files and their list below /res/<version>/. The list has the version on its first
  // line, then a name, MD5 and size for each file. The size is 100 whatever the content, so byte
  // totals in the tests follow the list: three files make 300.
  void publish(const std::string& version, const std::vector<Published>& files) {
    std::string list = version + "\n";
    for (const Published& f : files) {
      list += f.name + " " + md5Of(f.bytes) + " 100\n";  // every file listed with 100 bytes
      server.setBody("/res/" + version + "/" + f.name, f.bytes);
    }
    server.setBody("/res/" + version + "/list.txt", list);
  }

  // Frames until the script's updater `m` leaves the downloading state.
  bool pumpScriptUpdate() {
    // The limit is on the real clock, since the transfer takes real time while every frame is told
    // it lasted 1/30 s. Returning false lets the caller's ASSERT_TRUE end the test instead of
    // hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The script must have set the global `m` beforehand. Results come back as text, hence the
    // comparison with "1".
    while (value("m.GetCurDownState()") == "1") {
      if (std::chrono::steady_clock::now() > deadline) return false;
      engine::Director::getInstance()->mainLoop(1.0f / 30.0f);
      // The short pause keeps the loop from spinning at full load while the transfer goes on.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  // Holds no version: the updater adds its target version, so with '2' and 'list.txt' it asks for
  // /res/2/list.txt.
  std::string url() const { return server.url("/res/"); }

  // As members these exist before SetUp and outlive TearDown, where the updater using them is
  // destroyed.
  UpdaterDirs dirs;
  testsupport::HttpServer server;
};

class AssetsScriptTable : public AssetsScriptTest,
                          public ::testing::WithParamInterface<testsupport::ScriptCase> {};

TEST_P(AssetsScriptTable, GivesValueOrExactError) {
  // The snippet is joined to the line that sets `m`, so both run as one script and a row can use
  // `m` directly.
  testsupport::expectCase(GetParam(), run(std::string("var m = Zyn.AssetsMgr.GetInstance();") + GetParam().snippet));
  EXPECT_TRUE(server.requests().empty()) << "nothing was to be sent";
}

// The third field tells whether the snippet yields a value or throws, and the last is the expected
// text of either. Methods with one fixed argument count name both counts in the error.
// StartDownLoad, which takes two or three arguments, gives only the bare message, and gives it
// also for an argument it cannot convert, such as Symbol().
const testsupport::ScriptCase kCases[] = {
    {"get_instance_twice_same_object", "m === Zyn.AssetsMgr.GetInstance()", true, "true"},
    {"get_instance_with_argument", "Zyn.AssetsMgr.GetInstance(1)", false, "wrong number of arguments"},
    {"destroy_with_argument", "Zyn.AssetsMgr.DestroyInstance(1)", false, "wrong number of arguments"},
    {"check_without_argument", "m.CheckNeedUpdate()", false, "wrong number of arguments: 0, was expecting 1"},
    {"check_two_arguments", "m.CheckNeedUpdate('a', 'b')", false, "wrong number of arguments: 2, was expecting 1"},
    {"check_different_version", "m.CheckNeedUpdate('9')", true, "true"},
    {"start_one_argument", "m.StartDownLoad('http://127.0.0.1:1/'); m.GetCurDownState()", false,
     "wrong number of arguments"},
    {"start_four_arguments", "m.StartDownLoad('a', 'b', 'c', 'd')", false, "wrong number of arguments"},
    {"start_unconvertible_first", "m.StartDownLoad(Symbol(), 'list.txt')", false, "wrong number of arguments"},
    {"start_unconvertible_third", "m.StartDownLoad('a', 'b', Symbol())", false, "wrong number of arguments"},
    {"start_failure_starts_nothing",
     "try { m.StartDownLoad('http://127.0.0.1:1/', Symbol()); } catch (e) {} m.GetCurDownState()", true, "0"},
    {"declared_lengths",
     "var p = Zyn.AssetsMgr.prototype; ['CheckNeedUpdate', 'StartDownLoad', 'GetCurDownState', 'GetTotalFiles',"
     " 'SetExtenPath', 'GetTotalByte', 'GetCompleteFile', 'GetDownProgress', 'DownloadfileTo', 'GetCurVersion',"
     " 'GetLastErrorCode', 'ctor'].map(function (n) { return p[n].length; }).join() + ';' +"
     " [Zyn.AssetsMgr.GetInstance.length, Zyn.AssetsMgr.DestroyInstance.length].join()",
     true, "1,2,0,0,1,0,0,0,2,0,0,0;0,0"},
    {"state_before_update", "m.GetCurDownState()", true, "0"},
    {"state_is_integer", "typeof m.GetCurDownState()", true, "number"},
    {"progress_before_update", "m.GetDownProgress()", true, "0"},
    {"error_code_before_update", "m.GetLastErrorCode()", true, "0"},
    {"counters_before_update", "[m.GetTotalFiles(), m.GetTotalByte(), m.GetCompleteFile()].join()", true, "0,0,0"},
    {"getter_with_argument", "m.GetTotalFiles(1)", false, "wrong number of arguments: 1, was expecting 0"},
    {"empty_version_is_null", "m.GetCurVersion()", true, "null"},
    {"set_exten_path", "m.SetExtenPath('hd/') === undefined", true, "true"},
    {"download_one_argument", "m.DownloadfileTo('x')", false, "wrong number of arguments: 1, was expecting 2"},
    {"method_on_plain_object", "Zyn.AssetsMgr.prototype.GetCurVersion.call({})", false, "Invalid Native Object"},
    {"open_constructor_any_count", "new Zyn.AssetsMgr(1, 2, 3) instanceof Zyn.AssetsMgr", true, "true"},
    {"constructed_is_separate", "new Zyn.AssetsMgr() !== m", true, "true"},
    {"ctor_hook_ignores_arguments", "new Zyn.AssetsMgr().ctor(1, 2) === undefined", true, "true"},
    {"namespace_property_read_only", "Zyn.AssetsMgr = 1; typeof Zyn.AssetsMgr", true, "function"},
};
// The first field becomes the test name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(AssetsMgr, AssetsScriptTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two runs for the same version: the first ends with one file missing, the second fetches it and
// completes. The error code must survive the successful run and be gone from a newly made
// instance.
TEST_F(AssetsScriptTest, ScriptDrivenUpdateReportsStateCountersAndProgress) {
  publish("2", {{"a.txt", "alpha"}, {"c.txt", "gamma"}, {"sub/b.txt", "beta"}});
  // These failures come before the body set by publish, so the first run ends without this file
  // and the second one gets it.
  server.setSteps("/res/2/sub/b.txt", std::vector<HttpStep>(5, HttpStep::withStatus(500)));
  EXPECT_EQ(value("var m = Zyn.AssetsMgr.GetInstance(); m.CheckNeedUpdate('2')"), "true");
  EXPECT_EQ(value("m.StartDownLoad('" + url() + "', 'list.txt'); m.GetCurDownState()"), "1");
  ASSERT_TRUE(pumpScriptUpdate());
  // Two of three files arrived. 2/3 in single precision, widened to a script number, prints as
  // 0.6666666865348816; in double precision it would be 0.6666666666666666. The total of 300 comes
  // from the listed sizes, as the real contents have only 14 bytes.
  EXPECT_EQ(value("[m.GetCurDownState(), m.GetLastErrorCode(), m.GetTotalFiles(), m.GetCompleteFile(),"
                  " m.GetTotalByte(), m.GetDownProgress()].join()"),
            "-1,2,3,2,300,0.6666666865348816")
      << "progress is the single-precision quotient";

  // The code stays while a new update runs and after it finishes.
  EXPECT_EQ(value("m.StartDownLoad('" + url() + "', 'list.txt', '2'); m.GetLastErrorCode()"), "2");
  ASSERT_TRUE(pumpScriptUpdate());
  // In order: the finished state 2, the error code 2 left from the failed run, the current version
  // 2, and full progress 1.
  EXPECT_EQ(value("[m.GetCurDownState(), m.GetLastErrorCode(), m.GetCurVersion(), m.GetDownProgress()].join()"),
            "2,2,2,1");
  EXPECT_EQ(readFile(dirs.wr() + "sub/b.txt"), "beta");

  // The next start-up checks clear it.
  EXPECT_EQ(value("Zyn.AssetsMgr.DestroyInstance(); m = Zyn.AssetsMgr.GetInstance(); m.GetLastErrorCode()"), "0");
}

// The script variable `old` keeps its script object after the native updater is gone. Calls on it
// must throw, and GetInstance must bind a new object instead of handing the old one back.
TEST_F(AssetsScriptTest, OldObjectAfterDestroyInstanceIsInvalidAndANewOneIsBound) {
  EXPECT_EQ(value("var old = Zyn.AssetsMgr.GetInstance(); old.CheckNeedUpdate('5')"), "true");
  EXPECT_EQ(value("Zyn.AssetsMgr.DestroyInstance() === undefined"), "true");
  // PeekInstance looks without creating, so the check does not bring the updater back as
  // GetInstance would.
  EXPECT_EQ(ZynAssetsMgr::PeekInstance(), nullptr);
  EXPECT_EQ(error("old.GetCurDownState()"), "Invalid Native Object");
  EXPECT_EQ(error("old.StartDownLoad('" + url() + "', 'list.txt')"), "Invalid Native Object");
  EXPECT_EQ(value("var fresh = Zyn.AssetsMgr.GetInstance(); fresh !== old && fresh === Zyn.AssetsMgr.GetInstance()"),
            "true");
  EXPECT_EQ(value("fresh.GetCurDownState()"), "0");
  // The StartDownLoad call on the invalid object must not have reached the server.
  EXPECT_TRUE(server.requests().empty());
}

// The instance destroyed by the script class or by native code (the upgrade state machine).
class AssetsScriptDestroy : public AssetsScriptTest, public ::testing::WithParamInterface<bool> {};

// The extra reference keeps the native updater in memory past DestroyInstance. The script object
// must therefore become invalid through the destroy itself, not through the updater's deletion.
TEST_P(AssetsScriptDestroy, OldObjectIsInvalidEvenWhileARequestStillHoldsTheUpdater) {
  server.setBody("/res/3/list.txt", "3\n");
  // The two-second stall keeps the list request open while the instance is destroyed.
  server.setSteps("/res/3/list.txt", {HttpStep::stallBeforeHeaders(std::chrono::milliseconds(2000))});
  EXPECT_EQ(value("var m = Zyn.AssetsMgr.GetInstance(); m.CheckNeedUpdate('3');"
                  "m.StartDownLoad('" + url() + "', 'list.txt'); m.GetCurDownState()"),
            "1");
  // Waits until the server has the request; otherwise the destroy could come before anything was
  // sent.
  ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(10)));
  ZynAssetsMgr* old = ZynAssetsMgr::PeekInstance();
  old->retain();  // as a completion on its way to the GL thread holds it
  if (GetParam())
    ZynAssetsMgr::DestroyInstance();
  else
    EXPECT_EQ(value("Zyn.AssetsMgr.DestroyInstance(); 1"), "1");
  EXPECT_EQ(error("m.GetCurDownState()"), "Invalid Native Object");
  // Balances the retain above, and comes only after the check, which needs the updater still held.
  old->release();
  EXPECT_EQ(value("Zyn.AssetsMgr.GetInstance().GetCurDownState()"), "0");
}
INSTANTIATE_TEST_SUITE_P(By, AssetsScriptDestroy, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "native" : "script"; });

// The shared updater and a script-made one have different target versions, 7 and 8, so any mix-up
// between them would show.
TEST_F(AssetsScriptTest, ReleasedScriptMadeUpdaterLeavesTheSharedOneAlone) {
  EXPECT_EQ(value("var shared = Zyn.AssetsMgr.GetInstance(); shared.CheckNeedUpdate('7');"
                  "var own = new Zyn.AssetsMgr(); own.CheckNeedUpdate('8')"),
            "true");
  ZynAssetsMgr* before = ZynAssetsMgr::PeekInstance();
  // Ending the frame drops the script-made updater although the variable `own` still refers to its
  // script object.
  endFrame();  // nothing retained the script-made updater
  EXPECT_EQ(error("own.GetCurDownState()"), "Invalid Native Object");
  EXPECT_EQ(ZynAssetsMgr::PeekInstance(), before);
  EXPECT_EQ(value("shared === Zyn.AssetsMgr.GetInstance() && shared.GetCurDownState() === 0"), "true");
  // Read from the native side: neither the check for version 8 nor the end of the other updater
  // touched the shared target.
  EXPECT_EQ(before->GetTargetVersion(), "7");
}

TEST_F(AssetsScriptTest, SubclassCtorMakesASeparateUpdater) {
  // `kind` shows that the script's ctor ran, and state 0 that _super() left a working native
  // updater behind the object.
  EXPECT_EQ(value("var Sub = Zyn.AssetsMgr.extend({ ctor: function () { this._super(); this.kind = 'sub'; } });"
                  "var s = new Sub(); [s.kind, s.GetCurDownState(), s === Zyn.AssetsMgr.GetInstance()].join()"),
            "sub,0,false");
  EXPECT_GE(engine::jsb::rootCount("ZynAssetsMgr"), 1u) << "the ctor hook roots under the native name";

  // Script `new` (the open constructor) roots its object without a name.
  const size_t named = engine::jsb::rootCount("ZynAssetsMgr"), unnamed = engine::jsb::rootCount("");
  // Root counts are compared with those taken just before, because objects from the script above
  // may still be rooted. Only the unnamed count may grow, by exactly one.
  EXPECT_EQ(value("var plain = new Zyn.AssetsMgr('any', 2); plain.GetCurDownState()"), "0");
  EXPECT_EQ(engine::jsb::rootCount("ZynAssetsMgr"), named);
  EXPECT_EQ(engine::jsb::rootCount(""), unnamed + 1);
}

}  // namespace
