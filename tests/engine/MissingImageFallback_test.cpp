// Missing pictures: sprites get the white replacement and the director's error hook gets the
// report (exact text, tag, the 511-character cut, nothing without a hook).
#include "engine/2d/MissingImageFallback.h"
#include "engine/2d/Scene.h"
#include "engine/2d/Sprite.h"
#include "engine/2d/SpriteFrame.h"
#include "engine/director/Director.h"
#include "engine/renderer/Texture.h"
#include "engine/renderer/TextureCache.h"
#include "support/GlFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using engine::Director;
using engine::Rect;
using engine::Size;
using engine::Sprite;

namespace {

// Checks what a sprite gets when its picture or frame cannot be found, and what the director's
// error hook is told. Before each fixture test the vector below is emptied, recordReport is
// installed as the hook and an 8 by 4 white replacement is written, so a test only has to create
// something missing and read the reports back. One parameterised test runs the same checks over
// several ways of creating a sprite. The last test brings up its own harness, because it needs the
// replacement to be absent.
std::vector<std::pair<std::string, std::string>> g_reports;

// Copies both strings, so the reports stay readable after the caller's buffers are gone. The
// vector is global because a free function has no fixture to write to.
void recordReport(const char* message, const char* tag) { g_reports.emplace_back(message, tag); }

struct MissingCase {
  const char* name;
  // Run inside the test body, after SetUp has written the replacement; the parameter itself is
  // built at registration, before any fixture exists.
  std::function<Sprite*()> create;
  const char* missing;
  // Expected content size: 8 by 4 for a whole file, the requested 3 by 2 for a rectangle, and 1 by
  // 1 for a frame name.
  Size size;
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

// The base is a parameter so that the same set-up serves plain tests and TestWithParam.
template <typename Base = ::testing::Test>
class MissingImageFixture : public testsupport::GlFixtureT<Base> {
 protected:
  // The base set-up comes first because writing the picture relies on it. Calls into the base need
  // "this->" or a qualified name, since the base depends on the template parameter.
  void SetUp() override {
    testsupport::GlFixtureT<Base>::SetUp();
    g_reports.clear();
    Director::getInstance()->exceptionLogHook = &recordReport;
    this->writePicture(engine::kMissingImageReplacement, 8, 4, testsupport::fillRgba(8, 4, {255, 255, 255, 255}));
  }
  // Goes through the cache, so the pointer comparisons hold only when the sprite uses the very
  // texture object the cache hands out for the replacement.
  engine::Texture* white() { return engine::TextureCache::getInstance()->addImage(engine::kMissingImageReplacement); }
};

class MissingImageCases : public MissingImageFixture<::testing::TestWithParam<MissingCase>> {};

TEST_P(MissingImageCases, SpriteShowsTheReplacementAndTheHookGetsTheReport) {
  const MissingCase& c = GetParam();
  Sprite* s = c.create();
  ASSERT_NE(s, nullptr) << "creation succeeds with the replacement";
  EXPECT_EQ(s->getTexture(), white());
  EXPECT_EQ(s->getContentSize(), c.size);
  // An assertion that stops the test, because the next lines index the first element. It also
  // catches one failure being reported twice.
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].first, std::string("could not find ") + c.missing);
  EXPECT_EQ(g_reports[0].second, "Not Find Png");
}

INSTANTIATE_TEST_SUITE_P(
    Sprites, MissingImageCases,
    ::testing::Values(
        MissingCase{"FileWholePicture", [] { return Sprite::create("pics/none.png"); }, "pics/none.png", Size(8, 4)},
        MissingCase{"FileWithRectangle", [] { return Sprite::create("none.png", Rect(1, 1, 3, 2)); }, "none.png",
                    Size(3, 2)},
        MissingCase{"FrameNameCreate", [] { return Sprite::createWithSpriteFrameName("hero_01.png"); }, "hero_01.png",
                    Size(1, 1)},
        MissingCase{"FrameNameInit",
                    [] {
                      // Initialises an existing sprite again, and turns a false result into null
                      // so the shared null check covers it.
                      auto* s = Sprite::create();
                      return s->initWithSpriteFrameName("ui/btn.png") ? s : nullptr;
                    },
                    "ui/btn.png", Size(1, 1)},
        MissingCase{"FileInit",
                    [] {
                      auto* s = Sprite::create();
                      return s->initWithFile("gone.png") ? s : nullptr;
                    },
                    "gone.png", Size(8, 4)}),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

class MissingImageTest : public MissingImageFixture<> {};

TEST_F(MissingImageTest, FrameIsTheTopLeftPixelOfWhite) {
  engine::SpriteFrame* frame = engine::createOpacityFrameAndLogError("a.png");
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->getTexture(), white());
  EXPECT_EQ(frame->getRect(), Rect(0, 0, 1, 1));
  // The texture variant returns the whole replacement, while the frame variant above narrows it to
  // one pixel.
  EXPECT_EQ(engine::createOpacityTextureAndLogError("b.png"), white());
  ASSERT_EQ(g_reports.size(), 2u);
  EXPECT_EQ(g_reports[0].first, "could not find a.png");
  EXPECT_EQ(g_reports[1].first, "could not find b.png");
}

