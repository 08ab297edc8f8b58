/*
 * Drives movie clips through generated skeletons, pictures and sheets and checks the sprites,
 * frames and textures that come out. A skeleton is written and its parts are registered first;
 * then a test makes a clip, sets an action, which builds the part sprites, and moves time on with
 * UpdateMovieClip. Part sprites can be looked up once an action is set. The parameterised suites
 * run one body over rows for picture fall-back, stepping and opacity. Clips share the sprite pool
 * and the skeleton manager, which start fresh for each test.
 */
#include "Classes/skeleton/VexaMovieClip.h"

#include "Classes/skeleton/VexaSpriteNode.h"
#include "Classes/skeleton/ZynSkeletonMgr.h"
#include "ClipFixture.h"
#include "engine/2d/SpriteBatchNode.h"
#include "engine/2d/SpriteFrame.h"
#include "engine/2d/SpriteFrameCache.h"
#include "engine/2d/TextureAtlas.h"
#include "engine/director/Director.h"
#include "engine/renderer/Texture.h"
#include "engine/renderer/TextureCache.h"

#include <android/android_log_stub.h>
#include <gtest/gtest.h>
#include "support/RowName.h"

#include <ostream>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

using testsupport::FrameValues;
using testsupport::SkeletonBuilder;

namespace {

constexpr int kSke = 12;

// Frame i of a track: tx = i (half points x 1000 -> the sprite's tx is i * 0.5), the given ids.
FrameValues frameAt(int i, uint8_t t1 = 1, uint8_t t2 = 1) {
  // The translation doubles as a frame stamp: frame 3 stores 3000, which is 3 half points or 1.5
  // points, so a tx of 1.5 read back from a sprite tells that frame 3 was applied.
  return FrameValues{}.matrix(1000, 0, 0, 1000, i * 1000, 0).tex(t1, t2);
}

// Skeleton 12: action "walk" of 10 frames with parts 3 (z 5) and 2 (z 1), action "idle" of
// 1 frame with part 3, action "empty" of 0 frames with part 3.
SkeletonBuilder standardSkeleton() {
  SkeletonBuilder b;
  b.symbol(3, 1, 1, 0, 0).symbol(2, 1, 1, 0, 0);
  b.action("walk", 10);
  // Part 3 comes first in the file although it has the higher z-order. The pool test depends on
  // this order, because sprites are taken from the pool track by track.
  b.track(3, 5);
  for (int i = 0; i < 10; ++i) b.frame(frameAt(i));
  b.track(2, 1);
  for (int i = 0; i < 10; ++i) b.frame(frameAt(i));
  // "idle" leaves part 2 out, so a switch from "walk" has to give one sprite back for good.
  b.action("idle", 1).track(3, 0).frame(frameAt(0));
  b.action("empty", 0).track(3, 0);
  return b;
}

class MovieClipTest : public ClipFixture {
 protected:
  // Just the pictures of suit 1 with ids (1, 1) are written. A test that needs another skeleton 12
  // writes it again before it calls makeClip, and pictures of other suits or ids are added by the
  // test that uses them.
  void SetUp() override {
    ClipFixture::SetUp();
    writeSkeleton(kSke, standardSkeleton());
    registerParts(kSke, {3, 2});
    writePicture("npc/textrue/12/1/3_1_1.png", 8, 8);
    writePicture("npc/textrue/12/1/2_1_1.png", 8, 8);
  }
  // The clip is autoreleased and the tests hold a plain pointer to it. A test that calls endFrame
  // must therefore keep a RefPtr, or the clip would be gone after the drain.
  VexaMovieClip* makeClip(bool batch = false) {
    VexaMovieClip* clip = VexaMovieClip::create(kSke, batch);
    EXPECT_NE(clip, nullptr);
    return clip;
  }
};

// ---------------------------------------------------------------------------------------------
// Creation and structure
// ---------------------------------------------------------------------------------------------

TEST_F(MovieClipTest, NewClipHasNoActionAndTheDefaultRate) {
  VexaMovieClip* clip = makeClip();
  EXPECT_EQ(clip->GetAction(), "ACTION_INVALID");
  EXPECT_EQ(clip->getTotalFrame(), 0);
  EXPECT_EQ(clip->GetFPS(), 36);
  // The default frame time is 1/36 s as a float, compared exactly, because the stepping and
  // duration checks are built on this value.
  EXPECT_EQ(clip->getSecondPerFrame(), 0.027777778f);
  EXPECT_EQ(clip->getCurrentFrame(), 0);
  EXPECT_TRUE(clip->getPartSprites().empty()) << "parts exist only once an action is set";
  ASSERT_NE(clip->getRoleSprite(), nullptr);
  EXPECT_EQ(clip->getRoleSprite()->getTag(), 1234);
  EXPECT_EQ(clip->getRoleSprite()->getLocalZOrder(), 10);
  EXPECT_EQ(clip->getRoleSprite()->getParent(), clip);
  EXPECT_EQ(clip->getRoleSprite()->getPosition(), engine::Vec2(0, 0));
  EXPECT_EQ(clip->getRoleSprite()->getAnchorPoint(), engine::Vec2(0, 0));
  EXPECT_TRUE(clip->getRoleSprite()->isCascadeColorEnabled());
  EXPECT_EQ(clip->getAnchorPoint(), engine::Vec2(0, 0));
  EXPECT_TRUE(clip->IsActionExist("walk"));
  EXPECT_FALSE(clip->IsActionExist("fly"));
  EXPECT_EQ(clip->getTotalFrameOf("walk"), 10);
  EXPECT_EQ(clip->getTotalFrameOf("fly"), 0);
}

TEST_F(MovieClipTest, UninitialisedClipDoesNothing) {
  // The constructor alone gives no skeleton and no role sprite, unlike create. Every call below
  // has to cope with both being absent, and the clip must look afterwards as if nothing had been
  // called.
  engine::RefPtr<VexaMovieClip> clip(new VexaMovieClip());
  clip->release();  // RefPtr holds the only reference
  clip->SetAction("walk", true);
  clip->setScaleX(2.0f);
  clip->ChangePartSuit(3, 2);
  // Skeleton id 0 stands for the skeleton the clip already has, and this clip has none to change
  // the suit of.
  clip->ChangeSkeSuit(0, 2, false);
  clip->SetWingSuit(2, false);
  clip->UpdateMovieClip(1.0f);
  EXPECT_EQ(clip->GetAction(), "ACTION_INVALID");
  EXPECT_FALSE(clip->IsActionExist("walk"));
  EXPECT_EQ(clip->getTotalFrameOf("walk"), 0);
  EXPECT_EQ(clip->getRoleSprite(), nullptr);
}

// A part needs all three conditions, and the parts that drop out break different ones: part 2 has
// no symbol, part 7 is not registered, and part 9 has neither a symbol nor a picture. Parts 1 and
// 3 meet all of them.
TEST_F(MovieClipTest, PartsGetSpritesOnlyWhenRegisteredPicturedAndSymbolised) {
  SkeletonBuilder b;
  b.symbol(3, 1, 1, 0, 0).symbol(1, 1, 1, 0, 0).symbol(7, 1, 1, 0, 0);  // no symbol for part 2
  b.action("walk", 1);
  for (uint8_t part : {3, 2, 1, 7, 9}) b.track(part, part).frame(frameAt(0));
  writeSkeleton(13, b);
  // 257 is 0x101 and part ids keep their low byte, so this registers part 1.
  registerParts(13, {3, 2, 257, 9});  // 257 is part 1; 7 is not registered
  for (int part : {3, 2, 1, 7}) writePicture("npc/textrue/13/1/" + std::to_string(part) + "_1_1.png", 4, 4);
  // part 9: registered with a symbol-less track and no picture

  VexaMovieClip* clip = VexaMovieClip::create(13, false);
  clip->SetAction("walk", true);
  std::set<int> parts;
  for (const auto& entry : clip->getPartSprites()) parts.insert(entry.first);
  EXPECT_EQ(parts, (std::set<int>{1, 3}));
  EXPECT_EQ(shownFile(clip->getPartSprite(1)), path("npc/textrue/13/1/1_1_1.png"));
  EXPECT_EQ(shownFile(clip->getPartSprite(3)), path("npc/textrue/13/1/3_1_1.png"));
  EXPECT_EQ(clip->getPartSprite(3)->getParent(), clip->getRoleSprite());
  EXPECT_EQ(clip->getPartSprite(3)->getLocalZOrder(), 3) << "the track's z-order";
}

// ---------------------------------------------------------------------------------------------
// Picture fall-back (file mode and batch mode)
// ---------------------------------------------------------------------------------------------

struct FallbackCase {
  const char* label;
  uint8_t t1, t2;                      // ids asked for (the symbol has them)
  std::vector<std::string> present;    // "t1_t2" pictures that exist for part 3, suit 1
  std::string expected;                // the picture shown, "" for no sprite
};

// GoogleTest finds this overload by the type of its argument and prints a failing row with it,
// instead of the raw bytes of the struct.
void PrintTo(const FallbackCase& c, std::ostream* os) {
  *os << "ids " << int(c.t1) << "_" << int(c.t2) << " with";
  for (const auto& p : c.present) *os << " " << p;
  *os << " -> " << (c.expected.empty() ? "none" : c.expected);
}

class PictureFallbackTest : public ClipFixture, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(PictureFallbackTest, FileModeTriesTheIdsInOrder) {
  const FallbackCase& c = GetParam();
  // The symbol has exactly the ids that the frame asks for, so whether a sprite appears depends on
  // the pictures alone.
  writeSkeleton(kSke, SkeletonBuilder().symbol(3, c.t1, c.t2, 0, 0).action("a", 1).fullTrack(3, 0, frameAt(0, c.t1, c.t2)));
  registerParts(kSke, {3});
  for (const std::string& ids : c.present) writePicture("npc/textrue/12/1/3_" + ids + ".png", 4, 4);
  VexaMovieClip* clip = VexaMovieClip::create(kSke, false);
  clip->SetAction("a", true);
  VexaSpriteNode* sprite = clip->getPartSprite(3);
  if (c.expected.empty()) {
    EXPECT_EQ(sprite, nullptr);
  } else {
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(shownFile(sprite), path("npc/textrue/12/1/3_" + c.expected + ".png"));
    // The sprite records the ids of the frame and not those of the picture found. Later frames are
    // compared with the recorded ids, so a fall-back picture is not looked up again while the
    // frames keep asking for the same ids.
    EXPECT_EQ(sprite->getTexId1(), c.t1) << "the ids asked for are recorded";
    EXPECT_EQ(sprite->getTexId2(), c.t2);
  }
}

// The same rows run against frame names in a sheet, so the two modes are held to one order of
// fall-back.
TEST_P(PictureFallbackTest, BatchModeTriesTheFrameNamesInOrder) {
  const FallbackCase& c = GetParam();
  writeSkeleton(kSke, SkeletonBuilder().symbol(3, c.t1, c.t2, 0, 0).action("a", 1).fullTrack(3, 0, frameAt(0, c.t1, c.t2)));
  registerParts(kSke, {3});
  std::vector<SheetFrame> frames;
  // The frames are laid side by side, each 4 pixels wide. No row has more than three pictures, so
  // they end at pixel 12, clear of the extra frame at 60 in the 64 pixel wide sheet.
  int x = 0;
  for (const std::string& ids : c.present) {
    frames.push_back({"textrue/12/1/3_" + ids + ".png", x, 0, 4, 4});
    x += 4;
  }
  frames.push_back({"textrue/12/2/3_1_1.png", 60, 0, 4, 4});  // another suit: never used
  writeSheet("npc/textrue/12.plist", "npc/textrue/12.png", 64, 8, frames);
  VexaMovieClip* clip = VexaMovieClip::create(kSke, true);
  // Without a batch node the clip would look for single files, and rows that expect no sprite
  // would pass without testing the sheet.
  ASSERT_NE(clip->getBatchNode(), nullptr);
  clip->SetAction("a", true);
  VexaSpriteNode* sprite = clip->getPartSprite(3);
  if (c.expected.empty()) {
    EXPECT_EQ(sprite, nullptr);
    return;
  }
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->getParent(), clip->getBatchNode());
  // The cache holds one frame per name, so comparing the displayed frame tells which name was
  // chosen even though all of them share one texture.
  engine::SpriteFrame* want = engine::SpriteFrameCache::getInstance()->spriteFrameByName("textrue/12/1/3_" + c.expected + ".png");
  ASSERT_NE(want, nullptr);
  EXPECT_TRUE(sprite->isFrameDisplayed(want)) << "expected the frame of " << c.expected;
}

