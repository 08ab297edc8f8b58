// Scroll views and table views through the real touch dispatcher (headless director): drags,
// refusals, glides, bounce, animated offsets, the shown-cell list, reuse, touched cells, and a
// steady scroll that allocates nothing.
#include "engine/2d/Layer.h"
#include "engine/2d/Scene.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/ScriptEngineManager.h"
#include "engine/director/Director.h"
#include "engine/extensions/ScrollView.h"
#include "engine/extensions/TableView.h"
#include "support/AllocationCounter.h"
#include "support/TableTestSupport.h"
#include "support/RowName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <memory>

using namespace engine;
using testsupport::Finger;
using testsupport::RecordingDelegate;
using testsupport::RecordingSource;
using testsupport::TableLog;
using testsupport::TouchCatcher;

namespace {

// Drives scroll and table views with simulated fingers and frame steps, then checks their offsets,
// held touches and shown cells. makeTable() gives the source and the delegate one shared log, so
// m_log keeps the calls of both in the order they came. Tests that need another source build their
// table by hand and leave the log out. The script tests put their own script engine in place
// before they make a view, and restore the previous one before the base tear-down runs.
class TableTest : public testsupport::TableSceneFixture {
 protected:
  // A 100 x 100 scroll view at (100, 100) over a container of `content`, not yet on the scene.
  static ScrollView* scrollView(Size content) {
    ScrollView* sv = ScrollView::create(Size(100, 100));
    sv->setContainerSize(content);
    sv->setPosition(100, 100);
    return sv;
  }
  // A vertical top-down table of `count` cells 100 x 40 in a 100 x 120 view at (50, 40).
  TableView* makeTable(unsigned int count, bool withDelegate = true) {
    m_pSource = new RecordingSource(count, Size(100, 40), &m_log);
    TableView* t = TableView::create(m_pSource, Size(100, 120));
    // The view covers y 40..160 of the scene, room for three rows of 40: the first takes 120..160,
    // the second 80..120, the third 40..80.
    t->setPosition(50, 40);
    t->setVerticalFillOrder(TableViewVerticalFillOrder::TopDown);
    if (withDelegate) {
      m_pDelegate = new RecordingDelegate(&m_log);
      t->setDelegate(m_pDelegate);
    }
    m_pScene->addChild(t);
    // By now the first cells have been asked for. Those lines are dropped so that a test's
    // expectations start from its own first action.
    m_log.clear();
    return t;
  }

