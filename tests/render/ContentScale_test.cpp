// What the engine reads of the director with a GL view: the content scale as the director takes
// it (a scale that is not positive and finite is taken as 1 where it is set, so every reader, here
// the character-map label, which multiplies its tile corners by it, draws as at scale 1), and the
// window size, which follows the view's design size when that changes after the view was set.
#include "engine/2d/LabelAtlas.h"
#include "engine/2d/Scene.h"
#include "engine/director/Director.h"
#include "engine/renderer/GLView.h"
#include "support/GlFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using testsupport::kGreen;
using testsupport::kRed;

struct ScaleCase {
  const char* name;
  float scale;
};

class InvalidContentScale : public testsupport::GlFixtureT<::testing::TestWithParam<ScaleCase>> {};

TEST_P(InvalidContentScale, IsTakenAsOneAndLabelsDrawTheirTiles) {
  // A character map of two 4 x 4 tiles: '0' red, '1' green.
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      const testsupport::Rgba8 c = x < 4 ? kRed : kGreen;
      rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
    }
  writePicture("digits.png", 8, 4, rgba);

  engine::Director* director = engine::Director::getInstance();
  director->setContentScaleFactor(GetParam().scale);
  EXPECT_EQ(director->getContentScaleFactor(), 1.0f);

  engine::LabelAtlas* label = engine::LabelAtlas::create("10", "digits.png", 4, 4, '0');
  ASSERT_NE(label, nullptr);
  label->setAnchorPoint(engine::Vec2(0, 0));
  scene()->addChild(label);
  drawFrames(1);
  EXPECT_EQ(pixelAt(1, 1), kGreen);
  EXPECT_EQ(pixelAt(6, 2), kRed);
}

INSTANTIATE_TEST_SUITE_P(Scales, InvalidContentScale,
                         ::testing::Values(ScaleCase{"zero", 0.0f}, ScaleCase{"negative", -2.0f},
                                           ScaleCase{"not_a_number", std::nanf("")},
                                           ScaleCase{"infinite", std::numeric_limits<float>::infinity()}),
                         [](const ::testing::TestParamInfo<ScaleCase>& info) { return info.param.name; });

class ViewWindowSize : public testsupport::GlFixture {};

TEST_F(ViewWindowSize, ScenesTakeTheDesignSizeSetAfterTheView) {
  view()->setDesignResolutionSize(32, 16, engine::ResolutionPolicy::EXACT_FIT);
  EXPECT_EQ(engine::Scene::create()->getContentSize(), engine::Size(32, 16));
  EXPECT_EQ(engine::Director::getInstance()->getWinSize(), engine::Size(32, 16));
}

}  // namespace
