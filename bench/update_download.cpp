// One 64 MiB file from the loopback server through the updater's single-file download
// (`DownloadfileTo`: the engine's HTTP client on its worker thread, the completion on the GL
// thread storing the body as a synced temporary file renamed into the writable folder), against
// a plain libcurl easy transfer whose write function writes the same bytes to a file as they
// arrive (closed, not synced), in the same run. Counter "ratio" = plain time / updater time
// (the goal: at least 0.7); both files are checked to hold the whole body.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "Classes/update/ZynAssetsMgr.h"
#include "engine/base/Scheduler.h"
#include "engine/director/Director.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "support/HttpServer.h"
#include "support/TempDir.h"

namespace {

constexpr size_t kBodySize = size_t(64) << 20;

struct Setup {
  testsupport::HttpServer server;
  testsupport::TempDir dir{"bench_download"};
  std::string url;
};

Setup& setup() {
  static Setup* s = [] {
    auto* st = new Setup();
    std::string body(kBodySize, '\0');
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 131u + (i >> 13));
    st->server.setBody("/big.bin", std::move(body));
    st->url = st->server.url("/big.bin");
    auto* files = engine::FileUtils::getInstance();
    files->setWritablePath(st->dir.path());
    files->setSearchPaths({st->dir.path()});
    return st;
  }();
  return *s;
}

off_t fileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

size_t writeToFd(char* data, size_t size, size_t count, void* user) {
  const int fd = *static_cast<int*>(user);
  const size_t bytes = size * count;
  size_t done = 0;
  while (done < bytes) {
    const ssize_t n = ::write(fd, data + done, bytes - done);
    if (n <= 0) return 0;
    done += static_cast<size_t>(n);
  }
  return bytes;
}

double plainSeconds(const std::string& path) {
  ::unlink(path.c_str());
  const auto start = std::chrono::steady_clock::now();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, setup().url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &writeToFd);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &fd);
  const CURLcode code = curl_easy_perform(easy);
  curl_easy_cleanup(easy);
  ::close(fd);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return code == CURLE_OK ? seconds : -1.0;
}

double updaterSeconds(ZynAssetsMgr* mgr, const std::string& path) {
  ::unlink(path.c_str());
  const auto start = std::chrono::steady_clock::now();
  mgr->DownloadfileTo(setup().url, "big.bin");
  engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
  // The GL thread's frames, back to back while the worker transfers; the file appears (renamed
  // into place) when the completion has stored it.
  const auto limit = start + std::chrono::seconds(60);
  while (fileSize(path) < 0) {
    if (std::chrono::steady_clock::now() > limit) return -1.0;
    scheduler->update(0.0f);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DownloadFile64MiB(benchmark::State& state) {
  Setup& s = setup();
  curl_global_init(CURL_GLOBAL_DEFAULT);
  engine::HttpClient::getInstance();
  auto* mgr = new ZynAssetsMgr();
  const std::string updaterPath = s.dir.file("big.bin");
  const std::string plainPath = s.dir.file("plain.bin");
  double updaterTotal = 0, plainTotal = 0;
  for (auto _ : state) {
    const double plain = plainSeconds(plainPath);
    const double updater = updaterSeconds(mgr, updaterPath);
    if (plain < 0 || updater < 0 || fileSize(plainPath) != static_cast<off_t>(kBodySize) ||
        fileSize(updaterPath) != static_cast<off_t>(kBodySize)) {
      state.SkipWithError("a transfer did not store the whole body");
      break;
    }
    plainTotal += plain;
    updaterTotal += updater;
    state.SetIterationTime(updater);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBodySize));
  if (updaterTotal > 0) {
    state.counters["updater_MiBps"] = state.iterations() * 64.0 / updaterTotal;
    state.counters["plain_MiBps"] = state.iterations() * 64.0 / plainTotal;
    state.counters["ratio"] = plainTotal / updaterTotal;
    state.counters["goal"] = 0.7;
  }
  ::unlink(updaterPath.c_str());
  ::unlink(plainPath.c_str());
  mgr->release();
  engine::HttpClient::destroyInstance();
}

BENCHMARK(BM_DownloadFile64MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
