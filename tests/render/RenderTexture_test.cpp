// Render textures (drawing offscreen, reading back, showing, surviving a context re-creation)
// and the line primitive, on real GL.
#include "engine/2d/RenderTexture.h"
#include "engine/2d/Scene.h"
#include "engine/2d/Sprite.h"
#include "engine/director/Director.h"
#include "engine/renderer/DrawPrimitives.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/Texture.h"
#include "support/GlFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::RenderTexture;
using engine::Sprite;
using engine::Vec2;
using testsupport::Rgba8;
using namespace testsupport::colours;

namespace {

// Draws coloured sprites into offscreen render textures on a real GL context and checks them two
// ways: as bytes from getImage, which imagePixel picks apart, and as frame pixels once the
// texture's node is in the scene. drawnTarget makes the shared picture between begin and end, and
// later tests clear it, redraw it or re-create the context under it. A second group draws a
// horizontal line from a small node and counts the rows it covers in one column.
Rgba8 imagePixel(engine::Image* image, int x, int row) {
  // Four bytes per pixel, rows packed without padding: in an image 20 wide, pixel (5, 9) starts at
  // byte (9 * 20 + 5) * 4 = 740.
  const uint8_t* p = image->getData() + (size_t(row) * image->getWidth() + x) * 4;
  return Rgba8{p[0], p[1], p[2], p[3]};
}

class RenderTextureTest : public testsupport::GlFixture {
 protected:
  Sprite* solid(const std::string& name, int w, int h, Rgba8 color, float x, float y) {
    Sprite* s = solidSprite(name, w, h, color);
    s->setPosition(x, y);
    return s;
  }
  // 20 x 10 points: red lower-left quarter, green lower-right, blue over the whole top half.
  RenderTexture* drawnTarget() {
    RenderTexture* rt = RenderTexture::create(20, 10);
    // A gtest ASSERT needs a void function, so this helper records the failure and returns null;
    // callers check the result with their own ASSERT_NE.
    EXPECT_NE(rt, nullptr);
    if (!rt) return nullptr;
    rt->begin();
    // The sprites never join a scene. visit() draws them on the spot, and between begin and end
    // that goes into the texture.
    solid("r.png", 10, 5, kRed, 0, 0)->visit();
    solid("g.png", 10, 5, kGreen, 10, 0)->visit();
    solid("b.png", 20, 5, kBlue, 0, 5)->visit();
    rt->end();
    return rt;
  }
};

TEST_F(RenderTextureTest, HoldsWhatWasDrawnIntoItAndReadsBack) {
  RenderTexture* rt = drawnTarget();
  ASSERT_NE(rt, nullptr);
  engine::Image* upright = rt->getImage(true);
  ASSERT_NE(upright, nullptr);
  EXPECT_EQ(upright->getWidth(), 20);
  EXPECT_EQ(upright->getHeight(), 10);
  EXPECT_TRUE(upright->isPremultipliedAlpha());
  EXPECT_EQ(imagePixel(upright, 5, 0), kBlue) << "the right way up: the first row is the top";
  EXPECT_EQ(imagePixel(upright, 5, 9), kRed);
  EXPECT_EQ(imagePixel(upright, 15, 9), kGreen);
  engine::Image* asStored = rt->getImage(false);
  EXPECT_EQ(imagePixel(asStored, 5, 0), kRed) << "as GL holds them: the first row is the bottom";
  // The same coordinates gave green in the upright image: without the flip, row 9 is the top of
  // the picture.
  EXPECT_EQ(imagePixel(asStored, 15, 9), kBlue);
}

TEST_F(RenderTextureTest, ItsSpriteShowsThePictureUprightAtTheNode) {
  RenderTexture* rt = drawnTarget();
  ASSERT_NE(rt, nullptr);
  // The picture then covers x 30 to 49 and y 20 to 29, counted from the bottom, so frame pixel
  // (45, 22) is picture pixel (15, 2), in the green quarter.
  rt->setPosition(30, 20);
  scene()->addChild(rt);
  drawFrames(1);
  EXPECT_EQ(pixelAt(35, 22), kRed);
  EXPECT_EQ(pixelAt(45, 22), kGreen);
  EXPECT_EQ(pixelAt(40, 27), kBlue);
  EXPECT_EQ(pixelAt(29, 22), (Rgba8{0, 0, 0, 255})) << "nothing outside the picture";
  // Only the texture's own sprite is drawn in the frame; the three sprites behind the picture cost
  // nothing more.
  EXPECT_EQ(lastDrawCalls(), 1u);
}

TEST_F(RenderTextureTest, DrawingOffscreenLeavesTheScreenAsItWas) {
  scene()->addChild(solid("s.png", 8, 8, kGreen, 40, 40));
  RenderTexture* rt = RenderTexture::create(4, 4);
  ASSERT_NE(rt, nullptr);
  rt->retain();  // kept past the frames' autorelease drain
  drawFrames(1);
  rt->beginWithClear(1, 0, 0, 1);
  rt->end();
  rt->release();
  drawFrames(1);
  // A viewport left at the 4 x 4 target would shrink or shift the sprite, and this pixel, in the
  // middle of its 8 x 8 square, would miss it.
  EXPECT_EQ(pixelAt(44, 44), kGreen) << "viewport and projection restored";
  EXPECT_EQ(pixelAt(10, 10), (Rgba8{0, 0, 0, 255}));
}

TEST_F(RenderTextureTest, ClearFillsItWithAColour) {
  RenderTexture* rt = drawnTarget();
  ASSERT_NE(rt, nullptr);
  // clear is called outside begin and end and still reaches the texture. The opposite corners
  // checked below show that it fills all of it.
  rt->clear(0, 0, 1, 1);
  engine::Image* image = rt->getImage();
  EXPECT_EQ(imagePixel(image, 0, 0), kBlue);
  EXPECT_EQ(imagePixel(image, 19, 9), kBlue);
  rt->clear(0, 0, 0, 0);
  EXPECT_EQ(imagePixel(rt->getImage(), 10, 5), kClear);
}

TEST_F(RenderTextureTest, PixelsArePointsTimesTheContentScaleFactor) {
  engine::Director::getInstance()->setContentScaleFactor(2.0f);
  RenderTexture* rt = RenderTexture::create(20, 10);
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt->getPixelsWide(), 40);
  EXPECT_EQ(rt->getPixelsHigh(), 20);
  EXPECT_EQ(rt->getContentSize(), engine::Size(20, 10));
  // The factor lives in the shared director, so it is put back for whatever runs next.
  engine::Director::getInstance()->setContentScaleFactor(1.0f);
}

