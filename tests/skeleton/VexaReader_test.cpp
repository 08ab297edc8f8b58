/*
 * Checks how VexaReader turns a skeleton held in memory into a _VexaSkeletonConfig. Input comes
 * from SkeletonBuilder, which also keeps the values it was given so that results can be compared
 * with them, or from short handwritten byte lists. The bytes go through the reader into a
 * configuration local to the test, which is then inspected. The expected layout is a two-byte
 * symbol count, the symbols and a one-byte action count, then for each action a zero-terminated
 * name, a two-byte frame count, a one-byte track count and the tracks. Success appends records to
 * the configuration, while failure must leave it unchanged.
 */
#include "Classes/skeleton/VexaReader.h"

#include "support/AllocationCounter.h"
#include "support/SkeletonBuilder.h"
#include "support/RowName.h"

#include <gtest/gtest.h>

#include <ostream>

#include <climits>
#include <cstdint>
#include <vector>

using testsupport::FrameValues;
using testsupport::SkeletonBuilder;

namespace {

// Hands over the whole vector; the prefix test calls the reader directly because it needs a
// shorter length. For an empty vector data() may be null, so the reader can receive a null pointer
// with size 0.
bool parse(const std::vector<uint8_t>& bytes, _VexaSkeletonConfig& out) {
  return VexaReader::readConfigFromMemory(bytes.data(), bytes.size(), out);
}

// A file that touches every field with distinct values: two actions (one with a 0-frame count),
// several tracks and symbols, negative and large values.
SkeletonBuilder richSkeleton() {
  SkeletonBuilder b;
  // 200 and 255 lie above 127 and would come back negative if read as signed bytes: 200 would
  // become -56. 16777217 is 2^24 + 1, the first positive integer a float cannot hold.
  b.symbol(3, 4, 5, 37, -4).symbol(0, 255, 1, INT32_MAX, INT32_MIN).symbol(200, 0, 0, 0, 16777217);
  b.action("walk", 3);
  b.track(3, 7);
  b.frame(FrameValues{}.matrix(1000, -500, 250, 999, 123456, -78).opacity(1000).tex(4, 5));
  b.frame(FrameValues{}.matrix(-1, 1, 0, -1000, INT32_MAX, INT32_MIN).opacity(0).tex(4, 1));
  // 1500 lies above full scale and the -20 in the next track below zero; they must come back as
  // 1.5 and -0.02, which shows that the reader does not clamp.
  b.frame(FrameValues{}.matrix(707, 707, -707, 707, 5, 6).opacity(1500).tex(1, 1));
  b.fullTrack(200, 255, FrameValues{}.opacity(-20).tex(9, 8));
  b.action("", 0).track(1, 2).track(2, 1);
  // The name holds bytes that are not valid UTF-8, so it survives only if the reader copies names
  // byte for byte. The space after \x01 also ends the hex escape.
  b.action("\xff\x01 raw", 1).fullTrack(9, 0, FrameValues{});
  return b;
}

// ---------------------------------------------------------------------------------------------
// Round trip: every field read back as the builder wrote it.
// ---------------------------------------------------------------------------------------------

TEST(VexaReaderTest, RoundTripGivesBackEveryField) {
  SkeletonBuilder b = richSkeleton();
  _VexaSkeletonConfig config;
  ASSERT_TRUE(parse(b.bytes(), config));

  // The size checks here and below are ASSERTs because the loops index both sides with the same
  // counter; carrying on after a mismatch could read past the end of the shorter one.
  ASSERT_EQ(config.symbols.size(), b.symbols().size());
  for (size_t i = 0; i < config.symbols.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "symbol " << i);
    const auto& want = b.symbols()[i];
    const auto& got = config.symbols[i];
    EXPECT_EQ(got.partId, want.partId);
    EXPECT_EQ(got.texId1, want.texId1);
    EXPECT_EQ(got.texId2, want.texId2);
    EXPECT_EQ(got.anchor.x, static_cast<float>(want.x));
    EXPECT_EQ(got.anchor.y, static_cast<float>(want.y));
  }

