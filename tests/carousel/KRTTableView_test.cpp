// The carousel through real touches from the director's dispatcher and real frames: creation and
// the first selection, scale and z-order of the shown cells, the release glide and its tie rule,
// recycling, refusals, selection by index, and the guards on what an adapter answers.
#include "carousel/CarouselFixture.h"

#include "engine-ext/carousel/KRTTableView.h"
#include "engine/2d/Layer.h"
#include "engine/2d/Menu.h"
#include "engine/2d/MenuItem.h"
#include "engine/director/Director.h"
#include "engine/base/TouchDispatcher.h"
#include "engine/2d/Sprite.h"
#include "engine/base/AutoreleasePool.h"

#include <android/android_log_stub.h>
#include "support/RowName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace engine;
using carouseltest::CarouselFixture;
using carouseltest::CarouselFixtureT;
using carouseltest::RecordingAdapter;
using Strings = std::vector<std::string>;
using Indexes = std::vector<unsigned int>;

namespace {

// With the default fixture: the carousel's lower-left corner at scene (80, 60), a view 320 x 200,
// cells 80 wide at distance 100. Cell i's centre is at scene x 240 + 100 i + offset, y 160;
// scene x 290 lies between cells 0 and 1 at rest.
constexpr float kRowY = 160.0f;
// At rest cell 0 covers scene x 200 to 280 and cell 1 covers 300 to 380, so a touch at 290 lands
// in the gap and hits no cell. The row then follows the finger from the first move, without the
// 20-point threshold a touched cell imposes. That is why the tests can expect the offset to equal
// the dx they drag by.
constexpr float kBetweenCells = 290.0f;
// Holds only for the fixture's default distance of 100 and an offset of 0; after a drag or a
// selection the cell has moved away from this x by the offset. Cell 1 gives 240 + 100 = 340.
float cellCentreX(unsigned int i) { return 240.0f + 100.0f * static_cast<float>(i); }

// A touch layer below the carousel (later in priority): what the carousel refuses reaches it.
class BelowLayer : public Layer {
 public:
  // Counts the touches that got past the carousel. A test reads it as the number of refusals so
  // far, so it stays the same when the carousel takes a touch.
  int began = 0;
  bool init() override {
    if (!Layer::init()) return false;
    setTouchMode(TouchMode::OneByOne);
    setTouchPriority(100);
    setTouchEnabled(true);
    return true;
  }
  // Claims whatever arrives, so each refused touch adds exactly one here.
  bool ccTouchBegan(Touch*, Event*) override {
    ++began;
    return true;
  }
};

// The layer is autoreleased and then kept alive by the scene, so the returned pointer is borrowed
// and is valid only while the layer stays in the scene. Tests must not release it.
BelowLayer* addBelowLayer(Node* scene) {
  auto* below = new BelowLayer();
  below->init();
  below->autorelease();
  scene->addChild(below, -1);
  return below;
}

// ---------------------------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------------------------

TEST_F(CarouselFixture, CreationCentresCellZeroAndTellsTheAdapter) {
  // Adapters are created with a plain new and never deleted by the tests: the carousel takes
  // ownership and destroys its adapter with itself or when another one replaces it.
  auto* adapter = new RecordingAdapter();
  KRTTableView* view = makeCarousel(adapter);
  EXPECT_EQ(KRTTableView::kTag, view->getTag());
  // Cell 2's centre is at scene x 440 and its left edge at 400, which is exactly the view's right
  // edge (80 + 320). Touching the edge counts as shown; cell 3 would start at 500.
  EXPECT_EQ((Indexes{0, 1, 2}), shownIndexes(view)) << "cell 2 touches the right edge";
  // The order matters as well as the content: the selection is reported last, once every cell is
  // in place, and the previous index is -1 because nothing was selected before.
  EXPECT_EQ((Strings{"count", "count", "cell 0", "count", "cell 1", "count", "cell 2", "select -1>0"}),
            adapter->calls)
      << "the walk asks the count, each cell made asks it again";
  EXPECT_EQ(0, view->getSelectCellIdx());
  TableViewCell* first = view->cellAtIdx(0);
  ASSERT_NE(nullptr, first);
  // Positions are in the view's own coordinates: half of 320 and half of 200. In the scene that is
  // (240, 160) after adding the corner at (80, 60).
  EXPECT_EQ(Vec2(160, 100), first->getPosition()) << "centred in the view, anchor mode 1";
  EXPECT_EQ(Vec2(0.5f, 0.5f), first->getAnchorPoint());
  EXPECT_EQ(1.0f, first->getScale());
  // 1000 is the z-order of a cell exactly in the centre; the others get less the further away they
  // are.
  EXPECT_EQ(1000, first->getLocalZOrder());
  EXPECT_EQ(nullptr, view->cellAtIdx(3));
}

// One vertical placement: the adapter's mode, with the anchor and the y it must give. In a view
// 200 high, positionY is anchorY times 200, so the cell's bottom, middle or top meets the same
// line of the view.
struct AnchorCase {
  const char* label;
  int mode;
  float anchorY;
  float positionY;
};

class AnchorModes : public CarouselFixtureT<::testing::TestWithParam<AnchorCase>> {};

TEST_P(AnchorModes, PlaceTheCellsVertically) {
  auto* adapter = new RecordingAdapter();
  // Has to be set before makeCarousel, because the first cells are placed during creation.
  adapter->anchorMode = GetParam().mode;
  KRTTableView* view = makeCarousel(adapter);
  TableViewCell* cell = view->cellAtIdx(1);
  ASSERT_NE(nullptr, cell);
  EXPECT_EQ(Vec2(0.5f, GetParam().anchorY), cell->getAnchorPoint());
  // Cell 1 is one distance right of the centred cell, so x is 160 + 100 = 260 in every mode; only
  // y depends on the mode.
  EXPECT_EQ(Vec2(260, GetParam().positionY), cell->getPosition());
}

// Only 2 and 3 are special. Every other number in the table, including 0, negative ones and the
// largest int, must fall back to the centre, so a new mode needs its own row here and must not
// change these.
INSTANTIATE_TEST_SUITE_P(Carousel, AnchorModes,
                         ::testing::Values(AnchorCase{"bottom", 2, 0.0f, 0.0f},
                                           AnchorCase{"top", 3, 1.0f, 200.0f},
                                           AnchorCase{"centreByDefault", 1, 0.5f, 100.0f},
                                           AnchorCase{"centreForAnyOther", 7, 0.5f, 100.0f},
                                           AnchorCase{"centreForZero", 0, 0.5f, 100.0f},
                                           AnchorCase{"centreForMinusOne", -1, 0.5f, 100.0f},
                                           AnchorCase{"centreForFour", 4, 0.5f, 100.0f},
                                           AnchorCase{"centreForTheLargest", std::numeric_limits<int>::max(), 0.5f,
                                                      100.0f}),
                         testsupport::RowName());

// ---------------------------------------------------------------------------------------------
// Scale and z-order of every shown cell after a drag
// ---------------------------------------------------------------------------------------------

struct Look {
  unsigned int index;
  float scale;
  int zOrder;
};
// A drag and the complete list of cells it must leave on show. The list is compared whole, so an
// extra or a missing cell fails the case.
struct LookCase {
  const char* label;
  float dx;  // the drag, started between cells 0 and 1
  std::vector<Look> shown;
};

class ShownCellLooks : public CarouselFixtureT<::testing::TestWithParam<LookCase>> {};

TEST_P(ShownCellLooks, FollowTheDistanceFromTheCentre) {
  auto* adapter = new RecordingAdapter();
  adapter->count = 20;
  KRTTableView* view = makeCarousel(adapter);
  // The finger stays down after drag, so no glide starts and the looks are checked at exactly this
  // offset. With dx 0 no touch is sent, and the layout made at creation is what gets checked.
  if (GetParam().dx != 0.0f) drag(kBetweenCells, kRowY, GetParam().dx);
  EXPECT_NEAR(GetParam().dx, offsetX(view), 1e-3);
  Indexes expected;
  for (const Look& look : GetParam().shown) expected.push_back(look.index);
  // A fatal check on purpose: the loop below dereferences cellAtIdx for each expected index, which
  // is valid only once these cells are known to be shown.
  ASSERT_EQ(expected, shownIndexes(view));
  for (const Look& look : GetParam().shown) {
    TableViewCell* cell = view->cellAtIdx(look.index);
    EXPECT_NEAR(look.scale, cell->getScale(), 1e-5) << "cell " << look.index;
    EXPECT_EQ(look.zOrder, cell->getLocalZOrder()) << "cell " << look.index;
  }
}

// With d as the distance from the centre in whole points, scale is 1 - 0.3 * d / 100 and z-order
// is 1000 - 10 * d / 100, cut to an integer. For a drag of -33.4, cell 0 is 33.4 away, cut to 33:
// scale 0.901, z-order 996.7 cut to 996. Cell 1 is 66.6 away, cut to 66: scale 0.802, z-order 993.
// Without the first cut the scale of cell 0 would be 0.8998 and miss the 1e-5 tolerance.
INSTANTIATE_TEST_SUITE_P(
    Carousel, ShownCellLooks,
    ::testing::Values(
        LookCase{"atRest", 0, {{0, 1.0f, 1000}, {1, 0.7f, 990}, {2, 0.4f, 980}}},
        LookCase{"oneCellOn", -100, {{0, 0.7f, 990}, {1, 1.0f, 1000}, {2, 0.7f, 990}, {3, 0.4f, 980}}},
        LookCase{"halfway", -50, {{0, 0.85f, 995}, {1, 0.85f, 995}, {2, 0.55f, 985}}},
        LookCase{"fractionsTruncated", -33.4f, {{0, 0.901f, 996}, {1, 0.802f, 993}, {2, 0.502f, 983}}},
        LookCase{"rightOfTheFirstCell", 60, {{0, 0.82f, 994}, {1, 0.52f, 984}, {2, 0.22f, 974}}},
        LookCase{"fourCellsOn", -400,
                 {{2, 0.4f, 980}, {3, 0.7f, 990}, {4, 1.0f, 1000}, {5, 0.7f, 990}, {6, 0.4f, 980}}}),
    testsupport::RowName());

// Checks real pixels and not only the z-order numbers: where two cells overlap, the colour read
// back tells which one was drawn last.
TEST_F(CarouselFixture, CentredCellIsDrawnLargestAndOnTop) {
  // Cells 100 wide at distance 60 overlap; each is a picture of its own colour.
  std::string white = writePicture("white4.png", 4, 4, testsupport::fillRgba(4, 4, {255, 255, 255, 255}));
  // Indexed by cell, so the adapter's count must not exceed these four entries.
  const Color3B colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
  auto* adapter = new RecordingAdapter();
  adapter->count = 4;
  adapter->distance = 60;
  adapter->cellWidth = 100;
  // The lambda refers to the local picture path and colours, so cells may be filled only while
  // this test body is running.
  adapter->fillCell = [&](TableViewCell* cell, unsigned int index) {
    // A reused cell still carries the picture of its former index; without this the old colour
    // would remain beneath the new one.
    cell->removeAllChildren();
    Sprite* picture = Sprite::create(white);
    picture->setScale(25.0f);  // 100 x 100
    // Puts the picture's lower-left corner at the cell's origin, so that it covers the cell from
    // there. The cell's own scale then shrinks the picture along with it.
    picture->setAnchorPoint(Vec2(0, 0));
    picture->setColor(colours[index]);
    cell->addChild(picture);
  };
  KRTTableView* view = makeCarousel(adapter);
  drawFrames(1);
  // Cell 0 spans scene x 190..290 at scale 1, cell 1 (scale 0.7) 265..335, y 125..195.
  EXPECT_EQ((testsupport::Rgba8{255, 0, 0, 255}), pixelAt(275, 160)) << "cell 0 over cell 1";
  // Only cell 1 is here: cell 0 ends at 290, and cell 2, at scale 0.4 around x 360, begins at 340.
  EXPECT_EQ((testsupport::Rgba8{0, 255, 0, 255}), pixelAt(300, 160));
  EXPECT_EQ((testsupport::Rgba8{0, 255, 0, 255}), pixelAt(300, 194)) << "cell 1 is 70 high";
  // The pair 194 and 196 brackets cell 1's top edge: centre 160 plus half of 70 is 195.
  EXPECT_NE((testsupport::Rgba8{0, 255, 0, 255}), pixelAt(300, 196));

  // Centre cell 1: it comes on top of cell 0.
  view->setSelectCellIdx(1, false);
  // The jump moves the cells at once, but pixelAt reads what was drawn, so a new frame is needed
  // before looking.
  drawFrames(1);
  // The offset is now -60: cell 1 spans 190 to 290 and cell 0, at scale 0.7 around x 180, spans
  // 145 to 215. They share 190 to 215, and x 200 lies inside that.
  EXPECT_EQ((testsupport::Rgba8{0, 255, 0, 255}), pixelAt(200, 160)) << "cell 1 over cell 0";
  // Cell 2 now spans 265 to 335, so x 280 lies in the part it shares with cell 1.
  EXPECT_EQ((testsupport::Rgba8{0, 255, 0, 255}), pixelAt(280, 160)) << "cell 1 over cell 2";
}

// ---------------------------------------------------------------------------------------------
// Release and glide
// ---------------------------------------------------------------------------------------------

struct SnapCase {
  const char* label;
  float distance;
  float dx;
  float restOffset;
  Strings selections;
};

class ReleaseGlide : public CarouselFixtureT<::testing::TestWithParam<SnapCase>> {};

TEST_P(ReleaseGlide, CentresTheNearestCellIn015Seconds) {
  const SnapCase& c = GetParam();
  auto* adapter = new RecordingAdapter();
  adapter->count = 20;
  adapter->distance = c.distance;
  KRTTableView* view = makeCarousel(adapter);
  drag(kBetweenCells, kRowY, c.dx);
  // Lifts the finger where the drag ended, so the release itself adds no movement.
  up(kBetweenCells + c.dx, kRowY);
  // True for every case, including those that return to the cell already selected: coming back is
  // a glide too.
  EXPECT_TRUE(view->isGliding());
  run(0.1f);
  EXPECT_TRUE(view->isGliding()) << "still gliding after 0.1 s";
  // 0.2 s in total, just beyond the 0.15 s the glide lasts.
  run(0.1f);
  EXPECT_FALSE(view->isGliding());
  EXPECT_FLOAT_EQ(c.restOffset, offsetX(view));
  // Settling on the cell that was already selected tells the adapter nothing, and cells passed on
  // the way are not reported: two cells on gives "0>2", not "0>1" and "1>2".
  EXPECT_EQ(c.selections, adapter->selections);
}

// Distances are cut to whole points before they are compared, and the lower index wins a tie. With
// cells 99.5 apart and a drag of -49.6, cell 0 is 49.6 away and cell 1 is 49.9; both become 49, so
// cell 0 is centred. At -50.6 they are 50.6 and 48.9, compared as 50 and 48, so cell 1 wins.
INSTANTIATE_TEST_SUITE_P(
    Carousel, ReleaseGlide,
    ::testing::Values(SnapCase{"shortDragComesBack", 100, -40, 0, {"-1>0"}},
                      SnapCase{"pastHalfwayGoesOn", 100, -130, -100, {"-1>0", "0>1"}},
                      SnapCase{"twoCellsOn", 100, -190, -200, {"-1>0", "0>2"}},
                      SnapCase{"exactlyHalfwayGoesToTheEarlierCell", 100, -50, 0, {"-1>0"}},
                      SnapCase{"truncatedTieGoesToTheEarlierCell", 99.5f, -49.6f, 0, {"-1>0"}},
                      SnapCase{"justPastTheTie", 99.5f, -50.6f, -99.5f, {"-1>0", "0>1"}},
                      SnapCase{"rightOfTheFirstCellComesBack", 100, 70, 0, {"-1>0"}}),
    testsupport::RowName());

TEST_F(CarouselFixture, ANewTouchStopsTheGlideWhereItIs) {
  auto* adapter = new RecordingAdapter();
  KRTTableView* view = makeCarousel(adapter);
  // Released at -130, cell 1 is 30 from the centre and cell 2 is 70, so the glide heads for -100
  // and passes through the offsets between the two.
  drag(kBetweenCells, kRowY, -130);
  up(kBetweenCells - 130, kRowY);
  drawFrames(2);  // an action's first frame starts it, the second moves it
  float caught = offsetX(view);
  EXPECT_GT(caught, -130.0f);
  EXPECT_LT(caught, -100.0f);
  down(kBetweenCells, kRowY);
  EXPECT_FALSE(view->isGliding());
  // Longer than the whole glide, so an action that was still running would have shown itself by
  // now.
  run(0.3f);
  EXPECT_FLOAT_EQ(caught, offsetX(view)) << "the row stays under the finger";
  // The interrupted glide never came to rest, so its target has not been reported.
  EXPECT_EQ((Strings{"-1>0"}), adapter->selections);
  // Lifting without any movement still settles the row: a new glide starts from the caught offset
  // to the nearest cell and reports it this time.
  up(kBetweenCells, kRowY);
  run(0.2f);
  EXPECT_FLOAT_EQ(-100.0f, offsetX(view));
  EXPECT_EQ((Strings{"-1>0", "0>1"}), adapter->selections);
}

TEST_F(CarouselFixture, WithNoCellsTheRowGlidesBackToZero) {
  auto* adapter = new RecordingAdapter();
  // With a count of 0 there is no nearest cell to glide to, so the release must fall back to
  // offset 0. The row can still be dragged, as the next check shows.
  adapter->count = 0;
  KRTTableView* view = makeCarousel(adapter);
  drag(kBetweenCells, kRowY, 45);
  EXPECT_FLOAT_EQ(45.0f, offsetX(view));
  up(kBetweenCells + 45, kRowY);
  run(0.2f);
  EXPECT_FLOAT_EQ(0.0f, offsetX(view));
  EXPECT_TRUE(shownIndexes(view).empty());
}

// ---------------------------------------------------------------------------------------------
// Touches: cells, refusals, vertical moves
// ---------------------------------------------------------------------------------------------

TEST_F(CarouselFixture, ATouchOnACellHighlightsItUntilItMovesMoreThan20Points) {
  auto* adapter = new RecordingAdapter();
  KRTTableView* view = makeCarousel(adapter);
  // Drops what creation recorded, so the checks below see only what this touch causes.
  adapter->clearCalls();
  down(cellCentreX(1) + 30, kRowY);  // inside cell 1 (x range open at both ends: +-40)
  EXPECT_EQ((Strings{"highlight 1"}), adapter->callsOf("highlight"));
  // From 370 to 350 is exactly 20 points, and the limit is passed only by more than that.
  move(cellCentreX(1) + 10, kRowY);
  EXPECT_FLOAT_EQ(0.0f, offsetX(view)) << "20 points: no drag yet";
  move(cellCentreX(1) + 9, kRowY);
  EXPECT_EQ((Strings{"unhighlight 1"}), adapter->callsOf("unhighlight"));
  // The row moves by the step from 350 to 349, not by the 21 points since the touch began; the
  // movement used up below the limit is not made good, so the row does not jump.
  EXPECT_FLOAT_EQ(-1.0f, offsetX(view)) << "21 points: the row follows from this step";
  up(cellCentreX(1) + 9, kRowY);
  EXPECT_EQ(1u, adapter->callsOf("unhighlight").size()) << "forgotten after the unhighlight";
}

// Only the sideways distance counts, towards the limit as well as for the offset, so a long
// vertical move leaves the row in place.
TEST_F(CarouselFixture, VerticalMovementAloneNeverDrags) {
  auto* adapter = new RecordingAdapter();
  KRTTableView* view = makeCarousel(adapter);
  down(kBetweenCells, kRowY);
  move(kBetweenCells, kRowY + 80);
  move(kBetweenCells, kRowY - 50);
  EXPECT_FLOAT_EQ(0.0f, offsetX(view));
  up(kBetweenCells, kRowY - 50);
}

TEST_F(CarouselFixture, TouchesOutsideTheViewOrInAHiddenParentAreRefused) {
  BelowLayer* below = addBelowLayer(scene());
  auto* adapter = new RecordingAdapter();
  Node* parent = Node::create();
  scene()->addChild(parent);
  // Built by hand rather than with makeCarousel, because the carousel has to sit under a parent
  // that can be hidden on its own.
  KRTTableView* view = KRTTableView::create(adapter, Size(320, 200));
  view->setPosition(80, 60);
  parent->addChild(view);

  // A control: the same point is taken while everything is visible, so the refusal at the end can
  // only come from the hidden parent.
  down(kBetweenCells, kRowY);
  up(kBetweenCells, kRowY);
  EXPECT_EQ(0, below->began) << "taken and swallowed by the carousel";
  // One point left of the view's left edge at x 80.
  down(79, kRowY);
  up(79, kRowY);
  EXPECT_EQ(1, below->began) << "left of the view";
  // One point above the view's top edge, 60 + 200 = 260.
  down(kBetweenCells, 261);
  up(kBetweenCells, 261);
  EXPECT_EQ(2, below->began) << "above the view";
  // The carousel's own visible flag stays on; it has to take its ancestors into account.
  parent->setVisible(false);
  down(kBetweenCells, kRowY);
  up(kBetweenCells, kRowY);
  EXPECT_EQ(3, below->began) << "hidden parent";
}

// ---------------------------------------------------------------------------------------------
// Recycling
// ---------------------------------------------------------------------------------------------

TEST_F(CarouselFixture, CellsLeavingTheViewAreRecycledAndReused) {
  auto* adapter = new RecordingAdapter();
  adapter->count = 20;
  KRTTableView* view = makeCarousel(adapter);
  drag(kBetweenCells, kRowY, -700, 35);
  // At offset -700, cell 5's right edge is at 240 + 500 - 700 + 40 = 80 and cell 9's left edge is
  // at 400. Both just touch the view, so five cells are shown.
  EXPECT_EQ((Indexes{5, 6, 7, 8, 9}), shownIndexes(view));
  EXPECT_EQ((Strings{"recycle 0", "recycle 1", "recycle 2", "recycle 3", "recycle 4"}),
            adapter->callsOf("recycle"));
  EXPECT_LE(adapter->cellsMade, 5u) << "cells come back from the free-cell list";
  // Cells 0 to 9 each came into sight once during the drag, so the adapter answered ten requests;
  // at most five of them needed a new cell.
  EXPECT_EQ(10u, adapter->cellsMade + adapter->cellsReused);
  EXPECT_EQ(5u, view->getScrollView()->getContainer()->getChildrenCount())
      << "only the shown cells are in the tree";
  for (const auto& cell : view->getUsedCells()) EXPECT_EQ(view->getScrollView()->getContainer(), cell->getParent());
  up(kBetweenCells - 700, kRowY);
}

// Covers both halves of a reload: the cells on show go to the free list, and the row is laid out
// again from offset 0 with cell 0 selected.
TEST_F(CarouselFixture, ReloadRecyclesEveryCellAndReturnsToTheStart) {
  auto* adapter = new RecordingAdapter();
  KRTTableView* view = makeCarousel(adapter);
  // Moves the row to -200, where cell 0's right edge is exactly at 80 and cell 4's left edge at
  // 400.
  view->setSelectCellIdx(2, false);
  adapter->clearCalls();
  view->reloadData();
  EXPECT_FLOAT_EQ(0.0f, offsetX(view));
  EXPECT_EQ((Indexes{0, 1, 2}), shownIndexes(view));
  EXPECT_EQ(5u, adapter->callsOf("recycle").size()) << "cells 0 to 4 were shown";
  // The selection survives until the row is laid out again, so the adapter hears of 2 as the
  // previous cell, and not of -1.
  EXPECT_EQ((Strings{"2>0"}), adapter->selections);
}

// ---------------------------------------------------------------------------------------------
// Selection by index
// ---------------------------------------------------------------------------------------------

struct SelectCase {
  const char* label;
  int index;
  bool animated;
  float restOffset;
  Strings selections;  // after the first "-1>0"
  bool outOfRange;
};

class SelectByIndex : public CarouselFixtureT<::testing::TestWithParam<SelectCase>> {};

TEST_P(SelectByIndex, ScrollsOrRefuses) {
  const SelectCase& c = GetParam();
  // Captures from before the carousel exists, so nothing it logs is missed.
  android_log::Capture log;
  auto* adapter = new RecordingAdapter();
  KRTTableView* view = makeCarousel(adapter);
  adapter->clearCalls();
  view->setSelectCellIdx(c.index, c.animated);
  // Only an accepted animated call has a glide to watch. A jump has already arrived, and a refused
  // index must not start one.
  if (c.animated && !c.outOfRange) {
    run(0.1f);
    EXPECT_TRUE(view->isGliding());
    EXPECT_TRUE(adapter->selections.empty()) << "told only when the row comes to rest";
  }
  run(0.2f);
  EXPECT_FLOAT_EQ(c.restOffset, offsetX(view));
  EXPECT_EQ(c.selections, adapter->selections);
  // Compared with the flag in both directions: the line must be there for a bad index and must be
  // absent for a good one. 7 is the fixture's default count.
  EXPECT_EQ(c.outOfRange, log.has(" 索引值超出数组长度, 数组长度:7, "));
}

// Jumping to 3 puts the row at -300, where cell 0's right edge is at -20, out of the view, so the
// previous index arrives as -1. At -200 that edge is at 80 and still touches the view, so 0 is
// passed. The valid indexes are 0 to 6: -1 and 7 are the first bad ones on either side.
INSTANTIATE_TEST_SUITE_P(
    Carousel, SelectByIndex,
    // The previous cell is passed when it is still shown once the row is at rest.
    ::testing::Values(SelectCase{"jumpsPastThePreviousCell", 3, false, -300, {"-1>3"}, false},
                      SelectCase{"glidesWithThePreviousCellInView", 2, true, -200, {"0>2"}, false},
                      SelectCase{"lastCell", 6, false, -600, {"-1>6"}, false},
                      SelectCase{"sameIndexScrollsWithoutTelling", 0, false, 0, {}, false},
                      SelectCase{"minusOneIsOutOfRange", -1, false, 0, {}, true},
                      SelectCase{"countIsOutOfRange", 7, true, 0, {}, true}),
    testsupport::RowName());

// ---------------------------------------------------------------------------------------------
// What the adapter answers
// ---------------------------------------------------------------------------------------------

struct DistanceCase {
  const char* label;
  float distance;
};

class UnusableDistance : public CarouselFixtureT<::testing::TestWithParam<DistanceCase>> {};

// An unusable distance is a state the carousel can leave: the first half checks that it does
// nothing with it, the second that it recovers without being created again.
TEST_P(UnusableDistance, ShowsNoCellsAndRefusesTouchesUntilUsable) {
  android_log::Capture log;
  BelowLayer* below = addBelowLayer(scene());
  auto* adapter = new RecordingAdapter();
  adapter->distance = GetParam().distance;
  KRTTableView* view = makeCarousel(adapter);
  EXPECT_TRUE(view->isDistanceUnusable());
  EXPECT_TRUE(shownIndexes(view).empty());
  EXPECT_TRUE(adapter->callsOf("cell").empty()) << "no cell is asked for";
  EXPECT_TRUE(adapter->selections.empty());
  // A second layout, and then a touch, with the same distance: both come across the problem again,
  // and neither may log it again.
  view->reloadData();
  down(kBetweenCells, kRowY);
  up(kBetweenCells, kRowY);
  EXPECT_EQ(1, below->began) << "refused";
  size_t lines = 0;
  for (const auto& line : log.lines())
    if (line.text.find("cells distance") != std::string::npos) ++lines;
  EXPECT_EQ(1u, lines) << "logged once";

  // No reload follows. The next touch asks the adapter again, lays out the cells and is then
  // handled as usual.
  adapter->distance = 100;
  down(kBetweenCells, kRowY);
  EXPECT_EQ(1, below->began) << "taken once the distance is usable";
  EXPECT_EQ((Indexes{0, 1, 2}), shownIndexes(view));
  // The first selection was held back until cells could be placed, so it arrives now, and once.
  EXPECT_EQ((Strings{"-1>0"}), adapter->selections);
  up(kBetweenCells, kRowY);
}

// Zero needs both signs, and a NaN compares false with everything, itself included, so a plain
// test against zero would let it through.
INSTANTIATE_TEST_SUITE_P(
    Carousel, UnusableDistance,
    ::testing::Values(DistanceCase{"zero", 0.0f},
                      DistanceCase{"minusZero", -0.0f},
                      DistanceCase{"notANumber", std::numeric_limits<float>::quiet_NaN()},
                      DistanceCase{"infinite", std::numeric_limits<float>::infinity()},
                      DistanceCase{"minusInfinite", -std::numeric_limits<float>::infinity()}),
    testsupport::RowName());

// Distances the carousel can work with, however odd: it shows cells and takes touches.
struct UsableDistanceCase {
  const char* label;
  float distance;
};

class UsableDistance : public CarouselFixtureT<::testing::TestWithParam<UsableDistanceCase>> {};

TEST_P(UsableDistance, ShowsCellsAndTakesTouches) {
  BelowLayer* below = addBelowLayer(scene());
  auto* adapter = new RecordingAdapter();
  // Negative values lay the cells out from right to left; 1e-30 puts their centres practically on
  // one spot. Neither is zero, NaN or infinite, so neither may be refused.
  adapter->distance = GetParam().distance;
  KRTTableView* view = makeCarousel(adapter);
  EXPECT_FALSE(view->isDistanceUnusable());
  EXPECT_FALSE(shownIndexes(view).empty());
  down(kBetweenCells, kRowY);
  up(kBetweenCells, kRowY);
  EXPECT_EQ(0, below->began) << "taken by the carousel";
}

INSTANTIATE_TEST_SUITE_P(Carousel, UsableDistance,
                         ::testing::Values(UsableDistanceCase{"negative", -100.0f},
                                           UsableDistanceCase{"tiny", 1e-30f}),
                         testsupport::RowName());

// The count walked is the adapter's up to 100,000, and 100,000 for anything above.
struct CountCase {
  const char* label;
  unsigned int count;
  // How many times one layout must ask the adapter for a cell's width, which shows how many
  // indexes were walked.
  unsigned long widthsPerUpdate;
};

class WalkedCount : public CarouselFixtureT<::testing::TestWithParam<CountCase>> {};

TEST_P(WalkedCount, IsTheAdaptersUpToOneHundredThousand) {
  auto* adapter = new RecordingAdapter();
  adapter->count = GetParam().count;
  KRTTableView* view = makeCarousel(adapter);
  // Creation already laid the row out once, so the counter starts again here to measure the reload
  // alone.
  adapter->widthCalls = 0;
  view->reloadData();
  EXPECT_EQ(GetParam().widthsPerUpdate, adapter->widthCalls);
}

// The limit is tested at 100000 and one above it. 4294967295 is what -1 becomes as an unsigned
// int, and it must be cut to the limit like any other large count.
INSTANTIATE_TEST_SUITE_P(Carousel, WalkedCount,
                         ::testing::Values(CountCase{"none", 0, 0}, CountCase{"seven", 7, 7},
                                           CountCase{"theLimit", 100000, 100000},
                                           CountCase{"oneAbove", 100001, 100000},
                                           CountCase{"minusOne", 4294967295u, 100000}),
                         testsupport::RowName());

TEST_F(CarouselFixture, AHugeCountIsWalkedAsOneHundredThousand) {
  android_log::Capture log;
  auto* adapter = new RecordingAdapter();
  adapter->count = 4294967295u;  // a script's -1
  KRTTableView* view = makeCarousel(adapter);
  // Creation must get by with a single walk; a second one would double this number.
  EXPECT_EQ(100000u, adapter->widthCalls) << "one update walks at most 100,000 indexes";
  EXPECT_EQ((Indexes{0, 1, 2}), shownIndexes(view));
  // The last index the limit allows. The offset is -9,999,900, still within the 16,777,216 up to
  // which a float holds every whole number, so the cells land exactly. Cells 99997 and 99998 are
  // to its left, and nothing follows on its right.
  view->setSelectCellIdx(99999, false);
  EXPECT_EQ((Indexes{99997, 99998, 99999}), shownIndexes(view));
  // The index is checked against the limited count, not the adapter's, and the log line gives the
  // limited count too.
  view->setSelectCellIdx(100000, false);
  EXPECT_TRUE(log.has(" 索引值超出数组长度, 数组长度:100000, "));
  size_t lines = 0;
  for (const auto& line : log.lines())
    if (line.text.find("only the first 100000") != std::string::npos) ++lines;
  EXPECT_EQ(1u, lines) << "logged once";
}

TEST_F(CarouselFixture, NoCellFromTheAdapterBreaksTouchHandlingForGood) {
  BelowLayer* below = addBelowLayer(scene());
  auto* adapter = new RecordingAdapter();
  // The adapter reports a count but answers no cell when asked for one.
  adapter->giveCells = false;
  KRTTableView* view = makeCarousel(adapter);
  EXPECT_TRUE(view->isBroken());
  EXPECT_TRUE(shownIndexes(view).empty());
  // From here on the adapter behaves again, which separates the two effects: the layout recovers
  // with the reload, the touch handling does not.
  adapter->giveCells = true;
  view->reloadData();
  EXPECT_FALSE(shownIndexes(view).empty()) << "cells come again";
  down(kBetweenCells, kRowY);
  up(kBetweenCells, kRowY);
  EXPECT_EQ(1, below->began) << "still refused after the reload";
}

TEST_F(CarouselFixture, AReloadDuringATouchForgetsTheTouchedCell) {
  auto* adapter = new RecordingAdapter();
  adapter->dropReused = true;  // recycled cells die at the end of the frame
  KRTTableView* view = makeCarousel(adapter);
  down(cellCentreX(1), kRowY);
  // Establishes that the carousel does remember cell 1; otherwise the null check after the reload
  // would prove nothing.
  ASSERT_EQ(view->cellAtIdx(1), view->getTouchedCell());
  view->reloadData();
  EXPECT_EQ(nullptr, view->getTouchedCell());
  // Lets the frame end, so that the old cells are really gone before the moves arrive. A pointer
  // kept to the touched cell would now be dangling.
  drawFrames(1);
  adapter->clearCalls();
  move(cellCentreX(1) - 30, kRowY);
  move(cellCentreX(1) - 60, kRowY);
  EXPECT_TRUE(adapter->callsOf("unhighlight").empty()) << "the recycled cell is not touched";
  // The full 60 points count. With the touched cell forgotten there is no 20-point limit left to
  // pass, so the first move already drags the row.
  EXPECT_FLOAT_EQ(-60.0f, offsetX(view)) << "the row follows the finger at once";
  up(cellCentreX(1) - 60, kRowY);
  run(0.2f);
  // At -60 cell 1 is 40 from the centre and cell 0 is 60, so the release settles on cell 1.
  EXPECT_FLOAT_EQ(-100.0f, offsetX(view));
}

TEST_F(CarouselFixture, DestroyingTheCarouselDestroysItsAdapterAndEndsTheGlide) {
  bool destroyed = false;
  auto* adapter = new RecordingAdapter();
  adapter->destroyed = &destroyed;
  KRTTableView* view = makeCarousel(adapter);
  // Keeps the carousel alive through its removal, so that the release below is a step of its own
  // in taking it down.
  view->retain();
  Node* container = view->getScrollView()->getContainer();
  container->retain();  // someone keeps the container beyond the carousel
  drag(kBetweenCells, kRowY, -130);
  up(kBetweenCells - 130, kRowY);
  // Passing false leaves the running actions in place, so the glide is still on the container when
  // the carousel goes. Ending it is then up to the carousel's destruction.
  view->removeFromParentAndCleanup(false);  // leaves the glide in place
  view->release();
  // Drops references that are still waiting in the pool; until then the carousel could outlive the
  // release above.
  AutoreleasePool::getInstance()->clear();
  EXPECT_TRUE(destroyed);
  // The container outlives the carousel here, so an action left on it would later call back into
  // an object that no longer exists.
  EXPECT_EQ(0u, container->numberOfRunningActions()) << "no end call may reach the freed carousel";
  container->release();
  // More than a glide's length of frames, so that a late call would happen inside this test.
  run(0.2f);
}

TEST_F(CarouselFixture, ReplacingTheAdapterDestroysTheOldOne) {
  bool first = false, second = false;
  auto* a = new RecordingAdapter();
  // The adapter's destructor writes through this pointer, so the flag has to outlive the adapter.
  a->destroyed = &first;
  KRTTableView* view = makeCarousel(a);
  auto* b = new RecordingAdapter();
  b->destroyed = &second;
  // Setting the adapter already in place must be a no-op. Destroying the old one without comparing
  // first would leave the carousel with a freed adapter.
  view->setDelegate(a);
  EXPECT_FALSE(first) << "the same adapter again is kept";
  view->setDelegate(b);
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_EQ(b, view->getDelegate());
  // The carousel goes here, while the flags the adapter's destructor sets are still alive.
  view->removeFromParentAndCleanup(true);
  AutoreleasePool::getInstance()->clear();
  EXPECT_TRUE(second) << "the adapter in place goes with the carousel";
}

TEST_F(CarouselFixture, UninitialisedCarouselAnswersEmptyWithALogLine) {
  android_log::Capture log;
  // Made with new and a plain init, so it has neither an adapter nor a view size. Each call below
  // must return its empty answer and must not touch what was never set up.
  auto* view = new KRTTableView();
  view->init();
  view->autorelease();
  scene()->addChild(view);
  view->reloadData();
  view->updateCellAtIndex(0);
  view->setSelectCellIdx(0, true);
  EXPECT_EQ(nullptr, view->cellAtIdx(0));
  EXPECT_EQ(nullptr, view->dequeueCell());
  EXPECT_EQ(-1, view->getSelectCellIdx());
  // A touch has to come through without a crash as well; it is not among the methods that must
  // log.
  down(10, 10);
  up(10, 10);
  // Every call above has to be in the log under its own method name. A new guarded method needs a
  // call above and an entry here.
  for (const char* method : {"reloadData", "updateCellAtIndex", "setSelectCellIdx", "cellAtIdx", "dequeueCell",
                             "getSelectCellIdx"})
    EXPECT_TRUE(log.contains(std::string("KRTTableView::") + method)) << method;
}

TEST_F(CarouselFixture, DequeuedCellsLiveToTheEndOfTheFrame) {
  auto* adapter = new RecordingAdapter();
  // The adapter then never takes cells from the free list, so the count read below shows exactly
  // what the jump recycled.
  adapter->reuse = false;
  KRTTableView* view = makeCarousel(adapter);
  // At -600 the view shows cells 4 to 6, none of which was shown before, so all three of the first
  // cells leave it.
  view->setSelectCellIdx(6, false);
  size_t free = view->getFreeCellCount();
  ASSERT_EQ(3u, free) << "cells 0 to 2 left the view";
  TableViewCell* cell = view->dequeueCell();
  ASSERT_NE(nullptr, cell);
  EXPECT_EQ(free - 1, view->getFreeCellCount());
  EXPECT_EQ(TableViewCell::kInvalidIndex, cell->getIdx()) << "reset when recycled";
  EXPECT_EQ(nullptr, cell->getParent());
  // The caller needs its own reference to keep the cell beyond the pool's next clearing.
  cell->retain();
  AutoreleasePool::getInstance()->clear();
  // The cell came out of the list with its last reference in the autorelease pool; once that is
  // dropped only the retain above remains. A higher count would mean that the carousel still holds
  // on to it.
  EXPECT_EQ(1u, cell->getReferenceCount()) << "only the caller's reference is left";
  cell->release();
}


// ---------------------------------------------------------------------------------------------
// Buttons inside cells
// ---------------------------------------------------------------------------------------------

class TapCounter : public Ref {
 public:
  void onTap(Ref*) { ++taps; }
  int taps = 0;
};

// Every cell holds a menu with one item covering the cell.
struct ButtonCells {
  // The lambda stored in the adapter keeps a pointer to this object, so the object must not be
  // copied or moved, and must exist for as long as cells are filled. It also has to be set up
  // before makeCarousel, which fills the first cells.
  explicit ButtonCells(RecordingAdapter* adapter) {
    counter = new TapCounter();
    adapter->fillCell = [this, adapter](TableViewCell* cell, unsigned int) {
      if (cell->getChildrenCount() > 0) return;  // a reused cell keeps its button
      MenuItem* item = MenuItem::create(counter, menu_selector(TapCounter::onTap));
      item->SetClickMusicName(nullptr);
      // As large as the cell, so that any touch on the cell is also a touch on the button.
      item->setContentSize(Size(adapter->cellWidth, adapter->cellHeight));
      item->setAnchorPoint(Vec2(0, 0));
      Menu* menu = Menu::createWithItem(item);
      menu->setPosition(0, 0);
      cell->addChild(menu);
      menus.push_back(menu);
    };
  }
  ~ButtonCells() { counter->release(); }
  // Owned: created with one reference, which the destructor gives back.
  TapCounter* counter;
  // Borrowed pointers in the order the cells were made, so after creation menus[0] is in cell 0
  // and menus[1] in cell 1. They dangle once their cells are destroyed, so tests that drop reused
  // cells must not walk this list afterwards.
  std::vector<Menu*> menus;
};

struct ButtonCase {
  const char* label;
  std::vector<Vec2> moves;  // relative to where the finger went down (on cell 1's button)
  int taps;
  float offsetBeforeRelease;
};

class ButtonInACell : public CarouselFixtureT<::testing::TestWithParam<ButtonCase>> {};

TEST_P(ButtonInACell, KeepsTheTouchWithin20PointsSideways) {
  auto* adapter = new RecordingAdapter();
  ButtonCells buttons(adapter);
  KRTTableView* view = makeCarousel(adapter);
  float x = cellCentreX(1), y = kRowY;
  down(x, y);
  ASSERT_NE(nullptr, view->getTrackedLayer()) << "the button's menu claimed the touch";
  for (const Vec2& m : GetParam().moves) move(x + m.x, y + m.y);
  // Read before the finger lifts, because the release would start a glide and change the offset.
  EXPECT_FLOAT_EQ(GetParam().offsetBeforeRelease, offsetX(view));
  // Without any moves the finger lifts where it went down.
  const Vec2 last = GetParam().moves.empty() ? Vec2() : GetParam().moves.back();
  up(x + last.x, y + last.y);
  EXPECT_EQ(GetParam().taps, buttons.counter->taps);
  EXPECT_EQ(nullptr, view->getTrackedLayer());
  for (Menu* menu : buttons.menus) EXPECT_EQ(kMenuStateWaiting, menu->getMenuSate());
  // Only the selection from creation is there, although the touch was on cell 1 and cell 0 is the
  // centred one.
  EXPECT_EQ((Strings{"-1>0"}), adapter->selections) << "a tap selects nothing by itself";
}

// The step that passes 20 points cancels the button and already moves the row: 21 and then 20 more
// give 41. Coming back does not revive the button: -25 and then +20 leave the offset at -5, with
// no tap. Going 60 up leaves the button without moving sideways, so neither happens.
INSTANTIATE_TEST_SUITE_P(
    Carousel, ButtonInACell,
    ::testing::Values(ButtonCase{"tap", {}, 1, 0},
                      ButtonCase{"twentyPointsSidewaysStays", {{10, 0}, {20, 0}}, 1, 0},
                      ButtonCase{"twentyOnePointsCancelsAndDrags", {{21, 0}, {41, 0}}, 0, 41},
                      ButtonCase{"backWithinTwentyAfterLeavingStillDrags", {{-25, 0}, {-5, 0}}, 0, -5},
                      ButtonCase{"offTheButtonVerticallyNeitherTapsNorDrags", {{0, 60}}, 0, 0}),
    testsupport::RowName());

TEST_F(CarouselFixture, LayersInCellsTakeTouchesOnlyThroughTheCarousel) {
  auto* adapter = new RecordingAdapter();
  ButtonCells buttons(adapter);
  // Made before it is in the running scene: its menus register as they enter with it.
  KRTTableView* view = KRTTableView::create(adapter, Size(320, 200));
  view->setPosition(80, 60);
  scene()->addChild(view);
  ASSERT_EQ(3u, buttons.menus.size());
  TouchDispatcher* dispatcher = Director::getInstance()->getTouchDispatcher();
  // Were a menu registered with the dispatcher itself, it could get touches past the carousel, and
  // its button could fire during a drag.
  for (Menu* menu : buttons.menus) EXPECT_EQ(nullptr, dispatcher->findHandler(menu));
  // At -130 cell 3's left edge is at 370, inside the view, while cell 0 is still shown up to x
  // 150. No cell is free for reuse, so a fourth one is made, this time while the carousel is
  // already in the running scene.
  drag(kBetweenCells, kRowY, -130);  // a new cell with its button comes into view
  ASSERT_EQ(4u, buttons.menus.size());
  EXPECT_EQ(nullptr, dispatcher->findHandler(buttons.menus.back()));
  up(kBetweenCells - 130, kRowY);
}

TEST_F(CarouselFixture, UpdatingACellCancelsTheButtonThatTracksTheTouch) {
  auto* adapter = new RecordingAdapter();
  ButtonCells buttons(adapter);
  KRTTableView* view = makeCarousel(adapter);
  down(cellCentreX(0), kRowY);
  Layer* tracked = view->getTrackedLayer();
  ASSERT_NE(nullptr, tracked);
  // Cell 2 is not the one being touched. Any update of a cell ends the button's touch, not only an
  // update of the cell the button is in.
  view->updateCellAtIndex(2);
  EXPECT_EQ(nullptr, view->getTrackedLayer());
  EXPECT_EQ(kMenuStateWaiting, static_cast<Menu*>(tracked)->getMenuSate());
  up(cellCentreX(0), kRowY);
  EXPECT_EQ(0, buttons.counter->taps);
}

TEST_F(CarouselFixture, AReloadDuringATouchOnAButtonCancelsItAndNothingReachesTheOldCell) {
  auto* adapter = new RecordingAdapter();
  adapter->dropReused = true;  // the old cells and their menus die at the end of the frame
  ButtonCells buttons(adapter);
  KRTTableView* view = makeCarousel(adapter);
  down(cellCentreX(1), kRowY);
  auto* menu = static_cast<Menu*>(view->getTrackedLayer());
  ASSERT_NE(nullptr, menu);
  // Keeps the menu readable after the reload has recycled its cell.
  menu->retain();
  view->reloadData();
  EXPECT_EQ(nullptr, view->getTrackedLayer());
  EXPECT_EQ(nullptr, view->getTouchedCell());
  EXPECT_EQ(kMenuStateWaiting, menu->getMenuSate()) << "its touch was cancelled";
  menu->release();
  // The reference was given back just before, so with the end of this frame nothing of the old
  // cell is held here, and the events below must find their way without it.
  drawFrames(1);
  move(cellCentreX(1) + 5, kRowY);
  up(cellCentreX(1) + 5, kRowY);
  EXPECT_EQ(0, buttons.counter->taps);
  run(0.2f);
  // Without a touched cell the row follows even the 5 points of the last move; the release brings
  // it back to cell 0.
  EXPECT_FLOAT_EQ(0.0f, offsetX(view));
}

// ---------------------------------------------------------------------------------------------
// One touch at a time, reloads during a glide, widths that place nothing
// ---------------------------------------------------------------------------------------------

// Finger 1 goes down on cell 0's button; finger 2 comes down elsewhere and is refused. Finger 1's
// touch stays as it was: its button fires when it lifts, the cell is unhighlighted, and the next
// tap on the same button fires again.
struct SecondTouchCase {
  const char* label;
  float x2;        // where finger 2 goes down (scene x, on the row's height)
  float y2;
  float moveBy;    // finger 1 then moves sideways by this much before lifting
  int taps0;       // cell 0's button taps after finger 1 lifts
};

class SecondTouch : public CarouselFixtureT<::testing::TestWithParam<SecondTouchCase>> {};

TEST_P(SecondTouch, IsRefusedAndChangesNothingOfTheFirst) {
  const SecondTouchCase& c = GetParam();
  auto* adapter = new RecordingAdapter();
  ButtonCells buttons(adapter);
  KRTTableView* view = makeCarousel(adapter);
  // The check further down reads the menu in cell 1, so at least two must exist.
  ASSERT_GE(buttons.menus.size(), 2u);
  BelowLayer* below = addBelowLayer(scene());
  down(cellCentreX(0), kRowY, 1);
  Layer* tracked = view->getTrackedLayer();
  ASSERT_EQ(buttons.menus[0], tracked);
  // The last argument tells the fingers apart; finger 1 is still down at this point.
  down(c.x2, c.y2, 2);
  EXPECT_EQ(tracked, view->getTrackedLayer());
  EXPECT_EQ(kMenuStateWaiting, buttons.menus[1]->getMenuSate());
  EXPECT_EQ(1, below->began) << "refused: it went on to the layer below";
  // With moveBy 0 this is still a move event, one that goes nowhere, and it must not disturb the
  // button either.
  move(cellCentreX(0) + c.moveBy, kRowY, 1);
  up(cellCentreX(0) + c.moveBy, kRowY, 1);
  // Finger 2 lifts after finger 1, and its end must not reach the carousel as if it were the first
  // touch.
  up(c.x2, c.y2, 2);
  EXPECT_EQ(c.taps0, buttons.counter->taps);
  EXPECT_EQ((Strings{"highlight 0"}), adapter->callsOf("highlight"));
  EXPECT_EQ((Strings{"unhighlight 0"}), adapter->callsOf("unhighlight"));
  for (Menu* menu : buttons.menus) EXPECT_EQ(kMenuStateWaiting, menu->getMenuSate());
  // Gives any glide after the release time to finish, so the last tap finds cell 0 at rest in the
  // centre.
  run(0.3f);
  down(cellCentreX(0), kRowY, 3);
  up(cellCentreX(0), kRowY, 3);
  EXPECT_EQ(c.taps0 + 1, buttons.counter->taps) << "cell 0's button works again";
}

// Finger 2 lands on the button of cell 1, above and right of the view, or left of it. The ten
// points finger 1 moves in the last case are within the limit of 20, so its tap still counts.
INSTANTIATE_TEST_SUITE_P(
    Carousel, SecondTouch,
    ::testing::Values(SecondTouchCase{"on_cell_one_button", 340, kRowY, 0, 1},
                      SecondTouchCase{"outside_the_view", 460, 300, 0, 1},
                      SecondTouchCase{"outside_then_ten_points_sideways", 20, kRowY, 10, 1}),
    testsupport::RowName());

TEST_F(CarouselFixture, AReloadDuringAGlideStopsItAndStartsTheRowAtZero) {
  auto* adapter = new RecordingAdapter();
  KRTTableView* view = makeCarousel(adapter);
  view->setSelectCellIdx(4, true);
  // Two frames, because the first only starts the action; now the row is really under way towards
  // -400.
  drawFrames(2);
  ASSERT_TRUE(view->isGliding());
  view->reloadData();
  EXPECT_FALSE(view->isGliding());
  // Long enough for the abandoned glide to have reached its target if it were still running.
  run(0.3f);
  EXPECT_FLOAT_EQ(0.0f, offsetX(view));
  EXPECT_EQ(0, view->getSelectCellIdx());
  EXPECT_EQ(0, view->getCurCellIndex());
  EXPECT_EQ((Indexes{0, 1, 2}), shownIndexes(view));
}

// A reload from inside the adapter's tableCellAtIndex lays the row out anew; the cell the outer
// call answers waits for reuse. No index is ever shown twice.
TEST_F(CarouselFixture, AReloadFromInsideTableCellAtIndexShowsEachIndexOnce) {
  auto* adapter = new RecordingAdapter();
  KRTTableView* view = makeCarousel(adapter);
  unsigned int reloadAt = 1;
  int reloads = 0;
  adapter->fillCell = [&](TableViewCell*, unsigned int index) {
    // The reload asks for the same index again from inside this call, so without the second
    // condition it would recurse without end.
    if (index != reloadAt || reloads > 0) return;
    ++reloads;
    view->reloadData();
  };
  // The lambda is installed only after creation, so this request for cell 1 is the first to
  // trigger the reload, in the middle of the outer update.
  view->updateCellAtIndex(1);
  EXPECT_EQ(1, reloads);
  EXPECT_EQ((Indexes{0, 1, 2}), shownIndexes(view));
  // The cell the outer call returns is late: the inner reload has already placed a cell 1. If it
  // were added as well, there would be four children.
  EXPECT_EQ(3u, view->getScrollView()->getContainer()->getChildrenCount()) << "no cell left over in the row";
  // The same from the walk of a drag: cell 3 coming into sight reloads the row.
  reloadAt = 3;
  // Lets the lambda reload once more for the second half of the test.
  reloads = 0;
  drag(kBetweenCells, kRowY, -130);
  EXPECT_EQ(1, reloads);
  EXPECT_FLOAT_EQ(0.0f, offsetX(view));
  EXPECT_EQ((Indexes{0, 1, 2}), shownIndexes(view));
  EXPECT_EQ(3u, view->getScrollView()->getContainer()->getChildrenCount());
  up(kBetweenCells - 130, kRowY);
  run(0.3f);
  Indexes shown = shownIndexes(view);
  // A strictly rising list cannot contain an index twice, whichever cells the row settled on.
  for (size_t k = 1; k < shown.size(); ++k) EXPECT_LT(shown[k - 1], shown[k]);
}

struct WidthCase {
  const char* label;
  float width;
};

class UnusableWidth : public CarouselFixtureT<::testing::TestWithParam<WidthCase>> {};

// Pairs a bad width with the largest count, so the carousel is up against both limits at once: no
// cell may be made for any index.
TEST_P(UnusableWidth, PlacesNoCellAndIsLoggedOnce) {
  android_log::Capture log;
  auto* adapter = new RecordingAdapter();
  adapter->count = 4294967295u;  // a script's -1
  adapter->cellWidth = GetParam().width;
  KRTTableView* view = makeCarousel(adapter);
  // Creation, the drag and the release all give the carousel occasion to ask for widths again, yet
  // the problem may be logged only once.
  drag(kBetweenCells, kRowY, -130);
  up(kBetweenCells - 130, kRowY);
  run(0.3f);
  EXPECT_EQ(0u, adapter->cellsMade);
  EXPECT_TRUE(shownIndexes(view).empty());
  size_t lines = 0;
  for (const auto& line : log.lines())
    if (line.text.find("negative or not finite") != std::string::npos) ++lines;
  EXPECT_EQ(1u, lines);
}

INSTANTIATE_TEST_SUITE_P(Carousel, UnusableWidth,
                         ::testing::Values(WidthCase{"nan", std::numeric_limits<float>::quiet_NaN()},
                                           WidthCase{"infinite", std::numeric_limits<float>::infinity()},
                                           WidthCase{"negative", -80.0f}),
                         testsupport::RowName());

}  // namespace
