// The smoothed horizontal camera follow: ratio from the rectangle's x, speed, clamping.
#include "engine/2d/Node.h"
#include "engine/actions/ActionManager.h"
#include "engine/actions/FollowAction.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace engine;

namespace {

constexpr float kDt = 1.0f / 30.0f;

// Not a gtest fixture itself, so that the plain and the parameterised fixture can both inherit it
// next to their own gtest base.
class FollowFixture {
 protected:
  void start() {
    Director::getInstance()->setWinSizeInPoints(Size(480, 320));
    m_camera = Node::create();
    // The camera needs a reference of its own to outlive the pool. The hero is kept alive by its
    // parent, so finish() releases only the camera.
    m_camera->retain();
    m_camera->onEnter();
    m_hero = Node::create();
    m_camera->addChild(m_hero);
  }
  void finish() {
    m_camera->onExit();
    m_camera->cleanup();
    m_camera->release();
    AutoreleasePool::getInstance()->clear();
    Director::resetForTests();
  }
  void frame(float dt = kDt) { Director::getInstance()->getActionManager()->update(dt); }
  Node* m_camera = nullptr;
  Node* m_hero = nullptr;
};

class SmoothFollowTest : public ::testing::Test, public FollowFixture {
 protected:
  void SetUp() override { start(); }
  void TearDown() override { finish(); }
};

// rectX goes into the rectangle, ratio is the value the action should report for it, and name
// becomes the end of the test's name.
struct RatioCase {
  const char* name;
  float rectX;
  float ratio;
};

class FollowRatio : public ::testing::TestWithParam<RatioCase>, public FollowFixture {
 protected:
  void SetUp() override { start(); }
  void TearDown() override { finish(); }
};

TEST_P(FollowRatio, RectangleXAboveAThousandthIsTheRatioNotAnOffset) {
  const RatioCase& c = GetParam();
  auto* follow = FollowAction::create(m_hero, Rect(c.rectX, 0, 2000, 320));
  ASSERT_NE(follow, nullptr);
  EXPECT_EQ(follow->getFollowRatio(), c.ratio);
  EXPECT_EQ(follow->getFollowSpeed(), 1.8f);
  m_camera->runAction(follow);
  m_hero->setPosition(1240, 160);  // desired x = 240 - 1240 = -1000
  frame();
  // One step at 30 fps closes 6 % of the gap to desired x times the ratio (bounds as if x = 0).
  EXPECT_FLOAT_EQ(m_camera->getPositionX(), -1000.0f * c.ratio * 1.8f * kDt);
  // After 600 frames only 0.94^600 of the gap is left, practically nothing. The farthest goal,
  // -1500 at ratio 1.5, is still inside the lower bound 480 - 2000 = -1520, so clamping does not
  // disturb the result.
  for (int i = 0; i < 600; ++i) frame();
  EXPECT_NEAR(m_camera->getPositionX(), -1000.0f * c.ratio, 0.01f);
  EXPECT_EQ(m_camera->getPositionY(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Follow, FollowRatio,
                         ::testing::Values(RatioCase{"ZeroKeepsOne", 0.0f, 1.0f}, RatioCase{"Half", 0.5f, 0.5f},
                                           RatioCase{"AtAThousandthKeepsOne", 0.001f, 1.0f},
                                           RatioCase{"NegativeKeepsOne", -50.0f, 1.0f},
                                           RatioCase{"OneAndAHalf", 1.5f, 1.5f}),
                         [](const ::testing::TestParamInfo<RatioCase>& info) { return std::string(info.param.name); });

TEST_F(SmoothFollowTest, EachFrameClosesSixPercentOfTheHorizontalGap) {
  m_camera->runAction(FollowAction::create(m_hero, Rect(0, 0, 2000, 320)));
  m_hero->setPosition(740, 160);  // desired x = -500
  // After the first frame the camera is at -30 and the gap is -500 * 0.94 = -470, so the distance
  // compared below is -30 + 500 = 470.
  float gap = -500.0f;
  for (int i = 0; i < 5; ++i) {
    frame();
    gap *= 0.94f;
    EXPECT_NEAR(m_camera->getPositionX() - -500.0f, -gap, 1e-3f) << "frame " << i;
  }
}

TEST_F(SmoothFollowTest, SpeedZeroFreezesHorizontalWhileVerticalFollows) {
  // A height of 1000 leaves y the range 320 - 1000 = -680 to 0, so both expected values, -440 and
  // -540, are reached unclamped.
  auto* follow = FollowAction::create(m_hero, Rect(0, 0, 2000, 1000));
  follow->SetSpeedData(0.0f);
  m_camera->runAction(follow);
  m_hero->setPosition(1000, 600);
  frame();
  EXPECT_EQ(m_camera->getPosition(), Vec2(0, 160 - 600));
  m_hero->setPosition(1500, 700);
  frame();
  EXPECT_EQ(m_camera->getPosition(), Vec2(0, 160 - 700));
}

TEST_F(SmoothFollowTest, SmoothedXIsClampedToTheBounds) {
  auto* follow = FollowAction::create(m_hero, Rect(0, 0, 1000, 320));  // x in [-520, 0]
  follow->SetSpeedData(100.0f);  // overshoots the goal in one step
  m_camera->runAction(follow);
  m_hero->setPosition(900, 160);
  // The goal is 240 - 900 = -660 and the step factor 100 / 30 = 3.33, so x would land near -2200
  // without the clamp. The way back overshoots 0 in the same manner.
  frame();
  EXPECT_EQ(m_camera->getPositionX(), -520.0f);
  m_hero->setPosition(0, 160);
  frame();
  EXPECT_EQ(m_camera->getPositionX(), 0.0f);
}

TEST_F(SmoothFollowTest, WithoutBoundsTheFollowIsImmediate) {
  m_camera->runAction(FollowAction::create(m_hero));
  m_hero->setPosition(100, 50);
  // One frame reaches the goal on both axes: 240 - 100 = 140 and 160 - 50 = 110.
  frame();
  EXPECT_EQ(m_camera->getPosition(), Vec2(140, 110));
}

TEST_F(SmoothFollowTest, FullyCoveredBoundsMoveNothing) {
  // Narrower and lower than the screen: both axes centred and fixed.
  auto* follow = FollowAction::create(m_hero, Rect(0.5f, 0, 200, 100));
  // A start away from the origin shows that the action leaves the camera where it is and does not
  // pull it to a computed position.
  m_camera->setPosition(3, 4);
  m_camera->runAction(follow);
  m_hero->setPosition(50, 50);
  frame();
  EXPECT_EQ(m_camera->getPosition(), Vec2(3, 4));
}

}  // namespace