  ASSERT_EQ(config.actions.size(), b.actions().size());
  for (size_t i = 0; i < config.actions.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "action " << i);
    const auto& want = b.actions()[i];
    const auto& got = config.actions[i];
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.frameCount, want.frameCount);
    ASSERT_EQ(got.parts.size(), want.tracks.size());
    for (size_t t = 0; t < got.parts.size(); ++t) {
      SCOPED_TRACE(testing::Message() << "track " << t);
      EXPECT_EQ(got.parts[t].partId, want.tracks[t].partId);
      EXPECT_EQ(got.parts[t].zOrder, want.tracks[t].zOrder);
      ASSERT_EQ(got.parts[t].frames.size(), got.frameCount) << "every track holds frameCount frames";
      for (size_t f = 0; f < got.parts[t].frames.size(); ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        const FrameValues& w = want.tracks[t].frames[f];
        const _FrameInfo& g = got.parts[t].frames[f];
        // EXPECT_EQ on floats is exact, so this must round in the same steps as the reader: first
        // the integer to float, then a float division. For example, 123456 becomes the float
        // nearest to 123.456.
        auto fixed = [](int32_t v) { return static_cast<float>(v) / 1000.0f; };
        EXPECT_EQ(g.a, fixed(w.a));
        EXPECT_EQ(g.b, fixed(w.b));
        EXPECT_EQ(g.c, fixed(w.c));
        EXPECT_EQ(g.d, fixed(w.d));
        EXPECT_EQ(g.tx, fixed(w.tx));
        EXPECT_EQ(g.ty, fixed(w.ty));
        EXPECT_EQ(g.alpha, fixed(w.alpha));
        EXPECT_EQ(g.texId1, w.texId1);
        EXPECT_EQ(g.texId2, w.texId2);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Truncation: every proper prefix fails and leaves the configuration as it was.
// ---------------------------------------------------------------------------------------------

TEST(VexaReaderTest, EveryProperPrefixFailsAndLeavesNothingBehind) {
  // The skeleton must end with its last action. With trailing bytes added, a prefix that cut only
  // into them would still parse and the loop would fail.
  const std::vector<uint8_t> bytes = richSkeleton().bytes();
  for (size_t len = 0; len < bytes.size(); ++len) {
    _VexaSkeletonConfig config;
    // A record placed beforehand tells an untouched configuration from one that was cleared. Long
    // prefixes fail only after the symbols and earlier actions have been read, so those must not
    // show up here either.
    config.symbols.push_back(_SymbolInfo{42, 1, 1, {1.0f, 2.0f}});
    EXPECT_FALSE(VexaReader::readConfigFromMemory(bytes.data(), len, config)) << "prefix of " << len << " bytes";
    ASSERT_EQ(config.symbols.size(), 1u) << "prefix of " << len << " bytes left records behind";
    EXPECT_EQ(config.symbols[0].partId, 42);
    EXPECT_TRUE(config.actions.empty()) << "prefix of " << len << " bytes left actions behind";
  }
  // Parsing the full length proves that the failures above come from the cut and not from a broken
  // skeleton.
  _VexaSkeletonConfig whole;
  EXPECT_TRUE(parse(bytes, whole));
}

TEST(VexaReaderTest, RecordsAreAppendedToWhatTheConfigurationHolds) {
  // Both calls share this configuration, so the second must add its records after the first's
  // instead of replacing them.
  _VexaSkeletonConfig config;
  ASSERT_TRUE(parse(SkeletonBuilder().symbol(1, 1, 1, 0, 0).action("a", 0).bytes(), config));
  ASSERT_TRUE(parse(SkeletonBuilder().symbol(2, 1, 1, 0, 0).action("b", 0).bytes(), config));
  ASSERT_EQ(config.symbols.size(), 2u);
  EXPECT_EQ(config.symbols[1].partId, 2);
  ASSERT_EQ(config.actions.size(), 2u);
  EXPECT_EQ(config.actions[0].name, "a");
  EXPECT_EQ(config.actions[1].name, "b");
}

// ---------------------------------------------------------------------------------------------
// Fixed point
// ---------------------------------------------------------------------------------------------

struct FixedCase {
  const char* label;
  int32_t stored;
  // Written as a literal and not computed, so these rows check the scaling independently of the
  // formula repeated in the round trip test.
  float expected;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it, failures would show the raw bytes of the struct, including the label
// pointer.
void PrintTo(const FixedCase& c, std::ostream* os) { *os << "stored " << c.stored; }

class FixedPointTest : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedPointTest, FrameValuesAreDividedBy1000InSinglePrecision) {
  const FixedCase c = GetParam();
  SkeletonBuilder b;
  b.action("x", 1).track(0, 0).frame(FrameValues{}.matrix(c.stored, c.stored, c.stored, c.stored, c.stored, c.stored).opacity(c.stored));
  _VexaSkeletonConfig config;
  ASSERT_TRUE(parse(b.bytes(), config));
  // at() throws when a record is missing, which fails the test instead of reading out of range.
  const _FrameInfo& f = config.actions.at(0).parts.at(0).frames.at(0);
  for (float v : {f.a, f.b, f.c, f.d, f.tx, f.ty, f.alpha})
    EXPECT_EQ(v, c.expected) << "stored " << c.stored;
}

// For the largest row, 2^31 / 1000 is 2147483.648. Floats of that size are 0.25 apart, so the
// choice is between .50 and .75, and .75 is nearer. INT32_MIN is exactly -2^31 and gives the
// mirrored result.
INSTANTIATE_TEST_SUITE_P(Values, FixedPointTest,
                         ::testing::Values(FixedCase{"one", 1000, 1.0f}, FixedCase{"minus a half", -500, -0.5f},
                                           FixedCase{"zero", 0, 0.0f},
                                           FixedCase{"a thousandth", 1, 0.001f}, FixedCase{"minus a thousandth", -1, -0.001f},
                                           FixedCase{"a quarter", 250, 0.25f}, FixedCase{"one and a half", 1500, 1.5f},
                                           // float(INT32_MAX) is 2^31; / 1000 rounds to the grid of 0.25
                                           FixedCase{"largest", INT32_MAX, 2147483.75f},
                                           FixedCase{"smallest", INT32_MIN, -2147483.75f}),
    testsupport::RowName());

struct AnchorCase {
  const char* label;
  int32_t stored;
  float expected;
};

void PrintTo(const AnchorCase& c, std::ostream* os) { *os << "stored " << c.stored; }

class SymbolAnchorTest : public ::testing::TestWithParam<AnchorCase> {};

// Anchors are stored as whole units, unlike the frame values: 37 must read as 37.0 and not 0.037.
TEST_P(SymbolAnchorTest, SymbolCoordinatesAreNotScaled) {
  const AnchorCase c = GetParam();
  _VexaSkeletonConfig config;
  ASSERT_TRUE(parse(SkeletonBuilder().symbol(1, 2, 3, c.stored, c.stored).bytes(), config));
  ASSERT_EQ(config.symbols.size(), 1u);
  EXPECT_EQ(config.symbols[0].anchor.x, c.expected);
  EXPECT_EQ(config.symbols[0].anchor.y, c.expected);
}

// 16777217 lies halfway between the floats 16777216 and 16777218, and the tie goes to the even
// one, 16777216.
INSTANTIATE_TEST_SUITE_P(Values, SymbolAnchorTest,
                         ::testing::Values(AnchorCase{"positive", 37, 37.0f}, AnchorCase{"negative", -4, -4.0f},
                                           AnchorCase{"zero", 0, 0.0f},
                                           AnchorCase{"beyond single precision", 16777217, 16777216.0f}),
    testsupport::RowName());

// ---------------------------------------------------------------------------------------------
// Shapes of valid and invalid files
// ---------------------------------------------------------------------------------------------

TEST(VexaReaderTest, ThreeZeroBytesAreAnEmptySkeleton) {
  _VexaSkeletonConfig config;
  ASSERT_TRUE(parse({0, 0, 0}, config));
  EXPECT_TRUE(config.symbols.empty());
  EXPECT_TRUE(config.actions.empty());
}

TEST(VexaReaderTest, NameStartingWithZeroIsTheEmptyName) {
  _VexaSkeletonConfig config;
  // The name consists of its terminator alone, and the reader must still step over that byte.
  // Otherwise the frame and part counts would be read one byte too early.
  ASSERT_TRUE(parse({0, 0, 1, /*name*/ 0, /*frames*/ 0, 0, /*parts*/ 0}, config));
  ASSERT_EQ(config.actions.size(), 1u);
  EXPECT_EQ(config.actions[0].name, "");
}

TEST(VexaReaderTest, ZeroFrameActionHasTracksWithoutFrames) {
  _VexaSkeletonConfig config;
  ASSERT_TRUE(parse(SkeletonBuilder().action("idle", 0).track(4, 1).track(5, 2).bytes(), config));
  ASSERT_EQ(config.actions.at(0).parts.size(), 2u);
  // Finding part 5 in second place shows that the reader went from one track header straight to
  // the next, with no frame data between them.
  EXPECT_EQ(config.actions[0].parts[1].partId, 5);
  EXPECT_TRUE(config.actions[0].parts[0].frames.empty());
  EXPECT_TRUE(config.actions[0].parts[1].frames.empty());
}

// Actions are not merged or replaced by name. The differing frame counts and part ids show which
// of the two came first.
TEST(VexaReaderTest, DuplicateNamesAreKeptInFileOrder) {
  SkeletonBuilder b;
  b.action("run", 1).fullTrack(1, 0, FrameValues{}.tex(1, 1));
  b.action("run", 2).fullTrack(2, 0, FrameValues{}.tex(2, 2));
  _VexaSkeletonConfig config;
  ASSERT_TRUE(parse(b.bytes(), config));
  ASSERT_EQ(config.actions.size(), 2u);
  EXPECT_EQ(config.actions[0].frameCount, 1);
  EXPECT_EQ(config.actions[1].frameCount, 2);
  EXPECT_EQ(config.actions[1].parts.at(0).partId, 2);
}

TEST(VexaReaderTest, BytesAfterTheLastActionAreIgnored) {
  SkeletonBuilder b = richSkeleton();
  _VexaSkeletonConfig plain, withTail;
  ASSERT_TRUE(parse(b.bytes(), plain));
  // This changes the builder already used for the plain parse, so that parse has to come first.
  // The action count, not the end of the data, decides where reading stops.
  b.trailing({0xde, 0xad, 0xbe, 0xef, 0, 0, 0});
  ASSERT_TRUE(parse(b.bytes(), withTail));
  ASSERT_EQ(withTail.actions.size(), plain.actions.size());
  EXPECT_EQ(withTail.actions.back().name, plain.actions.back().name);
  EXPECT_EQ(withTail.symbols.size(), plain.symbols.size());
}

struct MalformedCase {
  const char* label;
  std::vector<uint8_t> bytes;
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.label; }

class MalformedFileTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedFileTest, Fails) {
  _VexaSkeletonConfig config;
  EXPECT_FALSE(parse(GetParam().bytes, config)) << GetParam().label;
  EXPECT_TRUE(config.symbols.empty());
  EXPECT_TRUE(config.actions.empty());
}

// Everything up to the third frame is well formed, so the reader can notice the fault only when
// the frame data runs out.
std::vector<uint8_t> withTracksShortOfFrames() {
  SkeletonBuilder b;
  b.action("a", 3).track(1, 0).frames(FrameValues{}, 2);  // declares 3 frames, holds 2
  return b.bytes();
}

// The two rows cut around a name differ in the terminator: in one the name is complete but the
// frame count is missing, in the other no zero byte ever ends the name.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedFileTest,
    ::testing::Values(
        MalformedCase{"empty file", {}},
        MalformedCase{"one byte", {0}},
        MalformedCase{"no action count", {0, 0}},
        MalformedCase{"symbol count with no symbols", {0xff, 0xff, 0}},
        MalformedCase{"action count with no actions", {0, 0, 3}},
        MalformedCase{"cut right after an action name", {0, 0, 1, 'a', 'b', 0}},
        MalformedCase{"name running to the end of the data", {0, 0, 1, 'a', 'b', 'c'}},
        MalformedCase{"huge frame and part counts in a tiny file", {0, 0, 1, 'a', 0, 0xff, 0xff, 0xff, 1, 2}},
        MalformedCase{"track short of its frames", withTracksShortOfFrames()}),
    testsupport::RowName());

