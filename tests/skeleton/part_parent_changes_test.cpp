// A clip learns of a part sprite's new parent when it happens (the sprite tells it), instead of
// looking every part over each frame. These cases move a part sprite out of the clip (and
// sometimes back, or into another clip) between two frames and check what the next frame does:
// a part that left is forgotten and never written again, one put back stays the clip's, and a
// sprite that outlives its clip (or was forgotten by it) never reaches the clip again (run
// under the address sanitiser, that is a use after free).
#include "Classes/skeleton/VexaMovieClip.h"

#include "Classes/skeleton/VexaSpriteNode.h"
#include "ClipFixture.h"
#include "engine/2d/SpriteBatchNode.h"
#include "engine/base/Ref.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

using testsupport::FrameValues;
using testsupport::SkeletonBuilder;

namespace {

constexpr int kSke = 14;

// Skeleton 14: "walk" of 10 frames on parts 3 and 2; frame i moves a part to tx = i * 0.5.
class PartParentFixture : public ClipFixture {
 protected:
  void SetUp() override {
    ClipFixture::SetUp();
    SkeletonBuilder b;
    b.symbol(3, 1, 1, 0, 0).symbol(2, 1, 1, 0, 0);
    b.action("walk", 10);
    for (int part : {3, 2}) {
      b.track(static_cast<uint8_t>(part), static_cast<uint8_t>(part));
      for (int i = 0; i < 10; ++i) b.frame(FrameValues{}.matrix(1000, 0, 0, 1000, i * 1000, 0).tex(1, 1));
    }
    writeSkeleton(kSke, b);
    registerParts(kSke, {3, 2});
    writePicture("npc/textrue/14/1/3_1_1.png", 4, 4);
    writePicture("npc/textrue/14/1/2_1_1.png", 4, 4);
    writeSheet("npc/textrue/14.plist", "npc/textrue/14.png", 8, 4,
               {{"textrue/14/1/3_1_1.png", 0, 0, 4, 4}, {"textrue/14/1/2_1_1.png", 4, 0, 4, 4}});
  }
  static engine::RefPtr<VexaMovieClip> walkingClip(bool batch) {
    engine::RefPtr<VexaMovieClip> clip(VexaMovieClip::create(kSke, batch));
    clip->SetAction("walk", true);
    return clip;
  }
  // One frame at 36 frames a second: the clip moves on by one frame.
  static void frame(VexaMovieClip* clip) { clip->UpdateMovieClip(1.0f / 36.0f + 1e-4f); }
  static float tx(VexaSpriteNode* sprite) { return sprite->nodeToParentTransform().tx; }
};

struct MoveCase {
  const char* name;
  bool batch;
  // Moves part 3's sprite (or the batch node); `other` is a second walking clip, `loose` a node
  // outside both.
  std::function<void(VexaMovieClip* clip, VexaSpriteNode* part, VexaMovieClip* other, engine::Node* loose)> move;
  bool stillThePart;  // whether the clip keeps (and goes on moving) the sprite
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

engine::Node* partParent(VexaMovieClip* clip) {
  return clip->getBatchNode() ? static_cast<engine::Node*>(clip->getBatchNode()) : clip->getRoleSprite();
}

const MoveCase kMoveCases[] = {
    {"removed", false, [](VexaMovieClip*, VexaSpriteNode* p, VexaMovieClip*, engine::Node*) { p->removeFromParent(); },
     false},
    {"removed_from_the_batch_node", true,
     [](VexaMovieClip*, VexaSpriteNode* p, VexaMovieClip*, engine::Node*) { p->removeFromParent(); }, false},
    {"moved_to_a_loose_node", false,
     [](VexaMovieClip*, VexaSpriteNode* p, VexaMovieClip*, engine::Node* loose) {
       p->removeFromParent();
       loose->addChild(p);
     },
     false},
    {"moved_into_another_clip", false,
     [](VexaMovieClip*, VexaSpriteNode* p, VexaMovieClip* other, engine::Node*) {
       p->removeFromParent();
       other->getRoleSprite()->addChild(p);
     },
     false},
    {"moved_into_another_clip_as_its_part", false,
     [](VexaMovieClip*, VexaSpriteNode* p, VexaMovieClip* other, engine::Node*) {
       p->removeFromParent();
       other->AddPart(7, p, 0);
     },
     false},
    {"put_back_before_the_frame", false,
     [](VexaMovieClip* clip, VexaSpriteNode* p, VexaMovieClip*, engine::Node*) {
       engine::Node* parent = p->getParent();
       p->removeFromParent();
       parent->addChild(p, 3);
     },
     true},
    {"batch_node_taken_out", true,
     [](VexaMovieClip* clip, VexaSpriteNode*, VexaMovieClip*, engine::Node*) { clip->getBatchNode()->removeFromParent(); },
     false},
};

class PartMoveTest : public PartParentFixture, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(PartMoveTest, NextFrameForgetsWhatLeftAndMovesWhatStayed) {
  const MoveCase& c = GetParam();
  engine::RefPtr<VexaMovieClip> clip = walkingClip(c.batch);
  engine::RefPtr<VexaMovieClip> other = walkingClip(false);
  engine::RefPtr<engine::Node> loose(engine::Node::create());
  frame(clip.get());
  frame(clip.get());  // frames in which nothing changed
  engine::RefPtr<VexaSpriteNode> part(clip->getPartSprite(3));
  ASSERT_NE(part.get(), nullptr);
  ASSERT_FLOAT_EQ(tx(part.get()), 1.0f);

