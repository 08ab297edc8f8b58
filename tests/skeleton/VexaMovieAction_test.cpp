/*
 * Checks how a movie action turns its progress into clip time. Creation fixes the frame count and
 * duration, starting it switches the clip to the named action, and each update passes the time
 * since the previous progress to the clip. Some tests call the action directly, while the others
 * run it through the director's action manager, which needs the clip to have entered first. The
 * fixture keeps one clip alive for the whole test and undoes that entering at the end.
 */
#include "Classes/skeleton/VexaMovieAction.h"

#include "Classes/skeleton/VexaMovieClip.h"
#include "ClipFixture.h"
#include "engine/2d/Node.h"
#include "engine/actions/ActionManager.h"
#include "engine/director/Director.h"

#include <gtest/gtest.h>

using testsupport::FrameValues;
using testsupport::SkeletonBuilder;

namespace {

constexpr int kSke = 21;

class MovieActionTest : public ClipFixture {
 protected:
  void SetUp() override {
    ClipFixture::SetUp();
    SkeletonBuilder b;
    b.symbol(3, 1, 1, 0, 0);
    b.action("walk", 10).fullTrack(3, 0, FrameValues{});
    // The track exists but holds no frames, which gives an action with a name and a duration of
    // zero.
    b.action("empty", 0).track(3, 0);
    writeSkeleton(kSke, b);
    registerParts(kSke, {3});
    writePicture("npc/textrue/21/1/3_1_1.png", 4, 4);
    clip = VexaMovieClip::create(kSke, false);
    ASSERT_NE(clip, nullptr);
    // create returns an autoreleased clip, so the fixture takes a reference of its own, which
    // TearDown gives back.
    clip->retain();
  }
  void TearDown() override {
    // Tests call onEnter by hand without a scene, so the matching onExit is owed here. Actions are
    // stopped before the release, because the action manager keeps its target alive as long as
    // they run.
    if (clip->isRunning()) clip->onExit();
    clip->stopAllActions();
    clip->release();
    ClipFixture::TearDown();
  }
  // The director's action manager, one frame of dt.
  static void tick(float dt) { engine::Director::getInstance()->getActionManager()->update(dt); }

