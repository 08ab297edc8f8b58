// The TTF label and the system-font text rendering, read back from real GL.
#include "engine/2d/Scene.h"
#include "engine/2d/TextField.h"
#include "engine/base/IMEDispatcher.h"
#include "engine/2d/TextLabel.h"
#include "engine/director/Director.h"
#include "engine/renderer/Font.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture.h"
#include "support/GlFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using engine::Size;
using engine::TextHAlignment;
using engine::TextLabel;
using engine::TextVAlignment;
using engine::Vec2;

namespace {

// Renders text through labels and through the font code, then checks the pixels that come out.
// Label tests create a label, add it to the scene, draw a frame and read it back; helpers reduce
// the frame to the rectangle or the rows that hold ink. Font tests call the renderer directly and
// look at the bitmap, without a GL fixture. Since exact glyph shapes depend on the font, most
// position and size checks use bounds or tolerances. The font named here has to be installed,
// because it is also the fallback for unknown names.
constexpr const char* kFont = "DejaVu Sans";

// The smallest rectangle (frame pixels, origin bottom-left, inclusive) holding every pixel whose
// red, green or blue is above `threshold`; empty when there is none.
struct InkBox {
  // The defaults describe an empty box, because x1 lies left of x0. Both ends are inclusive, so x0
  // = 3 and x1 = 5 give a width of 3.
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  bool empty() const { return x1 < x0; }
  int width() const { return empty() ? 0 : x1 - x0 + 1; }
  int height() const { return empty() ? 0 : y1 - y0 + 1; }
  // Means nothing for an empty box, where it gives -0.5, so callers check empty() first.
  float centerX() const { return (x0 + x1) / 2.0f; }
  float centerY() const { return (y0 + y1) / 2.0f; }
};

// Starts with an inverted box (left edge at w, right edge at -1) that every inked pixel widens.
// The buffer must hold w * h * 4 bytes. Any one colour channel is enough, so tinted text counts
// too; alpha is ignored.
InkBox inkBox(const std::vector<uint8_t>& rgba, int w, int h, int threshold = 80) {
  InkBox b;
  b.x0 = w;
  b.y0 = h;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
      if (p[0] > threshold || p[1] > threshold || p[2] > threshold) {
        b.x0 = std::min(b.x0, x);
        b.x1 = std::max(b.x1, x);
        b.y0 = std::min(b.y0, y);
        b.y1 = std::max(b.y1, y);
      }
    }
  }
  // Without ink the left edge would still be w, so the box is reset to the plain empty one.
  if (b.x1 < 0) b = InkBox();
  return b;
}

// Rows of the frame that hold ink, as runs [first, last] (bottom-up).
std::vector<std::pair<int, int>> inkRows(const std::vector<uint8_t>& rgba, int w, int h) {
  // Looks only at the red byte. Ink on rows 5 to 9 and 20 to 24 gives the runs {5, 9} and {20,
  // 24}. A blank row inside a line of text splits it as well, so the number of runs equals the
  // number of lines only for text without such gaps.
  std::vector<std::pair<int, int>> runs;
  bool in = false;
  for (int y = 0; y < h; ++y) {
    bool ink = false;
    for (int x = 0; x < w && !ink; ++x) ink = rgba[(size_t(y) * w + x) * 4] > 80;
    // A run opens with its first row as both ends; the next statement moves the end up for as long
    // as the ink goes on.
    if (ink && !in) runs.push_back({y, y});
    if (ink) runs.back().second = y;
    in = ink;
  }
  return runs;
}

class TextLabelTest : public testsupport::GlFixture {
 protected:
  TextLabelTest() : GlFixtureT(160, 120) {}

  // Adds the label with its lower-left corner at (x, y) and draws a frame.
  void show(TextLabel* label, float x, float y) {
    // A fatal failure here leaves only this helper, and the calling test runs on.
    ASSERT_NE(label, nullptr);
    label->setAnchorPoint(Vec2(0, 0));
    label->setPosition(x, y);
    scene()->addChild(label);
    drawFrames(1);
  }
  // Reads the frame drawn last, so changes to a label need another drawFrames first.
  InkBox frameInk() { return inkBox(readFrame(), m_nWidth, m_nHeight); }
};

// [SECTION] Alignment ------------------------------------------------------------------------------