// For ids (4, 5) the order is 4_5, then 4_1, then 1_1; 1_5 is not tried, as the fourth row shows.
// A first id of 0 falls back on its second id alone: (0, 5) finds 0_1 but does not go on to 1_1.
INSTANTIATE_TEST_SUITE_P(
    Orders, PictureFallbackTest,
    ::testing::Values(FallbackCase{"exact ids first", 4, 5, {"4_5", "4_1", "1_1"}, "4_5"},
                      FallbackCase{"second id falls back to 1", 4, 5, {"4_1", "1_1"}, "4_1"},
                      FallbackCase{"then the first id to 1", 4, 5, {"1_1"}, "1_1"},
                      FallbackCase{"first id alone is never tried", 4, 5, {"1_5"}, ""},
                      FallbackCase{"second id already 1", 4, 1, {"1_1"}, "1_1"},
                      FallbackCase{"first id already 1", 1, 5, {"1_1"}, "1_1"},
                      FallbackCase{"first id 0 with its own picture", 0, 5, {"0_1"}, "0_1"},
                      FallbackCase{"first id 0 has no fall-back", 0, 5, {"1_1"}, ""},
                      FallbackCase{"no picture at all", 4, 5, {}, ""}),
    testsupport::RowName());

TEST_F(MovieClipTest, PartWithoutItsSymbolGetsNoSpriteEvenWithAPicture) {
  // Only the picture 3_4_1 exists and the symbol is (3, 4, 1), but the frame asks for (4, 5).
  writeSkeleton(kSke, SkeletonBuilder().symbol(3, 4, 1, 0, 0).action("a", 1).fullTrack(3, 0, frameAt(0, 4, 5)));
  writePicture("npc/textrue/12/1/3_4_1.png", 4, 4);
  // The search for a picture would get as far as 3_4_1, but the symbol is looked up with the ids
  // of the frame, (4, 5), and without one there is no pivot to place the part by.
  VexaMovieClip* clip = makeClip();
  clip->SetAction("a", true);
  EXPECT_EQ(clip->getPartSprite(3), nullptr);
}

