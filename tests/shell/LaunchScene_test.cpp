// The launch scene's layout: the seam of the two halves and the scale for the design width.
#include "Classes/GameApplication.h"
#include "Classes/LaunchScene.h"
#include "ShellFixture.h"
#include "engine/2d/Sprite.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/base/Scheduler.h"
#include "engine/renderer/GLView.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

using namespace shelltest;
using engine::Director;
using engine::GLView;
using engine::Vec2;

namespace {

// One input for LaunchScene::seamX and the x it has to give. The expected values follow (wl - wr +
// W) / 2 with the fraction dropped, which centres the joined picture on the width: (1024 - 136 +
// 480) / 2 = 684.
struct SeamCase {
  const char* name;
  float wl, wr, W;
  float seam;
};
// Test names and failure messages show the case name.
void PrintTo(const SeamCase& c, std::ostream* os) { *os << c.name; }

class Seam : public ::testing::TestWithParam<SeamCase> {};

TEST_P(Seam, IsTruncatedTowardZero) {
  const SeamCase& c = GetParam();
  EXPECT_EQ(c.seam, LaunchScene::seamX(c.wl, c.wr, c.W));
}

INSTANTIATE_TEST_SUITE_P(Shell, Seam,
                         ::testing::Values(SeamCase{"HD", 1024, 136, 1280.0f / (720.0f / 320.0f), 728},
                                           SeamCase{"Classic", 1024, 136, 480, 684},
                                           SeamCase{"Tablet", 1024, 136, 1024.0f / (768.0f / 320.0f), 657},
                                           SeamCase{"WiderThanThePicture", 100, 100, 1000, 500},
                                           SeamCase{"NegativeTruncatesUp", 10, 10, -5.0f, -2}),
                         [](const ::testing::TestParamInfo<SeamCase>& info) { return std::string(info.param.name); });

struct LayoutCase {
  const char* name;
  int frameW, frameH;
  float seam;
  float scale;
};
// Test names and failure messages show the case name.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class LaunchLayout : public ::testing::TestWithParam<LayoutCase> {
 protected:
  void SetUp() override {
    m_files = new ShellFiles();
    // The test pictures hold two pixels a point, so with this factor the halves measure
    // kLeftPoints and kRightPoints.
    Director::getInstance()->setContentScaleFactor(2.0f);
  }
  void TearDown() override {
    // Drops what the test left to the pool before the data folders go.
    engine::AutoreleasePool::getInstance()->clear();
    delete m_files;
  }
  ShellFiles* m_files = nullptr;
};

TEST_P(LaunchLayout, HalvesMeetAtTheSeamAndNarrowScreensScaleDown) {
  const LayoutCase& c = GetParam();
  GLView* view = GLView::getInstance();
  // The view needs its frame size before the scene is built, as seam and scale derive from it.
  ASSERT_TRUE(view->setFrameSize(static_cast<float>(c.frameW), static_cast<float>(c.frameH)));
  Director::getInstance()->setOpenGLView(view);
  GameApplication::gotoLanuchScene();
  // One frame is enough to make the new scene the running one.
  Director::getInstance()->mainLoop(1.0f / 30);

  auto* scene = dynamic_cast<LaunchScene*>(Director::getInstance()->getRunningScene());
  ASSERT_NE(nullptr, scene);
  ASSERT_EQ(2u, scene->getChildrenCount());
  engine::Node* left = scene->getChildren()[0];
  engine::Node* right = scene->getChildren()[1];
  EXPECT_EQ(static_cast<float>(kLeftPoints), left->getContentSize().width);
  EXPECT_EQ(static_cast<float>(kRightPoints), right->getContentSize().width);
  // The left half hangs by its right edge and the right half by its left edge, so one shared
  // position makes them touch without gap or overlap. The y of 160 is the middle of the 320-point
  // height.
  EXPECT_EQ(Vec2(1.0f, 0.5f), left->getAnchorPoint());
  EXPECT_EQ(Vec2(0.0f, 0.5f), right->getAnchorPoint());
  EXPECT_EQ(Vec2(c.seam, 160.0f), left->getPosition());
  EXPECT_EQ(Vec2(c.seam, 160.0f), right->getPosition());
  EXPECT_NEAR(c.scale, scene->getScaleX(), 1e-6);
  EXPECT_NEAR(c.scale, scene->getScaleY(), 1e-6);
  EXPECT_TRUE(Director::getInstance()->getScheduler()->isUpdateScheduled(scene));
}

INSTANTIATE_TEST_SUITE_P(Shell, LaunchLayout,
                         ::testing::Values(LayoutCase{"HD", 1280, 720, 728, 1.0f},
                                           LayoutCase{"Tablet", 1024, 768, 657, (1024.0f / (768.0f / 320.0f)) / 480.0f},
                                           LayoutCase{"ExactlyReferenceWidth", 960, 640, 684, 1.0f}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// The scene is not run here: update is called by hand, and a dt of 0 must count like any other
// frame.
TEST(LaunchSceneFrames, CountsEveryFrameOfItsUpdate) {
  LaunchScene* scene = LaunchScene::create();
  ASSERT_NE(nullptr, scene);
  EXPECT_EQ(0, scene->getFrameCount());
  scene->update(0.0f);
  EXPECT_EQ(1, scene->getFrameCount());
  engine::AutoreleasePool::getInstance()->clear();
}

TEST(LaunchSceneData, MissingFrameStillShowsTheScene) {
  ShellFiles files;
  // Replaces the sheet that the ShellFiles constructor wrote, so it has to follow it and precede
  // the building of the scene. The picture keeps the right half's pixels; only the sheet entry is
  // left out.
  writeLaunchData(files.package.path(), /*withRightFrame=*/false);
  GLView* view = GLView::getInstance();
  ASSERT_TRUE(view->setFrameSize(1280, 720));
  Director::getInstance()->setOpenGLView(view);
  Director::getInstance()->setContentScaleFactor(2.0f);
  GameApplication::gotoLanuchScene();
  Director::getInstance()->mainLoop(1.0f / 30);
  auto* scene = dynamic_cast<LaunchScene*>(Director::getInstance()->getRunningScene());
  ASSERT_NE(nullptr, scene);
  // At least one, which leaves open whether the half without a frame still gets a node.
  EXPECT_GE(scene->getChildrenCount(), 1u);
}

}  // namespace
