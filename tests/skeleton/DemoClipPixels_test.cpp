// The demo's animated character drawn headless: two frames of its action differ exactly where
// the frames move parts, and nowhere else.
#include "Classes/skeleton/VexaMovieClip.h"
#include "Classes/skeleton/VexaReader.h"
#include "Classes/skeleton/VexaSpriteNode.h"
#include "Classes/skeleton/ZynSkeletonMgr.h"
#include "engine/2d/Scene.h"
#include "engine/director/Director.h"
#include "support/GlFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 160;
constexpr int kDemoSkeleton = 1;
constexpr unsigned char kBody = 1, kHead = 2, kLeftArm = 3, kRightArm = 4;

using Quad = std::array<engine::Vec2, 4>;

// A part's picture rectangle in window pixels (design points = frame pixels here).
Quad worldQuad(VexaSpriteNode* sprite) {
  const engine::AffineTransform t = sprite->nodeToWorldTransform();
  const engine::Size s = sprite->getContentSize();
  return {t.applyToPoint({0, 0}), t.applyToPoint({s.width, 0}), t.applyToPoint({s.width, s.height}),
          t.applyToPoint({0, s.height})};
}

// Inside the convex quad grown by `margin` pixels (either winding).
bool inside(const Quad& q, engine::Vec2 p, float margin) {
  float sign = 0.0f;
  for (int i = 0; i < 4; ++i) {
    const engine::Vec2 a = q[i], b = q[(i + 1) % 4];
    sign += (b.x - a.x) * (q[(i + 2) % 4].y - a.y) - (b.y - a.y) * (q[(i + 2) % 4].x - a.x);
  }
  for (int i = 0; i < 4; ++i) {
    const engine::Vec2 a = q[i], b = q[(i + 1) % 4];
    const engine::Vec2 e = b - a;
    const float len = e.length();
    if (len == 0.0f) return false;
    const float side = (e.x * (p.y - a.y) - e.y * (p.x - a.x)) / len;  // signed distance
    if ((sign >= 0 ? side : -side) < -margin) return false;
  }
  return true;
}

class DemoClipPixelTest : public testsupport::GlFixture {
 protected:
  DemoClipPixelTest() : testsupport::GlFixtureT<>(kSize, kSize) {}

  void SetUp() override {
    testsupport::GlFixture::SetUp();
    if (HasFatalFailure()) return;
    // The demo's own generator writes the skeleton and pictures.
    const std::string cmd = std::string("python3 '") + GAME_SOURCE_DIR + "/demo/tools/make-skeleton-demo-data' '" +
                            resourceDir() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    // The pictures are drawn at the game's content scale of 2 (pivots and frames are in half points).
    engine::Director::getInstance()->setContentScaleFactor(2.0f);
    ZynSkeletonMgr::purgeSharedSkeletonMgr();
    VexaSpriteNode::CleanAllUnusedVexaNode();
    // The demo script registers the parts its action shows; the test takes them from the file.
    _VexaSkeletonConfig config;
    ASSERT_TRUE(VexaReader::readConfigFromFile(path("npc/skeleton/ske_1.vexa"), config));
    ASSERT_FALSE(config.actions.empty());
    std::set<int> parts;
    for (const _PartInfo& track : config.actions[0].parts) parts.insert(track.partId);
    for (int part : parts) ZynSkeletonMgr::sharedSkeletonMgr()->AddSkeletonPart(kDemoSkeleton, part);
    m_strAction = config.actions[0].name;
  }
  void TearDown() override {
    ZynSkeletonMgr::purgeSharedSkeletonMgr();
    testsupport::GlFixture::TearDown();
    VexaSpriteNode::CleanAllUnusedVexaNode();
  }

  std::string m_strAction;
};

TEST_F(DemoClipPixelTest, TwoFramesDifferWhereThePartsMove) {
  VexaMovieClip* clip = VexaMovieClip::create(kDemoSkeleton, false);
  ASSERT_NE(clip, nullptr);
  clip->setPosition(engine::Vec2(kSize / 2, 30));
  scene()->addChild(clip);
  clip->SetAction(m_strAction, true);
  ASSERT_EQ(clip->getPartSprites().size(), 4u) << "every part of the demo character has a picture";

  drawFrames(1, 0.0f);
  const std::vector<uint8_t> first = readFrame();
  std::map<unsigned char, Quad> before;
  for (const auto& entry : clip->getPartSprites()) before[entry.first] = worldQuad(entry.second);

  clip->UpdateMovieClip(6.5f * clip->getSecondPerFrame());  // frame 6: a quarter of the swing
  ASSERT_EQ(clip->getCurrentFrame(), 6);
  drawFrames(1, 0.0f);
  const std::vector<uint8_t> second = readFrame();
  std::map<unsigned char, Quad> after;
  for (const auto& entry : clip->getPartSprites()) after[entry.first] = worldQuad(entry.second);

  // The frames keep the body where it is and move the arms and the head.
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(before[kBody][i].x, after[kBody][i].x, 1e-3);
    EXPECT_NEAR(before[kBody][i].y, after[kBody][i].y, 1e-3);
  }
  auto movingAt = [&](engine::Vec2 p, float margin) {
    for (unsigned char part : {kHead, kLeftArm, kRightArm})
      if (inside(before[part], p, margin) || inside(after[part], p, margin)) return true;
    return false;
  };

  int differing = 0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const size_t i = (static_cast<size_t>(y) * kSize + x) * 4;
      const bool same = first[i] == second[i] && first[i + 1] == second[i + 1] && first[i + 2] == second[i + 2];
      if (same) continue;
      ++differing;
      const engine::Vec2 centre(x + 0.5f, y + 0.5f);
      EXPECT_TRUE(movingAt(centre, 1.5f)) << "pixel (" << x << ", " << y << ") changed outside the moving parts";
    }
  }
  EXPECT_GT(differing, 100) << "the arms swing between the frames";

  // The left hand of the first frame: an arm pixel there, background (or body) afterwards.
  const Quad& armBefore = before[kLeftArm];
  const engine::Vec2 hand = (armBefore[0] + armBefore[1]) * 0.5f + ((armBefore[3] - armBefore[0]) * 0.2f);
  ASSERT_FALSE(inside(after[kLeftArm], hand, 1.0f));
  ASSERT_FALSE(inside(before[kBody], hand, 1.0f));
  const testsupport::Rgba8 a = testsupport::pixelOf(first, kSize, static_cast<int>(hand.x), static_cast<int>(hand.y));
  const testsupport::Rgba8 b = testsupport::pixelOf(second, kSize, static_cast<int>(hand.x), static_cast<int>(hand.y));
  EXPECT_NEAR(a.r, 200, 2) << "arm colour in the first frame";
  EXPECT_NEAR(a.g, 40, 2);
  EXPECT_NE(a, b);

  // The middle of the body shows the body in both frames.
  const Quad& body = before[kBody];
  const engine::Vec2 belly = (body[0] + body[2]) * 0.5f;
  ASSERT_FALSE(movingAt(belly, 2.0f));
  const testsupport::Rgba8 bodyA = testsupport::pixelOf(first, kSize, static_cast<int>(belly.x), static_cast<int>(belly.y));
  EXPECT_EQ(bodyA, testsupport::pixelOf(second, kSize, static_cast<int>(belly.x), static_cast<int>(belly.y)));
  EXPECT_NEAR(bodyA.r, 40, 2);
  EXPECT_NEAR(bodyA.g, 90, 2);
  EXPECT_NEAR(bodyA.b, 200, 2);
}

}  // namespace