struct AlignmentCase {
  // Used as the test's name suffix, so it has to be unique and free of spaces.
  const char* name;
  TextHAlignment h;
  TextVAlignment v;
  float expectX;  // where the ink's centre lies across the box: 0 left edge .. 1 right edge
  float expectY;  // where it lies up the box: 0 bottom .. 1 top
};

// Combines the GL fixture with a test parameter by passing the parameterised base to the fixture
// template.
class TextLabelAlignmentTest : public testsupport::GlFixtureT<::testing::TestWithParam<AlignmentCase>> {
 protected:
  TextLabelAlignmentTest() : GlFixtureT(160, 120) {}
};

// Compares the centre of the ink with the place expected from the box, which spans x 20 to 140 and
// y 15 to 105.
TEST_P(TextLabelAlignmentTest, GlyphsLandWhereTheAlignmentSays) {
  const AlignmentCase& c = GetParam();
  const Size box(120, 90);
  TextLabel* label = TextLabel::create("Ab", kFont, 16, box, c.h, c.v);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->getContentSize(), box) << "a label with a box has the box's size";
  label->setAnchorPoint(Vec2(0, 0));
  label->setPosition(20, 15);
  scene()->addChild(label);
  drawFrames(1);
  InkBox ink = inkBox(readFrame(), m_nWidth, m_nHeight);
  ASSERT_FALSE(ink.empty()) << "no glyph drawn";
  // The ink lies inside the box, around the expected place (a two-letter word is ~20 px wide and
  // ~12 px high at 16 px, so a tolerance of a glyph's size tells the three places apart).
  EXPECT_GE(ink.x0, 20);
  // The box's last pixel column is 139, so this bound leaves one pixel of slack.
  EXPECT_LE(ink.x1, 20 + 120);
  EXPECT_GE(ink.y0, 15);
  EXPECT_LE(ink.y1, 15 + 90);
  float fx = 20 + c.expectX * box.width;
  float fy = 15 + c.expectY * box.height;
  float halfW = ink.width() / 2.0f, halfH = ink.height() / 2.0f;
  // At an edge the ink's own half size is taken off, since its side and not its centre touches the
  // box. For ink 20 wide, left expects 20 + 10 = 30, centre expects 80 and right expects 140 - 10
  // = 120.
  float wantX = c.expectX == 0 ? fx + halfW : c.expectX == 1 ? fx - halfW : fx;
  float wantY = c.expectY == 0 ? fy + halfH : c.expectY == 1 ? fy - halfH : fy;
  EXPECT_NEAR(ink.centerX(), wantX, 6) << "ink x " << ink.x0 << ".." << ink.x1;
  // The vertical tolerance is larger because a line also reserves room above and below these
  // letters, which moves the ink away from the edge.
  EXPECT_NEAR(ink.centerY(), wantY, 8) << "ink y " << ink.y0 << ".." << ink.y1;
}

INSTANTIATE_TEST_SUITE_P(
    Alignments, TextLabelAlignmentTest,
    ::testing::Values(AlignmentCase{"LeftTop", TextHAlignment::LEFT, TextVAlignment::TOP, 0, 1},
                      AlignmentCase{"CenterTop", TextHAlignment::CENTER, TextVAlignment::TOP, 0.5f, 1},
                      AlignmentCase{"RightTop", TextHAlignment::RIGHT, TextVAlignment::TOP, 1, 1},
                      AlignmentCase{"LeftCenter", TextHAlignment::LEFT, TextVAlignment::CENTER, 0, 0.5f},
                      AlignmentCase{"CenterCenter", TextHAlignment::CENTER, TextVAlignment::CENTER, 0.5f, 0.5f},
                      AlignmentCase{"RightBottom", TextHAlignment::RIGHT, TextVAlignment::BOTTOM, 1, 0},
                      AlignmentCase{"CenterBottom", TextHAlignment::CENTER, TextVAlignment::BOTTOM, 0.5f, 0}),
    [](const ::testing::TestParamInfo<AlignmentCase>& info) { return std::string(info.param.name); });

// [SECTION] Lines, wrapping, colour ------------------------------------------------------------------

TEST_F(TextLabelTest, WrappedLinesStayInsideTheBoxWidth) {
  // A height of 0 sets no limit on the height, so the text may take as many lines as the width of
  // 70 requires.
  TextLabel* label = TextLabel::create("one two three four five six seven", kFont, 14, Size(70, 0),
                                       TextHAlignment::LEFT, TextVAlignment::TOP);
  show(label, 10, 5);
  InkBox ink = frameInk();
  ASSERT_FALSE(ink.empty());
  EXPECT_GE(ink.x0, 10);
  EXPECT_LE(ink.x1, 10 + 70) << "a wrapped line runs past the box";
  EXPECT_EQ(label->getContentSize().width, 70);
  // A lower bound, because the exact breaks depend on the font's advances.
  EXPECT_GE(inkRows(readFrame(), m_nWidth, m_nHeight).size(), 3u) << "the words should wrap over several lines";
}

