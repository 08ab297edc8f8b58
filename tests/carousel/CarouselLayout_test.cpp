// The carousel's arithmetic: scale and z-order by distance from the centre (with the
// truncations), the snap's choice and its tie rule, the centred index, and the saturating
// truncation. (The guards on adapter answers are tested through a real carousel.)
#include "engine-ext/carousel/CarouselLayout.h"

#include "support/RowName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

using namespace engine::carousel;

namespace {

// ---------------------------------------------------------------------------------------------
// Scale and z-order
// ---------------------------------------------------------------------------------------------

struct LookCase {
  const char* name;
  float viewWidth;
  float cellX;    // in container coordinates
  // Shifts the row under the view, so the same cellX can give different distances: cellX 160 is 0
  // points from the centre at offset 0 and 100 points at offset 100.
  float offsetX;  // the container's offset
  float distance;
  float scale;
  // Whole but held as a double, because the saturation case expects about 1e30, which no int can
  // hold.
  double d;       // expected whole distance from the centre
  // Expected 1 - d / distance * scale, floored at 0: 100 points away at distance 100 and scale 0.3
  // gives 0.7, and 334 points would give -0.002, so 0.
  float look;     // expected scale
  // Expected 1000 - d / 10, cut to an int after the subtraction: for d = 333 it is 966.7, hence
  // 966. Cutting d / 10 first would give 967.
  int zOrder;
};
// googletest finds this by argument-dependent lookup and prints the case name in a failure instead
// of the struct's raw bytes.
void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class CellLookTable : public ::testing::TestWithParam<LookCase> {};

// The measured distance is fed into cellLook, as opposed to the expected one, so a wrong distance
// shows up in the scale and z-order checks too.
TEST_P(CellLookTable, DistanceScaleAndZOrder) {
  const LookCase& c = GetParam();
  double d = centreDistance(c.viewWidth, c.cellX, c.offsetX);
  // Exact comparison is possible because the distance has lost its fraction; 333.4 must come out
  // as 333.
  EXPECT_EQ(c.d, d) << c.name;
  CellLook look = cellLook(d, c.distance, c.scale);
  EXPECT_NEAR(c.look, look.scale, 1e-5) << c.name;
  // The tolerance above would accept a tiny negative scale such as -0.000005, so the floor at zero
  // is checked separately.
  EXPECT_GE(look.scale, 0.0f) << c.name;
  EXPECT_EQ(c.zOrder, look.zOrder) << c.name;
}

// View 320 wide: its centre is x = 160 in container coordinates at offset 0.
INSTANTIATE_TEST_SUITE_P(
    Carousel, CellLookTable,
    ::testing::Values(
        LookCase{"centred", 320, 160, 0, 100, 0.3f, 0, 1.0f, 1000},
        LookCase{"rightNeighbour", 320, 260, 0, 100, 0.3f, 100, 0.7f, 990},
        LookCase{"leftNeighbourAfterDrag", 320, 160, 100, 100, 0.3f, 100, 0.7f, 990},
        LookCase{"twoAway", 320, 360, 0, 100, 0.3f, 200, 0.4f, 980},
        LookCase{"fractionTruncatedTo333", 320, 493.4f, 0, 100, 0.3f, 333, 0.001f, 966},
        LookCase{"fractionLeftOfCentre", 320, 160, 333.4f, 100, 0.3f, 333, 0.001f, 966},
        LookCase{"scaleZeroFrom334", 320, 494, 0, 100, 0.3f, 334, 0.0f, 966},
        LookCase{"farAwayStaysAtZero", 320, 5160, 0, 100, 0.3f, 5000, 0.0f, 500},
        LookCase{"noShrinkWithScaleZero", 320, 460, 0, 100, 0.0f, 300, 1.0f, 970},
        LookCase{"negativeDistanceGrows", 320, 60, 0, -100, 0.3f, 100, 1.3f, 990},
        LookCase{"zOrderGoesNegative", 320, 20160, 0, 100, 0.3f, 20000, 0.0f, -1000},
        LookCase{"zOrderSaturates", 320, 1e30f, 0, 100, 0.3f, static_cast<double>(1e30f), 0.0f,
                 std::numeric_limits<int>::min()}),
    testsupport::RowName());

// The scale formula goes to minus infinity here and must be floored at 0; a NaN would fail the
// equality. The z-order ends at the smallest int instead of an undefined conversion.
TEST(CellLook, InfiniteDistanceFromTheCentreGivesScaleZeroNotNaN) {
  double d = centreDistance(320, std::numeric_limits<float>::infinity(), 0);
  CellLook look = cellLook(d, 100, 0.3f);
  EXPECT_EQ(0.0f, look.scale);
  EXPECT_EQ(std::numeric_limits<int>::min(), look.zOrder);
}

// ---------------------------------------------------------------------------------------------
// Snap
// ---------------------------------------------------------------------------------------------

struct SnapCase {
  const char* name;
  std::vector<double> offered;  // the shown cells' signed distances, in list order
  // The signed distance as it was offered, or 100000 when no offer was taken.
  double best;
};
void PrintTo(const SnapCase& c, std::ostream* os) { *os << c.name; }

class SnapTable : public ::testing::TestWithParam<SnapCase> {};

// One chooser receives the offers in list order and keeps its best so far, so the order of the
// list decides ties.
TEST_P(SnapTable, PicksTheNearestEarlierCell) {
  SnapChooser chooser;
  for (double d : GetParam().offered) chooser.offer(d);
  // Truncation serves the comparison alone: best() still returns 49.6, not 49, so the equality is
  // exact.
  EXPECT_EQ(GetParam().best, chooser.best()) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Carousel, SnapTable,
    ::testing::Values(SnapCase{"nearestWins", {130, 30, -70}, 30},
                      SnapCase{"exactHalfwayEarlierWins", {50, -50}, 50},
                      SnapCase{"truncatedTie49point6AndMinus49point9", {49.6, -49.9}, 49.6},
                      SnapCase{"truncatedTieTheOtherWay", {-49.9, 49.6}, -49.9},
                      SnapCase{"lessThanOneWholePointBeatsOne", {1.0, 0.9}, 0.9},
                      SnapCase{"nothingOfferedKeepsTheStart", {}, 100000.0},
                      SnapCase{"tooFarAwayNeverTaken", {100000.5, -100000.2}, 100000.0}),
    testsupport::RowName());

// ---------------------------------------------------------------------------------------------
// Centred index, anchor modes, counts, distances
// ---------------------------------------------------------------------------------------------

struct IndexCase {
  const char* name;
  float containerX;
  float distance;
  int index;
};
void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.name; }