// The parameter list is built when the tests are registered, before a GL context exists to ask for
// the limit, so the test body swaps in the real number.
constexpr int kOverMaximum = -1000000;  // stands for the GL maximum texture size plus one

struct BadSize {
  // Becomes part of the test's name, so it has to be unique and made of letters, digits or
  // underscores.
  const char* name;
  int w, h;
};

class RenderTextureBadSizes : public testsupport::GlFixtureT<::testing::TestWithParam<BadSize>> {};

TEST_P(RenderTextureBadSizes, FailToCreate) {
  const int over = engine::gl::getMaxTextureSize() + 1;
  const BadSize& c = GetParam();
  EXPECT_EQ(RenderTexture::create(c.w == kOverMaximum ? over : c.w, c.h == kOverMaximum ? over : c.h), nullptr);
}

// Each case spoils one side and keeps the other at 4, so a failure points at the side that was let
// through.
INSTANTIATE_TEST_SUITE_P(Sizes, RenderTextureBadSizes,
                         ::testing::Values(BadSize{"ZeroWidth", 0, 4}, BadSize{"ZeroHeight", 4, 0},
                                           BadSize{"NegativeWidth", -3, 4}, BadSize{"NegativeHeight", 4, -1},
                                           BadSize{"OverMaximumWidth", kOverMaximum, 4},
                                           BadSize{"OverMaximumHeight", 4, kOverMaximum}),
                         [](const ::testing::TestParamInfo<BadSize>& info) { return std::string(info.param.name); });

TEST_F(RenderTextureTest, AfterTheContextIsRecreatedItIsEmptyAndCanBeDrawnAgain) {
  RenderTexture* rt = drawnTarget();
  ASSERT_NE(rt, nullptr);
  rt->setPosition(30, 20);
  scene()->addChild(rt);
  int lost = 0;
  // The handler captures lost by reference, so it may only run while this test body is active.
  rt->setContentLostHandler([&](RenderTexture* target) {
    ++lost;
    // The owner draws its content again.
    target->begin();
    // Covers the full 20 x 10, so the places that showed red and blue before both read green if
    // the handler ran.
    solid("again.png", 20, 10, kGreen, 0, 0)->visit();
    target->end();
  });
  ASSERT_TRUE(recreateContextAndReload());
  drawFrames(1);
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(pixelAt(35, 22), kGreen);
  EXPECT_EQ(pixelAt(40, 27), kGreen);
  drawFrames(1);
  EXPECT_EQ(lost, 1) << "once per re-creation";
}

