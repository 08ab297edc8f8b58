// Test fixture for the resource updater: a temporary package root and writable directory, a
// fresh key-value store, the loopback HTTP server as resource server, and helpers to publish a
// version, drive frames until an update ends and read back files, manifest and keys.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Classes/update/MD5.h"
#include "Classes/update/ZynAssetsMgr.h"
#include "Classes/update/ZynUpdatePlatform.h"
#include "engine/director/Director.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "support/HttpServer.h"
#include "support/TempDir.h"

namespace updater_test {

namespace fs = std::filesystem;

inline std::string md5Of(const std::string& bytes) { return MD5(bytes).toString(); }

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Deterministic bytes of a given size (a different stream per seed).
inline std::string bytesOf(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    s[i] = static_cast<char>(x >> 24);
  }
  return s;
}

// One file of a published version.
struct Published {
  std::string name;
  std::string bytes;
};

// A fresh directory below GAME_TEST_TMP (or /tmp) with a package root and a writable directory,
// removed with its contents at the end.
class UpdaterDirs {
 public:
  explicit UpdaterDirs(testsupport::TempDir::Reach reach = testsupport::TempDir::Reach::Owner)
      : m_dir("updater", reach) {
    fs::create_directories(pkg());
    fs::create_directories(wr());
  }

  std::string root() const { return m_dir.path(); }
  std::string pkg() const { return m_dir.file("pkg/"); }
  std::string wr() const { return m_dir.file("wr/"); }
  const testsupport::TempDir& dir() const { return m_dir; }

 private:
  testsupport::TempDir m_dir;
};

// Points the engine's files and store at `dirs` (writable directory first in the search paths).
inline void useDirs(const std::string& pkg, const std::string& wr) {
  auto* files = engine::FileUtils::getInstance();
  files->setDefaultResourceRootPath(pkg);
  files->setWritablePath(wr);
  files->setSearchPaths({wr});
  files->purgeCachedEntries();
  engine::UserDefault::destroyInstance();
}

// The updater's files as stored: every regular file below the writable directory except the
// updater's manifests and the key-value store.
inline std::map<std::string, std::string> storedFiles(const std::string& wr) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(wr)) {
    if (!e.is_regular_file()) continue;
    const std::string rel = fs::relative(e.path(), wr).string();
    if (rel == "downres.md5" || rel == "downresbak.md5" || rel.rfind("UserDefault.xml", 0) == 0) continue;
    out[rel] = readFile(e.path().string());
  }
  return out;
}

// The downloaded-files manifest read as name -> md5 (two lines per entry, the last one wins).
// A name whose last record is pending ("-": its file was about to be replaced) is not listed.
inline std::map<std::string, std::string> manifestOf(const std::string& wr) {
  std::istringstream in(readFile(wr + "downres.md5"));
  std::map<std::string, std::string> out;
  std::string name, md5;
  while (in >> name >> md5) out[name] = md5;
  for (auto it = out.begin(); it != out.end();) it = it->second == "-" ? out.erase(it) : std::next(it);
  return out;
}

class UpdaterTest : public ::testing::Test {
 protected:
  explicit UpdaterTest(testsupport::TempDir::Reach reach = testsupport::TempDir::Reach::Owner) : dirs(reach) {}

  void SetUp() override {
    useDirs(dirs.pkg(), dirs.wr());
    ZynUpdatePlatform::SetAppVersionForTests([this] { return appVersion; });
    ZynUpdatePlatform::SetEventObserverForTests([this](const std::string& e) { events.push_back(e); });
  }

  void TearDown() override {
    ZynAssetsMgr::DestroyInstance();
    engine::HttpClient::destroyInstance();
    // Let completions of the destroyed client that were already queued go.
    engine::Director::getInstance()->mainLoop(1.0f / 30.0f);
    ZynUpdatePlatform::SetAppVersionForTests(nullptr);
    ZynUpdatePlatform::SetEventObserverForTests(nullptr);
    engine::UserDefault::destroyInstance();
  }

  // Publishes a version on the server: the files under "/res/<version>/<ext><name>" and the list
  // "/res/<version>/list.txt". `listExtra` rows are appended to the list as given.
  void publish(const std::string& version, const std::vector<Published>& files, const std::string& ext = "",
               const std::string& listExtra = "") {
    std::string list = version + "\n";
    for (const Published& f : files) {
      list += f.name + " " + md5Of(f.bytes) + " " + std::to_string(f.bytes.size()) + "\n";
      server.setBody(filePath(version, f.name, ext), f.bytes);
    }
    list += listExtra;
    server.setBody(listPath(version), list);
  }
  static std::string listPath(const std::string& version) { return "/res/" + version + "/list.txt"; }
  static std::string filePath(const std::string& version, const std::string& name, const std::string& ext = "") {
    return "/res/" + version + "/" + ext + name;
  }
  std::string baseUrl() const { return server.url("/res/"); }

  // The packaged manifest "upgrade/add.cfg".
  void package(const std::string& version, const std::vector<Published>& files) {
    std::string text = version + "\n";
    for (const Published& f : files) text += f.name + " " + md5Of(f.bytes) + " " + std::to_string(f.bytes.size()) + "\n";
    writeFile(dirs.pkg() + "upgrade/add.cfg", text);
  }

  // Runs frames until the updater leaves the downloading state (or the time is up); the wait
  // is for the HTTP worker's I/O. `onFrame` sees the updater after every frame.
  template <class OnFrame>
  bool pumpUpdate(ZynAssetsMgr* mgr, OnFrame onFrame, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (mgr->GetCurDownState() == ZynAssetsMgr::DOWN_STATE_DOWNLOADING) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      engine::Director::getInstance()->mainLoop(1.0f / 30.0f);
      onFrame(mgr);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
  bool pumpUpdate(ZynAssetsMgr* mgr) {
    return pumpUpdate(mgr, [](ZynAssetsMgr*) {});
  }

  // GetInstance, CheckNeedUpdate(version), StartDownLoad and frames until the update ends.
  ZynAssetsMgr* runUpdate(const std::string& version) {
    ZynAssetsMgr* mgr = ZynAssetsMgr::GetInstance();
    mgr->CheckNeedUpdate(version);
    mgr->StartDownLoad(baseUrl(), "list.txt");
    EXPECT_TRUE(pumpUpdate(mgr)) << "update to " << version << " did not end";
    return mgr;
  }

  static engine::UserDefault* store() { return engine::UserDefault::getInstance(); }

  // The keys of a completed update to `version`.
  void expectCompletedKeys(const std::string& version) {
    EXPECT_EQ(store()->getStringForKey("versionres", ""), version);
    EXPECT_FALSE(store()->getBoolForKey("updirty", false));
    EXPECT_EQ(store()->getIntegerForKey("oldbyte", -1), 0);
    EXPECT_FALSE(store()->getBoolForKey("resmd5dirty", false));
  }

  UpdaterDirs dirs;
  testsupport::HttpServer server;
  std::string appVersion = "app-1";
  std::vector<std::string> events;
};

}  // namespace updater_test