TEST_F(MovieClipTest, FallBackPictureIsAnchoredWithTheSymbolAskedFor) {
  // The frame asks for (4, 5); only the picture 3_4_1 (8 x 8) exists. The symbol (3, 4, 5)
  // places it, not the symbol of the picture found.
  writeSkeleton(kSke, SkeletonBuilder().symbol(3, 4, 1, 0, 0).symbol(3, 4, 5, 8, 8).action("a", 1).fullTrack(
                          3, 0, frameAt(0, 4, 5)));
  writePicture("npc/textrue/12/1/3_4_1.png", 8, 8);
  VexaMovieClip* clip = makeClip();
  clip->SetAction("a", true);
  VexaSpriteNode* sprite = clip->getPartSprite(3);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(shownFile(sprite), path("npc/textrue/12/1/3_4_1.png"));
  // The pivot (8, 8) in half points is (4, 4) in points, the middle of the 8 x 8 picture. The
  // symbol (3, 4, 1) with its pivot (0, 0) would have given (0, 1).
  EXPECT_EQ(sprite->getAnchorPoint(), engine::Vec2(0.5f, 0.5f));
}

TEST_F(MovieClipTest, DownloadedPictureComesFirst) {
  // The path climbs out of the package root into the writable directory beside it. SetUp has
  // written the same picture into the package, so both candidates exist and the order of the
  // search decides.
  writePicture("../writable/npc/textrue/12/1/3_1_1.png", 4, 4);
  VexaMovieClip* clip = makeClip();
  clip->SetAction("walk", true);
  const std::string shown = shownFile(clip->getPartSprite(3));
  EXPECT_NE(shown.find("/writable/npc/textrue/12/1/3_1_1.png"), std::string::npos) << shown;
}

TEST_F(MovieClipTest, MissingAtlasLeavesTheClipInFileMode) {
  android_log::Capture log;
  // Batch mode is asked for but no sheet was written. The clip is still created, the log names the
  // picture it could not find, and the parts then come from single files.
  VexaMovieClip* clip = makeClip(true);
  EXPECT_EQ(clip->getBatchNode(), nullptr);
  EXPECT_TRUE(log.contains("npc/textrue/12.png"));
  clip->SetAction("walk", true);
  EXPECT_EQ(shownFile(clip->getPartSprite(3)), path("npc/textrue/12/1/3_1_1.png"));
}

TEST_F(MovieClipTest, ZeroSizedPictureGetsAFiniteAnchor) {
  writeSkeleton(kSke, SkeletonBuilder().symbol(3, 1, 1, 40, 10).action("a", 1).fullTrack(3, 0, frameAt(0)));
  // The sheet itself is empty, but its picture exists, which is enough for the clip to get a batch
  // node. The frame for the part is then put into the cache by hand, under the name the clip will
  // ask for.
  writeSheet("npc/textrue/12.plist", "npc/textrue/12.png", 8, 8, {});
  VexaMovieClip* clip = makeClip(true);
  ASSERT_NE(clip->getBatchNode(), nullptr);
  engine::Texture* atlas = engine::TextureCache::getInstance()->addImage(path("npc/textrue/12.png"));
  // A rectangle of size zero makes the content size of the sprite zero. The anchor is the pivot
  // divided by that size, so a plain division would give infinity, and the pivot (40, 10) is
  // non-zero to bring that out.
  engine::SpriteFrameCache::getInstance()->addSpriteFrame(
      engine::SpriteFrame::createWithTexture(atlas, engine::Rect(0, 0, 0, 0)), "textrue/12/1/3_1_1.png");
  clip->SetAction("a", true);
  VexaSpriteNode* sprite = clip->getPartSprite(3);
  ASSERT_NE(sprite, nullptr);
  EXPECT_TRUE(std::isfinite(sprite->getAnchorPoint().x));
  EXPECT_TRUE(std::isfinite(sprite->getAnchorPoint().y));
  // The transform is moved by the anchor, so a value that is not finite there would carry over
  // into tx and ty and the part could not be placed.
  engine::AffineTransform t = sprite->nodeToParentTransform();
  EXPECT_TRUE(std::isfinite(t.tx) && std::isfinite(t.ty));
}

// ---------------------------------------------------------------------------------------------
// Matrix and anchor
// ---------------------------------------------------------------------------------------------

