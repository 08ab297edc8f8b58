// The rendering rules of the rich label, each seen in what it makes: pixels read back from the
// frame, or the link items the rendering leaves (their places and addresses), or the cells.
#include "engine-ext/richtext/RichTextLabel.h"
#include "engine/2d/Menu.h"
#include "engine/2d/MenuItem.h"
#include "engine/2d/Scene.h"
#include "engine/2d/TextLabel.h"
#include "engine/director/Director.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture.h"
#include "support/GlFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using engine::Color3B;
using engine::Size;
using engine::TextHAlignment;
using engine::TextVAlignment;
using engine::Vec2;

namespace {

constexpr const char* kFont = "DejaVu Sans";
constexpr int kW = 200, kH = 100;

class Addresses : public engine::RichTextLabelDelegate {
 public:
  void rtLabelDidSelectLinkWithURL(engine::TextLabel*, const std::string& url) override { urls.push_back(url); }
  std::vector<std::string> urls;
};

class RichTextRules : public testsupport::GlFixture {
 protected:
  RichTextRules() : GlFixtureT(kW, kH) {}
  void SetUp() override {
    testsupport::GlFixture::SetUp();
    writePicture("white.png", 4, 4, testsupport::fillRgba(4, 4, testsupport::kWhite));
  }
  Engine::RichTextLabel* make(const std::string& text, const Size& box = Size::ZERO,
                              TextHAlignment h = TextHAlignment::LEFT) {
    Engine::RichTextLabel* label = Engine::RichTextLabel::create(text, box, h, kFont, 20, Color3B(255, 255, 255));
    EXPECT_NE(label, nullptr);
    return label;
  }
  static std::vector<engine::MenuItem*> items(Engine::RichTextLabel* label) {
    std::vector<engine::MenuItem*> out;
    if (label && label->getLinkMenu()) {
      for (engine::Node* n : label->getLinkMenu()->getChildren()) out.push_back(static_cast<engine::MenuItem*>(n));
    }
    return out;
  }
  // Shows the label's picture with its lower-left corner at (10, 10) and reads the frame back.
  std::vector<uint8_t> drawn(Engine::RichTextLabel* label) {
    engine::Sprite* picture = engine::Sprite::createWithTexture(label->getTexture());
    picture->setAnchorPoint(Vec2(0, 0));
    picture->setPosition(10, 10);
    picture->setBlendFunc(engine::BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
    scene()->addChild(picture);
    drawFrames(1);
    std::vector<uint8_t> frame = readFrame();
    picture->removeFromParent();
    return frame;
  }
};

// [SECTION] Underlines --------------------------------------------------------------------------------

struct LineCountCase {
  const char* name;
  const char* text;
  int lines;
};

class RichTextLineCount : public testsupport::GlFixtureT<::testing::TestWithParam<LineCountCase>> {
 protected:
  RichTextLineCount() : GlFixtureT(kW, kH) {}
};

// Under spaces (no ink of their own): "line" lines 2 points apart, the first 1 point above the
// characters' bottom (the picture's bottom is at y = 10; a line at y = 11 lights the row just
// below or above it).
TEST_P(RichTextLineCount, DrawsAsManyLinesAsTheLineAttributeSays) {
  Engine::RichTextLabel* label =
      Engine::RichTextLabel::create(GetParam().text, kFont, 20, Color3B(255, 255, 255));
  ASSERT_NE(label, nullptr);
  engine::Sprite* picture = engine::Sprite::createWithTexture(label->getTexture());
  picture->setAnchorPoint(Vec2(0, 0));
  picture->setPosition(10, 10);
  picture->setBlendFunc(engine::BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
  scene()->addChild(picture);
  drawFrames(1);
  const std::vector<uint8_t> px = readFrame();
  std::set<int> rows;
  for (int y = 0; y < kH; ++y) {
    const uint8_t* p = &px[(size_t(y) * kW + 14) * 4];
    if (p[0] > 150 && p[1] < 60 && p[2] < 60) rows.insert(y);
  }
  std::set<int> expected;
  const int first = rows.empty() ? 0 : *rows.begin();
  for (int i = 0; i < GetParam().lines; ++i) expected.insert(first + 2 * i);
  EXPECT_EQ(rows, expected);
  if (!rows.empty()) {
    EXPECT_NEAR(first, 10.5, 0.5);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RichTextLineCount,
    ::testing::Values(LineCountCase{"One", "<u color=red>   </u>", 1},
                      LineCountCase{"Three", "<u line=3 color=red>   </u>", 3},
                      LineCountCase{"Quoted", "<u line=\"2\" color=red>   </u>", 2},
                      LineCountCase{"None", "<u line=0 color=red>   </u>", 0}),
    [](const ::testing::TestParamInfo<LineCountCase>& info) { return std::string(info.param.name); });

// [SECTION] Alignment, wrapping and the box --------------------------------------------------------------

// Each line is aligned in the box on its own: the link items lie over the characters.
TEST_F(RichTextRules, LinesAreAlignedInTheBox) {
  const std::string text = "<a href=x>ab</a><br><a href=y>abab</a>";
  std::vector<engine::MenuItem*> left = items(make(text, Size(kW, 0), TextHAlignment::LEFT));
  ASSERT_EQ(left.size(), 6u);
  const float shortLine = left[1]->getPositionX() + left[1]->getContentSize().width;
  const float longLine = left[5]->getPositionX() + left[5]->getContentSize().width;
  ASSERT_GT(longLine, shortLine + 10);
  EXPECT_EQ(left[0]->getPositionX(), 0);
  EXPECT_EQ(left[2]->getPositionX(), 0);
  const struct {
    TextHAlignment alignment;
    float shortStart, longStart;
  } kCases[] = {{TextHAlignment::CENTER, (kW - shortLine) * 0.5f, (kW - longLine) * 0.5f},
                {TextHAlignment::RIGHT, kW - shortLine, kW - longLine}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(int(c.alignment));
    std::vector<engine::MenuItem*> placed = items(make(text, Size(kW, 0), c.alignment));
    ASSERT_EQ(placed.size(), 6u);
    EXPECT_FLOAT_EQ(placed[0]->getPositionX(), c.shortStart);
    EXPECT_FLOAT_EQ(placed[2]->getPositionX(), c.longStart);
  }
}

// The block of lines stands at the top, the middle or the bottom of a taller box.
TEST_F(RichTextRules, TheBlockOfLinesIsAlignedVerticallyInTheBox) {
  const struct {
    TextVAlignment alignment;
    float bottom;  // of the line, for a line of height h: in terms of (box height - h)
  } kCases[] = {{TextVAlignment::TOP, 1.0f}, {TextVAlignment::CENTER, 0.5f}, {TextVAlignment::BOTTOM, 0.0f}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(int(c.alignment));
    Engine::RichTextLabel* label = make("<a href=x>ab</a>", Size(kW, 80));
    label->setTextVAlignment(c.alignment);
    std::vector<engine::MenuItem*> placed = items(label);
    ASSERT_EQ(placed.size(), 2u);
    const float h = placed[0]->getContentSize().height;
    ASSERT_GT(h, 10);
    EXPECT_FLOAT_EQ(placed[0]->getPositionY(), (80 - h) * c.bottom);
  }
}

// A line breaks before the first character that does not fit the box width.
TEST_F(RichTextRules, LinesWrapAtTheBoxWidth) {
  std::vector<engine::MenuItem*> placed = items(make("<a href=x>WWWWWWWWWW</a>", Size(60, 0)));
  ASSERT_EQ(placed.size(), 10u);
  const float w = placed[0]->getContentSize().width;
  const int perLine = static_cast<int>(60 / w);
  ASSERT_GE(perLine, 1);
  ASSERT_LT(perLine, 10);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(placed[size_t(i)]->getPositionX(), float(i % perLine) * w);
    EXPECT_EQ(placed[size_t(i)]->getPositionY(), placed[size_t(i - i % perLine)]->getPositionY());
  }
  EXPECT_GT(placed[0]->getPositionY(), placed[9]->getPositionY()) << "later lines lower";
}

// Lines whose top lies below a box lower than the text are not drawn, nor their links placed.
TEST_F(RichTextRules, LinesBelowTheBoxAreLeftOut) {
  const std::string text = "<a href=1>a</a><br><a href=2>b</a><br><a href=3>c</a>";
  std::vector<engine::MenuItem*> all = items(make(text));
  ASSERT_EQ(all.size(), 3u);
  const float h = all[0]->getContentSize().height;
  Engine::RichTextLabel* cut = make(text, Size(kW, 1.5f * h));
  std::vector<engine::MenuItem*> placed = items(cut);
  EXPECT_EQ(placed.size(), 2u) << "the third line's top lies below the box";
  // Nothing of the third line is drawn: the picture holds two lines' ink at most.
  const std::vector<uint8_t> px = drawn(cut);
  int lowestInk = kH;
  for (int y = 0; y < kH; ++y) {
    for (int x = 10; x < 60; ++x) {
      if (px[(size_t(y) * kW + x) * 4] > 150) lowestInk = std::min(lowestInk, y);
    }
  }
  EXPECT_GE(lowestInk, 10) << "no ink below the picture";
}

// [SECTION] Links and pictures ----------------------------------------------------------------------------

TEST_F(RichTextRules, ALinkReportsItsLastHref) {
  Engine::RichTextLabel* label = make("<a href=one href=\"two\">x</a>");
  std::vector<engine::MenuItem*> placed = items(label);
  ASSERT_EQ(placed.size(), 1u);
  Addresses addresses;
  label->m_pDelegate = &addresses;
  label->handleLinkTouch(placed[0]);
  EXPECT_EQ(addresses.urls, std::vector<std::string>{"two"});
  label->m_pDelegate = nullptr;
}

TEST_F(RichTextRules, APictureInsideALinkHasNoLinkItem) {
  EXPECT_EQ(items(make("<a href=x><img src=white.png/></a>")).size(), 0u);
  std::vector<engine::MenuItem*> placed = items(make("<a href=x>a<img src=white.png/>b</a>"));
  ASSERT_EQ(placed.size(), 2u) << "the characters only";
  EXPECT_GT(placed[1]->getPositionX(), placed[0]->getPositionX() + placed[0]->getContentSize().width + 3)
      << "the picture stands between them";
}

// A picture's "width" is clamped to the maximum texture size in points: what follows it stands
// right after that width.
TEST_F(RichTextRules, APictureSideIsClampedToTheMaximumTextureSize) {
  std::vector<engine::MenuItem*> before = items(make("<a href=x>a</a>"));
  ASSERT_EQ(before.size(), 1u);
  const float a = before[0]->getContentSize().width;
  std::vector<engine::MenuItem*> placed = items(make("<a href=x>a</a><img src=white.png width=2000000000/><a href=y>b</a>"));
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_FLOAT_EQ(placed[1]->getPositionX(), a + static_cast<float>(engine::gl::getMaxTextureSize()));
}

// A picture larger than the decoded-picture budget shows the white replacement, at its size.
TEST_F(RichTextRules, APictureLargerThanTheBudgetShowsTheReplacement) {
  writePicture("huge.png", 4097, 2, testsupport::fillRgba(4097, 2, testsupport::kRed));
  Engine::RichTextLabel* label = make("<img src=huge.png/>");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->getContentSize(), Size(5, 4)) << "the 4 x 4 replacement, one point added to the width";
}

}  // namespace