  TableLog m_log;
  RecordingSource* m_pSource = nullptr;
  RecordingDelegate* m_pDelegate = nullptr;
};

// [SECTION] scroll view geometry and touches

TEST_F(TableTest, ScrollViewMakesAContainerWhenGivenNoneAndTakesAGivenOne) {
  ScrollView* plain = ScrollView::create(Size(100, 80));
  ASSERT_NE(plain->getContainer(), nullptr);
  EXPECT_EQ(plain->getContainer()->getParent(), plain);
  EXPECT_EQ(plain->getViewSize(), Size(100, 80));
  EXPECT_EQ(plain->getTouchPriority(), ScrollView::kTouchPriority);

  Node* mine = Node::create();
  ScrollView* given = ScrollView::create(Size(100, 80), mine);
  EXPECT_EQ(given->getContainer(), mine);
  Node* child = Node::create();
  given->addChild(child);
  EXPECT_EQ(child->getParent(), mine) << "content goes into the container";
}

TEST_F(TableTest, ADragMovesTheContainerInTheScrollDirectionOnly) {
  ScrollView* sv = scrollView(Size(400, 400));
  sv->setDirection(ScrollViewDirection::Vertical);
  m_pScene->addChild(sv);
  Finger f(1);
  f.down(150, 150);
  EXPECT_TRUE(sv->isDragging());
  // The finger goes 30 left and 40 up. The 400 x 400 content has room on both axes, so the zero in
  // x comes from the direction setting.
  f.drag(150, 150, 120, 190, 4);
  EXPECT_EQ(sv->getContentOffset(), Vec2(0, 40)) << "only y follows the finger";
  EXPECT_TRUE(sv->isTouchMoved());
  f.up(120, 190);
  EXPECT_FALSE(sv->isDragging());
  EXPECT_TRUE(sv->getTouches().empty());
}

TEST_F(TableTest, WithoutBounceTheOffsetStaysInsideTheBounds) {
  ScrollView* sv = scrollView(Size(100, 300));
  sv->setBounceable(false);
  m_pScene->addChild(sv);
  // The lowest offset is view minus content, 100 - 300 = -200 in y and 100 - 100 = 0 in x, and the
  // highest is 0. So (-50, -500) becomes (0, -200).
  sv->setContentOffset(Vec2(0, -200));
  EXPECT_EQ(sv->getContentOffset(), Vec2(0, -200));
  sv->setContentOffset(Vec2(-50, -500));
  EXPECT_EQ(sv->getContentOffset(), Vec2(0, -200)) << "clamped to the minimum offset";
  sv->setContentOffset(Vec2(30, 40));
  EXPECT_EQ(sv->getContentOffset(), Vec2(0, 0));
}

TEST_F(TableTest, ABouncingDragPastTheEdgeMovesBackAfterTheFingerLifts) {
  ScrollView* sv = scrollView(Size(100, 300));
  sv->setDirection(ScrollViewDirection::Vertical);
  m_pScene->addChild(sv);
  Finger f(1);
  f.down(150, 110);
  f.drag(150, 110, 150, 150, 4);  // pulls the container up past its lower edge
  EXPECT_EQ(sv->getContentOffset().y, 40.0f);
  f.up(150, 150);
  frames(60);
  EXPECT_EQ(sv->getContentOffset(), Vec2(0, 0)) << "back at the maximum offset";
  EXPECT_FALSE(sv->isDecelerating());
}

TEST_F(TableTest, AfterADragTheContainerGlidesOnAndStops) {
  ScrollView* sv = scrollView(Size(100, 3000));
  sv->setDirection(ScrollViewDirection::Vertical);
  // The range is -2900..0. Starting near 0 would mix the glide with the bounce at the edge.
  sv->setContentOffset(Vec2(0, -2000));
  m_pScene->addChild(sv);
  Finger f(1);
  f.down(150, 120);
  f.drag(150, 120, 150, 180, 3);  // last step 20 points
  f.up(150, 180);
  float atRelease = sv->getContentOffset().y;
  EXPECT_TRUE(sv->isDecelerating());
  frames(5);
  float gliding = sv->getContentOffset().y;
  EXPECT_GT(gliding, atRelease);
  frames(200);
  EXPECT_FALSE(sv->isDecelerating());
  // Two readings five frames apart show real rest; the flag alone would not reveal an offset that
  // still creeps.
  float rest = sv->getContentOffset().y;
  frames(5);
  EXPECT_EQ(sv->getContentOffset().y, rest) << "at rest";
  EXPECT_GT(rest, gliding);
}

TEST_F(TableTest, TheStanceStepStopsTheGlide) {
  ScrollView* sv = scrollView(Size(100, 3000));
  sv->setContentOffset(Vec2(0, -2000));
  // A like drag without this call, in the test above, is still moving five frames after the
  // release.
  sv->SetStanceStep(1);
  m_pScene->addChild(sv);
  Finger f(1);
  f.down(150, 120);
  f.drag(150, 120, 150, 180, 3);
  f.up(150, 180);
  float atRelease = sv->getContentOffset().y;
  frames(10);
  EXPECT_EQ(sv->getContentOffset().y, atRelease);
}

TEST_F(TableTest, AnAnimatedOffsetArrivesAfterItsDurationAndReportsEachStep) {
  TableView* t = makeTable(30);
  int before = m_pDelegate->scrolls;
  // Thirty rows are 1200 high, so the top-down table starts at 120 - 1200 = -1080 and has 680 to
  // travel. Arriving within this call would mean the animation was skipped.
  t->setContentOffset(Vec2(0, -400), true);
  EXPECT_NE(t->getContentOffset().y, -400.0f);
  frames(8);
  EXPECT_EQ(t->getContentOffset(), Vec2(0, -400));
  EXPECT_GE(m_pDelegate->scrolls - before, 4);
}

struct RefusalCase {
  const char* label;
  std::function<void(ScrollView*, Node* parent)> prepare;
  float x, y;
};

class ScrollRefusalTest : public TableTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ScrollRefusalTest, TouchIsRefused) {
  Node* parent = Node::create();
  m_pScene->addChild(parent);
  ScrollView* sv = scrollView(Size(400, 400));
  parent->addChild(sv);
  GetParam().prepare(sv, parent);
  // Read after prepare(), which may leave fingers down: 0, 1 or 2 touches are held here, depending
  // on the case. A refusal shows as an unchanged count, not as an empty list.
  size_t before = sv->getTouches().size();
  Finger f(9);
  f.down(GetParam().x, GetParam().y);
  EXPECT_EQ(sv->getTouches().size(), before) << GetParam().label;
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, ScrollRefusalTest,
    ::testing::Values(
        RefusalCase{"outside_the_view", [](ScrollView*, Node*) {}, 250, 150},
        RefusalCase{"hidden_parent", [](ScrollView*, Node* p) { p->setVisible(false); }, 150, 150},
        RefusalCase{"touch_switched_off", [](ScrollView* sv, Node*) { sv->setTouchEnabled(false); }, 150, 150},
        RefusalCase{"a_touch_already_moving",
                    [](ScrollView*, Node*) {
                      // The finger is not lifted, so its touch is still held when finger 9 lands.
                      // The drag goes 20 sideways, short of a take-over, yet enough to count as
                      // moving.
                      Finger a(1);
                      a.down(150, 150);
                      a.drag(150, 150, 170, 170, 2);
                    },
                    160, 160},
        RefusalCase{"two_touches_already",
                    [](ScrollView*, Node*) {
                      Finger a(1), b(2);
                      a.down(120, 120);
                      b.down(180, 180);
                    },
                    150, 150}),
    testsupport::RowName());