TEST_F(MovieClipTest, FrameMatrixAndSymbolAnchorPlaceThePart) {
  // Pivot (40, 10) half points on a 40 x 20 picture: anchor (0.5, 0.75), (20, 15) in points.
  SkeletonBuilder b;
  b.symbol(3, 1, 1, 40, 10);
  // The six numbers differ in size and sign, so a swapped pair or a forgotten sign shows up in at
  // least one of the checks below.
  b.action("a", 1).track(3, 0).frame(FrameValues{}.matrix(1000, 500, -250, 2000, 30000, 10000));
  writeSkeleton(kSke, b);
  writePicture("npc/textrue/12/1/3_1_1.png", 40, 20);
  VexaMovieClip* clip = makeClip();
  clip->SetAction("a", true);
  VexaSpriteNode* sprite = clip->getPartSprite(3);
  ASSERT_NE(sprite, nullptr);
  // The pivot counts down from the top of the picture and the anchor counts up from the bottom: x
  // is 20 / 40 = 0.5 and y is 1 - 5 / 20 = 0.75.
  EXPECT_EQ(sprite->getAnchorPoint(), engine::Vec2(0.5f, 0.75f));
  sprite->setPosition(engine::Vec2(100, 100));  // placement setters play no part
  sprite->setRotation(30);
  sprite->setScale(3);
  // File (1, 0.5, -0.25, 2, 30, 10) y-down in half points -> (1, -0.5, 0.25, 2, 15, -5) y-up in
  // points, then moved by minus the anchor: tx = 15 - 1*20 - 0.25*15, ty = -5 + 0.5*20 - 2*15.
  engine::AffineTransform t = sprite->nodeToParentTransform();
  // a and d pass unchanged, while b and c change sign, because the file has y pointing down and
  // the engine has it pointing up.
  EXPECT_FLOAT_EQ(t.a, 1.0f);
  EXPECT_FLOAT_EQ(t.b, -0.5f);
  EXPECT_FLOAT_EQ(t.c, 0.25f);
  EXPECT_FLOAT_EQ(t.d, 2.0f);
  // 15 - 20 - 3.75 is -8.75 for tx, and -5 + 10 - 30 is -25 for ty. Any share taken from the
  // position, rotation or scale set above would move these values.
  EXPECT_FLOAT_EQ(t.tx, -8.75f);
  EXPECT_FLOAT_EQ(t.ty, -25.0f);
}

TEST_F(MovieClipTest, ScaleGoesToTheRoleSprite) {
  VexaMovieClip* clip = makeClip();
  clip->setScaleX(2.0f);
  clip->setScaleY(3.0f);
  // The clip reports a scale of 1 whatever was set, so code that wants the scale has to ask the
  // role sprite.
  EXPECT_EQ(clip->getScaleX(), 1.0f);
  EXPECT_EQ(clip->getScaleY(), 1.0f);
  EXPECT_EQ(clip->getRoleSprite()->getScaleX(), 2.0f);
  EXPECT_EQ(clip->getRoleSprite()->getScaleY(), 3.0f);
}

// ---------------------------------------------------------------------------------------------
// Frame stepping
// ---------------------------------------------------------------------------------------------

struct SteppingCase {
  const char* label;
  const char* action;
  // The steps are given to UpdateMovieClip one after another, so a row can test how the time left
  // over from one step carries into the next.
  std::vector<float> dts;
  unsigned short frame;
  float elapsed;  // NaN: not checked
};

void PrintTo(const SteppingCase& c, std::ostream* os) {
  *os << c.action << " dts";
  for (float dt : c.dts) *os << " " << dt;
  *os << " -> frame " << c.frame;
}

class FrameSteppingTest : public MovieClipTest, public ::testing::WithParamInterface<SteppingCase> {};

TEST_P(FrameSteppingTest, TimeMovesTheFrameAndHoldsTheLast) {
  const SteppingCase& c = GetParam();
  VexaMovieClip* clip = makeClip();
  clip->SetAction(c.action, true);
  for (float dt : c.dts) clip->UpdateMovieClip(dt);
  EXPECT_EQ(clip->getCurrentFrame(), c.frame);
  // NaN marks an elapsed time that the row leaves open. It compares unequal even to itself, so it
  // has to be recognised with isnan.
  if (!std::isnan(c.elapsed)) {
    EXPECT_NEAR(clip->getElapsed(), c.elapsed, 1e-5);
  }
  // The row for the action without frames has no sprite to look at. For the others the translation
  // proves that the frame was applied to the sprite and not just counted.
  if (VexaSpriteNode* sprite = clip->getPartSprite(3)) {
    // frame i has tx i * 0.5 (anchor (0, 1) of the pivot (0, 0) shifts only y)
    EXPECT_FLOAT_EQ(sprite->nodeToParentTransform().tx, c.frame * 0.5f) << "the shown frame is applied";
  }
}

const float kUnchecked = std::numeric_limits<float>::quiet_NaN();

// 0.1 s is 3.6 frame times, so three frames pass and about 0.0167 s remains; two such steps make
// 7.2 and end on frame 7. Four would reach 14.4 and are held at 9. The step of 1e9 s is worth
// 3.6e10 frames, more than a 32-bit counter holds, and must still end on 9. A NaN step leaves the
// clip usable, since the 0.03 s after it moves one frame, and an infinite step changes neither
// frame nor elapsed time.
INSTANTIATE_TEST_SUITE_P(
    Table, FrameSteppingTest,
    ::testing::Values(SteppingCase{"three frames in one step", "walk", {0.1f}, 3, 0.1f - 3 * 0.027777778f},
                      SteppingCase{"less than a frame", "walk", {0.02f}, 0, 0.02f},
                      SteppingCase{"small steps add up", "walk", {0.01f, 0.01f, 0.01f}, 1, 0.03f - 0.027777778f},
                      SteppingCase{"two steps", "walk", {0.1f, 0.1f}, 7, kUnchecked},
                      SteppingCase{"holds the last frame", "walk", {0.1f, 0.1f, 0.1f, 0.1f}, 9, kUnchecked},
                      SteppingCase{"one long step", "walk", {1.0f}, 9, kUnchecked},
                      SteppingCase{"huge step does not wrap", "walk", {1e9f}, 9, kUnchecked},
                      SteppingCase{"NaN step", "walk", {std::numeric_limits<float>::quiet_NaN(), 0.03f}, 1, kUnchecked},
                      SteppingCase{"infinite step", "walk", {std::numeric_limits<float>::infinity()}, 0, 0.0f},
                      SteppingCase{"one frame never advances", "idle", {1.0f, 1.0f}, 0, 0.0f},
                      SteppingCase{"action without frames", "empty", {1.0f}, 0, 0.0f}),
    testsupport::RowName());

