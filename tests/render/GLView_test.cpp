// The headless GL view: context, design resolution, read-back, screenshots, context re-creation.
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/GLView.h"
#include "support/GlFixture.h"
#include "support/PngWriter.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using engine::GLView;
using engine::ResolutionPolicy;
using engine::Size;
using testsupport::Rgba8;

namespace {

TEST(GLViewContext, ClearsAndReadsBackThroughEglSurfaceless) {
  GLView* view = GLView::create(8, 4);
  ASSERT_NE(view, nullptr) << "the EGL surfaceless platform must work here";
  // create leaves the view to the autorelease pool, so the test takes a reference of its own,
  // given back by the release at the end.
  view->retain();
  EXPECT_TRUE(view->isOpenGLReady());
  EXPECT_EQ(view->getFrameSize(), Size(8, 4));
  EXPECT_EQ(view->getDesignResolutionSize(), Size(8, 4)) << "the frame size until a design size is set";
  view->setClearColor(engine::Color4F(1.0f, 0.0f, 0.0f, 1.0f));
  view->beginFrame();
  std::vector<uint8_t> px;
  ASSERT_TRUE(view->readPixels(0, 0, 8, 4, px));
  // Four bytes per pixel: 8 x 4 pixels make 128 bytes, which the loop below walks in steps of
  // four.
  ASSERT_EQ(px.size(), 8u * 4u * 4u);
  for (size_t i = 0; i < px.size(); i += 4) EXPECT_EQ(Rgba8({px[i], px[i + 1], px[i + 2], px[i + 3]}), Rgba8({255, 0, 0, 255}));
  // Starting at x = 4, a width of 8 would reach 12 in a frame 8 wide. The request is refused as a
  // whole, not cut to fit.
  EXPECT_FALSE(view->readPixels(4, 0, 8, 4, px)) << "a rectangle outside the frame";
  EXPECT_FALSE(view->readPixels(0, 0, 0, 1, px));
  view->release();
  engine::AutoreleasePool::getInstance()->clear();
}

TEST(GLViewContext, RefusesBadFrameSizes) {
  EXPECT_EQ(GLView::create(0, 10), nullptr);
  EXPECT_EQ(GLView::create(10, -1), nullptr);
  // NAN makes every ordered comparison false, so a check that only asked whether the width is zero
  // or less would let it through.
  EXPECT_EQ(GLView::create(NAN, 10), nullptr);
}

// One row of the table: the frame, the policy and the design size go in, the rest is the expected
// result. The viewport is in frame pixels, the visible size in design units.
struct DesignCase {
  const char* name;
  float frameW, frameH;
  ResolutionPolicy policy;
  float designW, designH;
  // expected
  float scaleX, scaleY;
  engine::Rect viewport;
  Size visible;
};

// googletest finds this through the argument's namespace, so it must stay beside DesignCase;
// otherwise failures would print the raw bytes of the struct.
void PrintTo(const DesignCase& c, std::ostream* os) { *os << c.name; }

class GLViewDesignTest : public ::testing::TestWithParam<DesignCase> {};

TEST_P(GLViewDesignTest, ScaleViewportAndVisibleSize) {
  const DesignCase& c = GetParam();
  GLView* view = GLView::create(c.frameW, c.frameH);
  ASSERT_NE(view, nullptr);
  view->setDesignResolutionSize(c.designW, c.designH, c.policy);
  EXPECT_NEAR(view->getScaleX(), c.scaleX, 1e-4);
  EXPECT_NEAR(view->getScaleY(), c.scaleY, 1e-4);
  // The reference points into the view, so the pool that holds the view may be cleared only after
  // the last check.
  const engine::Rect& vp = view->getViewPortRect();
  EXPECT_NEAR(vp.origin.x, c.viewport.origin.x, 0.01);
  EXPECT_NEAR(vp.origin.y, c.viewport.origin.y, 0.01);
  EXPECT_NEAR(vp.size.width, c.viewport.size.width, 0.01);
  EXPECT_NEAR(vp.size.height, c.viewport.size.height, 0.01);
  EXPECT_NEAR(view->getVisibleSize().width, c.visible.width, 0.01);
  EXPECT_NEAR(view->getVisibleSize().height, c.visible.height, 0.01);
  engine::AutoreleasePool::getInstance()->clear();
}

// The launch handler's design width for a frame: frameW / (frameH / 320) in single precision.
float designWidth(float w, float h) { return w / (h / 320.0f); }

// For a 200 x 100 frame and a 100 x 100 design the axis ratios are 2 and 1. Show-all takes the
// smaller, so the picture is 100 wide with (200 - 100) / 2 = 50 on each side. No-border takes the
// larger, so it is 200 high, starts at (100 - 200) / 2 = -50 and shows 100 / 2 = 50 design units
// of height. Exact-fit keeps both ratios. Fixed-height scales by 100 / 50 = 2 and shows 200 / 2 =
// 100 units of width.
INSTANTIATE_TEST_SUITE_P(
    Policies, GLViewDesignTest,
    ::testing::Values(
        // Design areas of the frame's own aspect ratio fill the frame.
        DesignCase{"launch1280x720", 1280, 720, ResolutionPolicy::SHOW_ALL, designWidth(1280, 720), 320, 2.25f, 2.25f,
                   engine::Rect(0, 0, 1280, 720), Size(designWidth(1280, 720), 320)},
        DesignCase{"launch960x640", 960, 640, ResolutionPolicy::SHOW_ALL, 480, 320, 2.0f, 2.0f, engine::Rect(0, 0, 960, 640),
                   Size(480, 320)},
        DesignCase{"launch1024x768", 1024, 768, ResolutionPolicy::SHOW_ALL, designWidth(1024, 768), 320, 2.4f, 2.4f,
                   engine::Rect(0, 0, 1024, 768), Size(designWidth(1024, 768), 320)},
        // Another aspect ratio: show-all leaves borders, no-border cuts, exact-fit stretches.
        DesignCase{"showAllBorders", 200, 100, ResolutionPolicy::SHOW_ALL, 100, 100, 1.0f, 1.0f, engine::Rect(50, 0, 100, 100),
                   Size(100, 100)},
        DesignCase{"noBorderCuts", 200, 100, ResolutionPolicy::NO_BORDER, 100, 100, 2.0f, 2.0f, engine::Rect(0, -50, 200, 200),
                   Size(100, 50)},
        DesignCase{"exactFitStretches", 200, 100, ResolutionPolicy::EXACT_FIT, 100, 100, 2.0f, 1.0f, engine::Rect(0, 0, 200, 100),
                   Size(100, 100)},
        DesignCase{"fixedHeight", 200, 100, ResolutionPolicy::FIXED_HEIGHT, 100, 50, 2.0f, 2.0f, engine::Rect(0, 0, 200, 100),
                   Size(100, 50)}),
    [](const ::testing::TestParamInfo<DesignCase>& i) { return std::string(i.param.name); });

TEST(GLViewDesign, LaunchSizesInSinglePrecision) {
  EXPECT_NEAR(designWidth(1280, 720), 568.89f, 0.005f);
  // 640 / 320 is exactly 2, so 480 comes out exact. The other two widths, 1280 / 2.25 and 1024 /
  // 2.4, are endless fractions and need a tolerance.
  EXPECT_FLOAT_EQ(designWidth(960, 640), 480.0f);
  EXPECT_NEAR(designWidth(1024, 768), 426.67f, 0.005f);
}

// The frame is 6 x 4, so width and height swapped by mistake would show in the results.
class GLViewFrameTest : public testsupport::GlFixture {
 protected:
  GLViewFrameTest() : GlFixtureT(6, 4) {}
};

TEST_F(GLViewFrameTest, DirectorWindowFollowsTheDesignSize) {
  // 3 x 2 has the same aspect ratio as the 6 x 4 frame, so both axes scale by exactly 2 and no
  // border appears.
  view()->setDesignResolutionSize(3, 2, ResolutionPolicy::SHOW_ALL);
  EXPECT_EQ(engine::Director::getInstance()->getWinSize(), Size(3, 2));
  EXPECT_FLOAT_EQ(view()->getScaleX(), 2.0f);
}

TEST_F(GLViewFrameTest, SavesTheFrameAsAnRgbPngTopRowFirst) {
  // The lower half green, the upper half blue.
  view()->setClearColor(engine::Color4F(0, 0, 1, 1));
  view()->beginFrame();
  glEnable(GL_SCISSOR_TEST);
  // The scissor box confines glClear. GL counts rows from the bottom, so y = 0 with a height of 2
  // is the lower half of the four rows.
  glScissor(0, 0, 6, 2);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // The scissor test is state of the context and would also confine later clears, so it is
  // switched off again.
  glDisable(GL_SCISSOR_TEST);
  std::string png = path("shot.png");
  ASSERT_TRUE(view()->saveFrameToPng(png));
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  ASSERT_TRUE(testsupport::readPng(png, w, h, px));
  ASSERT_EQ(w, 6);
  ASSERT_EQ(h, 4);
  EXPECT_EQ(testsupport::pixelOf(px, w, 0, 0), Rgba8({0, 0, 255, 255})) << "top row first";
  // Column 5, row 3 is the last pixel of the file. Green there and blue at the first pixel show
  // that the rows were turned over from GL's bottom-up order.
  EXPECT_EQ(testsupport::pixelOf(px, w, 5, 3), Rgba8({0, 255, 0, 255}));
  // Saving does not make missing folders; it reports the failure.
  EXPECT_FALSE(view()->saveFrameToPng(path("missing-dir/shot.png")));
}

TEST_F(GLViewFrameTest, RecreatedContextIsANewContextOfTheSameSize) {
  // The number is remembered to be compared for inequality only, so the test does not depend on
  // how far it moves.
  unsigned generation = engine::gl::getContextGeneration();
  view()->destroyContext();
  EXPECT_FALSE(view()->isOpenGLReady());
  std::vector<uint8_t> px;
  EXPECT_FALSE(view()->readPixels(0, 0, 1, 1, px)) << "no context, no pixels";
  ASSERT_TRUE(view()->recreateContext());
  EXPECT_TRUE(view()->isOpenGLReady());
  EXPECT_NE(engine::gl::getContextGeneration(), generation);
  EXPECT_EQ(view()->getFrameSize(), Size(6, 4));
  view()->setClearColor(engine::Color4F(0, 1, 0, 1));
  view()->beginFrame();
  // Green at the far corner, drawn after the re-creation, shows that the new context really
  // renders over the whole frame.
  EXPECT_EQ(pixelAt(5, 3), Rgba8({0, 255, 0, 255}));
}

}  // namespace