TEST_F(TableTest, TwoTouchesZoomBetweenTheScaleLimits) {
  ScrollView* sv = ScrollView::create(Size(200, 200));
  sv->setContainerSize(Size(400, 400));
  sv->setPosition(100, 60);
  sv->setMinScale(0.5f);
  sv->setMaxScale(2.0f);
  m_pScene->addChild(sv);
  // A vertical pinch (sideways movement would make a plain scroll view take the touch over).
  Finger a(1), b(2);
  // The fingers start 50 apart, which stands for a scale of 1. Later they are 100 apart for 2,
  // then 150 apart for 3 before the limit, then 25 apart for 0.5, exactly the lower limit.
  a.down(200, 100);
  b.down(200, 150);
  EXPECT_EQ(sv->getTouches().size(), 2u);
  EXPECT_FALSE(sv->isDragging()) << "two fingers zoom, they do not drag";
  b.move(200, 200);  // twice as far apart
  EXPECT_FLOAT_EQ(sv->getZoomScale(), 2.0f);
  b.move(200, 250);  // three times: the limit keeps it at 2
  EXPECT_FLOAT_EQ(sv->getZoomScale(), 2.0f);
  b.move(200, 125);  // half the first distance
  EXPECT_FLOAT_EQ(sv->getZoomScale(), 0.5f);
  EXPECT_EQ(m_log.lines.size(), 0u);
  a.up(200, 100);
  b.up(200, 125);
  EXPECT_TRUE(sv->getTouches().empty());
}

TEST_F(TableTest, NestedScrollViewsShareTheTouchInPriorityOrder) {
  // A plain scroll view does not swallow: a layer below it at a later priority still gets the
  // touch while the finger moves less than 30 points sideways.
  TouchCatcher* below = testsupport::addTouchCatcher(m_pScene);
  ScrollView* sv = ScrollView::create(Size(200, 200));
  sv->setContainerSize(Size(800, 200));
  sv->setDirection(ScrollViewDirection::Horizontal);
  sv->setPosition(100, 60);
  m_pScene->addChild(sv);

  Finger f(1);
  f.down(200, 160);
  // The distance counts from where the finger went down, not from the last move: the next move is
  // only 1 point long but ends 31 away, and that starts the take-over.
  f.move(170, 160);  // exactly 30 sideways: still shared
  EXPECT_EQ(below->began, 1);
  EXPECT_EQ(below->moved, 1);
  EXPECT_EQ(sv->getStealState(), 0);
  f.move(169, 160);  // 31: taken over
  EXPECT_EQ(sv->getStealState(), 1);
  EXPECT_EQ(below->cancelled, 1);
  EXPECT_TRUE(sv->isDragging());
  EXPECT_EQ(sv->getTouches().size(), 1u);
  f.move(140, 160);
  EXPECT_EQ(below->moved, 1) << "the other handler no longer follows the touch";
  EXPECT_LT(sv->getContentOffset().x, 0.0f);
  f.up(140, 160);
  EXPECT_TRUE(sv->getTouches().empty());
}