class CentredIndexTable : public ::testing::TestWithParam<IndexCase> {};

// The index is (3 - containerX) / distance cut toward zero, since the first cell already sits at
// the view's centre.
TEST_P(CentredIndexTable, TruncatesWithThreePointsOfSlack) {
  // View 320, first cell at its centre.
  EXPECT_EQ(GetParam().index, centredIndex(320, 160, GetParam().containerX, GetParam().distance))
      << GetParam().name;
}

// At -97.5 the sum is 100.5 / 100, so 1; at -96.5 it is 99.5 / 100, so 0. Cutting toward zero
// keeps index 0 for -57 / 100, while -197 / 100 gives -1, so callers can get a negative index.
INSTANTIATE_TEST_SUITE_P(
    Carousel, CentredIndexTable,
    ::testing::Values(IndexCase{"atRest", 0, 100, 0},
                      IndexCase{"oneCellOn", -100, 100, 1},
                      IndexCase{"glideStoppedJustShort", -97.5f, 100, 1},
                      IndexCase{"moreThanThreeShort", -96.5f, 100, 0},
                      IndexCase{"draggedRightOfTheFirst", 60, 100, 0},
                      IndexCase{"farRightOfTheFirst", 200, 100, -1},
                      IndexCase{"negativeDistanceCountsTheOtherWay", 103, -100, 1},
                      IndexCase{"tinyDistanceSaturates", -1000, 1e-30f,
                                std::numeric_limits<int>::max()}),
    testsupport::RowName());

// A plain cast of NaN or of a value outside int's range is undefined behaviour; NaN becomes 0 and
// the others stop at the nearest int limit.
TEST(CarouselGuards, TruncationSaturates) {
  EXPECT_EQ(0, saturatingTrunc(std::nan("")));
  EXPECT_EQ(-3, saturatingTrunc(-3.9));
  EXPECT_EQ(3, saturatingTrunc(3.9));
  EXPECT_EQ(std::numeric_limits<int>::max(), saturatingTrunc(1e300));
  EXPECT_EQ(std::numeric_limits<int>::min(), saturatingTrunc(-std::numeric_limits<double>::infinity()));
}

}  // namespace
