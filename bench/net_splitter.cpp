// The frame splitter over a filled 16 KiB receive ring of 64-byte frames, against allocating,
// copying and freeing the same frames from a plain buffer, in the same run (the ring is refilled
// outside the timed part). Counter "ratio" = baseline time / splitter time (goal: at least 0.5).
#include "Classes/net/PackSocket.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kFrame = 64;
constexpr unsigned kRing = 16384;
constexpr unsigned kFrames = kRing / kFrame;

class CountingSocket : public PackSocket {
 public:
  CountingSocket() : PackSocket(-1, kRing, kRing) {}
  bool OnQueuePacket(PacketBuff* packet) override {
    benchmark::DoNotOptimize(packet->GetBuffer());
    ++packets;
    return false;  // the splitter frees it, as for a socket nobody listens to
  }
  void Fill(const char* bytes, unsigned n) { m_recvBuffer.Write(bytes, n); }
  int64_t packets = 0;
};

void BM_SplitterFilledRing64ByteFrames(benchmark::State& state) {
  std::vector<char> frames(kRing);
  for (unsigned f = 0; f < kFrames; ++f) {
    char* p = frames.data() + f * kFrame;
    p[0] = static_cast<char>(kFrame);
    p[1] = 0;
    p[2] = static_cast<char>(f);
    p[3] = 1;
    for (unsigned i = 4; i < kFrame; ++i) p[i] = static_cast<char>(i + f);
  }
  CountingSocket socket;
  double splitNs = 0, baseNs = 0;
  int64_t total = 0;
  for (auto _ : state) {
    socket.Fill(frames.data(), kRing);
    auto t0 = Clock::now();
    socket.OnRead();
    auto t1 = Clock::now();
    for (unsigned f = 0; f < kFrames; ++f) {
      char* block = new char[kFrame];
      std::memcpy(block, frames.data() + f * kFrame, kFrame);
      benchmark::DoNotOptimize(block);
      delete[] block;
    }
    auto t2 = Clock::now();
    splitNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    baseNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    total += kFrames;
  }
  if (socket.packets != total) state.SkipWithError("the splitter lost frames");
  state.counters["split_ns_per_frame"] = splitNs / total;
  state.counters["alloc_copy_free_ns_per_frame"] = baseNs / total;
  state.counters["ratio"] = baseNs / splitNs;
  state.counters["goal"] = 0.5;
  state.SetItemsProcessed(total);
}
BENCHMARK(BM_SplitterFilledRing64ByteFrames);

}  // namespace

BENCHMARK_MAIN();