TEST_F(TextLabelTest, WordWiderThanTheBoxBreaksBetweenCharacters) {
  // There is no space to break at, so the twelve letters can reach three lines only if the word
  // itself is split.
  TextLabel* label = TextLabel::create("WWWWWWWWWWWW", kFont, 14, Size(40, 0), TextHAlignment::LEFT,
                                       TextVAlignment::TOP);
  show(label, 10, 5);
  InkBox ink = frameInk();
  EXPECT_LE(ink.x1, 10 + 40);
  EXPECT_GE(inkRows(readFrame(), m_nWidth, m_nHeight).size(), 3u);
}

TEST_F(TextLabelTest, NewlinesMakeLinesAndTheSizeFollowsTheText) {
  TextLabel* one = TextLabel::create("Hello", kFont, 16);
  TextLabel* two = TextLabel::create("Hello\nHello", kFont, 16);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_GT(one->getContentSize().width, 20);
  EXPECT_EQ(two->getContentSize().width, one->getContentSize().width) << "no box: the widest line's width";
  // Exactly double, so no extra spacing is added between lines.
  EXPECT_EQ(two->getContentSize().height, 2 * one->getContentSize().height);
  show(two, 10, 10);
  // The letters of "Hello" leave no blank row within a line, so each line gives one run.
  EXPECT_EQ(inkRows(readFrame(), m_nWidth, m_nHeight).size(), 2u);
}

TEST_F(TextLabelTest, TheNodeColourTintsTheGlyphs) {
  TextLabel* label = TextLabel::create("MMMM", kFont, 24);
  ASSERT_NE(label, nullptr);
  label->setColor(engine::Color3B(255, 0, 0));
  show(label, 10, 10);
  std::vector<uint8_t> px = readFrame();
  int red = 0;
  for (size_t i = 0; i < px.size(); i += 4) {
    // Looks only at strongly red pixels, which skips the blended edges. Untinted white glyphs
    // would pass this test of red and then fail on green and blue.
    if (px[i] > 200) {
      ++red;
      EXPECT_LT(px[i + 1], 30);
      EXPECT_LT(px[i + 2], 30);
    }
  }
  // Also makes sure that the checks in the loop ran on a fair number of pixels.
  EXPECT_GT(red, 50) << "the glyphs should show in the label's colour";
}

TEST_F(TextLabelTest, SizesInPointsRenderAtTheContentScaleFactor) {
  // Created at factor 1 to record the reference size before the factor changes.
  TextLabel* atOne = TextLabel::create("Scale", kFont, 12);
  ASSERT_NE(atOne, nullptr);
  Size pointsAtOne = atOne->getContentSize();
  engine::Director::getInstance()->setContentScaleFactor(2.0f);
  TextLabel* atTwo = TextLabel::create("Scale", kFont, 12, Size(60, 20), TextHAlignment::LEFT, TextVAlignment::TOP);
  ASSERT_NE(atTwo, nullptr);
  // The box of 60 x 20 points times the factor 2 gives a texture of 120 x 40 pixels.
  EXPECT_EQ(atTwo->getTexture()->getPixelsWide(), 120);
  EXPECT_EQ(atTwo->getTexture()->getPixelsHigh(), 40);
  EXPECT_EQ(atTwo->getContentSize(), Size(60, 20)) << "shown at its size in points";
  TextLabel* free = TextLabel::create("Scale", kFont, 12);
  // The tolerance leaves room for glyph measures that round differently at the two scales.
  EXPECT_NEAR(free->getContentSize().width, pointsAtOne.width, 2) << "the same text keeps its size in points";
  // The director is shared, so the factor is put back for the tests that follow.
  engine::Director::getInstance()->setContentScaleFactor(1.0f);
}

// [SECTION] Fonts -------------------------------------------------------------------------------------