// Counts in the file are outside input: a small file that declares the largest counts must not
// make the reader allocate for them.
TEST(VexaReaderTest, CountsNeverAllocateBeyondTheRemainingBytes) {
  std::vector<std::vector<uint8_t>> files;
  files.push_back({0xff, 0xff, 1, 2, 3});                                   // 65535 symbols
  files.push_back({0, 0, 0xff, 0, 0, 0});                                   // 255 actions
  files.push_back({0, 0, 1, 'a', 0, 0xff, 0xff, 0xff, 1, 2, 3, 4, 5, 6});  // 255 tracks x 65535 frames
  {
    SkeletonBuilder b;  // one real track, then a count of 255 tracks of 65535 frames each
    b.action("a", 1).fullTrack(1, 1, FrameValues{});
    std::vector<uint8_t> bytes = b.bytes();
    bytes.insert(bytes.end(), {'b', 0, 0xff, 0xff, 0xff, 7, 7});
    // With no symbols, the two bytes of the symbol count are followed directly by the action count
    // at index 2. Raising it from 1 to 2 makes the reader go on to the appended action "b", whose
    // counts are followed by just two bytes.
    bytes[2] = 2;  // two actions
    files.push_back(bytes);
  }
  // If allocations were not being counted, the limit below would prove nothing, so the test stops
  // here.
  ASSERT_TRUE(testsupport::allocationCountingActive());
  for (size_t i = 0; i < files.size(); ++i) {
    _VexaSkeletonConfig config;
    testsupport::AllocationScope scope;
    EXPECT_FALSE(parse(files[i], config)) << "file " << i;
    // The limit applies to the largest single allocation, not to the sum. It leaves room for small
    // buffers, yet reserving 65535 records would exceed it even at one byte each.
    EXPECT_LE(scope.largest(), 4096u) << "file " << i << " of " << files[i].size() << " bytes made an allocation of "
                                     << scope.largest() << " bytes";
  }
}

}  // namespace
