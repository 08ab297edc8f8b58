// Table views in page mode through the real touch dispatcher (page turns, thresholds, clamping,
// sound, reports), page offsets of vertical tables, reloads and creation in page mode, and the
// table's robustness: no data source, a missing cell, ownership of one object in both roles,
// callbacks that remove the table or replace its objects, and touches that outlive their cell.
#include "engine/2d/Layer.h"
#include "engine/platform/AudioEngine.h"
#include "support/TableTestSupport.h"
#include "support/RowName.h"

#include <gtest/gtest.h>

using namespace engine;
using testsupport::Finger;
using testsupport::RecordingDelegate;
using testsupport::RecordingSource;
using testsupport::TableLog;
using testsupport::TouchCatcher;

namespace {

// The audio engine keeps one running record of calls, so the count covers everything since the
// last clearCalls, which SetUp runs before each test. A looping playback of the same path is left
// out.
int pageTurnSounds() {
  int n = 0;
  for (const AudioCall& c : AudioEngine::getInstance()->calls())
    if (c.action == "playEffect" && c.path == TableView::kPageTurnSound && !c.loop) ++n;
  return n;
}

// Five pages of 320 x 200 in a horizontal table of the same view size at (0, 0).
template <typename Base = ::testing::Test>
class PagedT : public testsupport::TableSceneFixtureT<Base> {
 protected:
  // The audio engine is a singleton whose record outlives a test; without the clear, sounds from
  // an earlier test would be counted in this one.
  void SetUp() override {
    testsupport::TableSceneFixtureT<Base>::SetUp();
    AudioEngine::getInstance()->clearCalls();
  }
  // Gives back a table already in the scene, with an empty log, so a test sees just the calls it
  // causes itself. The table owns the source and the delegate; the two fixture pointers are
  // borrowed and dangle once the table is destroyed or replaces the objects.
  TableView* makePaged(unsigned int pages = 5, ScrollViewDirection dir = ScrollViewDirection::Horizontal) {
    m_pSource = new RecordingSource(pages, Size(320, 200), &m_log);
    // Must come before create: creation loads the data at once and takes page mode from the source
    // at that moment.
    m_pSource->paged = true;
    TableView* t = TableView::create(m_pSource, Size(320, 200));
    t->setDirection(dir);
    m_pDelegate = new RecordingDelegate(&m_log);
    t->setDelegate(m_pDelegate);
    // The base class depends on a template parameter, so the compiler finds the inherited member
    // only when it is reached through this->.
    this->m_pScene->addChild(t);
    m_log.clear();
    return t;
  }
  // Positive dx moves the finger left, which asks for the next page. The touch starts at (200,
  // 100), inside the view, and covers the distance in 4 steps: 100 ends at x = 100, and 250 ends
  // at x = -50, outside the view. With 0 the finger stays in place, which makes a tap.
  void swipe(float dx) {
    Finger f(1);
    f.down(200, 100);
    f.drag(200, 100, 200 - dx, 100, 4);
    f.up(200 - dx, 100);
  }
  TableLog m_log;
  RecordingSource* m_pSource = nullptr;
  RecordingDelegate* m_pDelegate = nullptr;
};
using PagedTest = PagedT<>;

// [SECTION] page turns

struct TurnCase {
  const char* label;
  int startPage;
  float dx;  // finger travel to the left (negative: to the right)
  int page;  // the page afterwards
  // Whether the delegate hears a page index and the sound plays. It is separate from a change of
  // page: a swipe past an end of the table is reported although the page stays.
  bool reported;
};

class PageTurnTest : public PagedT<::testing::TestWithParam<TurnCase>> {};

// Each row starts on a settled page, swipes once and then compares four things: index, offset,
// delegate report with its sound, and the notice to the data source. The last two have conditions
// of their own, because a swipe can be reported without changing the page.
TEST_P(PageTurnTest, SwipeTurnsAtMostOnePageAndSnaps) {
  const TurnCase& c = GetParam();
  TableView* t = makePaged();
  // The 0 asks for a jump without animation, so the table already stands on the start page when
  // the finger comes down. Rows that start on page 0 get 1 too, since asking for the current page
  // counts as success.
  ASSERT_EQ(t->setPageIndex(c.startPage, 0), 1);
  // Moving to the start page has itself told the data source of a page; that line must not mix
  // with those of the swipe.
  m_log.clear();
  swipe(c.dx);
  // The snap is animated, so the offset is exact only after some frames have run.
  frames(10);
  EXPECT_EQ(t->getPageIndex(), c.page);
  // One page is 320 wide and the container moves left as pages advance: page 2 rests at x = -640.
  EXPECT_EQ(t->getContentOffset(), Vec2(-320.0f * c.page, 0)) << "snapped onto the page";
  EXPECT_EQ(t->getStanceStep(), 1);
  std::vector<std::string> reports = m_log.with("pageIdx");
  if (c.reported) {
    EXPECT_EQ(reports, (std::vector<std::string>{"pageIdx " + std::to_string(c.page)}));
    EXPECT_EQ(pageTurnSounds(), 1);
  } else {
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(pageTurnSounds(), 0);
  }
  if (c.page != c.startPage) {
    // The number in brackets is the index the table still held during the callback. Turning from 1
    // to 2 must log "cellNowPage 2 (index 1)"; "(index 2)" would mean the index was set too early.
    EXPECT_EQ(m_log.with("cellNowPage"), (std::vector<std::string>{"cellNowPage " + std::to_string(c.page) +
                                                                    " (index " + std::to_string(c.startPage) + ")"}))
        << "the data source hears of the new page before the index changes";
  } else {
    EXPECT_TRUE(m_log.with("cellNowPage").empty());
  }
  EXPECT_TRUE(m_log.with("finished").empty()) << "page mode reports the page, not the touch";
}

// The threshold is a quarter of the 320 wide view, 80 points, and the distance loses its fraction
// before it is compared. So 80.9 counts as 80 and stays, while 81 turns. A swipe of 250 still
// moves one page. On pages 4 and 0 there is no page further on, so the index stays, yet passing
// the threshold is reported.
INSTANTIATE_TEST_SUITE_P(
    Swipes, PageTurnTest,
    ::testing::Values(TurnCase{"a_quarter_exactly_stays", 1, 80.0f, 1, false},
                      TurnCase{"just_under_after_truncation_stays", 1, 80.9f, 1, false},
                      TurnCase{"past_a_quarter_turns_forward", 1, 81.0f, 2, true},
                      TurnCase{"past_a_quarter_to_the_right_turns_back", 1, -81.0f, 0, true},
                      TurnCase{"long_swipe_turns_one_page_only", 1, 250.0f, 2, true},
                      TurnCase{"at_the_last_page_stays_but_reports", 4, 100.0f, 4, true},
                      TurnCase{"at_the_first_page_stays_but_reports", 0, -100.0f, 0, true},
                      TurnCase{"a_tap_stays", 2, 0.0f, 2, false}),
    testsupport::RowName());

// A 62-point swipe (under a quarter of 320) from page 2 stays on page 2 whatever a second finger
// does outside the table: a touch the table refuses moves nothing of finger 1's begin point.
struct SecondFingerCase {
  const char* label;
  float x, y;       // where finger 2 taps, during finger 1's swipe
  bool beforeDrag;  // the tap comes before finger 1 moves (else after its moves)
};

class SecondFingerTest : public PagedT<::testing::TestWithParam<SecondFingerCase>> {};

TEST_P(SecondFingerTest, ARefusedTouchLeavesTheFirstFingersSwipeAsItIs) {
  const SecondFingerCase& c = GetParam();
  TableView* t = makePaged();
  ASSERT_EQ(t->setPageIndex(2, 0), 1);
  m_log.clear();
  Finger one(1), two(2);
  one.down(200, 100);
  if (c.beforeDrag) {
    two.down(c.x, c.y);
    two.up(c.x, c.y);
  }
  one.drag(200, 100, 138, 100, 4);
  if (!c.beforeDrag) {
    two.down(c.x, c.y);
    two.up(c.x, c.y);
  }
  EXPECT_EQ(t->getTouchBeginPoint(), Vec2(200, 100));
  one.up(138, 100);
  frames(10);
  EXPECT_EQ(t->getPageIndex(), 2);
  EXPECT_TRUE(m_log.with("pageIdx").empty());
  EXPECT_EQ(pageTurnSounds(), 0);
}

INSTANTIATE_TEST_SUITE_P(Taps, SecondFingerTest,
                         ::testing::Values(SecondFingerCase{"right_of_the_table_before_the_drag", 460, 300, true},
                                           SecondFingerCase{"right_of_the_table_after_the_drag", 460, 300, false},
                                           SecondFingerCase{"above_the_table", 100, 260, false}),
                         testsupport::RowName());

// With no cells there is no page to turn to, so the index is held at 0. The swipe of 100 still
// passes the threshold of 80, which is enough for one report and one sound.
TEST_F(PagedTest, APageModeTableWithoutCellsReportsPageZeroAndScrollsNowhere) {
  TableView* t = makePaged(0);
  swipe(100);
  frames(10);
  EXPECT_EQ(m_log.with("pageIdx"), (std::vector<std::string>{"pageIdx 0"}));
  EXPECT_EQ(pageTurnSounds(), 1);
  EXPECT_EQ(t->getPageIndex(), 0);
}

TEST_F(PagedTest, TheTurnIsDecidedSidewaysWhateverTheDirection) {
  TableView* t = makePaged(5, ScrollViewDirection::Vertical);
  swipe(100);  // sideways on a vertical table: the container does not move, the page turns
  frames(10);
  EXPECT_EQ(t->getPageIndex(), 1);
  EXPECT_EQ(m_log.with("pageIdx"), (std::vector<std::string>{"pageIdx 1"}));
}

// [SECTION] setPageIndex

TEST_F(PagedTest, SetPageIndexAnswersAndChangesNothingForBadPagesOrOutsidePageMode) {
  TableView* t = makePaged();
  // Three answers are told apart here: 1 for a page that was accepted, 2 for one outside
  // 0..count-1, and -1 when the table is not in page mode. With five pages, 5 is the first index
  // too large.
  EXPECT_EQ(t->setPageIndex(-1, 0), 2);
  EXPECT_EQ(t->setPageIndex(5, 0), 2);
  EXPECT_EQ(t->getPageIndex(), 0);
  EXPECT_EQ(t->setPageIndex(3, 0), 1);
  EXPECT_EQ(t->getContentOffset(), Vec2(-960, 0));
  m_log.clear();
  // Pushes the container 60 points off page 3 without touching the index, so the next call has
  // something to put right.
  t->setContentOffset(Vec2(-900, 0));
  EXPECT_EQ(t->setPageIndex(3, 0), 1);
  EXPECT_EQ(t->getContentOffset(), Vec2(-960, 0)) << "the same page scrolls to it again";
  EXPECT_TRUE(m_log.with("cellNowPage").empty()) << "but is not reported";
  // No reload follows, so the -1 below shows that the table asks its source for page mode again at
  // each call rather than remembering the answer from creation.
  m_pSource->paged = false;
  EXPECT_EQ(t->setPageIndex(1, 0), -1);
  EXPECT_EQ(t->getContentOffset(), Vec2(-960, 0));
  EXPECT_EQ(t->getPageIndex(), 3);
}

// A setPageIndex(q) made from inside cellNowPage(p) wins: the table shows and reports q, animated
// or not, whichever of the two calls animates.
struct InnerPageCase {
  const char* label;
  int outerAnimated, innerAnimated;
};

class InnerPageTest : public PagedT<::testing::TestWithParam<InnerPageCase>> {};

TEST_P(InnerPageTest, TheInnerCallWins) {
  const InnerPageCase& c = GetParam();
  TableView* t = makePaged();
  bool once = false;
  m_pSource->onPage = [&](TableView* table, int page) {
    if (page != 3 || once) return;
    once = true;
    EXPECT_EQ(table->setPageIndex(1, c.innerAnimated), 1);
  };
  EXPECT_EQ(t->setPageIndex(3, c.outerAnimated), 1);
  frames(10);
  EXPECT_EQ(t->getPageIndex(), 1);
  EXPECT_EQ(t->getContentOffset(), Vec2(-320, 0));
  EXPECT_EQ(m_log.with("cellNowPage"),
            (std::vector<std::string>{"cellNowPage 3 (index 0)", "cellNowPage 1 (index 0)"}));
}

INSTANTIATE_TEST_SUITE_P(Calls, InnerPageTest,
                         ::testing::Values(InnerPageCase{"both_at_once", 0, 0}, InnerPageCase{"outer_animated", 1, 0},
                                           InnerPageCase{"inner_animated", 0, 1}, InnerPageCase{"both_animated", 1, 1}),
                         testsupport::RowName());

// The index and the offset change at different times: the index is the new one as soon as the call
// returns, while the container is still on its way. Code that reads the offset right after an
// animated change sees a value between pages.
TEST_F(PagedTest, AnimatedPageChangeTakesAFewFrames) {
  TableView* t = makePaged();
  // A second argument of 1 animates the move; 0, as used elsewhere here, jumps.
  t->setPageIndex(2, 1);
  EXPECT_EQ(t->getPageIndex(), 2);
  EXPECT_NE(t->getContentOffset(), Vec2(-640, 0));
  frames(8);
  EXPECT_EQ(t->getContentOffset(), Vec2(-640, 0));
}

struct VerticalPageCase {
  const char* label;
  TableViewVerticalFillOrder order;
  int page;
};

class VerticalPageTest : public PagedT<::testing::TestWithParam<VerticalPageCase>> {};

// Checks the page in two ways, since a wrong offset could still lie within the legal range. The
// container is 5 x 200 = 1000 high. Bottom-up, page 1 starts at y = 200 and needs offset -200;
// top-down it starts at 600 and needs -600.
TEST_P(VerticalPageTest, ShowsThePageInItsFillOrder) {
  const VerticalPageCase& c = GetParam();
  TableView* t = makePaged(5, ScrollViewDirection::Vertical);
  // Has to precede setPageIndex, because the fill order decides where each page lies in the
  // container.
  t->setVerticalFillOrder(c.order);
  ASSERT_EQ(t->setPageIndex(c.page, 0), 1);
  Vec2 o = t->getContentOffset();
  EXPECT_LE(o.y, t->maxContainerOffset().y);
  EXPECT_GE(o.y, t->minContainerOffset().y) << "inside the range of offsets that show the container";
  // The cell filling the view is the page's cell.
  Vec2 centre = t->getContainer()->convertToNodeSpace(Vec2(160, 100));
  // The table sits at the world origin, so (160, 100) is the middle of its view. For page 1
  // bottom-up that point is at y = 300 in the container, inside the cell that spans 200..400.
  EXPECT_EQ(t->indexFromOffset(centre), static_cast<unsigned int>(c.page));
  TableViewCell* cell = t->cellAtIndex(c.page);
  ASSERT_NE(cell, nullptr);
  // Cell and view are the same size, so a lower left corner on the origin means the cell fills the
  // view exactly and does not just cover its middle.
  EXPECT_EQ(cell->convertToWorldSpace(Vec2(0, 0)), Vec2(0, 0));
}

// Page 4 bottom-up and page 0 top-down both need the lowest offset, 200 - 1000 = -800; page 4
// top-down needs 0. Together they touch both ends of the range.
INSTANTIATE_TEST_SUITE_P(
    FillOrders, VerticalPageTest,
    ::testing::Values(VerticalPageCase{"bottom_up_page_1", TableViewVerticalFillOrder::BottomUp, 1},
                      VerticalPageCase{"bottom_up_page_4", TableViewVerticalFillOrder::BottomUp, 4},
                      VerticalPageCase{"top_down_page_0", TableViewVerticalFillOrder::TopDown, 0},
                      VerticalPageCase{"top_down_page_1", TableViewVerticalFillOrder::TopDown, 1},
                      VerticalPageCase{"top_down_page_4", TableViewVerticalFillOrder::TopDown, 4}),
    testsupport::RowName());

// [SECTION] creation and reload

TEST_F(PagedTest, CreationAndEveryReloadInPageModeStartAtPageZero) {
  // A log of its own, since the calls made during creation matter here and makePaged would have
  // cleared them.
  TableLog log;
  auto* source = new RecordingSource(4, Size(320, 200), &log);
  source->paged = true;
  TableView* t = TableView::create(source, Size(320, 200));
  EXPECT_EQ(t->getStanceStep(), 1);
  EXPECT_EQ(log.with("cellNowPage"), (std::vector<std::string>{"cellNowPage 0 (index 0)"}));
  log.clear();
  t->reloadData();
  EXPECT_EQ(log.with("cellNowPage"), (std::vector<std::string>{"cellNowPage 0 (index 0)"}))
      << "also when the page was 0 already";
  t->setDirection(ScrollViewDirection::Horizontal);
  t->setPageIndex(2, 0);
  // Page and stance step are both moved away from their starting values, so the reload has to
  // restore each of them for the checks below to hold.
  t->SetStanceStep(0);
  log.clear();
  t->reloadData();
  EXPECT_EQ(t->getPageIndex(), 0);
  EXPECT_EQ(t->getStanceStep(), 1);
  EXPECT_EQ(log.with("cellNowPage"), (std::vector<std::string>{"cellNowPage 0 (index 0)"}));

  // Same source without page mode: the stance step stays 0, so the 1 above comes from page mode
  // and not from creation.
  auto* plain = new RecordingSource(4, Size(320, 200), &log);
  TableView* unpaged = TableView::create(plain, Size(320, 200));
  EXPECT_EQ(unpaged->getStanceStep(), 0);
}

// The view shows 5 of 20 rows of 40, and the container is 800 high. Row 10 starts at y = 400,
// hence offset -400. Row 19 starts at 760, but the lowest offset is 200 - 800 = -600, where its
// top edge meets the top of the view.
TEST_F(PagedTest, ReSetContentOffsetByCellIdxBringsARowIntoViewOnlyInAPlainVerticalTable) {
  auto* source = new RecordingSource(20, Size(320, 40));
  TableView* t = TableView::create(source, Size(320, 200));  // bottom-up, rows 0..4 in view
  m_pScene->addChild(t);
  t->reSetContentOffsetByCellIdx(2);
  EXPECT_EQ(t->getContentOffset(), Vec2(0, 0)) << "row 2 is in view";
  t->reSetContentOffsetByCellIdx(10);
  EXPECT_EQ(t->getContentOffset(), Vec2(0, -400)) << "row 10 at the bottom edge";
  t->reSetContentOffsetByCellIdx(19);
  EXPECT_EQ(t->getContentOffset(), Vec2(0, -600)) << "the top end of the container";
  source->paged = true;
  // Puts row 10 out of view again; otherwise an unchanged offset would not tell "did nothing" from
  // "was already there".
  t->setContentOffset(Vec2(0, 0));
  t->reSetContentOffsetByCellIdx(10);
  EXPECT_EQ(t->getContentOffset(), Vec2(0, 0)) << "page mode: nothing";
}

// [SECTION] robustness

TEST_F(PagedTest, ATableWithoutDataSourceHasNoCellsAndSurvivesEveryOperation) {
  TableView* t = TableView::create(nullptr, Size(320, 200));
  t->setDelegate(new RecordingDelegate(&m_log));
  m_pScene->addChild(t);
  t->reloadData();
  t->updateCellAtIndex(0);
  t->reSetContentOffsetByCellIdx(0);
  t->setContentOffset(Vec2(0, -50));
  // There is no source to say that page mode is on, so the answer is -1 and not 2, even though
  // page 0 does not exist either.
  EXPECT_EQ(t->setPageIndex(0, 1), -1);
  Finger f(1);
  f.down(100, 100);
  f.drag(100, 100, 10, 100, 3);
  f.up(10, 100);
  frames(5);
  EXPECT_TRUE(t->getShownCells().empty());
  EXPECT_EQ(t->numberOfCells(), 0u);
}

// One null answer from the data source sets a lasting state. The remaining cells are still loaded
// and shown, but the table refuses touches from then on, and a later reload with a working source
// does not lift that.
TEST_F(PagedTest, AMissingCellBreaksTheTableForGood) {
  // Lies under the table and receives a touch only when the table lets it through, which makes the
  // refusal visible.
  TouchCatcher* below = testsupport::addTouchCatcher(m_pScene);
  auto* source = new RecordingSource(10, Size(320, 40), &m_log);
  // Set before create, because creation already asks for the visible cells, row 1 among them.
  source->failAt = 1;
  TableView* t = TableView::create(source, Size(320, 200));
  m_pScene->addChild(t);
  EXPECT_TRUE(t->isBroken());
  EXPECT_EQ(t->cellAtIndex(1), nullptr);
  EXPECT_NE(t->cellAtIndex(2), nullptr);
  Finger f(1);
  f.down(100, 100);
  f.up(100, 100);
  EXPECT_EQ(below->began, 1) << "the broken table refused the touch";
  source->failAt = -1;
  t->reloadData();
  EXPECT_TRUE(t->isBroken());
  Finger g(2);
  g.down(100, 100);
  g.up(100, 100);
  EXPECT_EQ(below->began, 2);
}

// One object that a table can hold in both roles. The destructor counts into an int of the test,
// which must therefore outlive the table.
class Both : public RecordingSource, public RecordingDelegate {
 public:
  Both(TableLog* log, int* destroyed) : RecordingSource(3, Size(100, 40), log), RecordingDelegate(log) {
    m_pDestroyed = destroyed;
  }
  ~Both() override { ++*m_pDestroyed; }