TEST_F(TableTest, VerticalMovementNeverTakesAPlainScrollViewsTouchOver) {
  ScrollView* sv = ScrollView::create(Size(200, 200));
  sv->setContainerSize(Size(200, 800));
  sv->setPosition(100, 60);
  m_pScene->addChild(sv);
  Finger f(1);
  f.down(200, 100);
  f.drag(200, 100, 210, 250, 5);
  EXPECT_EQ(sv->getStealState(), 0);
  f.up(210, 250);
}

// [SECTION] table view cells

TEST_F(TableTest, OnlyTheVisibleCellsAreShownSortedAndInTheTree) {
  TableView* t = makeTable(100);
  EXPECT_EQ(testsupport::shownIndexes(t), (std::vector<unsigned int>{0, 1, 2}));
  EXPECT_EQ(t->getContainer()->getChildrenCount(), 3u);
  // Top-down: cell 0 sits at the top of the view.
  TableViewCell* c0 = t->cellAtIndex(0);
  ASSERT_NE(c0, nullptr);
  // The content is 100 x 40 = 4000 high with cell 0 at 3960..4000. At an offset of 120 - 4000 =
  // -3880 its top edge is at 120 in the view, 160 in the scene.
  Vec2 top = c0->convertToWorldSpace(Vec2(0, 40));
  EXPECT_EQ(top, Vec2(50, 160));

  // In the view, cell 0 moves from 80..120 to 130..170 and is out, while cell 1 at 90..130 still
  // shows 30 points. Cells 3 (10..50) and 4 (-30..10) come in.
  t->setContentOffset(t->getContentOffset() + Vec2(0, 50));  // scroll down by 50
  EXPECT_EQ(testsupport::shownIndexes(t), (std::vector<unsigned int>{1, 2, 3, 4}));
  EXPECT_EQ(t->getContainer()->getChildrenCount(), 4u);
  EXPECT_EQ(t->cellAtIndex(0), nullptr);
  EXPECT_EQ(m_log.with("recycle"), (std::vector<std::string>{"recycle 0"}));
  // Two cells come in and one goes out, so an empty queue also shows that cell 0 was recycled
  // before the new cells were asked for. In the other order it would still be waiting there.
  EXPECT_EQ(t->getReuseQueueSize(), 0u) << "cell 0 went to the queue and came back as cell 3 or 4";
}

TEST_F(TableTest, ScrollingThroughAllRowsMakesOnlyAScreenfulOfCells) {
  TableView* t = makeTable(500);
  // The 18500 points scrolled stay within the 19880 that 500 rows of 40 allow in a view of 120, so
  // the walk does not run past the end.
  for (int step = 0; step < 500; ++step) t->setContentOffset(t->getContentOffset() + Vec2(0, 37));
  EXPECT_LE(m_pSource->created, 5) << "cells are reused through the queue";
  std::vector<unsigned int> shown = testsupport::shownIndexes(t);
  ASSERT_FALSE(shown.empty());
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(shown[i], shown[i - 1] + 1);
  EXPECT_EQ(t->getContainer()->getChildrenCount(), shown.size());
}

// Cells without extent show nothing of the view: a table makes none of them, however many there
// are and wherever the offset goes. A size that is negative or not a number counts as none.
struct ExtentCase {
  const char* label;
  std::function<Size(unsigned int)> size;
  unsigned int maxCells;  // cells the table may make over the whole walk
};

class SizedSource : public RecordingSource {
 public:
  SizedSource(unsigned int count, std::function<Size(unsigned int)> size)
      : RecordingSource(count, Size::ZERO), m_size(std::move(size)) {}
  Size tableCellSizeForIndex(TableView*, unsigned int idx) override { return m_size(idx); }

 private:
  std::function<Size(unsigned int)> m_size;
};

class CellExtentTest : public TableTest, public ::testing::WithParamInterface<ExtentCase> {};

