/*
 * Tests the wing clips that a VexaMovieClip hangs on its role sprite when SetWingSuit is given a
 * suit. The parent's skeleton id picks the two wing skeletons, while the suit picks the picture
 * folder or atlas. New wings take over the parent's action, frame and elapsed time, and later
 * UpdateMovieClip and SetAction calls on the parent reach them too. The fixture writes skeletons,
 * part lists and pictures first and creates the parent clip last; the tests then compare the wings
 * with that parent.
 */
#include "Classes/skeleton/WingVexaClip.h"

#include "Classes/skeleton/VexaMovieClip.h"
#include "ClipFixture.h"
#include "engine/2d/SpriteBatchNode.h"
#include "engine/2d/SpriteFrameCache.h"

#include <gtest/gtest.h>
#include "support/RowName.h"

#include <climits>
#include <ostream>

using testsupport::FrameValues;
using testsupport::SkeletonBuilder;

namespace {

// A skeleton with "walk" (10 frames, frame i at tx i) on part 1, and "run" (10 frames) too.
SkeletonBuilder wingSkeleton(int frames = 10) {
  SkeletonBuilder b;
  b.symbol(1, 1, 1, 0, 0);
  // The frame calls below name neither action nor track, so they fill the track opened here and
  // must come before "run" is begun. Only "walk" takes its length from the argument.
  b.action("walk", static_cast<uint16_t>(frames)).track(1, 0);
  // Values are stored in thousandths: frame 7 holds 7000 for a tx of 7.
  for (int i = 0; i < frames; ++i) b.frame(FrameValues{}.matrix(1000, 0, 0, 1000, i * 1000, 0));
  b.action("run", 10).fullTrack(1, 0, FrameValues{});
  return b;
}

// back and front are read only when hasWings is true; rows without wings leave them 0.
struct WingCase {
  const char* label;
  int parentSkeleton;
  bool hasWings;
  int back, front;
};

// GoogleTest finds this overload by argument-dependent lookup and prints it for a failing row
// instead of the struct's raw bytes.
void PrintTo(const WingCase& c, std::ostream* os) { *os << "skeleton " << c.parentSkeleton; }

class WingNumberingTest : public ClipFixture, public ::testing::WithParamInterface<WingCase> {};

TEST_P(WingNumberingTest, WingsUseTheNumberedSkeletons) {
  const WingCase& c = GetParam();
  VexaMovieClip* clip = VexaMovieClip::create(c.parentSkeleton, false);
  ASSERT_NE(clip, nullptr);
  clip->SetWingSuit(2, false);
  if (!c.hasWings) {
    EXPECT_EQ(clip->getBackWing(), nullptr);
    EXPECT_EQ(clip->getFrontWing(), nullptr);
    return;
  }
  ASSERT_NE(clip->getBackWing(), nullptr);
  ASSERT_NE(clip->getFrontWing(), nullptr);
  // The ids follow back = 49999 + 2 * skeleton and front = back + 1: skeleton 3 gives 50005 and
  // 50006, skeleton -1 gives 49997 and 49998.
  EXPECT_EQ(clip->getBackWing()->getSkeletonId(), c.back);
  EXPECT_EQ(clip->getFrontWing()->getSkeletonId(), c.front);
  // 9 and 11 leave 10 free between the wings, which is where the parent's batch node sits in batch
  // mode.
  EXPECT_EQ(clip->getBackWing()->getLocalZOrder(), 9);
  EXPECT_EQ(clip->getFrontWing()->getLocalZOrder(), 11);
  EXPECT_EQ(clip->getBackWing()->getParent(), clip->getRoleSprite());
  EXPECT_EQ(clip->getBackWing()->getWingSuit(), 2);
  EXPECT_EQ(clip->getBackWing()->getBackWing(), nullptr) << "a wing has no wings";
}

INSTANTIATE_TEST_SUITE_P(Table, WingNumberingTest,
                         ::testing::Values(WingCase{"skeleton 3", 3, true, 50005, 50006},
                                           WingCase{"skeleton 0", 0, true, 49999, 50000},
                                           WingCase{"skeleton 9", 9, true, 50017, 50018},
                                           WingCase{"skeleton minus 1", -1, true, 49997, 49998},
                                           // 2 x INT_MIN wraps to 0
                                           WingCase{"smallest skeleton", INT_MIN, true, 49999, 50000},
                                           WingCase{"skeleton 4 has none", 4, false, 0, 0},
                                           WingCase{"skeleton 10 has none", 10, false, 0, 0},
                                           WingCase{"skeleton 100 has none", 100, false, 0, 0}),
                         testsupport::RowName());

class WingClipTest : public ClipFixture {
 protected:
  void SetUp() override {
    ClipFixture::SetUp();
    writeSkeleton(3, wingSkeleton());
    registerParts(3, {1});
    writePicture("npc/textrue/3/1/1_1_1.png", 4, 4);
    for (int id : {50005, 50006}) {
      writeSkeleton(id, wingSkeleton());
      registerParts(id, {1});
    }
    // Suit n is read from folder 50000 + n, so these two pictures serve suits 2 and 3 for both
    // wings.
    writePicture("npc/textrue/50002/1/1_1_1.png", 4, 4);
    writePicture("npc/textrue/50003/1/1_1_1.png", 4, 4);
    clip = VexaMovieClip::create(3, false);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use clip without
    // checking it again.
    ASSERT_NE(clip, nullptr);
  }
  VexaMovieClip* clip = nullptr;
};

TEST_F(WingClipTest, WingPicturesComeFromTheWingSuitFolder) {
  clip->SetAction("walk", true);
  clip->SetWingSuit(2, false);
  for (WingVexaClip* wing : {clip->getBackWing(), clip->getFrontWing()}) {
    ASSERT_NE(wing, nullptr);
    EXPECT_EQ(wing->GetAction(), "walk");
    EXPECT_EQ(shownFile(wing->getPartSprite(1)), path("npc/textrue/50002/1/1_1_1.png"));
  }
  clip->SetWingSuit(3, false);  // another suit: the other folder, same action
  // Both wings are fetched again, so the check holds whether a suit change keeps the wing objects
  // or replaces them.
  for (WingVexaClip* wing : {clip->getBackWing(), clip->getFrontWing()}) {
    EXPECT_EQ(wing->getWingSuit(), 3);
    EXPECT_EQ(shownFile(wing->getPartSprite(1)), path("npc/textrue/50003/1/1_1_1.png"));
  }
}

TEST_F(WingClipTest, WingsInBatchModeUseTheWingAtlas) {
  // The sheet's files lie under npc/, but its frame names begin at textrue/; the frame cache
  // lookup below has to use that shorter name.
  writeSheet("npc/textrue/50002.plist", "npc/textrue/50002.png", 8, 8, {{"textrue/50002/1/1_1_1.png", 0, 0, 4, 4}});
  clip->SetAction("walk", true);
  // The parent was created with false, so the wings' batch mode comes from this flag and not from
  // the parent.
  clip->SetWingSuit(2, true);
  WingVexaClip* wing = clip->getBackWing();
  ASSERT_NE(wing, nullptr);
  ASSERT_NE(wing->getBatchNode(), nullptr);
  ASSERT_NE(wing->getPartSprite(1), nullptr);
  EXPECT_TRUE(wing->getPartSprite(1)->isFrameDisplayed(
      engine::SpriteFrameCache::getInstance()->spriteFrameByName("textrue/50002/1/1_1_1.png")));
}

TEST_F(WingClipTest, WingsJoinAtTheParentsFrameAndFollowIt) {
  clip->SetAction("walk", true);
  // Half a frame past 7 keeps float rounding from landing on frame 6. One more whole frame further
  // down gives 8.5 and so frame 8.
  clip->UpdateMovieClip(7.5f * clip->getSecondPerFrame());
  ASSERT_EQ(clip->getCurrentFrame(), 7);
  clip->SetWingSuit(2, false);
  for (WingVexaClip* wing : {clip->getBackWing(), clip->getFrontWing()}) {
    EXPECT_EQ(wing->getCurrentFrame(), 7);
    EXPECT_EQ(wing->getElapsed(), clip->getElapsed());
    EXPECT_FLOAT_EQ(wing->getPartSprite(1)->nodeToParentTransform().tx, 3.5f) << "frame 7 is applied";
  }
  clip->UpdateMovieClip(clip->getSecondPerFrame());
  EXPECT_EQ(clip->getBackWing()->getCurrentFrame(), 8);
  EXPECT_EQ(clip->getFrontWing()->getCurrentFrame(), 8);
  // The new action reaches the wings at once and puts them at frame 0, with no update in between.
  clip->SetAction("run", true);
  EXPECT_EQ(clip->getBackWing()->GetAction(), "run");
  EXPECT_EQ(clip->getFrontWing()->getCurrentFrame(), 0);
}

TEST_F(WingClipTest, ChangingTheParentsSkeletonKeepsItsWings) {
  clip->SetAction("walk", true);
  clip->SetWingSuit(2, false);
  WingVexaClip* back = clip->getBackWing();
  WingVexaClip* front = clip->getFrontWing();
  ASSERT_NE(back, nullptr);
  // By the numbering, skeleton 5 would have wings 50009 and 50010. The unchanged pointers and the
  // id 50005 show that the wings are not rebuilt here.
  clip->ChangeSkeSuit(5, 1, false);
  EXPECT_EQ(clip->getSkeletonId(), 5);
  EXPECT_EQ(clip->getBackWing(), back);
  EXPECT_EQ(clip->getFrontWing(), front);
  EXPECT_EQ(back->getSkeletonId(), 50005) << "the wings keep the old skeleton's numbers";
  EXPECT_EQ(back->GetAction(), "walk");
  EXPECT_EQ(back->getParent(), clip->getRoleSprite());
}

TEST_F(WingClipTest, ShorterWingActionStopsAtItsOwnLastFrame) {
  // This has to come before SetWingSuit, because a skeleton once loaded is served from the
  // manager's cache. With 4 frames the back wing is held at frame 3 while the parent stands at 7.
  writeSkeleton(50005, wingSkeleton(4));
  clip->SetAction("walk", true);
  clip->UpdateMovieClip(7.5f * clip->getSecondPerFrame());
  clip->SetWingSuit(2, false);
  EXPECT_EQ(clip->getBackWing()->getCurrentFrame(), 3);
  EXPECT_EQ(clip->getFrontWing()->getCurrentFrame(), 7);
}

TEST_F(WingClipTest, WingsOfAClipWithoutActionShowNothing) {
  clip->SetWingSuit(2, false);
  ASSERT_NE(clip->getBackWing(), nullptr);
  EXPECT_EQ(clip->getBackWing()->GetAction(), "ACTION_INVALID");
  EXPECT_TRUE(clip->getBackWing()->getPartSprites().empty());
  EXPECT_TRUE(clip->getFrontWing()->getPartSprites().empty());
}

TEST_F(WingClipTest, RefreshWithAnActionTheWingLacksDoesNothing) {
  WingVexaClip* wing = WingVexaClip::create(50005, 2, false);
  ASSERT_NE(wing, nullptr);
  // An unknown action is refused as a whole: frame 7 and the time 0.5 are dropped along with it.
  wing->RefreshParentAction("fly", 7, 0.5f);
  EXPECT_EQ(wing->GetAction(), "ACTION_INVALID");
  EXPECT_EQ(wing->getCurrentFrame(), 0);
  EXPECT_EQ(wing->getElapsed(), 0.0f) << "no frame and no time taken";
  EXPECT_TRUE(wing->getPartSprites().empty());
  wing->RefreshParentAction("walk", 7, 0.01f);
  EXPECT_EQ(wing->getCurrentFrame(), 7);
  EXPECT_EQ(wing->getElapsed(), 0.01f);
}

TEST_F(WingClipTest, AWingGetsNoWingsOfItsOwn) {
  // Parent -25000 has the back wing skeleton -1, an id that would otherwise take wings.
  VexaMovieClip* parent = VexaMovieClip::create(-25000, false);
  parent->SetWingSuit(2, false);
  ASSERT_NE(parent->getBackWing(), nullptr);
  // 49999 + 2 * -25000 is -1, and the table above shows that a plain clip with id -1 does get
  // wings.
  EXPECT_EQ(parent->getBackWing()->getSkeletonId(), -1);
  parent->getBackWing()->SetWingSuit(2, false);
  EXPECT_EQ(parent->getBackWing()->getBackWing(), nullptr);
}

TEST_F(WingClipTest, SuitZeroRemovesAndTheSameSuitChangesNothing) {
  clip->SetWingSuit(0, false);  // no wings: nothing
  EXPECT_EQ(clip->getBackWing(), nullptr);
  clip->SetAction("walk", true);
  clip->SetWingSuit(2, false);
  WingVexaClip* back = clip->getBackWing();
  VexaSpriteNode* part = back->getPartSprite(1);
  clip->SetWingSuit(2, true);  // the same suit: not even the batch flag is looked at
  EXPECT_EQ(back->getBatchNode(), nullptr);
  EXPECT_EQ(back->getPartSprite(1), part);
  // The three are the parent's one part and the two wings; in file mode the parts hang directly on
  // the role sprite.
  EXPECT_EQ(clip->getRoleSprite()->getChildrenCount(), 3u);
  clip->SetWingSuit(0, false);
  EXPECT_EQ(clip->getBackWing(), nullptr);
  EXPECT_EQ(clip->getFrontWing(), nullptr);
  EXPECT_EQ(clip->getRoleSprite()->getChildrenCount(), 1u) << "only the parent's part stays";
}

}  // namespace
