// Fields written into and read from the argument stream: allocations counted by replacing the
// global operator new in this binary. The stream writes into the shared block and reads in
// place, so it makes no allocation per field; the baseline (the same fields appended to a
// std::vector<char> that starts empty, as a growable serializer does, and read back with memcpy)
// runs in the same run for its time and allocations.
// Counters: "allocs_per_field" (goal: 0), "baseline_allocs_per_field", "ratio" = baseline time /
// stream time.
#include "Classes/net/PacketBuff.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {
size_t g_allocations = 0;
}

// The replacements pair malloc with free; GCC sees the replaced new as a mismatch for free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 256;           // records per timed batch
constexpr int kFieldsPerRecord = 14;   // fields written, and read, per record

const std::string kName = "player-name";  // short enough for the string's own inline storage
const char kBlob[16] = "0123456789abcde";

// One record through the stream: write 14 fields, then read them back in place.
int64_t streamRecord(int i) {
  CommonFnArgs w;
  w.WriteByte(static_cast<uint8_t>(i));
  w.WriteInt8(-i);
  w.WriteWord(static_cast<uint32_t>(i));
  w.WriteInt16(-i);
  w.WriteDWord(static_cast<uint32_t>(i) * 7u);
  w.WriteInt(-i * 3);
  w.WriteFloat(1.5f * i);
  w.WriteDouble(2.25 * i);
  w.WriteInt64(int64_t(i) << 40);
  w.WriteString(kName);
  w.WriteCString(kName);
  w.WriteStream(kBlob, 16);
  w.WriteWord(0xBEEF);
  w.WriteDWord(0xCAFEBABE);

  CommonFnArgs r(w.GetData(), w.LeftBytes());
  int64_t sum = r.ReadByte();
  sum += r.ReadInt8();
  sum += r.ReadWord();
  sum += r.ReadInt16();
  sum += r.ReadDWord();
  sum += r.ReadInt();
  sum += static_cast<int64_t>(r.ReadFloat());
  sum += static_cast<int64_t>(r.ReadDouble());
  sum += r.ReadInt64();
  sum += static_cast<int64_t>(r.ReadString().size());
  sum += static_cast<int64_t>(r.ReadCString().size());
  sum += r.ReadStreamPtr(16)[3];
  sum += r.ReadWord();
  sum += r.ReadDWord();
  return sum;
}

template <typename T>
void put(std::vector<char>& v, T x) {
  const char* p = reinterpret_cast<const char*>(&x);
  v.insert(v.end(), p, p + sizeof x);
}
template <typename T>
T get(const char*& p) {
  T x;
  std::memcpy(&x, p, sizeof x);
  p += sizeof x;
  return x;
}

// The same record through a growable buffer.
int64_t vectorRecord(int i) {
  std::vector<char> v;
  put<uint8_t>(v, static_cast<uint8_t>(i));
  put<int8_t>(v, static_cast<int8_t>(-i));
  put<uint16_t>(v, static_cast<uint16_t>(i));
  put<int16_t>(v, static_cast<int16_t>(-i));
  put<uint32_t>(v, static_cast<uint32_t>(i) * 7u);
  put<int32_t>(v, -i * 3);
  put<float>(v, 1.5f * i);
  put<double>(v, 2.25 * i);
  put<int64_t>(v, int64_t(i) << 40);
  put<uint16_t>(v, static_cast<uint16_t>(kName.size()));
  v.insert(v.end(), kName.begin(), kName.end());
  v.insert(v.end(), kName.begin(), kName.end());
  v.push_back('\0');
  v.insert(v.end(), kBlob, kBlob + 16);
  put<uint16_t>(v, 0xBEEF);
  put<uint32_t>(v, 0xCAFEBABE);

  const char* p = v.data();
  int64_t sum = get<uint8_t>(p);
  sum += get<int8_t>(p);
  sum += get<uint16_t>(p);
  sum += get<int16_t>(p);
  sum += get<uint32_t>(p);
  sum += get<int32_t>(p);
  sum += static_cast<int64_t>(get<float>(p));
  sum += static_cast<int64_t>(get<double>(p));
  sum += get<int64_t>(p);
  const uint16_t n = get<uint16_t>(p);
  sum += static_cast<int64_t>(std::string(p, n).size());
  p += n;
  std::string c(p);
  sum += static_cast<int64_t>(c.size());
  p += c.size() + 1;
  sum += p[3];
  p += 16;
  sum += get<uint16_t>(p);
  sum += get<uint32_t>(p);
  return sum;
}

void BM_StreamFields(benchmark::State& state) {
  double streamNs = 0, vectorNs = 0;
  size_t streamAllocs = 0, vectorAllocs = 0;
  int64_t records = 0;
  for (auto _ : state) {
    size_t a0 = g_allocations;
    auto t0 = Clock::now();
    for (int i = 0; i < kRounds; ++i) benchmark::DoNotOptimize(streamRecord(i));
    auto t1 = Clock::now();
    size_t a1 = g_allocations;
    for (int i = 0; i < kRounds; ++i) benchmark::DoNotOptimize(vectorRecord(i));
    auto t2 = Clock::now();
    size_t a2 = g_allocations;
    streamAllocs += a1 - a0;
    vectorAllocs += a2 - a1;
    streamNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    vectorNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    records += kRounds;
  }
  const double fields = static_cast<double>(records) * kFieldsPerRecord * 2;  // written + read
  state.counters["allocs_per_field"] = static_cast<double>(streamAllocs) / fields;
  state.counters["baseline_allocs_per_field"] = static_cast<double>(vectorAllocs) / fields;
  state.counters["stream_ns_per_field"] = streamNs / fields;
  state.counters["baseline_ns_per_field"] = vectorNs / fields;
  state.counters["ratio"] = vectorNs / streamNs;
  state.counters["goal_allocs_per_field"] = 0;
}
BENCHMARK(BM_StreamFields);

}  // namespace

BENCHMARK_MAIN();
