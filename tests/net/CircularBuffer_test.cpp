// The ring buffer: layouts, wrap, growth and its limits, refusals, and a model check against a
// deque under random operations.
#include "Classes/common/CircularBuffer.h"

#include <android/android_log_stub.h>
#include <gtest/gtest.h>
#include "support/RowName.h"

#include <deque>
#include <random>
#include <string>
#include <vector>

namespace {

// Builds the text of a ring assertion: source path, function name and line number. The callers
// pass the line as a literal, so moving an assertion within the ring's source means changing the
// number given here as well.
std::string assertText(const char* function, int line) {
  return std::string(kCircularBufferSource) + " function:" + function + " line:" + std::to_string(line);
}

// Returns n bytes counting up from first. The cast keeps the low eight bits, so a long run repeats
// every 256 bytes: bytes(1024, 0) is the same 256 values four times over.
std::string bytes(unsigned n, char first) {
  std::string s(n, '\0');
  for (unsigned i = 0; i < n; ++i) s[i] = static_cast<char>(first + i);
  return s;
}

// The four sizes always add up to the capacity, and the runs lie inside the storage.
void expectConsistent(const CircularBuffer& ring) {
  EXPECT_EQ(ring.GetUsedSize() + ring.GetFreeSize(), ring.GetCapacity());
  // Without storage there is no range to hold the run pointers against, so a ring never
  // initialised is checked on its sizes alone, 0 + 0 == 0.
  if (!ring.HasStorage()) return;
  const char* begin = ring.GetStorage();
  const char* end = begin + ring.GetCapacity();
  EXPECT_GE(ring.GetReadBuffer(), begin);
  EXPECT_LE(ring.GetReadBuffer() + ring.GetReadSize(), end);
  EXPECT_GE(ring.GetWriteBuffer(), begin);
  EXPECT_LE(ring.GetWriteBuffer() + ring.GetWriteSize(), end);
}

TEST(CircularBufferTest, ANewRingHasNothing) {
  CircularBuffer ring;
  EXPECT_FALSE(ring.HasStorage());
  EXPECT_EQ(ring.GetCapacity(), 0u);
  char c = 'x';
  EXPECT_FALSE(ring.Write(&c, 1));
  EXPECT_FALSE(ring.Read(&c, 1));
  expectConsistent(ring);
}

TEST(CircularBufferTest, WritingUpToTheEndMovesTheWritePositionToTheStart) {
  CircularBuffer ring;
  ring.InitBuffer(16);
  std::string in = bytes(16, 'a');
  ASSERT_TRUE(ring.Write(in.data(), 16));
  // A full ring has both positions at the start, just as an empty one does, so the positions alone
  // cannot tell the two apart. The used and free sizes have to.
  EXPECT_EQ(ring.GetWriteBuffer(), ring.GetStorage());
  EXPECT_EQ(ring.GetReadSize(), 16u) << "the bytes are readable in one run";
  EXPECT_EQ(ring.GetFreeSize(), 0u);
  expectConsistent(ring);
}

TEST(CircularBufferTest, AWrappedRingReadsInTheOrderWritten) {
  CircularBuffer ring;
  ring.InitBuffer(16);
  std::string first = bytes(10, 'a');
  std::string second = bytes(12, 'A');
  char scratch[16];
  ASSERT_TRUE(ring.Write(first.data(), 10));
  ASSERT_TRUE(ring.Read(scratch, 8));
  // Reading 8 of 10 bytes leaves 2 at offset 8. Of the 12 new bytes, 6 fill offsets 10 to 15 and 6
  // go to offsets 0 to 5, so the readable run is 8 bytes while 14 are in use.
  ASSERT_TRUE(ring.Write(second.data(), 12));
  EXPECT_EQ(ring.GetReadSize(), 8u);
  EXPECT_EQ(ring.GetUsedSize(), 14u);
  expectConsistent(ring);
  char out[14];
  // This one read crosses the end of the storage: 8 bytes from offset 8, then 6 from offset 0.
  ASSERT_TRUE(ring.Read(out, 14));
  EXPECT_EQ(std::string(out, 14), first.substr(8) + second);
  expectConsistent(ring);
}

TEST(CircularBufferTest, WriteAndReadRefuseSizesThatDoNotFit) {
  CircularBuffer ring;
  ring.InitBuffer(8);
  std::string in = bytes(9, 'a');
  // A size that does not fit is refused whole. The used size stays at 0, so not even the 8 bytes
  // that had room are taken.
  EXPECT_FALSE(ring.Write(in.data(), 9));
  EXPECT_EQ(ring.GetUsedSize(), 0u);
  ASSERT_TRUE(ring.Write(in.data(), 5));
  char out[9];
  EXPECT_FALSE(ring.Read(out, 6));
  EXPECT_EQ(ring.GetUsedSize(), 5u);
  // 5 bytes are in use and 3 are free, so 4 is one too many although it is below the capacity.
  EXPECT_FALSE(ring.Write(in.data(), 4));
  EXPECT_EQ(ring.GetUsedSize(), 5u);
}

TEST(CircularBufferTest, AdvancingPastTheSizesWritesItsLineAndChangesNothing) {
  android_log::Capture log;
  CircularBuffer ring;
  ring.InitBuffer(16);
  ring.IncrementWrite(10);
  // Only 6 bytes are free after the first advance, so 7 is refused and the used size stays at 10
  // instead of being cut to 16.
  ring.IncrementWrite(7);
  EXPECT_EQ(ring.GetUsedSize(), 10u);
  EXPECT_TRUE(log.has(assertText("IncrementWrite", 146)));
  ring.IncrementRead(11);
  EXPECT_EQ(ring.GetUsedSize(), 10u);
  EXPECT_TRUE(log.has(assertText("IncrementRead", 179)));
  expectConsistent(ring);
}

TEST(CircularBufferTest, ASecondInitKeepsTheStorageAndItsBytes) {
  android_log::Capture log;
  CircularBuffer ring;
  ring.InitBuffer(16);
  ASSERT_TRUE(ring.Write("abc", 3));
  char* storage = ring.GetStorage();
  // The larger size is ignored. The pointer comparison below shows that the first storage is
  // neither replaced nor moved, so pointers taken earlier still hold.
  ring.InitBuffer(64);
  EXPECT_TRUE(log.has(assertText("InitBuffer", 39)));
  EXPECT_EQ(ring.GetStorage(), storage);
  EXPECT_EQ(ring.GetUsedSize(), 3u);
}

TEST(CircularBufferTest, ResetAllMakesTheWholeCapacityOneFreeRun) {
  CircularBuffer ring;
  ring.InitBuffer(16);
  char out[16];
  ring.Write("0123456789", 10);
  ring.Read(out, 6);
  // This leaves the ring wrapped with 12 bytes in use from offset 6 and the free run only offsets
  // 2 to 5. The reset therefore has to move both positions as well as clear the size.
  ring.Write("abcdefgh", 8);
  ring.ResetAll();
  EXPECT_EQ(ring.GetWriteBuffer(), ring.GetStorage());
  EXPECT_EQ(ring.GetReadBuffer(), ring.GetStorage());
  EXPECT_EQ(ring.GetWriteSize(), 16u);
  EXPECT_EQ(ring.GetUsedSize(), 0u);
}

struct GrowthCase {
  const char* label;
  unsigned capacity;  // 0: no storage
  // Bytes asked for on top of the capacity, not on top of the bytes in use.
  unsigned grow;
  bool grows;
  // Capacity expected after the call; it equals the old capacity where growth is refused.
  unsigned after;
};

class GrowthTest : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(GrowthTest, DoublesToHoldTheCapacityPlusN) {
  const GrowthCase& c = GetParam();
  CircularBuffer ring;
  if (c.capacity > 0) ring.InitBuffer(c.capacity);
  EXPECT_EQ(ring.ExpandAlign(c.grow), c.grows);
  EXPECT_EQ(ring.GetCapacity(), c.after);
  expectConsistent(ring);
}

// Growth starts from at least 1024 and doubles until capacity plus grow fits: 16384 + 20000 =
// 36384 passes 32768, so the result is 65536. The ceiling is 8388608. The 0xFFFFFFFF rows guard
// the sum itself: in 32-bit arithmetic 16 + 0xFFFFFFFF wraps to 15, which would look as if it
// already fitted.
INSTANTIATE_TEST_SUITE_P(Sizes, GrowthTest,
                         ::testing::Values(GrowthCase{"doubles once", 16384, 1, true, 32768},
                                           GrowthCase{"doubles twice", 16384, 20000, true, 65536},
                                           GrowthCase{"doubles to the largest", 4194304, 1, true, 8388608},
                                           GrowthCase{"largest does not grow", 8388608, 1, false, 8388608},
                                           GrowthCase{"largest with a huge request", 8388608, 0xFFFFFFFFu, false, 8388608},
                                           GrowthCase{"huge request", 16, 0xFFFFFFFFu, false, 16},
                                           GrowthCase{"no storage", 0, 1, true, 1024},
                                           GrowthCase{"no storage and nothing asked", 0, 0, true, 1024},
                                           GrowthCase{"small storage", 100, 1, true, 1024},
                                           GrowthCase{"exactly the largest", 16384, 8388608 - 16384, true, 8388608}),
                         testsupport::RowName());

TEST(CircularBufferTest, GrowingAWrappedRingKeepsTheByteOrder) {
  CircularBuffer ring;
  ring.InitBuffer(16);
  char out[16];
  ring.Write("0123456789", 10);
  ring.Read(out, 8);
  ring.Write("abcdefghijkl", 12);  // wrapped: "89" at the end, "abcdefghijkl" from the start
  // The run is offsets 8 to 15, holding "89abcdef"; "ghijkl" lies at offsets 0 to 5. Growth has to
  // join the two parts in that order.
  ASSERT_EQ(ring.GetReadSize(), 8u);
  ASSERT_TRUE(ring.ExpandAlign(1));
  EXPECT_EQ(ring.GetReadBuffer(), ring.GetStorage());
  EXPECT_EQ(ring.GetReadSize(), 14u) << "one run at the start of the new storage";
  EXPECT_EQ(std::string(ring.GetReadBuffer(), 14), "89abcdefghijkl");
  EXPECT_EQ(ring.GetWriteSize(), 1024u - 14u);
  expectConsistent(ring);
}

TEST(CircularBufferTest, CompactMakesTheFreeBytesOneRun) {
  CircularBuffer ring;
  ring.InitBuffer(16);
  char out[16];
  ring.Write("0123456789", 10);
  ring.Read(out, 7);  // "789" left at offset 7, free: 6 at the end and 7 at the start
  ASSERT_EQ(ring.GetWriteSize(), 6u);
  ring.Compact();
  EXPECT_EQ(ring.GetReadBuffer(), ring.GetStorage());
  // With "789" moved to offsets 0 to 2, the 6 and 7 free bytes become one run of 13 from offset 3.
  EXPECT_EQ(ring.GetWriteSize(), 13u);
  EXPECT_EQ(std::string(ring.GetReadBuffer(), 3), "789");
  expectConsistent(ring);
  // A wrapped ring is left alone.
  ring.Write("abcdefghijklm", 13);
  ring.Read(out, 5);
  // The ring is full again: 11 bytes from offset 5 to the end and "ABCDE" at offsets 0 to 4.
  // Sliding the bytes down as before would overwrite the wrapped part.
  ring.Write("ABCDE", 5);
  const char* readPos = ring.GetReadBuffer();
  ring.Compact();
  EXPECT_EQ(ring.GetReadBuffer(), readPos);
  ASSERT_TRUE(ring.Read(out, 16));
  EXPECT_EQ(std::string(out, 16), "cdefghijklmABCDE");
}

// Asking for 0 more succeeds without needing a larger storage. The write position must then be
// back at the start, since for 1024 bytes in use it would otherwise point one past the storage.
TEST(CircularBufferTest, GrowingAFullRingByNothingKeepsItFullAndSound) {
  CircularBuffer ring;
  ring.InitBuffer(1024);
  std::string in = bytes(1024, 0);
  ASSERT_TRUE(ring.Write(in.data(), 1024));
  ASSERT_TRUE(ring.ExpandAlign(0));
  EXPECT_EQ(ring.GetUsedSize(), 1024u);
  EXPECT_EQ(ring.GetWriteBuffer(), ring.GetStorage());
  expectConsistent(ring);
  char out[1024];
  ASSERT_TRUE(ring.Read(out, 1024));
  EXPECT_EQ(std::string(out, 1024), in);
}

// Random writes, reads, raw advances (as the socket makes them over the contiguous runs) and
// growth, checked byte for byte against a deque.
TEST(CircularBufferTest, MatchesADequeUnderRandomOperations) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    // The engine's sequence is fixed by the standard and reduced with plain remainders, so a seed
    // and step printed by a failure lead to the same operations on the next run.
    std::mt19937 rng(seed);
    CircularBuffer ring;
    ring.InitBuffer(1 + rng() % 64);
    std::deque<char> model;
    char next = 0;
    std::vector<char> buf;
    for (int step = 0; step < 3000; ++step) {
      const unsigned capacity = ring.GetCapacity();
      // Ranges from 0 to capacity + 7, so empty requests and requests larger than the whole ring
      // both turn up.
      const unsigned n = rng() % (capacity + 8);
      switch (rng() % 7) {
        case 0: {  // Write
          buf.resize(n);
          for (char& c : buf) c = next++;
          // The model never holds more than the capacity, so this unsigned subtraction cannot
          // wrap.
          const bool fits = n <= capacity - model.size();
          ASSERT_EQ(ring.Write(buf.data(), n), fits) << "seed " << seed << " step " << step;
          if (fits) {
            model.insert(model.end(), buf.begin(), buf.end());
          } else {
            // The refused bytes never entered the ring, so the counter goes back by n and the
            // accepted bytes stay one unbroken sequence.
            next = static_cast<char>(next - n);
          }
          break;
        }
        case 1: {  // Read
          buf.resize(n);
          const bool fits = n <= model.size();
          ASSERT_EQ(ring.Read(buf.data(), n), fits) << "seed " << seed << " step " << step;
          if (fits) {
            for (unsigned i = 0; i < n; ++i) {
              ASSERT_EQ(buf[i], model.front()) << "seed " << seed << " step " << step << " byte " << i;
              model.pop_front();
            }
          }
          break;
        }
        case 2: {  // receive into the contiguous free run
          const unsigned run = ring.GetWriteSize();
          // Any length from 0 to the whole run, both ends included, so the advance can land
          // exactly on the end of the storage.
          const unsigned k = run == 0 ? 0 : rng() % (run + 1);
          for (unsigned i = 0; i < k; ++i) {
            ring.GetWriteBuffer()[i] = next;
            model.push_back(next++);
          }
          // The bytes are stored first and counted afterwards, because the advance moves the
          // pointer that GetWriteBuffer returns.
          ring.IncrementWrite(k);
          break;
        }
        case 3: {  // send from the contiguous readable run
          const unsigned run = ring.GetReadSize();
          const unsigned k = run == 0 ? 0 : rng() % (run + 1);
          for (unsigned i = 0; i < k; ++i) {
            ASSERT_EQ(ring.GetReadBuffer()[i], model.front()) << "seed " << seed << " step " << step;
            model.pop_front();
          }
          ring.IncrementRead(k);
          break;
        }
        case 4:
          // Growth is rare and stops at 4096, which keeps rings small enough to wrap often.
          // Requests stay below 200, far from the ceiling, so growth must succeed.
          if (rng() % 8 == 0 && capacity < 4096) {
            ASSERT_TRUE(ring.ExpandAlign(rng() % 200));
          }
          break;
        case 5:
          if (rng() % 50 == 0) {
            ring.ResetAll();
            model.clear();
          }
          break;
        case 6:
          // The model is left untouched: compacting may move bytes but must not change their
          // number or order.
          ring.Compact();
          break;
      }
      ASSERT_EQ(ring.GetUsedSize(), model.size()) << "seed " << seed << " step " << step;
      ASSERT_EQ(ring.GetUsedSize() + ring.GetFreeSize(), ring.GetCapacity());
      ASSERT_LE(ring.GetReadSize(), ring.GetUsedSize());
      ASSERT_LE(ring.GetWriteSize(), ring.GetFreeSize());
      ASSERT_TRUE(ring.GetReadSize() > 0 || model.empty()) << "readable bytes always start at readPos";
      ASSERT_TRUE(ring.GetWriteSize() > 0 || ring.GetFreeSize() == 0) << "free bytes always start at writePos";
      // Each run ends at the other position or at the end of the storage.
      const char* end = ring.GetStorage() + ring.GetCapacity();
      const char* writeEnd = ring.GetWriteBuffer() + ring.GetWriteSize();
      const char* readEnd = ring.GetReadBuffer() + ring.GetReadSize();
      ASSERT_TRUE(writeEnd == end || writeEnd == ring.GetReadBuffer()) << "seed " << seed << " step " << step;
      ASSERT_TRUE(readEnd == end || readEnd == ring.GetWriteBuffer()) << "seed " << seed << " step " << step;
    }
  }
}

}  // namespace
