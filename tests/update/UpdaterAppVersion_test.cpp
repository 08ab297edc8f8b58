// The first start of a new application version, with the version asked of the Java side
// through the platform manager (a real JVM).
#include <gtest/gtest.h>

#include "Classes/platform/PlatformManager.h"
#include "support/JvmFixture.h"
#include "tests/update/UpdaterFixture.h"

using testsupport::JavaSide;
using namespace updater_test;

namespace {

class UpdaterAppVersionTest : public testsupport::JvmTest {
 protected:
  void SetUp() override {
    JvmTest::SetUp();
    useDirs(dirs.pkg(), dirs.wr());
    PlatformManager::InitPlatform();
  }
  void TearDown() override {
    ZynAssetsMgr::DestroyInstance();
    PlatformManager::DestoryPlatform();
    engine::UserDefault::destroyInstance();
    JvmTest::TearDown();
  }

  // A new process start: a fresh updater reading the store from its file.
  ZynAssetsMgr* restart(const std::string& appVersion) {
    ZynAssetsMgr::DestroyInstance();
    engine::UserDefault::destroyInstance();
    JavaSide::setAnswer(JavaSide::kPlatformGame, "jniGetAppVersion", appVersion);
    return ZynAssetsMgr::GetInstance();
  }

  static engine::UserDefault* store() { return engine::UserDefault::getInstance(); }

  UpdaterDirs dirs;
};

TEST_F(UpdaterAppVersionTest, EachNewApplicationVersionCleansOnceAndTakesThePackagedVersion) {
  writeFile(dirs.pkg() + "upgrade/add.cfg", "1.0-1\nui/a.png A1 3\nui/b.png B1 3\n");
  ZynAssetsMgr* mgr = restart("1.0");
  EXPECT_EQ(store()->getStringForKey("versionc", ""), "1.0");
  EXPECT_EQ(store()->getStringForKey("versionres", ""), "1.0-1");
  EXPECT_EQ(mgr->GetCurVersion(), "1");

  // Files downloaded since; one of them is shipped differently by the next package.
  writeFile(dirs.wr() + "ui/a.png", "dl a");
  writeFile(dirs.wr() + "ui/b.png", "dl b");
  writeFile(dirs.wr() + "downres.md5", "ui/a.png\nA2\nui/b.png\nB2\n");
  store()->setStringForKey("versionres", "1.0-7");
  store()->flush();

  // The same application version again: nothing changes.
  restart("1.0");
  EXPECT_TRUE(fs::exists(dirs.wr() + "ui/a.png"));
  EXPECT_EQ(store()->getStringForKey("versionres", ""), "1.0-7");

  // A new application version whose package ships a.png as the download has it and b.png anew.
  writeFile(dirs.pkg() + "upgrade/add.cfg", "1.1-8\nui/a.png A2 3\nui/b.png B3 3\n");
  mgr = restart("1.1");
  EXPECT_TRUE(fs::exists(dirs.wr() + "ui/a.png"));
  EXPECT_FALSE(fs::exists(dirs.wr() + "ui/b.png"));
  EXPECT_EQ(readFile(dirs.wr() + "downres.md5"), "ui/a.png\nA2\n");
  EXPECT_EQ(store()->getStringForKey("versionc", ""), "1.1");
  EXPECT_EQ(store()->getStringForKey("versionres", ""), "1.1-8");
  EXPECT_EQ(mgr->GetCurVersion(), "8");
}

}  // namespace
