// Touches relayed into the cells of a table view: a menu in a cell gets a tap, keeps the touch
// while the finger stays within 20 points, loses it past that (the table scrolls instead), and
// a reload or a cell update during a tracked touch leaves nothing that points at a gone menu.
#include "engine/2d/Menu.h"
#include "engine/2d/MenuItem.h"
#include "support/TableTestSupport.h"
#include "support/RowName.h"

#include <gtest/gtest.h>

#include <climits>

using namespace engine;
using testsupport::Finger;
using testsupport::RecordingDelegate;
using testsupport::RecordingSource;
using testsupport::TableLog;

namespace {

class Target : public Ref {
 public:
  void onTap(Ref*) { ++taps; }
  int taps = 0;
};

// Ten rows 320 x 40 (bottom-up) in a 320 x 200 view at (0, 0); each row holds a menu with one
// 60 x 30 button centred at (50, 20) of the row.
template <typename Base = ::testing::Test>
class RoutingT : public testsupport::TableSceneFixtureT<Base> {
 protected:
  void SetUp() override {
    testsupport::TableSceneFixtureT<Base>::SetUp();
    m_pTarget = new Target();
    m_pSource = new RecordingSource(10, Size(320, 40), &m_log);
    m_pSource->onCell = [this](TableViewCell* cell, unsigned int) {
      if (cell->getChildByTag(7)) return;
      MenuItem* item = MenuItem::create(m_pTarget, menu_selector(Target::onTap));
      item->setContentSize(Size(60, 30));
      item->setPosition(50, 20);
      Menu* menu = Menu::createWithItem(item);
      menu->setPosition(0, 0);
      cell->addChild(menu, 0, 7);
    };
    m_pTable = TableView::create(m_pSource, Size(320, 200));
    m_pTable->setDelegate(new RecordingDelegate(&m_log));
    this->m_pScene->addChild(m_pTable);
    m_log.clear();
  }
  void TearDown() override {
    testsupport::TableSceneFixtureT<Base>::TearDown();
    m_pTarget->release();
  }
  Menu* menuOf(unsigned int row) {
    TableViewCell* c = m_pTable->cellAtIndex(row);
    return c ? static_cast<Menu*>(c->getChildByTag(7)) : nullptr;
  }

  Target* m_pTarget = nullptr;
  TableLog m_log;
  RecordingSource* m_pSource = nullptr;
  TableView* m_pTable = nullptr;
};
using RoutingTest = RoutingT<>;

TEST_F(RoutingTest, MenusInCellsAreTakenOutOfTheDispatcher) {
  Menu* menu = menuOf(0);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Director::getInstance()->getTouchDispatcher()->findHandler(menu), nullptr);
  EXPECT_EQ(menu->getTouchPriority(), INT_MAX);
  // A recycled and reused cell is taken out again when it comes back.
  m_pTable->setContentOffset(Vec2(0, -200));
  m_pTable->setContentOffset(Vec2(0, 0));
  for (unsigned int row = 0; row < 5; ++row)
    EXPECT_EQ(Director::getInstance()->getTouchDispatcher()->findHandler(menuOf(row)), nullptr) << row;
}

TEST_F(RoutingTest, ATapOnAButtonInACellReachesTheMenu) {
  Finger f(1);
  f.down(50, 60);  // row 1's button
  EXPECT_EQ(m_pTable->getTrackedLayer(), menuOf(1));
  EXPECT_EQ(menuOf(1)->getMenuSate(), kMenuStateTrackingTouch);
  f.up(50, 60);
  EXPECT_EQ(m_pTarget->taps, 1);
  EXPECT_EQ(menuOf(1)->getMenuSate(), kMenuStateWaiting);
  EXPECT_EQ(m_pTable->getTrackedLayer(), nullptr);
  EXPECT_EQ(m_log.with("touched"), (std::vector<std::string>{"touched 1"}));
}

struct MoveCase {
  const char* label;
  float dx, dy;
  bool staysWithTheMenu;
  int taps;  // the finger lifts where it moved to
};

class MenuWindowTest : public RoutingT<::testing::TestWithParam<MoveCase>> {};

