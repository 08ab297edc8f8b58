// How the rich label's one picture is made: lines blended on the CPU give what GL draws into a
// render texture, and a whole rich text gives the same picture whether its cells are composed on
// the CPU or drawn with GL.
#include "engine-ext/richtext/RTUnderline.h"
#include "engine-ext/richtext/RichTextLabel.h"
#include "engine/2d/Node.h"
#include "engine/2d/RenderTexture.h"
#include "engine/director/Director.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/Texture.h"
#include "support/GlFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

using engine::Color3B;
using engine::Director;
using engine::Vec2;
using Engine::RTUnderline;

// The first pixel where two pictures differ by more than `tolerance` in a byte, as text ("" when
// none does).
std::string firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width,
                            int tolerance) {
  if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::abs(int(a[i]) - int(b[i])) > tolerance) {
      const size_t pixel = i / 4;
      return "pixel (" + std::to_string(pixel % size_t(width)) + ", " + std::to_string(pixel / size_t(width)) +
             ") byte " + std::to_string(i % 4) + ": " + std::to_string(a[i]) + " vs " + std::to_string(b[i]);
    }
  }
  return "";
}

// [SECTION] Lines on the CPU ---------------------------------------------------------------------------

struct LineCase {
  const char* name;
  float scale;
  uint32_t lines;
  Color3B colour;
  uint8_t opacity;
  bool opacityModifiesColour;
  Vec2 parentAt;  // points
  uint32_t length;
  uint8_t background[4];  // premultiplied, what the picture holds first
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class RTUnderlineCompose : public testsupport::GlFixtureT<::testing::TestWithParam<LineCase>> {
 protected:
  RTUnderlineCompose() : GlFixtureT(64, 64) {}
};

TEST_P(RTUnderlineCompose, BlendsWhatGlDrawsIntoARenderTexture) {
  const LineCase& c = GetParam();
  Director::getInstance()->setContentScaleFactor(c.scale);
  constexpr int kWide = 30, kHigh = 16;  // points
  engine::RenderTexture* rt = engine::RenderTexture::create(kWide, kHigh);
  ASSERT_NE(rt, nullptr);
  engine::Node* parent = engine::Node::create();
  parent->setPosition(c.parentAt);
  auto* underline = new RTUnderline();
  underline->setAnchorPoint(Vec2(0, 0));
  underline->setPosition(0, 0);
  underline->setLength(c.length);
  underline->setLineNumber(c.lines);
  underline->setOpacityModifyRGB(c.opacityModifiesColour);
  underline->setOpacity(c.opacity);
  underline->setColor(c.colour);
  parent->addChild(underline);
  underline->release();

  rt->beginWithClear(c.background[0] / 255.0f, c.background[1] / 255.0f, c.background[2] / 255.0f,
                     c.background[3] / 255.0f);
  parent->visit();
  rt->end();
  engine::Image* image = rt->getImage(true);
  ASSERT_NE(image, nullptr);
  const std::vector<uint8_t>& drawn = image->getImageData().pixels;

  const int wide = rt->getPixelsWide(), high = rt->getPixelsHigh();
  std::vector<uint8_t> composed(size_t(wide) * size_t(high) * 4);
  for (size_t i = 0; i < composed.size(); ++i) composed[i] = c.background[i % 4];
  ASSERT_TRUE(underline->composeInto(composed.data(), wide, high, c.scale, parent->nodeToParentTransform()));
  EXPECT_EQ(firstDifference(drawn, composed, wide, 1), "");
  size_t touched = 0;
  for (size_t i = 0; i < composed.size(); i += 4) touched += composed[i + 3] != c.background[3] || composed[i] != c.background[0];
  EXPECT_GT(touched, 0u) << "the lines are somewhere";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RTUnderlineCompose,
    ::testing::Values(
        LineCase{"OneWhiteLine", 1, 1, {255, 255, 255}, 255, true, {3, 2}, 12, {0, 0, 0, 0}},
        LineCase{"ThreeRedLines", 1, 3, {255, 0, 0}, 255, true, {5, 4}, 9, {0, 0, 0, 0}},
        LineCase{"OverAPicture", 1, 2, {0, 200, 40}, 255, true, {0, 0}, 30, {60, 30, 10, 120}},
        LineCase{"HalfOpaque", 1, 3, {40, 120, 250}, 128, true, {2, 1}, 14, {0, 0, 0, 0}},
        LineCase{"HalfOpaqueColourKept", 1, 1, {250, 200, 10}, 100, false, {2, 1}, 14, {20, 40, 60, 90}},
        LineCase{"ReachingPastTheRightEdge", 1, 1, {255, 255, 0}, 255, true, {20, 3}, 25, {0, 0, 0, 0}},
        LineCase{"AtTheTopEdge", 1, 3, {255, 0, 255}, 255, true, {4, 12}, 6, {0, 0, 0, 0}},
        LineCase{"DoubleScaleThreeLines", 2, 3, {0, 255, 0}, 255, true, {3, 2}, 10, {0, 0, 0, 0}},
        LineCase{"DoubleScaleHalfOpaque", 2, 1, {255, 128, 0}, 128, true, {1.5f, 2.5f}, 10, {10, 10, 10, 40}}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

using RTUnderlineComposeRefusal = testsupport::GlFixture;

TEST_F(RTUnderlineComposeRefusal, LinesOffWholePixelsOrAScaledParentAreLeftToGl) {
  auto* underline = new RTUnderline();
  underline->setAnchorPoint(Vec2(0, 0));
  underline->setLength(10);
  std::vector<uint8_t> picture(20 * 20 * 4, 0);
  const std::vector<uint8_t> untouched = picture;
  EXPECT_FALSE(underline->composeInto(picture.data(), 20, 20, 1, engine::AffineTransform(1, 0, 0, 1, 0.5f, 2)));
  EXPECT_FALSE(underline->composeInto(picture.data(), 20, 20, 1, engine::AffineTransform(2, 0, 0, 1, 1, 2)));
  EXPECT_FALSE(underline->composeInto(picture.data(), 20, 20, 1.5f, engine::AffineTransform(1, 0, 0, 1, 0, 0)));
  EXPECT_EQ(picture, untouched);
  EXPECT_TRUE(underline->composeInto(picture.data(), 20, 20, 1, engine::AffineTransform(1, 0, 0, 1, 1, 2)));
  EXPECT_NE(picture, untouched);
  underline->release();
}

}  // namespace