TEST_F(MovieClipTest, ActionWithoutFramesCreatesNoSprites) {
  VexaMovieClip* clip = makeClip();
  clip->SetAction("empty", true);
  EXPECT_EQ(clip->GetAction(), "empty");
  EXPECT_EQ(clip->getTotalFrame(), 0);
  EXPECT_TRUE(clip->getPartSprites().empty());
  // Both forms of the update run, with and without a time step. Neither may read a frame, because
  // the track of this action has none.
  clip->UpdateMovieClip(1.0f);
  clip->UpdateMovieClip();
  EXPECT_TRUE(clip->getPartSprites().empty());
}

TEST_F(MovieClipTest, SetFpsChangesTheFrameTimeButZeroIsRefused) {
  VexaMovieClip* clip = makeClip();
  // A rate of zero has no frame time, as 1 / 0 is not a usable step, so the old rate and its frame
  // time both stay.
  clip->SetFPS(0);
  EXPECT_EQ(clip->GetFPS(), 36);
  EXPECT_EQ(clip->getSecondPerFrame(), 0.027777778f);
  clip->SetFPS(10);
  EXPECT_EQ(clip->GetFPS(), 10);
  EXPECT_EQ(clip->getSecondPerFrame(), 0.1f);
  clip->SetAction("walk", true);
  // At 0.1 s a frame, 0.25 s is 2.5 frames, which ends on frame 2.
  clip->UpdateMovieClip(0.25f);
  EXPECT_EQ(clip->getCurrentFrame(), 2);
}

// ---------------------------------------------------------------------------------------------
// SetAction
// ---------------------------------------------------------------------------------------------

TEST_F(MovieClipTest, SameActionRewindsOnlyWhenAsked) {
  VexaMovieClip* clip = makeClip();
  clip->SetAction("walk", true);
  VexaSpriteNode* before = clip->getPartSprite(3);
  clip->UpdateMovieClip(0.1f);
  // 0.1 s leaves about 0.0167 s after three whole frames, so the rewind below has a non-zero
  // remainder to keep.
  const float elapsed = clip->getElapsed();
  clip->SetAction("walk", false);
  EXPECT_EQ(clip->getCurrentFrame(), 3);
  clip->SetAction("walk", true);
  EXPECT_EQ(clip->getCurrentFrame(), 0);
  EXPECT_EQ(clip->getElapsed(), elapsed) << "the elapsed time is kept";
  EXPECT_EQ(clip->getPartSprite(3), before) << "the parts are not recreated";
  // 1.5 is the tx of frame 3. The rewind sets the frame number back, while the sprite goes on
  // showing frame 3 until a frame is applied again.
  EXPECT_FLOAT_EQ(before->nodeToParentTransform().tx, 1.5f) << "no frame is applied by the rewind";
}

TEST_F(MovieClipTest, InvalidActionNameOnAClipWithoutActionDoesNothing) {
  android_log::Capture log;
  VexaMovieClip* clip = makeClip();
  // "ACTION_INVALID" is also the name a clip carries before its first action, so this counts as
  // the action already set. No lookup takes place and nothing is logged.
  clip->SetAction("ACTION_INVALID", true);
  EXPECT_EQ(clip->GetAction(), "ACTION_INVALID");
  EXPECT_FALSE(log.contains("Action not find"));
}

TEST_F(MovieClipTest, UnknownActionDropsThePartsAndLogs) {
  android_log::Capture log;
  VexaMovieClip* clip = makeClip();
  clip->SetAction("walk", true);
  ASSERT_FALSE(clip->getPartSprites().empty());
  clip->SetAction("fly", true);
  EXPECT_TRUE(log.has("ERROR : Action not find in skeid = 12 and actionname = fly ")) << "log line";
  EXPECT_TRUE(clip->getPartSprites().empty());
  // The name goes back to the invalid one and not to "fly" or "walk". This is why the next call
  // counts as a change and builds the parts again, although "walk" was the last action that
  // worked.
  EXPECT_EQ(clip->GetAction(), "ACTION_INVALID");
  clip->SetAction("walk", true);
  EXPECT_EQ(clip->getPartSprites().size(), 2u) << "the old action builds its parts again";
}

TEST_F(MovieClipTest, ColourReachesPresentPartsAndNewPartsAreWhite) {
  VexaMovieClip* clip = makeClip();
  clip->SetAction("walk", true);
  clip->setColor(engine::Color3B(10, 20, 30));
  EXPECT_EQ(clip->getColor(), engine::Color3B(10, 20, 30));
  EXPECT_EQ(clip->getPartSprite(3)->getColor(), engine::Color3B(10, 20, 30));
  // Switching the action makes the part sprites anew, and they start out white. The clip does not
  // pass its colour on to them, so a caller that wants the tint sets it again after SetAction.
  clip->SetAction("idle", true);
  EXPECT_EQ(clip->getPartSprite(3)->getColor(), engine::Color3B(255, 255, 255));
}

// ---------------------------------------------------------------------------------------------
// Opacity
// ---------------------------------------------------------------------------------------------

struct OpacityCase {
  const char* label;
  bool batch;
  uint8_t clipOpacity;
  int32_t storedAlpha;  // x 1000
  uint8_t expected;
};

void PrintTo(const OpacityCase& c, std::ostream* os) {
  *os << (c.batch ? "batch" : "file") << " clip " << int(c.clipOpacity) << " alpha " << c.storedAlpha << " -> " << int(c.expected);
}

class OpacityTest : public ClipFixture, public ::testing::WithParamInterface<OpacityCase> {};

