// Ring throughput: `Write` + `Read` of 1 KiB chunks through a 16 KiB CircularBuffer against two
// plain memcpy of the same chunk (into a buffer and out of it), in the same run.
// Counter "ratio" = memcpy time / ring time (the goal: at least 0.7). The baseline's size is known
// only at run time, as the ring's copies are: with the constant 1024 the compiler inlines its own
// copy, which is slower than the library memcpy the ring calls, and the ratio would flatter.
#include "Classes/common/CircularBuffer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kChunk = 1024;
constexpr unsigned kRing = 16384;
constexpr int kBatch = 4096;  // chunks per timed batch

void BM_RingWriteRead1KiB(benchmark::State& state) {
  std::vector<char> chunk(kChunk), out(kChunk), middle(kChunk);
  for (unsigned i = 0; i < kChunk; ++i) chunk[i] = static_cast<char>(i * 7);
  CircularBuffer ring;
  ring.InitBuffer(kRing);
  // Start off the storage's alignment, so chunks also wrap across the end.
  ring.Write(chunk.data(), 100);

  double ringNs = 0, copyNs = 0;
  int64_t chunks = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      ring.Write(chunk.data(), kChunk);
      ring.Read(out.data(), kChunk);
      benchmark::DoNotOptimize(out.data());
      benchmark::ClobberMemory();
    }
    size_t n = chunk.size();
    benchmark::DoNotOptimize(n);
    auto t1 = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      std::memcpy(middle.data(), chunk.data(), n);
      std::memcpy(out.data(), middle.data(), n);
      benchmark::DoNotOptimize(out.data());
      benchmark::ClobberMemory();
    }
    auto t2 = Clock::now();
    ringNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    copyNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    chunks += kBatch;
  }
  state.counters["ring_ns_per_chunk"] = ringNs / chunks;
  state.counters["memcpy_ns_per_chunk"] = copyNs / chunks;
  state.counters["ratio"] = copyNs / ringNs;
  state.counters["goal"] = 0.7;
  state.SetBytesProcessed(chunks * kChunk);
}
BENCHMARK(BM_RingWriteRead1KiB);

}  // namespace

BENCHMARK_MAIN();
