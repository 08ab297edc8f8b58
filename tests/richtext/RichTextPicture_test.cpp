// How the rich label's one picture is made: lines blended on the CPU give what GL draws into a
// render texture, and a whole rich text gives the same picture whether its cells are composed on
// the CPU or drawn with GL.
#include "engine-ext/richtext/RTUnderline.h"
#include "engine-ext/richtext/RichTextLabel.h"
#include "engine/2d/Node.h"
#include "engine/2d/RenderTexture.h"
#include "engine/2d/Scene.h"
#include "engine/2d/Sprite.h"
#include "engine/director/Director.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/Texture.h"
#include "support/GlFixture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

using engine::Color3B;
using engine::Director;
using engine::Vec2;
using Engine::RTUnderline;
using engine::Size;

// The first pixel where two pictures differ by more than `tolerance` in a byte, as text ("" when
// none does).
std::string firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width,
                            int tolerance) {
  // Different sizes are reported at once, because the loop below indexes both pictures by the
  // length of the first.
  if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::abs(int(a[i]) - int(b[i])) > tolerance) {
      // Four bytes make a pixel. With a width of 30, byte 130 belongs to pixel 32, which is
      // reported as (2, 1), byte 2.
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

// GoogleTest finds this by the argument's namespace and prints the case's name; without it a
// failure would list the raw bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class RTUnderlineCompose : public testsupport::GlFixtureT<::testing::TestWithParam<LineCase>> {
 protected:
  RTUnderlineCompose() : GlFixtureT(64, 64) {}
};

TEST_P(RTUnderlineCompose, BlendsWhatGlDrawsIntoARenderTexture) {
  const LineCase& c = GetParam();
  // The scale is set before anything measured in points is created, so the render texture and the
  // underline are both made under it.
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
  // Set before opacity and colour, so that both are applied with the flag already in force.
  underline->setOpacityModifyRGB(c.opacityModifiesColour);
  underline->setOpacity(c.opacity);
  underline->setColor(c.colour);
  parent->addChild(underline);
  // The parent holds its own reference since addChild, so the underline can still be used below
  // for as long as the parent lives.
  underline->release();

  // GL clears with floats from 0 to 1, so the bytes are divided by 255 to give the same start as
  // the fill of the composed picture below.
  rt->beginWithClear(c.background[0] / 255.0f, c.background[1] / 255.0f, c.background[2] / 255.0f,
                     c.background[3] / 255.0f);
  // Visiting the parent applies its position to the lines. The CPU side gets the same offset
  // through nodeToParentTransform.
  parent->visit();
  rt->end();
  engine::Image* image = rt->getImage(true);
  ASSERT_NE(image, nullptr);
  // A reference into the image and not a copy, so the image has to stay alive until the
  // comparison.
  const std::vector<uint8_t>& drawn = image->getImageData().pixels;

  const int wide = rt->getPixelsWide(), high = rt->getPixelsHigh();
  std::vector<uint8_t> composed(size_t(wide) * size_t(high) * 4);
  for (size_t i = 0; i < composed.size(); ++i) composed[i] = c.background[i % 4];
  ASSERT_TRUE(underline->composeInto(composed.data(), wide, high, c.scale, parent->nodeToParentTransform()));
  // One step per byte is allowed, as GL and the CPU may round a blend differently.
  EXPECT_EQ(firstDifference(drawn, composed, wide, 1), "");
  size_t touched = 0;
  // Two pictures without lines would also be equal, so this counts pixels whose alpha or red
  // differs from the background.
  for (size_t i = 0; i < composed.size(); i += 4) touched += composed[i + 3] != c.background[3] || composed[i] != c.background[0];
  EXPECT_GT(touched, 0u) << "the lines are somewhere";
}

// Positions are chosen to land on whole pixels at the given scale: 1.5 and 2.5 points at scale 2
// are 3 and 5 pixels. The case past the right edge starts at 20 and runs 25 points, to 45 in a
// picture 30 wide, so the composing has to clip where GL does.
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
  // At scale 1 an offset of 0.5 points falls between two pixels.
  EXPECT_FALSE(underline->composeInto(picture.data(), 20, 20, 1, engine::AffineTransform(1, 0, 0, 1, 0.5f, 2)));
  // The offset is whole here, but the parent stretches x by 2.
  EXPECT_FALSE(underline->composeInto(picture.data(), 20, 20, 1, engine::AffineTransform(2, 0, 0, 1, 1, 2)));
  EXPECT_FALSE(underline->composeInto(picture.data(), 20, 20, 1.5f, engine::AffineTransform(1, 0, 0, 1, 0, 0)));
  // A refusal must not leave half a line behind, because the caller then draws the same content
  // with GL.
  EXPECT_EQ(picture, untouched);
  // The same underline with a whole offset is accepted, so the refusals above came from the
  // transform and the scale.
  EXPECT_TRUE(underline->composeInto(picture.data(), 20, 20, 1, engine::AffineTransform(1, 0, 0, 1, 1, 2)));
  EXPECT_NE(picture, untouched);
  underline->release();
}

}  // namespace

// [SECTION] The label's picture ------------------------------------------------------------------------

namespace {

constexpr int kFrameW = 240, kFrameH = 64;

class RichTextPictureTest : public testsupport::GlFixture {
 protected:
  RichTextPictureTest() : GlFixtureT(kFrameW, kFrameH) {}