 private:
  int* m_pDestroyed;
};

TEST_F(PagedTest, OneObjectInBothRolesIsDestroyedOnce) {
  int deaths = 0;
  auto* both = new Both(&m_log, &deaths);
  TableView* t = TableView::create(both, Size(100, 120));
  t->setDelegate(both);
  // The three steps destroy the table at a known point. The test takes a reference, clearing the
  // pool drops the one left from create, and release then gives up the last. Without the retain,
  // the clear would already destroy the table.
  t->retain();
  AutoreleasePool::getInstance()->clear();
  t->release();
  EXPECT_EQ(deaths, 1);
}

// An object may be deleted only when it leaves its last role. The steps take it out of one role,
// then the other, and finally set the same source again, which must not delete the object being
// installed.
TEST_F(PagedTest, ReplacingOneRoleKeepsAnObjectStillInstalledInTheOther) {
  int deaths = 0, sourceDeaths = 0;
  auto* both = new Both(&m_log, &deaths);
  TableView* t = TableView::create(both, Size(100, 120));
  t->setDelegate(both);
  auto* source = new RecordingSource(2, Size(100, 40));
  source->destroyed = &sourceDeaths;
  t->setDataSource(source);
  EXPECT_EQ(deaths, 0) << "still the delegate";
  t->setDelegate(new RecordingDelegate(&m_log));
  EXPECT_EQ(deaths, 1) << "in no role any more";
  t->setDataSource(source);
  EXPECT_EQ(sourceDeaths, 0) << "setting the same object again keeps it";
  t->retain();
  AutoreleasePool::getInstance()->clear();
  t->release();
  EXPECT_EQ(sourceDeaths, 1);
  EXPECT_EQ(deaths, 1);
}

TEST_F(PagedTest, TheDestructorDestroysTheDelegateThenTheDataSource) {
  // Declared before the table because both destructors write into it while the table is being
  // destroyed.
  std::vector<std::string> order;
  struct Source : RecordingSource {
    std::vector<std::string>* order;
    explicit Source(std::vector<std::string>* o) : RecordingSource(1, Size(10, 10)), order(o) {}
    ~Source() override { order->push_back("source"); }
  };
  struct Delegate : RecordingDelegate {
    std::vector<std::string>* order;
    Delegate(TableLog* log, std::vector<std::string>* o) : RecordingDelegate(log), order(o) {}
    ~Delegate() override { order->push_back("delegate"); }
  };
  TableView* t = TableView::create(new Source(&order), Size(100, 120));
  t->setDelegate(new Delegate(&m_log, &order));
  t->retain();
  AutoreleasePool::getInstance()->clear();
  t->release();
  EXPECT_EQ(order, (std::vector<std::string>{"delegate", "source"}));
}

// The callback is stored in the source it replaces. Deleting that source at once would destroy the
// running lambda along with its captures, so the table has to hold the deletion back until the
// call is over.
TEST_F(PagedTest, ADataSourceReplacedFromItsOwnCallbackLivesUntilTheCallbackReturns) {
  TableView* t = makePaged();
  int deaths = 0;
  m_pSource->destroyed = &deaths;
  RecordingSource* first = m_pSource;
  first->onPage = [&](TableView* table, int) {
    table->setDataSource(new RecordingSource(5, Size(320, 200)));
    EXPECT_EQ(deaths, 0) << "not while its callback runs";
    first->setCount(5);  // still usable
  };
  t->setPageIndex(1, 0);
  // The delay is no longer than needed: the old source is gone when setPageIndex returns, without
  // a frame or a pool clear in between.
  EXPECT_EQ(deaths, 1);
}

struct RemovalCase {
  const char* label;
  bool paged;
  float dx;
  std::function<void(RecordingSource*, RecordingDelegate*)> arm;  // installs the removing callback
};

class TableRemovedInCallbackTest : public PagedT<::testing::TestWithParam<RemovalCase>> {};

// The callback frees the table while its own touch code is still on the call stack. The source and
// delegate die with it, so m_pSource and m_pDelegate must not be used after the swipe.
TEST_P(TableRemovedInCallbackTest, TheTouchEndsWithoutTouchingFreedMemory) {
  const RemovalCase& c = GetParam();
  TableView* t = makePaged();
  m_pSource->paged = c.paged;
  c.arm(m_pSource, m_pDelegate);
  // Without this the pool would keep the table alive through the callback, and the test would pass
  // without freeing anything at the critical moment.
  AutoreleasePool::getInstance()->clear();  // the scene's reference is now the only one
  swipe(c.dx);
  // Gives anything the table had scheduled the chance to run after its removal.
  frames(3);
  EXPECT_EQ(m_pScene->getChildrenCount(), 0u) << "the callback removed the table";
  (void)t;
}

// Drops the parent's reference. In the test above that is the last one, so the table is destroyed
// inside this call.
void removeTable(TableView* t) { t->removeFromParentAndCleanup(true); }

// The rows remove the table at three different points. The tap (dx 0, no page mode) ends in the
// cell report. The swipes of 100 pass the threshold of 80: one removes the table before the new
// index is stored, the other in the report to the delegate.
INSTANTIATE_TEST_SUITE_P(
    Callbacks, TableRemovedInCallbackTest,
    ::testing::Values(
        RemovalCase{"tableCellTouched", false, 0.0f,
                    [](RecordingSource*, RecordingDelegate* d) {
                      d->onTouched = [](TableView* t, TableViewCell*) { removeTable(t); };
                    }},
        RemovalCase{"cellNowPage_during_the_turn", true, 100.0f,
                    [](RecordingSource* s, RecordingDelegate*) {
                      s->onPage = [](TableView* t, int) { removeTable(t); };
                    }},
        RemovalCase{"onTouchFinishPageIdx", true, 100.0f,
                    [](RecordingSource*, RecordingDelegate* d) {
                      d->onPageIdx = [](TableView* t, int) { removeTable(t); };
                    }}),
    testsupport::RowName());

TEST_F(PagedTest, AReloadDuringATouchForgetsTheTouchedCell) {
  auto* source = new RecordingSource(10, Size(320, 40), &m_log);
  TableView* t = TableView::create(source, Size(320, 200));
  t->setDelegate(new RecordingDelegate(&m_log));
  m_pScene->addChild(t);
  Finger f(1);
  f.down(100, 20);  // row 0
  ASSERT_NE(t->getTouchedCell(), nullptr);
  // An empty source makes the reload take row 0 away while the finger still rests on it, so
  // lifting it must not reach the old cell.
  source->setCount(0);
  t->reloadData();
  EXPECT_EQ(t->getTouchedCell(), nullptr);
  f.up(100, 20);
  EXPECT_TRUE(m_log.with("touched").empty()) << "no report for a cell that is gone";
}

// The lift arrives while the parent is hidden. The table must still let go of that touch, since a
// moving touch left in its list would make it refuse the next finger.
TEST_F(PagedTest, ATableHiddenMidDragTakesTheNextTouch) {
  Node* parent = Node::create();
  m_pScene->addChild(parent);
  auto* source = new RecordingSource(10, Size(320, 40), &m_log);
  TableView* t = TableView::create(source, Size(320, 200));
  parent->addChild(t);
  Finger f(1);
  f.down(100, 50);
  f.drag(100, 50, 100, 120, 3);
  EXPECT_TRUE(t->isTouchMoved());
  parent->setVisible(false);
  f.up(100, 120);
  parent->setVisible(true);
  EXPECT_TRUE(t->getTouches().empty());
  Finger g(2);
  g.down(100, 50);
  EXPECT_EQ(t->getTouches().size(), 1u) << "the next touch is taken";
  EXPECT_TRUE(t->isDragging());
  g.up(100, 50);
}

}  // namespace
