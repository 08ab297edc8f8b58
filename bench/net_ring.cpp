// Ring throughput: `Write` + `Read` of 1 KiB chunks through a 16 KiB CircularBuffer against two
// plain memcpy of the same chunk (into a buffer and out of it), in the same run.
// Counter "ratio" = memcpy time / ring time (the goal: at least 0.9). The baseline's size is known
// only at run time, as the ring's copies are: with the constant 1024 the compiler inlines its own
// copy, which is slower than the library memcpy the ring calls, and the ratio would flatter.
//
// The baseline's middle buffer lies where the ring's bytes lie: it starts at the same offset within
// a 4 KiB page as the ring's storage, and chunk i goes to the offset in it where the ring puts
// chunk i. On this kind of machine the cost of the same two memcpy calls depends on where the
// middle buffer lies against the source and the destination within a page (up to 2x between
// offsets), so one fixed buffer at wherever the allocator put it would measure that placement
// rather than the ring. The ring's own work stays in the ring's side: the check and the advance of
// every chunk, and the copy split in two where a chunk meets the end of the storage (one in 16);
// the baseline copies each chunk in one piece (its buffer is a chunk longer than the ring).
#include "Classes/common/CircularBuffer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kChunk = 1024;
constexpr unsigned kRing = 16384;
constexpr int kBatch = 4096;  // chunks per timed batch
constexpr unsigned kStart = 100;  // bytes written before the first chunk
constexpr uintptr_t kPage = 4096;

void BM_RingWriteRead1KiB(benchmark::State& state) {
  std::vector<char> chunk(kChunk), out(kChunk);
  for (unsigned i = 0; i < kChunk; ++i) chunk[i] = static_cast<char>(i * 7);
  CircularBuffer ring;
  ring.InitBuffer(kRing);
  // Start off the storage's alignment, so chunks also wrap across the end.
  ring.Write(chunk.data(), kStart);

  // The baseline's buffer: the ring's storage offset within a page, room for one chunk past the
  // ring's end.
  std::vector<char> middleSpace(kRing + kChunk + kPage);
  const uintptr_t storagePageOffset = reinterpret_cast<uintptr_t>(ring.GetStorage()) % kPage;
  const uintptr_t spacePageOffset = reinterpret_cast<uintptr_t>(middleSpace.data()) % kPage;
  char* const middle = middleSpace.data() + (storagePageOffset - spacePageOffset + kPage) % kPage;
  unsigned at = kStart;  // where the ring's next chunk goes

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
      std::memcpy(middle + at, chunk.data(), n);
      std::memcpy(out.data(), middle + at, n);
      at = (at + kChunk) % kRing;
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
  state.counters["goal"] = 0.9;
  state.SetBytesProcessed(chunks * kChunk);
}
BENCHMARK(BM_RingWriteRead1KiB);

}  // namespace

BENCHMARK_MAIN();