TEST_F(MissingImageTest, ALongNameIsCutTo511Characters) {
  // The prefix takes 15 characters, so the full message would be 615 long; the cut at 511 leaves
  // 496 of the 600 letters.
  const std::string name(600, 'n');
  ASSERT_NE(Sprite::create(name), nullptr);
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].first.size(), 511u);
  EXPECT_EQ(g_reports[0].first, ("could not find " + name).substr(0, 511));
}

TEST_F(MissingImageTest, WithoutAHookTheReplacementIsMadeAndNothingReported) {
  // Undoes what SetUp installed; the replacement must not depend on anyone listening.
  Director::getInstance()->exceptionLogHook = nullptr;
  Sprite* s = Sprite::create("none.png");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getTexture(), white());
  EXPECT_TRUE(g_reports.empty());
}

TEST_F(MissingImageTest, APresentPictureIsNotReported) {
  writePicture("here.png", 2, 2, testsupport::fillRgba(2, 2, {1, 2, 3, 255}));
  ASSERT_NE(Sprite::create("here.png"), nullptr);
  EXPECT_TRUE(g_reports.empty());
}

TEST_F(MissingImageTest, ReplacementIsDrawnWhite) {
  Sprite* s = Sprite::create("none.png");
  ASSERT_NE(s, nullptr);
  // With the anchor in the corner the sprite covers 8 by 4 pixels from the origin, so (2, 2) lies
  // inside. A centred anchor would leave only x below 4 and y below 2 on screen.
  s->setAnchorPoint(engine::Vec2(0, 0));
  scene()->addChild(s);
  drawFrames(1);
  EXPECT_EQ(pixelAt(2, 2), (testsupport::Rgba8{255, 255, 255, 255}));
}

TEST_F(MissingImageTest, SceneFileFrameReportNamesSheetAndFrame) {
  engine::reportMissingSceneFrame("lyt/ui/sheet.plist", "btn_ok.png");
  // Long enough to overflow the scene report, whose limit of 1023 characters differs from the 511
  // of the missing picture report.
  const std::string longSheet(2000, 's');
  engine::reportMissingSceneFrame(longSheet.c_str(), "f");
  ASSERT_EQ(g_reports.size(), 2u);
  EXPECT_EQ(g_reports[0].first, "lyti, spriteSheet=lyt/ui/sheet.plist,spriteFile=btn_ok.png");
  EXPECT_EQ(g_reports[0].second, "load lyt");
  EXPECT_EQ(g_reports[1].first.size(), 1023u);
  Director::getInstance()->exceptionLogHook = nullptr;
  engine::reportMissingSceneFrame("a", "b");
  EXPECT_EQ(g_reports.size(), 2u);
}

// Uses no fixture, since the shared SetUp would write the replacement and creation would then
// succeed.
TEST(MissingImageNoWhite, WithoutWhitePngCreationFailsAfterTheReport) {
  testsupport::GlHarness gl;
  std::string error;
  ASSERT_TRUE(gl.setUp(16, 16, &error)) << error;
  // The vector outlives each test, so it has to be emptied by hand here.
  g_reports.clear();
  Director::getInstance()->exceptionLogHook = &recordReport;
  EXPECT_EQ(Sprite::create("none.png"), nullptr);
  EXPECT_EQ(Sprite::createWithSpriteFrameName("none"), nullptr);
  EXPECT_EQ(g_reports.size(), 2u);
  gl.tearDown();
}

}  // namespace
