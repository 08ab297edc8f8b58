// The updater's manifest work of one update: the packaged manifest, the downloaded-files
// manifest and the server's file list, 100,000 entries each, read and compared (the list of
// files to fetch built), against a baseline that only splits the same bytes into tokens.
// The "ratio" counter is the project's time over the baseline's (target: at most 4).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "Classes/update/MD5.h"
#include "Classes/update/ZynManifest.h"
#include "Classes/update/ZynMd5Map.h"

namespace {

constexpr int kEntries = 100000;

struct Texts {
  std::string packaged, downloaded, serverList;
};

// Names like "uis/Role/body_00042/part_7.png", digests of the names; the server lists every
// file, a tenth of them with a digest that no local manifest has.
const Texts& texts() {
  static const Texts t = [] {
    Texts out;
    std::mt19937 rng(7);
    std::vector<std::string> names;
    names.reserve(kEntries);
    const char* dirs[] = {"uis/Role/", "uis/BasicImage/", "js/Game/", "lyt/Scene/", "sound/"};
    for (int i = 0; i < kEntries; ++i) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "%sbody_%05u/part_%u.png", dirs[rng() % 5], unsigned(rng() % 100000),
                    unsigned(i));
      names.emplace_back(buf);
    }
    out.packaged = "1.0.3-120\n";
    for (int i = 0; i < kEntries; ++i) {
      const std::string md5 = MD5(names[i]).toString();
      out.packaged += names[i] + " " + md5 + " " + std::to_string(1000 + rng() % 100000) + "\n";
    }
    for (int i = 0; i < kEntries; ++i) {
      // downloaded files: a newer digest of half of the packaged names
      const int j = static_cast<int>((static_cast<int64_t>(i) * 7919) % kEntries);  // not in name order
      out.downloaded += names[j] + "\n" + MD5(names[j] + (j % 2 ? "v2" : "")).toString() + "\n";
    }
    out.serverList = "1.0.3-121\n";
    for (int i = 0; i < kEntries; ++i) {
      const char* suffix = i % 10 == 3 ? "v3" : i % 2 ? "v2" : "";
      const std::string md5 = MD5(names[i] + suffix).toString();
      out.serverList += names[i] + "\t" + md5 + "\t" + std::to_string(1000 + rng() % 100000) + "\r\n";
    }
    return out;
  }();
  return t;
}

struct FileInfo {
  std::string name, md5;
  int32_t size;
};

// What the updater does with the three texts when the list arrives.
size_t projectRun(const Texts& t) {
  ZynMd5Map down, pack;
  std::string version;
  ZynManifest::ReadDownloaded(down, t.downloaded);
  ZynManifest::ReadPackaged(pack, t.packaged, &version);
  std::vector<FileInfo> fetch;
  ZynManifest::CollectOutdated(down, pack, t.serverList,
                               [&](std::string_view name, std::string_view md5, int32_t size) {
                                 fetch.push_back(FileInfo{std::string(name), std::string(md5), size});
                               });
  benchmark::DoNotOptimize(fetch.data());
  return fetch.size();
}

// Baseline: the same bytes cut into tokens, each kept as a view in a vector, nothing else.
size_t baselineRun(const Texts& t) {
  size_t tokens = 0;
  std::vector<std::string_view> out;
  for (const std::string* text : {&t.downloaded, &t.packaged, &t.serverList}) {
    out.clear();
    const char* p = text->data();
    const size_t n = text->size();
    size_t i = 0;
    while (i < n) {
      while (i < n && (p[i] == ' ' || p[i] == '\t' || p[i] == '\n' || p[i] == '\r' || p[i] == '\v' || p[i] == '\f')) ++i;
      if (i == n) break;
      const size_t start = i;
      while (i < n && !(p[i] == ' ' || p[i] == '\t' || p[i] == '\n' || p[i] == '\r' || p[i] == '\v' || p[i] == '\f')) ++i;
      out.emplace_back(p + start, i - start);
    }
    tokens += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  return tokens;
}

template <typename Fn>
double bestSeconds(Fn fn, int runs) {
  double best = 1e30;
  for (int r = 0; r < runs; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(fn(texts()));
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

void BM_ProjectReadAndCompare(benchmark::State& state) {
  const Texts& t = texts();
  size_t fetched = 0;
  for (auto _ : state) fetched = projectRun(t);
  state.counters["files_to_fetch"] = static_cast<double>(fetched);
  // Alternate the two so a busy moment hits both alike; the best run of each counts.
  double project = 1e30, baseline = 1e30;
  for (int i = 0; i < 7; ++i) {
    baseline = std::min(baseline, bestSeconds(baselineRun, 1));
    project = std::min(project, bestSeconds(projectRun, 1));
  }
  state.counters["ratio"] = project / baseline;
}

void BM_BaselineTokenSplit(benchmark::State& state) {
  const Texts& t = texts();
  size_t tokens = 0;
  for (auto _ : state) tokens = baselineRun(t);
  state.counters["tokens"] = static_cast<double>(tokens);
}

BENCHMARK(BM_ProjectReadAndCompare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineTokenSplit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
