// Crash safety: an updater process killed (SIGKILL) at random moments of its updates, many
// times over, then a fresh start that finishes the update, always ends with every listed file
// matching its digest, "downres.md5" listing exactly the stored files, and the keys consistent.
//
// The killed process is this test executable itself, started with the hidden child test below
// (it does nothing unless the environment names its directories).
#include "tests/update/UpdaterFixture.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <random>

extern char** environ;

using namespace updater_test;

namespace {

constexpr const char* kEnvRoot = "UPDATER_CRASH_ROOT";        // package root and writable dir parent
constexpr const char* kEnvUrl = "UPDATER_CRASH_URL";          // base address
constexpr const char* kEnvTargets = "UPDATER_CRASH_TARGETS";  // versions to update to, comma-separated
constexpr const char* kEnvApp = "UPDATER_CRASH_APP";          // application version

// The child: start-up checks, then an update to each target in turn. Exit status 0 when every
// update finished, 3 when one failed, 4 when one did not end in time.
TEST(UpdaterCrashChild, Run) {
  const char* root = std::getenv(kEnvRoot);
  if (!root) GTEST_SKIP() << "run by UpdaterCrash only";
  const std::string app = std::getenv(kEnvApp);
  const std::string url = std::getenv(kEnvUrl);
  std::string targets = std::getenv(kEnvTargets);
  useDirs(std::string(root) + "pkg/", std::string(root) + "wr/");
  ZynUpdatePlatform::SetAppVersionForTests([app] { return app; });

  ZynAssetsMgr* mgr = ZynAssetsMgr::GetInstance();
  std::stringstream list(targets);
  std::string version;
  while (std::getline(list, version, ',')) {
    if (!mgr->CheckNeedUpdate(version)) continue;
    mgr->StartDownLoad(url, "list.txt");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (mgr->GetCurDownState() == ZynAssetsMgr::DOWN_STATE_DOWNLOADING) {
      if (std::chrono::steady_clock::now() > deadline) _exit(4);
      engine::Director::getInstance()->mainLoop(1.0f / 30.0f);
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (mgr->GetCurDownState() != ZynAssetsMgr::DOWN_STATE_FINISHED) _exit(3);
  }
  _exit(0);
}

class UpdaterCrash : public ::testing::Test {
 protected:
  // Starts the child with the given targets and application version.
  pid_t spawnChild(const std::string& targets, const std::string& app) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back(std::string(kEnvRoot) + "=" + dirs.root());
    env.push_back(std::string(kEnvUrl) + "=" + server.url("/res/"));
    env.push_back(std::string(kEnvTargets) + "=" + targets);
    env.push_back(std::string(kEnvApp) + "=" + app);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The running executable itself (also when a rebuild replaced the file meanwhile).
    std::string exe = "/proc/self/exe";
    std::string filter = "--gtest_filter=UpdaterCrashChild.Run";
    std::string quiet = "--gtest_brief=1";
    char* argv[] = {exe.data(), filter.data(), quiet.data(), nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    return pid;
  }

  void publishVersion(const std::string& version, const std::vector<Published>& files) {
    std::string list = version + "\n";
    for (const Published& f : files) {
      list += f.name + " " + md5Of(f.bytes) + " " + std::to_string(f.bytes.size()) + "\n";
      server.setBody("/res/" + version + "/" + f.name, f.bytes);
    }
    server.setBody("/res/" + version + "/list.txt", list);
  }

  UpdaterDirs dirs;
  testsupport::HttpServer server;
};

TEST_F(UpdaterCrash, KilledAtRandomMomentsThenFinishedLeavesAConsistentState) {
  // A new seed every run, so the runs together try many moments; a failure names its seed.
  const uint32_t seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  // Two versions of 24 files; v2 changes every third file, drops two and adds three.
  std::vector<Published> v1, v2;
  for (int i = 0; i < 24; ++i) {
    const size_t size = 1 + rng() % (i % 5 == 0 ? 400000 : 20000);
    const std::string name = (i % 3 ? "uis/" : "js/sub/") + std::string("f") + std::to_string(i) + ".bin";
    v1.push_back({name, bytesOf(size, static_cast<uint32_t>(i))});
    if (i == 4 || i == 9) continue;
    v2.push_back({name, i % 3 == 0 ? bytesOf(size + 7, static_cast<uint32_t>(i + 100)) : v1.back().bytes});
  }
  for (int i = 0; i < 3; ++i) v2.push_back({"new/n" + std::to_string(i) + ".bin", bytesOf(3000 + i, 500 + i)});
  publishVersion("v1", v1);
  publishVersion("v2", v2);

  // The package ships some v1 files as they are and some with other digests, so the first start
  // of each application version drops the downloaded copies of the latter.
  std::string pack = "v0\n";
  for (int i = 0; i < 24; i += 2) {
    const std::string md5 = i % 4 == 0 ? md5Of(v1[i].bytes) : md5Of("packaged " + v1[i].name);
    pack += v1[i].name + " " + md5 + " 1\n";
  }
  writeFile(dirs.pkg() + "upgrade/add.cfg", pack);

  const char* targets[] = {"v1,v2", "v1,v2", "v1", "v2"};
  const char* apps[] = {"app-1", "app-1", "app-1", "app-2"};
  constexpr int kKills = 60;
  int killedRunning = 0;
  for (int round = 0; round < kKills; ++round) {
    const size_t before = server.requests().size();
    const size_t killAfter = 1 + rng() % 12;  // requests into the run
    const pid_t child = spawnChild(targets[rng() % 4], apps[rng() % 4]);
    ASSERT_GT(child, 0);
    int status = 0;
    bool exited = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (server.requests().size() < before + killAfter) {
      if (waitpid(child, &status, WNOHANG) == child) {
        exited = true;
        break;
      }
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "child stuck in round " << round;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (!exited) {
      // A random moment after that request: while the body arrives, is checked, stored, listed.
      std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
      kill(child, SIGKILL);
      ASSERT_EQ(waitpid(child, &status, 0), child);
      if (WIFSIGNALED(status)) ++killedRunning;
    }
    if (WIFEXITED(status)) {
      ASSERT_EQ(WEXITSTATUS(status), 0) << "an update failed in round " << round;
    }
  }
  EXPECT_GT(killedRunning, kKills / 2) << "most rounds should have been killed mid-way";

  // A fresh start that finishes the update to v2.
  const pid_t last = spawnChild("v2", "app-1");
  int status = 0;
  ASSERT_EQ(waitpid(last, &status, 0), last);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "final update did not finish";

  // Every listed file matches its digest, the manifest lists exactly the stored files ...
  const auto listed = manifestOf(dirs.wr());
  const auto stored = storedFiles(dirs.wr());
  std::vector<std::string> listedNames, storedNames;
  for (const auto& [name, md5] : listed) {
    listedNames.push_back(name);
    auto it = stored.find(name);
    if (it == stored.end()) {
      ADD_FAILURE() << "listed but not stored: " << name;
      continue;
    }
    EXPECT_EQ(md5Of(it->second), md5) << "stored bytes differ from the listed digest: " << name;
  }
  for (const auto& [name, bytes] : stored) storedNames.push_back(name);
  EXPECT_EQ(listedNames, storedNames);
  {
    // A pending record may stand earlier in the file, superseded by its file's digest; none is
    // the last word on a name after a finished update.
    std::istringstream in(readFile(dirs.wr() + "downres.md5"));
    std::map<std::string, std::string> last;
    std::string name, md5;
    while (in >> name >> md5) last[name] = md5;
    for (const auto& [n, m] : last) EXPECT_NE(m, "-") << "pending record left for " << n;
  }

  // ... every v2 file is up to date (downloaded, or packaged with the same digest) ...
  std::map<std::string, std::string> packed;
  {
    std::istringstream in(pack);
    std::string v, n, m, s;
    in >> v;
    while (in >> n >> m >> s) packed[n] = m;
  }
  for (const Published& f : v2) {
    auto it = listed.find(f.name);
    if (it != listed.end()) {
      EXPECT_EQ(it->second, md5Of(f.bytes)) << f.name;
    } else {
      EXPECT_EQ(packed[f.name], md5Of(f.bytes)) << "neither downloaded nor packaged: " << f.name;
    }
  }

  // ... and the keys say the update to v2 is complete.
  engine::FileUtils::getInstance()->setWritablePath(dirs.wr());
  engine::UserDefault::destroyInstance();
  auto* kv = engine::UserDefault::getInstance();
  EXPECT_EQ(kv->getStringForKey("versionres", ""), "v2");
  EXPECT_FALSE(kv->getBoolForKey("updirty", false));
  EXPECT_EQ(kv->getIntegerForKey("oldbyte", -1), 0);
  EXPECT_FALSE(kv->getBoolForKey("resmd5dirty", false));
  EXPECT_EQ(kv->getStringForKey("versionc", ""), "app-1");
}

}  // namespace