TEST_P(CellExtentTest, OnlyCellsThatCoverPartOfTheViewAreMade) {
  auto* source = new SizedSource(100000, GetParam().size);
  TableView* t = TableView::create(source, Size(100, 120));
  m_pScene->addChild(t);
  // In the sparse case the rows with a size lie directly on one another, since those between take
  // no room. At -200 the view covers 200..320 of the content, which is rows 5000, 6000 and 7000.
  for (Vec2 offset : {Vec2(0, 5), Vec2(0, -5), Vec2(0, 0), Vec2(0, -200), Vec2(0, 60)}) {
    t->setContentOffset(offset);
    for (TableViewCell* c : t->getShownCells()) {
      Size s = GetParam().size(c->getIdx());
      EXPECT_GT(s.height, 0.0f) << "cell " << c->getIdx() << " has no extent";
    }
  }
  // When no row has an extent, the shown list is empty and the loop above checks nothing. The
  // number of cells asked for, with its limit of 0, then decides the case.
  EXPECT_LE(static_cast<unsigned int>(source->asked), GetParam().maxCells);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CellExtentTest,
    ::testing::Values(ExtentCase{"no_size_at_all", [](unsigned int) { return Size::ZERO; }, 0},
                      ExtentCase{"negative_nan_and_infinite",
                                 [](unsigned int i) {
                                   const float bad[] = {-40.0f, std::nanf(""), INFINITY, -INFINITY};
                                   return Size(100, bad[i % 4]);
                                 },
                                 0},
                      ExtentCase{"a_row_in_a_thousand",
                                 [](unsigned int i) { return i % 1000 == 0 ? Size(100, 40) : Size::ZERO; }, 12}),
    testsupport::RowName());

TEST_F(TableTest, BottomUpFillOrderPutsCellZeroAtTheBottom) {
  auto* source = new RecordingSource(10, Size(100, 40));
  TableView* t = TableView::create(source, Size(100, 120));
  m_pScene->addChild(t);
  EXPECT_EQ(t->getVerticalFillOrder(), TableViewVerticalFillOrder::BottomUp);
  // Bottom-up, cell n lies at 40 x n. Top-down, ten rows make 400 and cell 0 lies at 400 - 40 =
  // 360.
  EXPECT_EQ(t->cellAtIndex(0)->getPosition(), Vec2(0, 0));
  EXPECT_EQ(t->cellAtIndex(2)->getPosition(), Vec2(0, 80));
  t->setVerticalFillOrder(TableViewVerticalFillOrder::TopDown);
  EXPECT_EQ(t->cellAtIndex(0)->getPosition(), Vec2(0, 360));
  // Rows 0 to 2 are still the ones in view although they now lie at 280..400, so the offset has
  // followed the content's new start.
  EXPECT_EQ(testsupport::shownIndexes(t), (std::vector<unsigned int>{0, 1, 2}));
}

TEST_F(TableTest, ReloadDataTakesTheNewCountAndRecyclesEveryCell) {
  TableView* t = makeTable(2);
  EXPECT_EQ(testsupport::shownIndexes(t), (std::vector<unsigned int>{0, 1}));
  m_pSource->setCount(10);
  t->reloadData();
  EXPECT_EQ(m_log.with("recycle"), (std::vector<std::string>{"recycle 1", "recycle 0"}));
  EXPECT_EQ(testsupport::shownIndexes(t), (std::vector<unsigned int>{0, 1, 2}));
  EXPECT_EQ(t->getContainerSize(), Size(100, 400));
  m_pSource->setCount(0);
  t->reloadData();
  EXPECT_TRUE(t->getShownCells().empty());
  EXPECT_EQ(t->getContainer()->getChildrenCount(), 0u);
}

TEST_F(TableTest, UpdateCellAtIndexAsksForThatCellAgainAndIgnoresBadIndexes) {
  TableView* t = makeTable(5);
  TableViewCell* before = t->cellAtIndex(1);
  m_log.clear();
  t->updateCellAtIndex(1);
  // Recycling has to come first: the cell is then in the queue when the source is asked for row 1
  // again, which is how the same object comes back.
  EXPECT_EQ(m_log.lines, (std::vector<std::string>{"recycle 1", "cell 1"}));
  EXPECT_EQ(t->cellAtIndex(1), before) << "the recycled cell came back from the queue";
  m_log.clear();
  t->updateCellAtIndex(5);
  t->updateCellAtIndex(TableViewCell::kInvalidIndex);
  EXPECT_TRUE(m_log.lines.empty());
}