TEST(FontNames, UnknownNamesFallBackToDejaVuSansAndFilesAreUsedAsGiven) {
  // Serves as the reference that the fallback results below are compared with, so its own value is
  // checked first.
  std::string dejavu = engine::Font::resolveFontFile("DejaVu Sans");
  ASSERT_NE(dejavu.find("DejaVuSans"), std::string::npos) << dejavu;
  EXPECT_EQ(engine::Font::resolveFontFile("No Such Font Family 42"), dejavu);
  EXPECT_EQ(engine::Font::resolveFontFile(""), dejavu);
  // An existing file is returned unchanged, so this path must be present on the machine; a path to
  // no file falls back like an unknown name.
  std::string bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  EXPECT_EQ(engine::Font::resolveFontFile(bold), bold);
  EXPECT_EQ(engine::Font::resolveFontFile("/no/such/file.ttf"), dejavu);
}

// A character the chosen font lacks comes from a font that has it, not the missing-glyph box.
struct FallbackCase {
  const char* name;
  const char* text;
};

class FontFallbackTest : public ::testing::TestWithParam<FallbackCase> {};

// Renders at 24 without a box and with a size limit of 4096. A failure is reported with the
// renderer's own reason, but the test goes on with whatever the bitmap holds.
engine::TextBitmap render(const std::string& text, const char* font = kFont) {
  engine::TextBitmap bm;
  std::string error;
  EXPECT_TRUE(engine::Font::renderText(text, font, 24, Size::ZERO, TextHAlignment::LEFT, TextVAlignment::TOP, 1,
                                       4096, bm, &error))
      << error;
  return bm;
}

// Counts bytes, not pixels, so the result tells whether there is ink and not how large the inked
// area is.
int inkCount(const engine::TextBitmap& bm) {
  return static_cast<int>(std::count_if(bm.pixels.begin(), bm.pixels.end(), [](uint8_t v) { return v > 128; }));
}

TEST_P(FontFallbackTest, MissingCharactersAreDrawnFromAFallbackFont) {
  // U+10FFFD is a private-use character no installed font has: the missing-glyph box.
  engine::TextBitmap box = render("\xF4\x8F\xBF\xBD");
  engine::TextBitmap text = render(GetParam().text);
  // Checked first because a blank bitmap would also differ from the missing-glyph box and let the
  // next check pass.
  ASSERT_GT(inkCount(text), 0);
  EXPECT_NE(text.pixels, box.pixels) << "drawn as the missing-glyph box";
  EXPECT_GT(text.width, 16) << "a CJK glyph at 24 px is about a full em wide";
}

