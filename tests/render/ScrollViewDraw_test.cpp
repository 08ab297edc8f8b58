// Scroll views and table views drawn into the headless view: clipping to the view rectangle
// (nested views clip to the intersection), and the cells a table shows after a drag and after
// the glide that follows, read back as pixels.
#include "engine/2d/Scene.h"
#include "engine/2d/Sprite.h"
#include "engine/director/Director.h"
#include "engine/extensions/ScrollView.h"
#include "engine/extensions/TableView.h"
#include "engine/renderer/GLView.h"
#include "support/GlFixture.h"
#include "support/TableTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;
using testsupport::Finger;
using testsupport::Rgba8;
using namespace testsupport::colours;

namespace {

const Rgba8 kPalette[3] = {kRed, kGreen, kBlue};

class ScrollDrawTest : public testsupport::GlFixture {
 protected:
  ScrollDrawTest() : GlFixtureT(240, 160) {}
};

TEST_F(ScrollDrawTest, ContentIsDrawnInsideTheViewRectangleOnly) {
  ScrollView* sv = ScrollView::create(Size(100, 60));
  sv->setPosition(20, 20);
  sv->addChild(solidSprite("red.png", 200, 200, kRed));
  scene()->addChild(sv);
  Sprite* after = solidSprite("white.png", 10, 10, kWhite);
  after->setPosition(200, 130);  // drawn after the view: not clipped
  scene()->addChild(after);
  drawFrames(1);
  EXPECT_EQ(pixelAt(21, 21), kRed);
  EXPECT_EQ(pixelAt(119, 79), kRed);
  EXPECT_EQ(pixelAt(19, 50), kBlack) << "left of the view";
  EXPECT_EQ(pixelAt(120, 50), kBlack) << "right of the view";
  EXPECT_EQ(pixelAt(50, 80), kBlack) << "above the view";
  EXPECT_EQ(pixelAt(205, 135), kWhite) << "the clip ends with the view";
  EXPECT_FALSE(view()->isScissorEnabled());

  sv->setClippingToBounds(false);
  drawFrames(1);
  EXPECT_EQ(pixelAt(150, 120), kRed) << "without clipping the content spills out";
}

TEST_F(ScrollDrawTest, ANestedViewDrawsInsideTheIntersectionOfBothClips) {
  ScrollView* outer = ScrollView::create(Size(100, 60));
  outer->setPosition(20, 20);
  outer->getContainer()->setContentSize(Size(300, 300));
  outer->addChild(solidSprite("red.png", 300, 300, kRed));
  ScrollView* inner = ScrollView::create(Size(60, 50));
  inner->setPosition(70, 40);  // world (90, 60) .. (150, 110)
  inner->addChild(solidSprite("green.png", 100, 100, kGreen));
  outer->addChild(inner);
  scene()->addChild(outer);
  drawFrames(1);
  EXPECT_EQ(pixelAt(95, 65), kGreen) << "inside both";
  EXPECT_EQ(pixelAt(119, 79), kGreen);
  EXPECT_EQ(pixelAt(130, 65), kBlack) << "inside the inner view, outside the outer";
  EXPECT_EQ(pixelAt(95, 90), kBlack);
  EXPECT_EQ(pixelAt(50, 50), kRed) << "the outer content around the inner view";
  EXPECT_EQ(pixelAt(85, 65), kRed) << "left of the inner view: the outer clip is back";
  EXPECT_FALSE(view()->isScissorEnabled());
}

// A top-down table of 100 rows 40 high, coloured red, green, blue by index, in a view of
// 100 x 120 at (70, 20): the view runs from y 20 to y 140.
class TableDrawTest : public ScrollDrawTest {
 protected:
  void SetUp() override {
    ScrollDrawTest::SetUp();
    for (int i = 0; i < 3; ++i) writePicture("row" + std::to_string(i) + ".png", 100, 40, testsupport::fillRgba(100, 40, kPalette[i]));
    m_pSource = new testsupport::RecordingSource(100, Size(100, 40));
    m_pSource->onCell = [this](TableViewCell* cell, unsigned int idx) {
      cell->removeAllChildren();
      Sprite* s = Sprite::create(path("row" + std::to_string(idx % 3) + ".png"));
      s->setAnchorPoint(Vec2(0, 0));
      cell->addChild(s);
    };
    m_pTable = TableView::create(m_pSource, Size(100, 120));
    m_pTable->setVerticalFillOrder(TableViewVerticalFillOrder::TopDown);
    m_pTable->setPosition(70, 20);
    scene()->addChild(m_pTable);
    drawFrames(1);  // the scene runs: the table takes touches
  }
  // The row whose cell covers the world height y (from the offset alone).
  unsigned int rowAt(float y) {
    Vec2 inContainer = m_pTable->getContainer()->convertToNodeSpace(Vec2(120, y));
    return m_pTable->indexFromOffset(inContainer);
  }
  void expectRowsDrawn() {
    for (float y : {22.0f, 50.0f, 80.0f, 110.0f, 138.0f}) {
      unsigned int row = rowAt(y + 0.5f);  // the pixel's centre
      ASSERT_NE(row, TableViewCell::kInvalidIndex) << y;
      EXPECT_NE(m_pTable->cellAtIndex(row), nullptr) << "row " << row << " is shown";
      EXPECT_EQ(pixelAt(120, static_cast<int>(y)), kPalette[row % 3]) << "row " << row << " at y " << y;
    }
    EXPECT_EQ(pixelAt(120, 145), kBlack) << "rows above the view are clipped";
    EXPECT_EQ(pixelAt(120, 15), kBlack) << "rows below the view are clipped";
    // Only rows that reach into the view are in the tree.
    for (TableViewCell* c : m_pTable->getShownCells()) {
      Rect r = c->getBoundingBox();
      Vec2 lo = m_pTable->getContainer()->convertToWorldSpace(r.origin);
      EXPECT_LT(lo.y, 140.0f);
      EXPECT_GT(lo.y + 40.0f, 20.0f);
    }
    EXPECT_EQ(m_pTable->getContainer()->getChildrenCount(), m_pTable->getShownCells().size());
  }

  testsupport::RecordingSource* m_pSource = nullptr;
  TableView* m_pTable = nullptr;
};

TEST_F(TableDrawTest, TheFirstRowsShowFromTheTop) {
  drawFrames(1);
  EXPECT_EQ(pixelAt(120, 130), kRed) << "row 0 at the top";
  EXPECT_EQ(pixelAt(120, 90), kGreen);
  EXPECT_EQ(pixelAt(120, 30), kBlue);
  expectRowsDrawn();
}

TEST_F(TableDrawTest, AfterADragAndAfterTheGlideTheRowsInViewAreDrawn) {
  Finger f(1);
  f.down(120, 40);
  f.drag(120, 40, 120, 100, 6);  // 60 up, 10 per step
  drawFrames(1);
  EXPECT_EQ(m_pTable->getContentOffset().y, -4000.0f + 120.0f + 60.0f);
  EXPECT_EQ(pixelAt(120, 130), kGreen) << "row 1 now at the top";
  expectRowsDrawn();

  f.up(120, 100);
  drawFrames(3);
  float gliding = m_pTable->getContentOffset().y;
  EXPECT_GT(gliding, -4000.0f + 180.0f) << "the glide carries on";
  drawFrames(200);
  EXPECT_FALSE(m_pTable->isDecelerating());
  float rest = m_pTable->getContentOffset().y;
  EXPECT_GT(rest, gliding);
  drawFrames(1);
  expectRowsDrawn();
  EXPECT_GT(rowAt(130), 1u);
}

}  // namespace