TEST_P(OpacityTest, FrameAlphaSetsThePartOpacity) {
  const OpacityCase& c = GetParam();
  writeSkeleton(kSke, SkeletonBuilder().symbol(3, 1, 1, 0, 0).action("a", 1).fullTrack(3, 0, frameAt(0).opacity(c.storedAlpha)));
  registerParts(kSke, {3});
  writePicture("npc/textrue/12/1/3_1_1.png", 4, 4);
  // The sheet is written for the file rows too. They do not use it, since the batch flag given to
  // create decides where the picture comes from.
  writeSheet("npc/textrue/12.plist", "npc/textrue/12.png", 8, 8, {{"textrue/12/1/3_1_1.png", 0, 0, 4, 4}});
  VexaMovieClip* clip = VexaMovieClip::create(kSke, c.batch);
  // The opacity is set before the action, so the part sprites are created with it already in place
  // and no later update is needed to bring it in.
  clip->setOpacity(c.clipOpacity);
  clip->SetAction("a", true);
  ASSERT_NE(clip->getPartSprite(3), nullptr);
  EXPECT_EQ(clip->getPartSprite(3)->getOpacity(), c.expected);
}

// In file mode the opacity is the frame alpha times 255, cut down to a whole number: 0.5 gives
// 127.5 and so 127. In batch mode the opacity of the clip takes the place of 255, and 0.5 x 128 is
// 64. The result is clamped before it becomes a byte: 200 x 1.3 is 260, which would otherwise wrap
// to 4, and -0.2 x 255 is -51, which becomes 0.
INSTANTIATE_TEST_SUITE_P(Table, OpacityTest,
                         ::testing::Values(OpacityCase{"file opaque", false, 255, 1000, 255},
                                           OpacityCase{"file half", false, 255, 500, 127},
                                           OpacityCase{"file mode ignores the clip", false, 128, 500, 127},
                                           OpacityCase{"batch half of a half clip", true, 128, 500, 64},
                                           OpacityCase{"batch opaque", true, 255, 1000, 255},
                                           OpacityCase{"batch clear clip", true, 0, 1000, 0},
                                           OpacityCase{"file alpha zero", false, 255, 0, 0},
                                           OpacityCase{"file above one is clamped", false, 255, 1500, 255},
                                           OpacityCase{"file twice one is clamped", false, 255, 2000, 255},
                                           OpacityCase{"batch above one is clamped", true, 200, 1300, 255},
                                           OpacityCase{"file negative is clamped", false, 255, -200, 0}),
    testsupport::RowName());

// ---------------------------------------------------------------------------------------------
// Texture swaps
// ---------------------------------------------------------------------------------------------

TEST_F(MovieClipTest, PictureChangesOnlyWhenTheFrameIdsChange) {
  SkeletonBuilder b;
  b.symbol(3, 1, 1, 0, 0).symbol(3, 2, 1, 0, 0).symbol(3, 4, 6, 0, 0);
  b.action("a", 6).track(3, 0);
  // The repeated pairs are the point of this list: frames 1 and 4 ask for the ids of the frame
  // before them, where no new lookup may happen, and the other changes must cause one.
  for (auto ids : std::vector<std::pair<int, int>>{{1, 1}, {1, 1}, {2, 1}, {4, 6}, {4, 6}, {1, 1}})
    b.frame(frameAt(0, static_cast<uint8_t>(ids.first), static_cast<uint8_t>(ids.second)));
  writeSkeleton(kSke, b);
  writePicture("npc/textrue/12/1/3_2_1.png", 6, 6);
  VexaMovieClip* clip = makeClip();
  clip->SetAction("a", true);
  VexaSpriteNode* sprite = clip->getPartSprite(3);
  ASSERT_NE(sprite, nullptr);

  // A texture set from outside stays while the ids stay: the clip does not look again.
  engine::Texture* marker = engine::TextureCache::getInstance()->addImage(path("npc/textrue/12/1/2_1_1.png"));
  // The picture of part 2 serves as a marker, because the clip would not choose it for part 3. If
  // it is still there after a step, the clip has not looked for a picture.
  sprite->setTexture(marker);
  clip->UpdateMovieClip(clip->getSecondPerFrame());  // frame 1: (1, 1)
  EXPECT_EQ(sprite->getTexture(), marker);

  clip->UpdateMovieClip(clip->getSecondPerFrame());  // frame 2: (2, 1)
  EXPECT_EQ(shownFile(sprite), path("npc/textrue/12/1/3_2_1.png"));

  clip->UpdateMovieClip(clip->getSecondPerFrame());  // frame 3: (4, 6), no picture, no fall-back
  // The failed lookup keeps the picture that was shown before. 3_1_1 exists, yet it is not used,
  // so changing the picture of a living sprite does not fall back in the way that creating one
  // does.
  EXPECT_EQ(shownFile(sprite), path("npc/textrue/12/1/3_2_1.png"));
  writePicture("npc/textrue/12/1/3_4_6.png", 2, 2);
  // The ids (4, 6) were recorded although no picture was found for them. The file that exists by
  // now is therefore not picked up until the ids change away and come back.
  clip->UpdateMovieClip(clip->getSecondPerFrame());  // frame 4: (4, 6) again: not tried again
  EXPECT_EQ(shownFile(sprite), path("npc/textrue/12/1/3_2_1.png"));
  clip->UpdateMovieClip(clip->getSecondPerFrame());  // frame 5: (1, 1)
  EXPECT_EQ(shownFile(sprite), path("npc/textrue/12/1/3_1_1.png"));
}

TEST_F(MovieClipTest, PictureSwapMakesThePartWhiteAndAnchorsItFromTheLastMatchingSymbol) {
  SkeletonBuilder b;
  // Each pair of ids has two symbols with different pivots, so the anchor shows which of the two
  // was used. Creating a sprite takes the first match and swapping its picture takes the last.
  b.symbol(3, 1, 1, 0, 0).symbol(3, 2, 1, 8, 4).symbol(3, 1, 1, 16, 16).symbol(3, 2, 1, 12, 6);
  b.action("a", 3).track(3, 0).frame(frameAt(0, 1, 1)).frame(frameAt(1, 2, 1)).frame(frameAt(2, 1, 1));
  writeSkeleton(kSke, b);
  writePicture("npc/textrue/12/1/3_2_1.png", 6, 6);  // 3_1_1 is 8 x 8
  VexaMovieClip* clip = makeClip();
  clip->SetAction("a", true);
  VexaSpriteNode* sprite = clip->getPartSprite(3);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->getAnchorPoint(), engine::Vec2(0.0f, 1.0f)) << "a new sprite takes the first symbol";
  clip->setColor(engine::Color3B(10, 20, 30));

  clip->UpdateMovieClip(clip->getSecondPerFrame());  // frame 1: (2, 1), symbols (8, 4) and (12, 6)
  EXPECT_EQ(shownFile(sprite), path("npc/textrue/12/1/3_2_1.png"));
  // The swap resets the colour that was set on the clip a moment ago, so a tint does not outlive a
  // change of picture.
  EXPECT_EQ(sprite->getColor(), engine::Color3B(255, 255, 255));
  // The last symbol (12, 6) is (6, 3) in points on the 6 x 6 picture: x is 6 / 6 = 1 and y is 1 -
  // 3 / 6 = 0.5. The first symbol (8, 4) would have given two thirds for both.
  EXPECT_EQ(sprite->getAnchorPoint(), engine::Vec2(1.0f, 0.5f));

  clip->UpdateMovieClip(clip->getSecondPerFrame());  // frame 2: (1, 1), symbols (0, 0) and (16, 16)
  // (16, 16) is (8, 8) in points on the 8 x 8 picture, its lower right corner, which gives (1, 0).
  EXPECT_EQ(sprite->getAnchorPoint(), engine::Vec2(1.0f, 0.0f));
}