TEST_F(TableTest, DequeueCellGivesTheOldestRecycledCellOrNull) {
  TableView* t = makeTable(20);
  EXPECT_EQ(t->dequeueCell(), nullptr);
  m_pSource->setCount(0);
  t->reloadData();
  ASSERT_EQ(t->getReuseQueueSize(), 3u);
  TableViewCell* c = t->dequeueCell();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->getIdx(), TableViewCell::kInvalidIndex) << "recycled cells are reset";
  EXPECT_EQ(t->getReuseQueueSize(), 2u);
}

TEST_F(TableTest, ATapOnACellHighlightsAndReportsIt) {
  TableView* t = makeTable(20);
  Finger f(1);
  f.down(100, 100);  // the second row from the top (view 40..160, rows of 40)
  f.up(100, 100);
  EXPECT_EQ(m_log.lines, (std::vector<std::string>{"highlight 1", "unhighlight 1", "touched 1",
                                                   "finished 100,100 100,100"}));
  EXPECT_EQ(t->getTouchedCell(), nullptr);
}

TEST_F(TableTest, ADragUnhighlightsTheCellAndReportsNoTouch) {
  makeTable(20);
  Finger f(1);
  f.down(100, 100);
  f.drag(100, 100, 100, 120, 2);
  f.up(100, 120);
  // with() must not match in the middle of a line here, because the log also holds "unhighlight
  // 1", which contains the text looked for.
  EXPECT_EQ(m_log.with("highlight"), (std::vector<std::string>{"highlight 1"}));
  EXPECT_EQ(m_log.with("unhighlight"), (std::vector<std::string>{"unhighlight 1"}));
  EXPECT_TRUE(m_log.with("touched").empty());
}

TEST_F(TableTest, ASecondFingerUnhighlightsTheTouchedCell) {
  TableView* t = makeTable(20);
  Finger a(1), b(2);
  a.down(100, 100);
  b.down(120, 90);
  EXPECT_EQ(m_log.with("unhighlight"), (std::vector<std::string>{"unhighlight 1"}));
  EXPECT_EQ(t->getTouchedCell(), nullptr);
  a.up(100, 100);
  b.up(120, 90);
  EXPECT_TRUE(m_log.with("touched").empty());
}

TEST_F(TableTest, ATableSwallowsTheTouchesItClaims) {
  TouchCatcher* below = testsupport::addTouchCatcher(m_pScene);
  makeTable(20);
  Finger f(1);
  f.down(100, 130);
  EXPECT_EQ(below->began, 0);
  f.up(100, 130);
  Finger g(2);
  g.down(300, 300);  // outside the table
  EXPECT_EQ(below->began, 1);
  g.up(300, 300);
}

// [SECTION] frame cost

TEST_F(TableTest, ASteadyScrollAllocatesNothingOnceTheQueueIsWarm) {
  // A counter that is not running would also report 0, so the test stops here if counting is
  // inactive.
  ASSERT_TRUE(testsupport::allocationCountingActive());
  auto* source = new RecordingSource(100000, Size(100, 40));  // no log: it would allocate
  source->onCell = [](TableViewCell* cell, unsigned int) {
    // A reused cell still has its child, so a node is made only for a new cell, and that happens
    // during the warm-up.
    if (cell->getChildrenCount() == 0) cell->addChild(Node::create());
  };
  TableView* t = TableView::create(source, Size(100, 120));
  t->setPosition(50, 40);
  m_pScene->addChild(t);
  for (int i = 0; i < 200; ++i) {  // warm: a screenful of cells made, recycled and reused
    t->setContentOffset(t->getContentOffset() - Vec2(0, 13));
    frame();
  }
  int asked = source->asked;
  testsupport::AllocationScope scope;
  // 300 steps of 13 are 3900 points, about 97 rows of 40 and well over the 50 requests checked
  // below. Without that check a table that stopped scrolling would pass.
  for (int i = 0; i < 300; ++i) {
    t->setContentOffset(t->getContentOffset() - Vec2(0, 13));
    frame();
  }
  EXPECT_EQ(scope.count(), 0u);
  EXPECT_GT(source->asked - asked, 50) << "cells were recycled and asked for during the watch";
}

}  // namespace