  VexaMovieClip* clip = nullptr;
};

TEST_F(MovieActionTest, DurationIsFramesTimesTheClipsFrameTime) {
  VexaMovieAction* two = VexaMovieAction::create(clip, "walk");
  EXPECT_FLOAT_EQ(two->getDuration(), 10.0f / 36.0f);
  // Compared exactly: the duration is the rounded float frame time multiplied by the count.
  EXPECT_EQ(two->getDuration(), 0.027777778f * 10.0f);
  EXPECT_TRUE(two->getResetFrame());
  EXPECT_EQ(two->getFrameCount(), 10);
  EXPECT_EQ(two->getLastProgress(), -1.0f);

  VexaMovieAction* three = VexaMovieAction::create(clip, "walk", false);
  EXPECT_FALSE(three->getResetFrame());
  EXPECT_EQ(three->getFrameCount(), 10);

  VexaMovieAction* four = VexaMovieAction::create(clip, "walk", true, 5);
  EXPECT_EQ(four->getFrameCount(), 5) << "an explicit count is kept";
  EXPECT_EQ(four->getDuration(), 0.027777778f * 5.0f);
  // 65539 is 0x10003, and its low 16 bits are 3.
  EXPECT_EQ(VexaMovieAction::create(clip, "walk", true, 65536 + 3)->getFrameCount(), 3) << "truncated to 16 bits";

  // The duration was computed at creation, so an action made before SetFPS keeps the old frame
  // time.
  clip->SetFPS(10);
  EXPECT_EQ(four->getDuration(), 0.027777778f * 5.0f) << "a later frame rate does not change it";
  EXPECT_EQ(VexaMovieAction::create(clip, "fly")->getFrameCount(), 0) << "an unknown action has no frames";
  EXPECT_EQ(VexaMovieAction().getDuration(), 0.0f);
  EXPECT_EQ(VexaMovieAction::create(clip, "walk")->reverse(), nullptr);
}

TEST_F(MovieActionTest, StartSwitchesTheClipAndTicksPassTheTimeBetweenThem) {
  VexaMovieAction* action = VexaMovieAction::create(clip, "walk");
  action->startWithTarget(clip);
  EXPECT_EQ(clip->GetAction(), "walk");
  action->update(0.2f);  // the first tick only records the progress
  EXPECT_EQ(clip->getElapsed(), 0.0f);
  EXPECT_EQ(clip->getCurrentFrame(), 0);
  action->update(0.45f);  // 0.25 x 10/36 s = 2.5 frame times
  EXPECT_EQ(clip->getCurrentFrame(), 2);
  // Two whole frames are taken out of the 2.5, and half a frame time stays in the clip for the
  // next step.
  EXPECT_NEAR(clip->getElapsed(), 0.5f * 0.027777778f, 1e-6);
  action->update(0.3f);  // went back (a restart without a stop): only recorded
  EXPECT_EQ(clip->getCurrentFrame(), 2);
  EXPECT_EQ(action->getLastProgress(), 0.3f);
  action->stop();
  EXPECT_EQ(action->getLastProgress(), -1.0f);
  EXPECT_EQ(clip->getCurrentFrame(), 2) << "the clip keeps its frame";
}

TEST_F(MovieActionTest, ActionManagerPlaysTheActionToItsLastFrame) {
  clip->onEnter();
  clip->UpdateMovieClip(0.0f);
  clip->runAction(VexaMovieAction::create(clip, "walk"));
  EXPECT_EQ(clip->GetAction(), "walk");
  int frames = 0;
  // The limit of 100 ends the loop if the action never finishes.
  while (clip->numberOfRunningActions() > 0 && frames < 100) {
    tick(1.0f / 30.0f);
    ++frames;
  }
  // First tick records; 10/36 s more at 1/30 s a frame takes 9 further ticks.
  EXPECT_EQ(frames, 10);
  EXPECT_EQ(clip->getCurrentFrame(), 9);
}

TEST_F(MovieActionTest, RunningAgainStartsWithItsResetFrame) {
  clip->onEnter();
  clip->runAction(VexaMovieAction::create(clip, "walk"));
  for (int i = 0; i < 20; ++i) tick(1.0f / 30.0f);
  ASSERT_EQ(clip->getCurrentFrame(), 9);
  // The action has the name the clip already plays, so without the reset nothing moves it off
  // frame 9.
  clip->runAction(VexaMovieAction::create(clip, "walk", false));
  EXPECT_EQ(clip->getCurrentFrame(), 9) << "resetFrame false: no rewind";
  clip->stopAllActions();
  clip->runAction(VexaMovieAction::create(clip, "walk", true));
  EXPECT_EQ(clip->getCurrentFrame(), 0) << "resetFrame true rewinds";
}

TEST_F(MovieActionTest, ExplicitFrameCountSetsHowLongItPlays) {
  clip->onEnter();
  clip->runAction(VexaMovieAction::create(clip, "walk", true, 5));
  for (int i = 0; i < 30; ++i) tick(1.0f / 30.0f);
  EXPECT_EQ(clip->numberOfRunningActions(), 0u);
  // The five frame times start at frame 0 and end on frame 5, short of the last frame 9, so
  // nothing is held back.
  EXPECT_EQ(clip->getCurrentFrame(), 5) << "five frame times move five frames";
}

TEST_F(MovieActionTest, OnANodeThatIsNotAClipItOnlyTakesItsTime) {
  engine::RefPtr<engine::Node> node(engine::Node::create());
  node->onEnter();
  node->runAction(VexaMovieAction::create(clip, "walk"));
  // The 20 ticks outlast the 0.278 s of the action, which ends on time although the node has no
  // frames to move. The clip it was created with is not its target and stays untouched.
  for (int i = 0; i < 20; ++i) tick(1.0f / 30.0f);
  EXPECT_EQ(node->numberOfRunningActions(), 0u);
  EXPECT_EQ(clip->GetAction(), "ACTION_INVALID");
  node->onExit();
}

TEST_F(MovieActionTest, ActionWithoutFramesEndsWithoutParts) {
  clip->onEnter();
  clip->runAction(VexaMovieAction::create(clip, "empty"));
  // With a duration of zero the action is over within the first ticks, yet it has still switched
  // the clip to "empty".
  for (int i = 0; i < 3; ++i) tick(1.0f / 30.0f);
  EXPECT_EQ(clip->numberOfRunningActions(), 0u);
  EXPECT_EQ(clip->GetAction(), "empty");
  EXPECT_TRUE(clip->getPartSprites().empty());
}

}  // namespace
