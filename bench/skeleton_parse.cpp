// Parsing a skeleton file of about 1 MB from memory, against a loop that decodes the same number
// of 30-byte frame records into a preallocated array: the floor of what any reader of the format
// must do. The "ratio" counter of the parse is the loop's time over the parse's (1.0 = as fast;
// the target is at least 0.3).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "Classes/skeleton/VexaReader.h"
#include "support/SkeletonBuilder.h"

namespace {

using testsupport::FrameValues;
using testsupport::SkeletonBuilder;

struct Fixture {
  std::vector<uint8_t> file;    // the skeleton file
  std::vector<uint8_t> frames;  // its frame records back to back
  size_t frameCount = 0;
};

// 24 actions of 20 parts x 72 frames, 60 symbols: 1,038,000 bytes or so.
const Fixture& fixture() {
  static Fixture fx = [] {
    Fixture f;
    std::mt19937 rng(7);
    auto any = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    SkeletonBuilder b;
    for (int s = 0; s < 60; ++s) b.symbol(static_cast<uint8_t>(s % 20), 1, static_cast<uint8_t>(s / 20 + 1), any(0, 200), any(0, 200));
    for (int a = 0; a < 24; ++a) {
      b.action("action_" + std::to_string(a), 72);
      for (int p = 0; p < 20; ++p) {
        b.track(static_cast<uint8_t>(p), static_cast<uint8_t>(p));
        for (int i = 0; i < 72; ++i)
          b.frame(FrameValues{}
                      .matrix(any(-1000, 1000), any(-1000, 1000), any(-1000, 1000), any(-1000, 1000),
                              any(-100000, 100000), any(-100000, 100000))
                      .opacity(any(0, 1000))
                      .tex(1, static_cast<uint8_t>(any(1, 3))));
      }
    }
    f.file = b.bytes();
    for (const auto& action : b.actions())
      for (const auto& track : action.tracks)
        for (const FrameValues& v : track.frames) {
          for (int32_t x : {v.a, v.b, v.c, v.d, v.tx, v.ty, v.alpha}) testsupport::putI32(f.frames, x);
          f.frames.push_back(v.texId1);
          f.frames.push_back(v.texId2);
          ++f.frameCount;
        }
    return f;
  }();
  return fx;
}

void parseProject(const Fixture& f) {
  _VexaSkeletonConfig config;
  bool ok = VexaReader::readConfigFromMemory(f.file.data(), f.file.size(), config);
  benchmark::DoNotOptimize(ok);
  benchmark::DoNotOptimize(config.actions.data());
}

// The baseline: the frames only, at known offsets, into an array allocated beforehand.
void decodeFlat(const Fixture& f, std::vector<_FrameInfo>& out) {
  const uint8_t* p = f.frames.data();
  for (size_t i = 0; i < f.frameCount; ++i, p += 30) {
    int32_t v[7];
    std::memcpy(v, p, sizeof v);
    _FrameInfo& fr = out[i];
    fr.a = static_cast<float>(v[0]) / 1000.0f;
    fr.b = static_cast<float>(v[1]) / 1000.0f;
    fr.c = static_cast<float>(v[2]) / 1000.0f;
    fr.d = static_cast<float>(v[3]) / 1000.0f;
    fr.tx = static_cast<float>(v[4]) / 1000.0f;
    fr.ty = static_cast<float>(v[5]) / 1000.0f;
    fr.alpha = static_cast<float>(v[6]) / 1000.0f;
    fr.texId1 = p[28];
    fr.texId2 = p[29];
  }
  benchmark::DoNotOptimize(out.data());
  benchmark::ClobberMemory();
}

// Alternating batches, best of each, so a busy moment of the machine hits both alike.
double ratioAgainstFlatLoop(const Fixture& f) {
  std::vector<_FrameInfo> out(f.frameCount);
  double bestProject = 1e30, bestFlat = 1e30;
  for (int batch = 0; batch < 15; ++batch) {
    auto t0 = std::chrono::steady_clock::now();
    decodeFlat(f, out);
    auto t1 = std::chrono::steady_clock::now();
    parseProject(f);
    auto t2 = std::chrono::steady_clock::now();
    bestFlat = std::min(bestFlat, std::chrono::duration<double>(t1 - t0).count());
    bestProject = std::min(bestProject, std::chrono::duration<double>(t2 - t1).count());
  }
  return bestFlat / bestProject;
}

void BM_ParseSkeletonFile(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) parseProject(f);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.file.size()));
  state.counters["file_bytes"] = static_cast<double>(f.file.size());
  state.counters["ratio"] = ratioAgainstFlatLoop(f);
}

void BM_DecodeFlatFrames(benchmark::State& state) {
  const Fixture& f = fixture();
  std::vector<_FrameInfo> out(f.frameCount);
  for (auto _ : state) decodeFlat(f, out);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.frames.size()));
}

BENCHMARK(BM_ParseSkeletonFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeFlatFrames)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