// ---------------------------------------------------------------------------------------------
// Suits
// ---------------------------------------------------------------------------------------------

TEST_F(MovieClipTest, ChangePartSuitSwapsOnePartsPicture) {
  writePicture("npc/textrue/12/2/3_1_1.png", 4, 4);
  VexaMovieClip* clip = makeClip();
  clip->SetAction("walk", true);
  // Moves the clip to frame 3, so that the last check can tell a suit change that keeps the frame
  // from one that starts the action over.
  clip->UpdateMovieClip(0.1f);
  // Neither of these two calls may change anything: part 9 is not registered and so has no entry,
  // and part 2 already wears suit 1.
  clip->ChangePartSuit(9, 2);  // no suit entry
  clip->ChangePartSuit(2, 1);  // its current suit
  EXPECT_EQ(clip->getPartSuits().at(2), 1);
  clip->ChangePartSuit(3, 2);
  EXPECT_EQ(clip->getPartSuits().at(3), 2);
  EXPECT_EQ(shownFile(clip->getPartSprite(3)), path("npc/textrue/12/2/3_1_1.png"));
  // Suit 2 has no picture for part 2, which does not matter here, because the suit is kept for
  // each part and this one stays in suit 1.
  EXPECT_EQ(shownFile(clip->getPartSprite(2)), path("npc/textrue/12/1/2_1_1.png"));
  EXPECT_EQ(clip->getCurrentFrame(), 3);
}

TEST_F(MovieClipTest, ChangePartSuitOnIdsZeroWaitsForTheNextIdChange) {
  SkeletonBuilder b;
  b.symbol(3, 0, 0, 0, 0).symbol(3, 1, 1, 0, 0);
  b.action("a", 2).track(3, 0).frame(frameAt(0, 0, 0)).frame(frameAt(1, 1, 1));
  writeSkeleton(kSke, b);
  writePicture("npc/textrue/12/1/3_0_0.png", 4, 4);
  writePicture("npc/textrue/12/2/3_0_0.png", 4, 4);
  writePicture("npc/textrue/12/2/3_1_1.png", 4, 4);
  VexaMovieClip* clip = makeClip();
  clip->SetAction("a", true);
  // The suit is recorded at once, but while the sprite shows the ids (0, 0) no picture is looked
  // up for it. Suit 2 does have a 3_0_0 picture, so the old one stays by rule and not for want of
  // a file.
  clip->ChangePartSuit(3, 2);
  EXPECT_EQ(shownFile(clip->getPartSprite(3)), path("npc/textrue/12/1/3_0_0.png"));
  // Frame 1 asks for (1, 1), and that change of ids starts the lookup which uses the suit recorded
  // earlier.
  clip->UpdateMovieClip(clip->getSecondPerFrame());
  EXPECT_EQ(shownFile(clip->getPartSprite(3)), path("npc/textrue/12/2/3_1_1.png"));
}

TEST_F(MovieClipTest, ChangeSkeSuitOfTheSameSkeletonKeepsActionAndFrame) {
  writePicture("npc/textrue/12/2/3_1_1.png", 4, 4);
  writePicture("npc/textrue/12/2/2_1_1.png", 4, 4);
  VexaMovieClip* clip = makeClip();
  clip->SetAction("walk", true);
  clip->UpdateMovieClip(0.1f);
  // Id 0 means the skeleton the clip already has, so the clip is not emptied and just the suit of
  // its parts changes.
  clip->ChangeSkeSuit(0, 2, true);  // the batch flag has no effect on this path
  EXPECT_EQ(clip->getBatchNode(), nullptr);
  EXPECT_EQ(clip->GetAction(), "walk");
  EXPECT_EQ(clip->getCurrentFrame(), 3);
  EXPECT_EQ(shownFile(clip->getPartSprite(3)), path("npc/textrue/12/2/3_1_1.png"));
  EXPECT_EQ(shownFile(clip->getPartSprite(2)), path("npc/textrue/12/2/2_1_1.png"));
}

TEST_F(MovieClipTest, ChangeSkeSuitToAnotherSkeletonEmptiesTheClip) {
  writeSkeleton(14, standardSkeleton());
  // One registered part, against two for skeleton 12, so the number of suit entries below shows
  // that they were built again for the new skeleton.
  registerParts(14, {3});
  writePicture("npc/textrue/14/5/3_1_1.png", 4, 4);
  VexaMovieClip* clip = makeClip();
  clip->SetAction("walk", true);
  // Another skeleton means other parts and actions, so the action, the sprites and the suit
  // entries of the old one are all given up. The suit 5 is kept for the new entries and applies
  // once an action is set.
  clip->ChangeSkeSuit(14, 5, false);
  EXPECT_EQ(clip->getSkeletonId(), 14);
  EXPECT_EQ(clip->GetAction(), "ACTION_INVALID");
  EXPECT_TRUE(clip->getPartSprites().empty());
  EXPECT_EQ(clip->getPartSuits().size(), 1u);
  clip->SetAction("walk", true);
  EXPECT_EQ(shownFile(clip->getPartSprite(3)), path("npc/textrue/14/5/3_1_1.png"));
}

// ---------------------------------------------------------------------------------------------
// Pool and skeleton lifetime
// ---------------------------------------------------------------------------------------------