TEST_F(RenderTextureTest, WithoutAHandlerTheContentIsEmptyAndMarkedLost) {
  RenderTexture* rt = drawnTarget();
  ASSERT_NE(rt, nullptr);
  ASSERT_TRUE(recreateContextAndReload());
  engine::Image* image = rt->getImage();
  ASSERT_NE(image, nullptr);
  // Reading the image back does not remove the mark; the begin and end below do.
  EXPECT_TRUE(rt->isContentLost());
  EXPECT_EQ(imagePixel(image, 5, 0), kClear);
  rt->begin();
  solid("b2.png", 20, 10, kBlue, 0, 0)->visit();
  rt->end();
  EXPECT_FALSE(rt->isContentLost());
  EXPECT_EQ(imagePixel(rt->getImage(), 5, 5), kBlue);
}

TEST_F(RenderTextureTest, TextureGetsItsPremultipliedFlagSet) {
  auto* t = new engine::Texture();
  // 2 x 2 pixels of four bytes each make the 16 bytes.
  std::vector<uint8_t> px(4 * 4, 255);
  ASSERT_TRUE(t->initWithData(px.data(), px.size(), engine::PixelFormat::RGBA8888, 2, 2, engine::Size(2, 2)));
  EXPECT_FALSE(t->hasPremultipliedAlpha());
  t->setHasPremultipliedAlpha(true);
  EXPECT_TRUE(t->hasPremultipliedAlpha());
  // The flag must be set before this: the sprite's blend function is expected to follow from the
  // texture it is created with.
  Sprite* s = Sprite::createWithTexture(t);
  EXPECT_EQ(s->getBlendFunc(), engine::BlendFunc::ALPHA_PREMULTIPLIED);
  t->release();
}

// [SECTION] Lines ------------------------------------------------------------------------------------

class LineNode : public engine::Node {
 public:
  Vec2 from, to;
  float width = 1;
  engine::Color4B color;
  void draw(const engine::AffineTransform& nodeToWorld) override {
    // The end points are in node space, so the node's transform has to be set before the line is
    // drawn.
    engine::drawSetTransform(nodeToWorld);
    engine::drawLine(from, to, width, color);
  }
};

struct LineCase {
  const char* name;
  float width;
  int rows;  // rows of the frame the horizontal line covers
};

class LineWidths : public testsupport::GlFixtureT<::testing::TestWithParam<LineCase>> {};

TEST_P(LineWidths, ALineCoversItsWidthInItsColour) {
  auto* line = new LineNode();
  line->init();
  line->from = Vec2(10, 30);
  line->to = Vec2(50, 30);
  line->width = GetParam().width;
  line->color = engine::Color4B(255, 0, 0, 255);
  scene()->addChild(line);
  // The scene holds the node now, so the reference from new is given back.
  line->release();
  drawFrames(1);
  // Rows are counted, not named, because y = 30 lies on the border between two pixel rows. The
  // window of 20 rows leaves ample room around the widest line, 4.
  int rows = 0;
  for (int y = 20; y < 40; ++y) {
    if (pixelAt(30, y) == kRed) ++rows;
  }
  EXPECT_EQ(rows, GetParam().rows);
  EXPECT_EQ(pixelAt(5, 30), (Rgba8{0, 0, 0, 255})) << "nothing before the first point";
  EXPECT_EQ(pixelAt(55, 30), (Rgba8{0, 0, 0, 255})) << "nothing after the second point";
}

// As on a renderer's first start, where nothing has set the drawing state up before the game's
// scripts draw lines into render textures.
TEST_F(LineWidths, AFirstLineNeedsNoSetUpBeforeIt) {
  // Drops whatever drawing state an earlier test left, so drawLine has to set up its own.
  engine::drawPrimitivesFree();
  auto* line = new LineNode();
  line->init();
  line->from = Vec2(10, 30);
  line->to = Vec2(50, 30);
  line->color = engine::Color4B(255, 0, 0, 255);
  scene()->addChild(line);
  line->release();
  drawFrames(1);
  int rows = 0;
  for (int y = 20; y < 40; ++y) rows += pixelAt(30, y) == kRed;
  // The width stays at LineNode's default of 1; GetParam cannot be used in a TEST_F.
  EXPECT_EQ(rows, 1) << "the line is drawn";
}

INSTANTIATE_TEST_SUITE_P(Widths, LineWidths,
                         ::testing::Values(LineCase{"One", 1, 1}, LineCase{"Three", 3, 3}, LineCase{"Four", 4, 4}),
                         [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

}  // namespace