TEST_P(MenuWindowTest, TheMenuKeepsTheTouchWithinTwentyPointsOnly) {
  const MoveCase& c = GetParam();
  Finger f(1);
  f.down(45, 55);
  f.move(45 + c.dx, 55 + c.dy);
  if (c.staysWithTheMenu) {
    EXPECT_EQ(m_pTable->getTrackedLayer(), menuOf(1));
    EXPECT_EQ(menuOf(1)->getMenuSate(), kMenuStateTrackingTouch);
    EXPECT_FALSE(m_pTable->isTouchMoved());
    EXPECT_EQ(m_pTable->getContentOffset(), Vec2(0, 0)) << "the table does not scroll";
  } else {
    EXPECT_EQ(m_pTable->getTrackedLayer(), nullptr);
    EXPECT_EQ(menuOf(1)->getMenuSate(), kMenuStateWaiting) << "the menu's touch was cancelled";
    EXPECT_TRUE(m_pTable->isTouchMoved()) << "the table drags from here on";
    EXPECT_EQ(m_pTable->getContentOffset(), Vec2(0, c.dy)) << "vertically";
  }
  f.up(45 + c.dx, 55 + c.dy);
  EXPECT_EQ(m_pTarget->taps, c.taps);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, MenuWindowTest,
    ::testing::Values(MoveCase{"up_to_20_across_and_up", 20, 20, true, 1},  // still on the button's edge
                      MoveCase{"up_to_20_off_the_button", -20, -20, true, 0},
                      MoveCase{"small_wobble_on_the_button", 5, 3, true, 1},
                      MoveCase{"21_up", 0, 21, false, 0},
                      MoveCase{"21_across", 21, 0, false, 0},
                      MoveCase{"21_down", 0, -21, false, 0}),
    testsupport::RowName());

TEST_F(RoutingTest, AReloadDuringATrackedTouchLeavesNoTrackedMenu) {
  Finger f(1);
  f.down(50, 60);
  ASSERT_NE(m_pTable->getTrackedLayer(), nullptr);
  m_pSource->setCount(0);
  m_pTable->reloadData();  // every cell, with its menu, leaves the table
  EXPECT_EQ(m_pTable->getTrackedLayer(), nullptr);
  EXPECT_EQ(m_pTable->getTouchedCell(), nullptr);
  f.move(55, 62);
  f.up(55, 62);
  EXPECT_EQ(m_pTarget->taps, 0);
  EXPECT_TRUE(m_log.with("touched").empty());
}

TEST_F(RoutingTest, UpdatingACellCancelsTheTrackingMenuWithNoTouch) {
  Finger f(1);
  f.down(50, 60);
  Menu* tracked = menuOf(1);
  ASSERT_EQ(tracked->getMenuSate(), kMenuStateTrackingTouch);
  m_pTable->updateCellAtIndex(4);  // any cell: the tracked menu is let go
  EXPECT_EQ(tracked->getMenuSate(), kMenuStateWaiting);
  EXPECT_EQ(m_pTable->getTrackedLayer(), nullptr);
  f.up(50, 60);
  EXPECT_EQ(m_pTarget->taps, 0);
}

TEST_F(RoutingTest, ARowScrolledAwayTakesItsTrackedMenuWithIt) {
  Finger f(1);
  f.down(50, 20);  // row 0's button
  ASSERT_EQ(m_pTable->getTrackedLayer(), menuOf(0));
  RefPtr<Menu> menu(menuOf(0));
  RefPtr<MenuItem> button(menu->getTrackedItem());
  ASSERT_TRUE(button && button->isSelected());
  m_pTable->setContentOffset(Vec2(0, -240));  // rows 6..9 in view; row 0 recycled
  EXPECT_EQ(m_pTable->getTrackedLayer(), nullptr);
  // The menu left the scene with its cell: it let its button go on the way out.
  EXPECT_EQ(menu->getMenuSate(), kMenuStateWaiting);
  EXPECT_FALSE(button->isSelected());
  f.up(50, 20);
  EXPECT_EQ(m_pTarget->taps, 0);
}

// A second finger inside the table is the table's too (it unhighlights the touched cell), but the
// menu in the cell follows finger 1 only: finger 2's moves and end never reach it, and finger 1's
// tap still lands.
TEST_F(RoutingTest, ASecondFingerNeitherMovesNorEndsTheMenusTouch) {
  Finger one(1), two(2);
  one.down(50, 60);  // row 1's button
  ASSERT_EQ(m_pTable->getTrackedLayer(), menuOf(1));
  two.down(200, 140);
  EXPECT_EQ(m_log.with("unhighlight"), (std::vector<std::string>{"unhighlight 1"}));
  two.move(205, 141);
  two.up(205, 141);
  EXPECT_EQ(menuOf(1)->getMenuSate(), kMenuStateTrackingTouch);
  EXPECT_EQ(m_pTable->getTrackedLayer(), menuOf(1));
  EXPECT_EQ(m_pTarget->taps, 0);
  one.up(50, 60);
  EXPECT_EQ(m_pTarget->taps, 1);
  EXPECT_EQ(menuOf(1)->getMenuSate(), kMenuStateWaiting);
}

}  // namespace