  c.move(clip.get(), part.get(), other.get(), loose.get());
  frame(clip.get());
  EXPECT_EQ(clip->getCurrentFrame(), 3);
  if (c.stillThePart) {
    EXPECT_EQ(clip->getPartSprite(3), part.get());
    EXPECT_FLOAT_EQ(tx(part.get()), 1.5f) << "the clip goes on moving its part";
  } else {
    EXPECT_EQ(clip->getPartSprite(3), nullptr) << "the clip forgot the sprite that left";
    EXPECT_FLOAT_EQ(tx(part.get()), 1.0f) << "and did not write it again";
  }
  // Whatever the clip keeps is where its parts belong, and it still moves them.
  for (const auto& entry : clip->getPartSprites()) {
    EXPECT_EQ(entry.second->getParent(), partParent(clip.get())) << "part " << int(entry.first);
    EXPECT_FLOAT_EQ(tx(entry.second), 1.5f) << "part " << int(entry.first);
  }
  frame(clip.get());
  if (!c.stillThePart) {
    EXPECT_FLOAT_EQ(tx(part.get()), 1.0f);
  }
  // Moving the sprite again (it left, or the test moves it now) reaches no clip that let it go.
  part->removeFromParent();
  loose->addChild(part.get());
  clip = nullptr;
  endFrame();
  part->removeFromParent();
  other = nullptr;
  endFrame();
  loose->addChild(part.get());
  part->removeFromParent();
}

INSTANTIATE_TEST_SUITE_P(Moves, PartMoveTest, ::testing::ValuesIn(kMoveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A part sprite that outlives the clip it belonged to: moving it afterwards must not reach the
// freed clip, however the clip let it go.
struct OutliveCase {
  const char* name;
  bool removeFirst;  // a script took it out first
  bool frameBetween;  // the clip had a frame (and forgot it) before it was destroyed
};

void PrintTo(const OutliveCase& c, std::ostream* os) { *os << c.name; }

class PartOutlivesClipTest : public PartParentFixture, public ::testing::WithParamInterface<OutliveCase> {};

TEST_P(PartOutlivesClipTest, MovingItLaterReachesNoClip) {
  const OutliveCase& c = GetParam();
  engine::RefPtr<engine::Node> loose(engine::Node::create());
  engine::RefPtr<VexaSpriteNode> part;
  {
    engine::RefPtr<VexaMovieClip> clip = walkingClip(false);
    part = clip->getPartSprite(3);
    ASSERT_NE(part.get(), nullptr);
    if (c.removeFirst) part->removeFromParent();
    if (c.frameBetween) frame(clip.get());
    endFrame();
  }
  endFrame();
  if (part->getParent()) part->removeFromParent();
  loose->addChild(part.get());
  part->removeFromParent();
  // A pooled sprite goes to the next clip that needs a part, and tells that one only.
  engine::RefPtr<VexaMovieClip> next = walkingClip(false);
  for (const auto& entry : next->getPartSprites()) entry.second->removeFromParent();
  frame(next.get());
  EXPECT_TRUE(next->getPartSprites().empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, PartOutlivesClipTest,
                         ::testing::Values(OutliveCase{"clip_destroyed_with_its_part", false, false},
                                           OutliveCase{"removed_then_forgotten_then_clip_destroyed", true, true},
                                           OutliveCase{"removed_then_clip_destroyed_at_once", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The clip gives its parts their frame opacity by a short path; it must leave a sprite just as
// setOpacity leaves it.
struct OpacityPathCase {
  const char* name;
  bool premultiplied;
  engine::Color3B color;
  bool cascade;
  bool tintedParent;  // the sprite sits under a node passing its opacity 100 on
};

void PrintTo(const OpacityPathCase& c, std::ostream* os) { *os << c.name; }

class FrameOpacityTest : public PartParentFixture, public ::testing::WithParamInterface<OpacityPathCase> {};

TEST_P(FrameOpacityTest, LeavesTheSpriteAsSetOpacityDoes) {
  const OpacityPathCase& c = GetParam();
  engine::RefPtr<VexaMovieClip> clip = walkingClip(false);
  VexaSpriteNode* a = clip->getPartSprite(3);
  VexaSpriteNode* b = clip->getPartSprite(2);
  ASSERT_TRUE(a && b);
  engine::RefPtr<engine::Sprite> parent(engine::Sprite::create());
  engine::RefPtr<engine::Sprite> child(engine::Sprite::create());
  for (VexaSpriteNode* s : {a, b}) {
    s->setOpacityModifyRGB(c.premultiplied);
    s->setColor(c.color);
    s->setCascadeOpacityEnabled(c.cascade);
    if (c.tintedParent) {
      s->removeFromParent();
      parent->addChild(s);
    }
    s->addChild(s == a ? child.get() : engine::Sprite::create());
  }
  parent->setCascadeOpacityEnabled(true);
  parent->setOpacity(100);
  for (uint8_t opacity : {uint8_t(0), uint8_t(1), uint8_t(128), uint8_t(200), uint8_t(255)}) {
    a->setOpacity(opacity);
    b->setFrameOpacity(opacity);
    EXPECT_EQ(a->getOpacity(), b->getOpacity()) << int(opacity);
    EXPECT_EQ(a->getDisplayedOpacity(), b->getDisplayedOpacity()) << int(opacity);
    const engine::V2F_C4B_T2F* qa[] = {&a->getQuad().bl, &a->getQuad().br, &a->getQuad().tl, &a->getQuad().tr};
    const engine::V2F_C4B_T2F* qb[] = {&b->getQuad().bl, &b->getQuad().br, &b->getQuad().tl, &b->getQuad().tr};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(qa[i]->colors.r, qb[i]->colors.r) << int(opacity) << " corner " << i;
      EXPECT_EQ(qa[i]->colors.g, qb[i]->colors.g) << int(opacity) << " corner " << i;
      EXPECT_EQ(qa[i]->colors.b, qb[i]->colors.b) << int(opacity) << " corner " << i;
      EXPECT_EQ(qa[i]->colors.a, qb[i]->colors.a) << int(opacity) << " corner " << i;
    }
    EXPECT_TRUE(b->isDirty());
    auto* bChild = static_cast<engine::Sprite*>(b->getChildren().front());
    EXPECT_EQ(child->getDisplayedOpacity(), bChild->getDisplayedOpacity()) << int(opacity);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sprites, FrameOpacityTest,
    ::testing::Values(OpacityPathCase{"premultiplied_white", true, engine::Color3B(255, 255, 255), false, false},
                      OpacityPathCase{"premultiplied_tinted", true, engine::Color3B(10, 200, 255), false, false},
                      OpacityPathCase{"premultiplied_almost_white", true, engine::Color3B(255, 255, 254), false, false},
                      OpacityPathCase{"straight_white", false, engine::Color3B(255, 255, 255), false, false},
                      OpacityPathCase{"straight_tinted", false, engine::Color3B(90, 0, 30), false, false},
                      OpacityPathCase{"cascading_under_a_faded_parent", true, engine::Color3B(255, 255, 255), true,
                                      true},
                      OpacityPathCase{"cascading_tinted", true, engine::Color3B(40, 80, 120), true, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