INSTANTIATE_TEST_SUITE_P(Scripts, FontFallbackTest,
                         ::testing::Values(FallbackCase{"Chinese", "\xE7\xA2\xBA"},      // 確
                                           FallbackCase{"Korean", "\xED\x99\x95"},       // 확
                                           FallbackCase{"Japanese", "\xE3\x81\x82"}),    // あ
                         [](const ::testing::TestParamInfo<FallbackCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(FontText, BytesThatAreNotUtf8DrawAsTheReplacementCharacter) {
  // The byte FF never occurs in UTF-8. The literal is split so that the "b" is not read as another
  // hex digit of the escape.
  engine::TextBitmap bad = render("a\xFF" "b");
  // EF BF BD is the UTF-8 form of U+FFFD, the replacement character, so both strings should give
  // identical pixels.
  engine::TextBitmap replacement = render("a\xEF\xBF\xBD" "b");
  EXPECT_EQ(bad.pixels, replacement.pixels);
  // E7 announces three bytes and only two are there. The result must be wider than "a" alone, so
  // the cut sequence is not silently dropped.
  engine::TextBitmap cut = render("a\xE7\xA2");  // a sequence cut off at the end
  EXPECT_GT(cut.width, render("a").width);
}

TEST(FontText, SpacesKeepTheirWidthUnlessALineWrapsThere) {
  EXPECT_GT(render(" ").width, 4) << "a space alone (a rich-text cell) is as wide as its advance";
  // Spaces at the end of a line that does not wrap still add to its width.
  EXPECT_GT(render("a  ").width, render("a").width);
}

TEST(FontText, BadSizesAndOversizedRenderingsFailWithAReason) {
  engine::TextBitmap bm;
  std::string error;
  for (float size : {0.0f, -3.0f, 5000.0f}) {
    // Cleared on each pass, so a reason left from the previous size cannot satisfy the check.
    error.clear();
    EXPECT_FALSE(engine::Font::renderText("x", kFont, size, Size::ZERO, TextHAlignment::LEFT, TextVAlignment::TOP, 1,
                                          4096, bm, &error))
        << size;
    EXPECT_NE(error.find("font size"), std::string::npos) << error;
  }
  // The font size is fine here, but the box is 5000 wide against a limit of 4096, so the failure
  // must name the texture size.
  EXPECT_FALSE(engine::Font::renderText("x", kFont, 12, Size(5000, 10), TextHAlignment::LEFT, TextVAlignment::TOP, 1,
                                        4096, bm, &error));
  EXPECT_NE(error.find("maximum texture size"), std::string::npos) << error;
}

// [SECTION] Texture updates ---------------------------------------------------------------------------

struct SetterCase {
  const char* name;
  // Runs twice on the same label, so it must set a fixed value, and one that differs from what the
  // test creates the label with; otherwise the first call would change nothing.
  std::function<void(TextLabel*)> change;
};

class TextLabelSetterTest : public testsupport::GlFixtureT<::testing::TestWithParam<SetterCase>> {};

// A new texture pointer is taken as the sign of a new rendering. The first change must replace the
// texture, and repeating it must leave the pointer as it is.
TEST_P(TextLabelSetterTest, EveryChangeRendersAtOnceAndTheSameValueDoesNot) {
  TextLabel* label = TextLabel::create("Text", kFont, 12, Size(50, 20), TextHAlignment::LEFT, TextVAlignment::TOP);
  ASSERT_NE(label, nullptr);
  engine::Texture* before = label->getTexture();
  ASSERT_NE(before, nullptr);
  before->retain();  // so a new texture cannot reuse its address
  GetParam().change(label);
  engine::Texture* after = label->getTexture();
  EXPECT_NE(after, before) << "the change did not render";
  GetParam().change(label);
  EXPECT_EQ(label->getTexture(), after) << "the same value rendered again";
  // Balances the retain, after the last comparison that needs the old address to stay taken.
  before->release();
}

INSTANTIATE_TEST_SUITE_P(
    Setters, TextLabelSetterTest,
    ::testing::Values(SetterCase{"String", [](TextLabel* l) { l->setString("Other"); }},
                      SetterCase{"FontName", [](TextLabel* l) { l->setFontName("DejaVu Serif"); }},
                      SetterCase{"FontSize", [](TextLabel* l) { l->setFontSize(14); }},
                      SetterCase{"Dimensions", [](TextLabel* l) { l->setDimensions(Size(60, 30)); }},
                      SetterCase{"HAlignment", [](TextLabel* l) { l->setHorizontalAlignment(TextHAlignment::RIGHT); }},
                      SetterCase{"VAlignment",
                                 [](TextLabel* l) { l->setVerticalAlignment(TextVAlignment::BOTTOM); }}),
    [](const ::testing::TestParamInfo<SetterCase>& info) { return std::string(info.param.name); });

TEST_F(TextLabelTest, ARenderingOverTheMaximumTextureSizeChangesNothing) {
  TextLabel* label = TextLabel::create("Fits", kFont, 12);
  ASSERT_NE(label, nullptr);
  engine::Texture* texture = label->getTexture();
  Size size = label->getContentSize();
  const int maxSize = engine::gl::getMaxTextureSize();
  ASSERT_GT(maxSize, 0);
  // Ten more than the largest texture, so the rendering fails and both the picture and the content
  // size stay as they were.
  label->setDimensions(Size(static_cast<float>(maxSize) + 10, 10));
  EXPECT_EQ(label->getTexture(), texture);
  EXPECT_EQ(label->getContentSize(), size);
  // The oversized box is still the label's setting, so another attempt fails as well.
  EXPECT_FALSE(label->updateTexture());
  // At creation there is no earlier picture to keep, so the failure yields no label at all.
  EXPECT_EQ(TextLabel::create("x", kFont, 12, Size(static_cast<float>(maxSize) * 2, 10), TextHAlignment::LEFT,
                              TextVAlignment::TOP),
            nullptr);
  EXPECT_EQ(TextLabel::create("x", kFont, 0), nullptr) << "a size of 0";
}

// A text field typed past the largest texture: every picture shows the text the field holds, as
// much of it as fits, never the picture of an earlier text.
TEST_F(TextLabelTest, ATextLongerThanTheLargestTextureShowsAsMuchOfItselfAsFits) {
  const int maxSize = engine::gl::getMaxTextureSize();
  ASSERT_GT(maxSize, 0);
  engine::TextField* field = engine::TextField::textFieldWithPlaceHolder("x", kFont, 20);
  show(field, 0, 10);
  // The view is 160 wide, so the placeholder must stay under 80; this makes the full-width check
  // at the end meaningful.
  ASSERT_LT(frameInk().width(), m_nWidth / 2) << "the placeholder alone is narrow";
  // Typed in pieces, well past the largest texture (a character is over 10 pixels wide).
  const std::string piece(500, 'W');
  std::string typed;
  ASSERT_TRUE(field->attachWithIME());
  // Counts 10 pixels per letter, less than a letter really takes, and goes on to twice the limit.
  // With a limit of 4096 it stops once ten times the length reaches 8192, which is after two
  // pieces or 1000 letters.
  while (typed.size() * 10 < static_cast<size_t>(maxSize) * 2) {
    engine::IMEDispatcher::sharedDispatcher()->dispatchInsertText(piece.c_str(), piece.size());
    typed += piece;
    // Checked after every piece, so the step that first crosses the limit is covered too.
    ASSERT_NE(field->getTexture(), nullptr) << "after " << typed.size() << " characters";
  }
  // Only the picture is cut; the field keeps the whole string.
  EXPECT_EQ(field->getString(), typed);
  EXPECT_EQ(field->getTexture()->getPixelsWide(), maxSize) << "as much as fits";
  EXPECT_EQ(field->getContentSize().width, static_cast<float>(maxSize));
  drawFrames(1);
  // Allows four pixels for the blank margins beside the outer letters.
  EXPECT_GE(frameInk().width(), m_nWidth - 4) << "the row of W runs across the whole view";
  // This fixture does not detach on its own, so the field gives the keyboard back before the test
  // ends.
  field->detachWithIME();
}

TEST_F(TextLabelTest, ANewTextThatCannotBeRenderedShowsNothingRatherThanTheOldText) {
  TextLabel* label = TextLabel::create("Old", kFont, 12);
  ASSERT_NE(label, nullptr);
  const int maxSize = engine::gl::getMaxTextureSize();
  const Size box(static_cast<float>(maxSize) + 10, 10);
  label->setDimensions(box);  // fails: the picture of "Old" stays, it is still the label's text
  ASSERT_NE(label->getTexture(), nullptr);
  // The oversized box still applies, so the new text cannot be drawn either. Keeping the old
  // picture would now show a text the label no longer has.
  label->setString("New");
  EXPECT_EQ(label->getTexture(), nullptr) << "no picture of a text the label no longer holds";
  // With no picture to measure, the label takes the size of its box.
  EXPECT_EQ(label->getContentSize(), box);
  label->setDimensions(Size(40, 20));
  EXPECT_NE(label->getTexture(), nullptr) << "a box that fits shows the new text";
}

TEST_F(TextLabelTest, AnEmptyTextShowsNothingAtTheBoxSize) {
  TextLabel* label = TextLabel::create("", kFont, 12, Size(30, 10), TextHAlignment::LEFT, TextVAlignment::TOP);
  // An empty text is not a failure: the label exists and merely has no texture, unlike a font size
  // of 0, which gives no label.
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->getTexture(), nullptr);
  EXPECT_EQ(label->getContentSize(), Size(30, 10));
  // Drawing a label without a texture must work and leave the frame black.
  show(label, 10, 10);
  EXPECT_TRUE(frameInk().empty());
  label->setString("now");
  drawFrames(1);
  EXPECT_FALSE(frameInk().empty());
}

TEST_F(TextLabelTest, LabelsDrawTheSameAfterTheContextIsRecreated) {
  TextLabel* label = TextLabel::create("Again", kFont, 20);
  show(label, 10, 10);
  std::vector<uint8_t> before = readFrame();
  // Two blank frames would compare as equal, so the first one must hold ink.
  ASSERT_FALSE(inkBox(before, m_nWidth, m_nHeight).empty());
  // The label is not touched after the context is replaced, so its picture has to come back
  // through the reload alone; the frames are then compared byte for byte.
  ASSERT_TRUE(recreateContextAndReload());
  drawFrames(1);
  EXPECT_EQ(readFrame(), before);
}

TEST_F(TextLabelTest, AnUnchangedLabelCostsOneDrawCallAFrame) {
  TextLabel* label = TextLabel::create("Steady", kFont, 20);
  show(label, 10, 10);
  // A second frame, so that the count is for one in which nothing about the label changed. The
  // test adds nothing else to the scene.
  drawFrames(1);
  EXPECT_EQ(lastDrawCalls(), 1u);
}

}  // namespace