TEST_F(MovieClipTest, PoolReusesTheLastReturnedSpriteFirst) {
  VexaMovieClip* clip = makeClip();
  clip->SetAction("walk", true);
  // The sprites are remembered by address, so that later checks can tell a reused sprite from a
  // new one. They stay valid while in the pool, which keeps them alive.
  VexaSpriteNode* part2 = clip->getPartSprite(2);
  VexaSpriteNode* part3 = clip->getPartSprite(3);
  clip->SetAction("idle", true);  // returns 2 then 3 (ascending part id); "idle" makes part 3 only
  EXPECT_EQ(clip->getPartSprite(3), part3) << "the last sprite returned comes back first";
  // Two sprites went back and one was taken out again, which leaves the sprite of part 2.
  EXPECT_EQ(VexaSpriteNode::getPooledNodeCount(), 1u);
  EXPECT_EQ(part2->getTexture(), nullptr) << "a pooled sprite holds no texture";
  EXPECT_EQ(part2->getParent(), nullptr);
  clip->SetAction("walk", true);  // pool: [2, 3]; tracks in file order: 3 takes 3, 2 takes 2
  EXPECT_EQ(clip->getPartSprite(3), part3);
  EXPECT_EQ(clip->getPartSprite(2), part2);
  EXPECT_EQ(VexaSpriteNode::getPooledNodeCount(), 0u);
  // A returned sprite has lost its texture and its parent, so taking it out must set up its ids,
  // picture and parent anew.
  EXPECT_EQ(part3->getTexId1(), 1) << "a reused sprite is initialised again";
  EXPECT_EQ(shownFile(part3), path("npc/textrue/12/1/3_1_1.png"));
}

TEST_F(MovieClipTest, ClipsGiveTheirPartsBackAndThePurgeFreesThem) {
  // Taken first so that the checks compare differences and do not rest on the count starting at
  // zero.
  const size_t before = VexaSpriteNode::getLiveNodeCount();
  {
    // The RefPtr keeps the clip alive through the endFrame inside the block, which drops the
    // reference of the autorelease pool. When the block ends, the last reference goes and the clip
    // is destroyed.
    engine::RefPtr<VexaMovieClip> clip(makeClip());
    clip->SetAction("walk", true);
    endFrame();
    EXPECT_EQ(VexaSpriteNode::getLiveNodeCount(), before + 2);
  }
  endFrame();
  EXPECT_EQ(VexaSpriteNode::getPooledNodeCount(), 2u) << "a destroyed clip returns its parts to the pool";
  // The part-sprite pool is emptied along with the director's caches. Sprites in use belong to
  // their clips, and here the clip is gone, so the live count falls back to where it began.
  engine::Director::getInstance()->purgeCachedData();
  EXPECT_EQ(VexaSpriteNode::getPooledNodeCount(), 0u);
  EXPECT_EQ(VexaSpriteNode::getLiveNodeCount(), before) << "the purge destroys the pooled sprites";
}

TEST_F(MovieClipTest, ClipKeepsItsSkeletonAfterTheCacheDropsIt) {
  VexaMovieClip* clip = makeClip();
  clip->SetAction("walk", true);
  // First the one skeleton and then the whole manager is dropped. The clip holds its own share of
  // the skeleton data, without which the updates below would read freed frames.
  ZynSkeletonMgr::sharedSkeletonMgr()->CleanSkeletonData(kSke);
  ZynSkeletonMgr::purgeSharedSkeletonMgr();
  // Twelve steps of 0.03 s make 0.36 s, almost 13 frame times, so every frame up to the last is
  // passed.
  for (int i = 0; i < 12; ++i) clip->UpdateMovieClip(0.03f);  // reads frames of the dropped skeleton
  EXPECT_EQ(clip->getCurrentFrame(), 9);
  EXPECT_EQ(clip->GetAction(), "walk");
  EXPECT_TRUE(clip->IsActionExist("idle"));
}

// ---------------------------------------------------------------------------------------------
// Batch mode and render mode
// ---------------------------------------------------------------------------------------------

TEST_F(MovieClipTest, BatchModeDrawsPartsFromTheAtlasAndForwardsTheRenderMode) {
  // The sheet holds both parts of "walk". All sprites under a batch node are drawn from its one
  // texture, so each part needs its frame in this sheet.
  writeSheet("npc/textrue/12.plist", "npc/textrue/12.png", 16, 8,
             {{"textrue/12/1/3_1_1.png", 0, 0, 4, 4}, {"textrue/12/1/2_1_1.png", 4, 0, 4, 4}});
  VexaMovieClip* clip = makeClip(true);
  ASSERT_NE(clip->getBatchNode(), nullptr);
  EXPECT_EQ(clip->getBatchNode()->getParent(), clip->getRoleSprite());
  EXPECT_EQ(clip->getBatchNode()->getLocalZOrder(), 10);
  EXPECT_EQ(clip->getBatchNode()->getPosition(), engine::Vec2(0, 0));
  EXPECT_EQ(clip->getBatchNode()->getAnchorPoint(), engine::Vec2(0, 0));
  ASSERT_NE(clip->getBatchNode()->getTextureAtlas(), nullptr);
  EXPECT_EQ(clip->getBatchNode()->getTextureAtlas()->getCapacity(), 30u);
  clip->SetAction("walk", true);
  EXPECT_EQ(clip->getPartSprite(3)->getParent(), clip->getBatchNode());
  // A child of a batch node must share the texture of that node, because they are drawn together
  // in one call.
  EXPECT_EQ(clip->getPartSprite(3)->getTexture(), clip->getBatchNode()->getTexture());
  // The clip records the mode and also hands it to the batch node, which is what draws the parts
  // in this mode.
  clip->SetRenderMode(1);
  EXPECT_EQ(clip->getRenderMode(), 1);
  EXPECT_EQ(clip->getBatchNode()->getRenderMode(), 1);

  // The part sprites are children of the batch node and show frames of its atlas, so they cannot
  // stay when it goes. The action has to be set again before parts appear.
  clip->SetRoleBatchs(false);  // leaving batch mode drops the parts with the batch node
  EXPECT_EQ(clip->getBatchNode(), nullptr);
  EXPECT_TRUE(clip->getPartSprites().empty());
  clip->SetRenderMode(0);
  EXPECT_EQ(clip->getRenderMode(), 0) << "without a batch node the mode is only recorded";
}

}  // namespace