namespace {

// The layer's script touch handling of a plain scroll view, stood in for by a hook that records
// the phases and answers began as told.
std::vector<std::string> g_scriptPhases;
// Returned for the began phase: 1 takes the touch, 0 refuses it. Being a global it outlives a
// test, so TearDown() sets it back to 1.
int g_scriptBeganAnswer = 1;
int recordingLayerTouch(Layer*, TouchPhase phase, Touch*, Event*) {
  // Indexed by the phase's number, so the names must keep the order of the TouchPhase values.
  const char* names[] = {"began", "moved", "ended", "cancelled"};
  g_scriptPhases.push_back(names[static_cast<int>(phase)]);
  return phase == TouchPhase::Began ? g_scriptBeganAnswer : 0;
}

// Stands in for the script host: answers the layers' touch calls as recordingLayerTouch does.
class RecordingTouchScript : public ScriptEngineProtocol {
 public:
  void onNativeObjectDestroyed(Ref*) override {}
  bool executeNodeEvent(Node*, NodeEvent) override { return false; }
  bool executeNodeUpdate(Node*, float) override { return false; }
  void garbageCollect() override {}
  int executeLayerTouch(Layer* layer, TouchPhase phase, Touch* touch, Event* event) override {
    return recordingLayerTouch(layer, phase, touch, event);
  }
};

// Puts a plain view at (100, 60) under a recording script engine. m_script goes away with the
// fixture, so the script manager must not keep its address beyond TearDown().
class ScriptTouchTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    g_scriptPhases.clear();
    m_previous = ScriptEngineManager::getInstance()->getScriptEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(&m_script);
    m_pView = ScrollView::create(Size(200, 200));
    m_pView->setContainerSize(Size(800, 800));
    m_pView->setPosition(100, 60);
    m_pScene->addChild(m_pView);
  }
  void TearDown() override {
    // Comes before the base tear-down, so whatever runs in there finds the former script engine
    // again.
    ScriptEngineManager::getInstance()->setScriptEngine(m_previous);
    g_scriptBeganAnswer = 1;
    TableTest::TearDown();
  }
  RecordingTouchScript m_script;
  ScriptEngineProtocol* m_previous = nullptr;
  ScrollView* m_pView = nullptr;
};

TEST_F(ScriptTouchTest, APlainScrollViewsScriptHandlerSeesTheTouchAndItsTakeOver) {
  Finger f(1);
  f.down(200, 160);
  f.move(185, 160);
  f.move(160, 160);  // 40 sideways: taken over, the script handler hears a cancel first
  f.up(160, 160);
  // The "ended" after the "cancelled" is expected: the view claims the touch again in the
  // take-over and follows the finger to its end.
  EXPECT_EQ(g_scriptPhases, (std::vector<std::string>{"began", "moved", "moved", "cancelled", "ended"}));
}

TEST_F(ScriptTouchTest, AScriptHandlerThatRefusesBeganKeepsTheViewStill) {
  g_scriptBeganAnswer = 0;
  Finger f(1);
  f.down(200, 160);
  f.drag(200, 160, 200, 60, 4);
  f.up(200, 60);
  EXPECT_EQ(m_pView->getContentOffset(), Vec2(0, 0));
  EXPECT_TRUE(m_pView->getTouches().empty());
  EXPECT_EQ(g_scriptPhases, (std::vector<std::string>{"began"}));
}

TEST_F(ScriptTouchTest, TablesLeaveTheScriptTouchHandlingAlone) {
  auto* source = new RecordingSource(10, Size(100, 40));
  TableView* t = TableView::create(source, Size(100, 120));
  t->setPosition(350, 60);
  m_pScene->addChild(t);
  Finger f(1);
  f.down(400, 100);
  // The table covers x 350..450 and the plain view ends at 300, so a recorded phase could only
  // come from the table. Moving 40 sideways would be a take-over in a plain view.
  f.drag(400, 100, 440, 60, 4);
  f.up(440, 60);
  EXPECT_TRUE(g_scriptPhases.empty());
}

}  // namespace