  // Renders `markup` and shows its picture at the frame's top-left corner; the frame as RGBA rows
  // from the bottom. `uploads` gets the texture uploads the rendering made.
  std::vector<uint8_t> shown(const std::string& markup, uint64_t* uploads = nullptr, Size* size = nullptr) {
    // The counter is a running total, so the uploads of this rendering are the difference of two
    // readings. The second is taken before the sprite is made and drawn.
    const uint64_t before = engine::Texture::getUploadCount();
    Engine::RichTextLabel* label = Engine::RichTextLabel::create(markup, "DejaVu Sans", 16, Color3B(255, 255, 255));
    if (uploads) *uploads = engine::Texture::getUploadCount() - before;
    EXPECT_NE(label, nullptr);
    // The empty result stands for failure; callers check for it before they index the frame.
    if (label == nullptr || label->getTexture() == nullptr) return {};
    if (size) *size = label->getContentSize();
    engine::Sprite* picture = engine::Sprite::createWithTexture(label->getTexture());
    // With the anchor at the picture's top-left corner, its first line lands on the same rows of
    // the frame whatever the picture's height.
    picture->setAnchorPoint(Vec2(0, 1));
    picture->setPosition(0, kFrameH);
    // The label's picture holds premultiplied colour, so the source factor is one; multiplying by
    // alpha again would darken soft edges.
    picture->setBlendFunc(engine::BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
    scene()->addChild(picture);
    drawFrames(1);
    std::vector<uint8_t> frame = readFrame();
    // Without this the next call would draw its picture over this one.
    picture->removeFromParent();
    return frame;
  }
};

// The top `rows` rows of a frame (rows from the bottom).
std::vector<uint8_t> topRows(const std::vector<uint8_t>& frame, int rows) {
  // Rows run from the bottom, so the top ones are the tail of the buffer. One row is 240 x 4 = 960
  // bytes.
  const size_t stride = size_t(kFrameW) * 4;
  return std::vector<uint8_t>(frame.end() - std::ptrdiff_t(stride * size_t(rows)), frame.end());
}

TEST_F(RichTextPictureTest, CharactersAndUnderlinesLookTheSameComposedOnTheCpuOrDrawnWithGl) {
  writePicture("dot.png", 4, 4, testsupport::fillRgba(4, 4, {0, 0, 255, 255}));
  const std::string line =
      "ab<u color=red>cd</u> <u line=3 color=#40c0ff>efg</u>h<font color=yellow>ij</font><u>k</u>";
  uint64_t cpuUploads = 0, glUploads = 0;
  Size cpuSize, glSize;
  // The same first line over a second line of text (every cell composed on the CPU) or of a
  // picture (which only GL draws, so every cell is drawn into a render texture).
  std::vector<uint8_t> cpu = shown(line + "<p>x", &cpuUploads, &cpuSize);
  std::vector<uint8_t> gl = shown(line + "<p><img src=dot.png/>", &glUploads, &glSize);
  ASSERT_FALSE(cpu.empty());
  ASSERT_FALSE(gl.empty());
  EXPECT_EQ(cpuUploads, 1u) << "composed on the CPU: only the picture itself is uploaded";
  EXPECT_GT(glUploads, 1u) << "drawn with GL: a render texture and the characters' atlas besides";
  ASSERT_EQ(cpuSize.width, glSize.width) << "the first line is the widest in both";
  // Both texts have two lines, so half the height is the first line, the only part that is the
  // same in both pictures.
  const int lineHeight = static_cast<int>(cpuSize.height / 2);
  ASSERT_GT(lineHeight, 8);
  const std::vector<uint8_t> cpuLine = topRows(cpu, lineHeight), glLine = topRows(gl, lineHeight);
  EXPECT_EQ(firstDifference(cpuLine, glLine, kFrameW, 1), "");
  size_t red = 0, sky = 0;
  for (size_t i = 0; i < cpuLine.size(); i += 4) {
    red += cpuLine[i] > 200 && cpuLine[i + 1] < 40 && cpuLine[i + 2] < 40;
    // The colour #40c0ff is 64, 192, 255, which passes all three limits, while the white, red and
    // yellow characters fail on red.
    sky += cpuLine[i] < 90 && cpuLine[i + 1] > 160 && cpuLine[i + 2] > 220;
  }
  EXPECT_GT(red, 10u) << "the red characters and their line";
  EXPECT_GT(sky, 20u) << "three lines under efg";
}

TEST_F(RichTextPictureTest, OfNestedFontsOnlyTheInnerColourShows) {
  std::vector<uint8_t> frame = shown("<font color=red><font color=blue>WW</font></font>");
  ASSERT_FALSE(frame.empty());
  size_t red = 0, blue = 0;
  for (size_t i = 0; i < frame.size(); i += 4) {
    // The limits are low enough to catch half-covered edge pixels too, so even a faint red rim
    // around the blue letters would be counted.
    red += frame[i] > 100 && frame[i + 2] < 60;
    blue += frame[i + 2] > 100 && frame[i] < 60;
  }
  EXPECT_EQ(red, 0u) << "the outer font's characters are replaced, never drawn";
  EXPECT_GT(blue, 20u);
}

}  // namespace
