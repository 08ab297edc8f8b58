// MD5 of a 64 KiB and a 16 MiB buffer: the updater's MD5 against OpenSSL's MD5 in the same run.
// The "ratio" counter of each project case is its throughput over OpenSSL's for the same size
// (1.0 = as fast; the target is at least 0.85).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/md5.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "Classes/update/MD5.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

const std::vector<uint8_t>& buffer(size_t n) {
  static std::vector<uint8_t> small, large;
  std::vector<uint8_t>& v = n <= (64u << 10) ? small : large;
  if (v.size() != n) {
    std::mt19937 rng(42);
    v.resize(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
  }
  return v;
}

void hashProject(const std::vector<uint8_t>& v) {
  class MD5 md5;  // "class": OpenSSL's header declares a function of the same name
  md5.update(v.data(), v.size());
  benchmark::DoNotOptimize(md5.digest());
}

void hashOpenSsl(const std::vector<uint8_t>& v) {
  unsigned char out[16];
  MD5(v.data(), v.size(), out);
  benchmark::DoNotOptimize(out);
}

// Throughput of the project's MD5 over OpenSSL's for one buffer. The two are timed in
// alternating batches and the best batch of each counts, so a busy moment of the machine hits
// both alike instead of skewing the quotient.
double ratioAgainstOpenSsl(const std::vector<uint8_t>& v) {
  const int reps = v.size() > (1u << 20) ? 1 : 64;
  double bestProject = 1e30, bestOpenSsl = 1e30;
  auto timeOf = [&](void (*fn)(const std::vector<uint8_t>&)) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i) fn(v);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  for (int batch = 0; batch < 9; ++batch) {
    bestOpenSsl = std::min(bestOpenSsl, timeOf(hashOpenSsl));
    bestProject = std::min(bestProject, timeOf(hashProject));
  }
  return bestOpenSsl / bestProject;
}

void BM_ProjectMd5(benchmark::State& state) {
  const auto& v = buffer(static_cast<size_t>(state.range(0)));
  for (auto _ : state) hashProject(v);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(v.size()));
  state.counters["ratio"] = ratioAgainstOpenSsl(v);
}

void BM_OpenSslMd5(benchmark::State& state) {
  const auto& v = buffer(static_cast<size_t>(state.range(0)));
  for (auto _ : state) hashOpenSsl(v);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(v.size()));
}

BENCHMARK(BM_ProjectMd5)->Arg(64 << 10)->Arg(16 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenSslMd5)->Arg(64 << 10)->Arg(16 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
