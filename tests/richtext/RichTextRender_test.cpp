// Rich text on real GL through the text label: font changes, underlines, inline pictures,
// paragraph breaks, links taken through the touch dispatcher, strokes, and the script delegate.
#include "engine-ext/richtext/RichTextLabel.h"
#include "engine/2d/Menu.h"
#include "engine/2d/MenuItem.h"
#include "engine/2d/Scene.h"
#include "engine/2d/TextLabel.h"
#include "engine/base/TouchDispatcher.h"
#include "engine/director/Director.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture.h"
#include "engine/script/ScriptBinding.h"
#include "engine/script/ScriptConversions.h"
#include "support/GlFixture.h"
#include "support/ScriptFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using engine::Director;
using engine::Size;
using engine::TextHAlignment;
using engine::TextLabel;
using engine::TextVAlignment;
using engine::TouchDispatcher;
using engine::Vec2;
using testsupport::Rgba8;

namespace {

constexpr const char* kFont = "DejaVu Sans";
constexpr int kW = 200, kH = 100;

struct Columns {
  int first = -1, last = -1;
};

// Columns (x) of the frame where some pixel matches `pred`, first and last; -1 when none.
template <typename Pred>
Columns columnsWhere(const std::vector<uint8_t>& px, Pred pred) {
  // The break ends a column at its first match, since one is enough. first is set once and last is
  // overwritten by each later match, so columns between them need not match.
  int first = -1, last = -1;
  for (int x = 0; x < kW; ++x) {
    for (int y = 0; y < kH; ++y) {
      const uint8_t* p = &px[(size_t(y) * kW + x) * 4];
      if (pred(p)) {
        if (first < 0) first = x;
        last = x;
        break;
      }
    }
  }
  return Columns{first, last};
}

// These tests want the strong channels above 150 and the weak ones, where there are some, below
// 60. Values between fall into no class, so the blended edge of a glyph is not mistaken for
// another colour: half red on black, about 128, is not reddish.
bool reddish(const uint8_t* p) { return p[0] > 150 && p[1] < 60 && p[2] < 60; }
bool whitish(const uint8_t* p) { return p[0] > 150 && p[1] > 150 && p[2] > 150; }
bool greenish(const uint8_t* p) { return p[1] > 150 && p[0] < 60 && p[2] < 60; }
bool blueish(const uint8_t* p) { return p[2] > 150 && p[0] < 60 && p[1] < 60; }

// The label it is set on owns the delegate and destroys it, so tests create it with new and do not
// delete it. It only borrows the two pointers it is given: the destructor writes through
// m_destroyed, so that counter must outlive the label, while m_urls is used at taps alone.
class RecordingDelegate : public engine::RichTextLabelDelegate {
 public:
  explicit RecordingDelegate(std::vector<std::string>* urls, int* destroyed = nullptr)
      : m_urls(urls), m_destroyed(destroyed) {}
  ~RecordingDelegate() override {
    if (m_destroyed) ++*m_destroyed;
  }
  void rtLabelDidSelectLinkWithURL(TextLabel* label, const std::string& url) override {
    // The address is copied and the label noted before the callback runs, because the callback may
    // give the label a new text, and with it new links.
    m_urls->push_back(url);
    lastLabel = label;
    if (onTap) onTap(label);
  }
  TextLabel* lastLabel = nullptr;
  std::function<void(TextLabel*)> onTap;

 private:
  std::vector<std::string>* m_urls;
  int* m_destroyed;
};

class RichTextRenderTest : public testsupport::GlFixture {
 protected:
  RichTextRenderTest() : GlFixtureT(kW, kH) {}
  TextLabel* show(const std::string& text, float size = 20, const Size& box = Size::ZERO) {
    TextLabel* label = TextLabel::create(text, kFont, size, box, TextHAlignment::LEFT, TextVAlignment::TOP);
    // ASSERT would return without a value and so cannot be used in this function; a failure is
    // recorded here and the caller gets null.
    EXPECT_NE(label, nullptr);
    if (!label) return nullptr;
    // With the anchor at the lower left corner and the position (10, 10), a point of the label
    // lies 10 further right and up in the frame. The taps below add these 10 by hand.
    label->setAnchorPoint(Vec2(0, 0));
    label->setPosition(10, 10);
    scene()->addChild(label);
    drawFrames(1);
    return label;
  }
  void touch(void (TouchDispatcher::*fn)(int, const int[], const float[], const float[]), float x, float y) {
    int id = 1;
    // Tests count y from the bottom, as the scene does, while the dispatcher takes it from the
    // top: y = 20 is passed as 80.
    float vy = kH - y;
    (Director::getInstance()->getTouchDispatcher()->*fn)(1, &id, &x, &vy);
  }
  void tap(float x, float y) {
    touch(&TouchDispatcher::handleTouchesBegin, x, y);
    touch(&TouchDispatcher::handleTouchesEnd, x, y);
  }
  Engine::RichTextLabel* rich(TextLabel* label) {
    return label ? dynamic_cast<Engine::RichTextLabel*>(label->getRichTextLabel()) : nullptr;
  }
};

TEST_F(RichTextRenderTest, AFontElementColoursOnlyItsCharacters) {
  TextLabel* label = show("MM<font color=red>MM</font>MM");
  ASSERT_NE(rich(label), nullptr) << "markup takes the rich-text path";
  std::vector<uint8_t> px = readFrame();
  auto red = columnsWhere(px, reddish);
  auto white = columnsWhere(px, whitish);
  ASSERT_GE(red.first, 0);
  EXPECT_GT(red.first, white.first) << "white before the red characters";
  EXPECT_LT(red.last, white.last) << "white after them";
}

TEST_F(RichTextRenderTest, AnUnderlineLiesUnderItsCharactersInItsColour) {
  TextLabel* label = show("MM<u color=green>MM</u>MM");
  ASSERT_NE(label, nullptr);
  std::vector<uint8_t> px = readFrame();
  auto green = columnsWhere(px, greenish);
  auto white = columnsWhere(px, whitish);
  ASSERT_GE(green.first, 0);
  EXPECT_GT(green.first, white.first + 10);
  EXPECT_LT(green.last, white.last - 10);
  // The line is at the bottom of the characters: the lowest green row is near the label's bottom.
  int lowest = -1;
  // Row 0 is the bottom of the frame, so the first match is the lowest. The inner break leaves
  // only the row; the condition lowest < 0 ends the outer loop.
  for (int y = 0; y < kH && lowest < 0; ++y) {
    for (int x = 0; x < kW; ++x) {
      if (greenish(&px[(size_t(y) * kW + x) * 4])) {
        lowest = y;
        break;
      }
    }
  }
  EXPECT_NEAR(lowest, 11, 1) << "1 point above the characters' bottom at y = 10";
}

TEST_F(RichTextRenderTest, APictureStandsInlineAtItsGivenWidth) {
  writePicture("p.png", 10, 10, testsupport::fillRgba(10, 10, {0, 0, 255, 255}));
  TextLabel* label = show("M<img src=p.png width=20/>M");
  ASSERT_NE(label, nullptr);
  auto blue = columnsWhere(readFrame(), blueish);
  ASSERT_GE(blue.first, 0);
  EXPECT_EQ(blue.last - blue.first + 1, 20) << "a 10-point picture drawn 20 points wide";
  auto white = columnsWhere(readFrame(), whitish);
  EXPECT_LT(white.first, blue.first);
  EXPECT_GT(white.last, blue.last);
}

TEST_F(RichTextRenderTest, AParagraphStartsANewLine) {
  // The single line is given a tag so that it takes the rich-text path too; its height can then be
  // compared with the other's.
  TextLabel* one = TextLabel::create("<b>one</b>", kFont, 16);
  TextLabel* two = TextLabel::create("one<p>two", kFont, 16);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_NEAR(two->getContentSize().height, 2 * one->getContentSize().height, 1);
}

TEST_F(RichTextRenderTest, ALabelSwitchesToRichTextAndBack) {
  TextLabel* label = show("plain");
  EXPECT_EQ(rich(label), nullptr);
  label->setString("a <a href=x>link</a>");
  ASSERT_NE(rich(label), nullptr);
  engine::Menu* menu = rich(label)->getLinkMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->getParent(), label) << "the link menu is the label's child";
  EXPECT_EQ(menu->getChildrenCount(), 4u) << "one item per character of the link";
  EXPECT_EQ(label->getBlendFunc(), engine::BlendFunc::ALPHA_PREMULTIPLIED);
  label->setString("plain again");
  EXPECT_EQ(rich(label), nullptr);
  EXPECT_EQ(menu->getParent(), nullptr) << "the old links are gone";
  EXPECT_EQ(label->getString(), "plain again");
}

TEST_F(RichTextRenderTest, ALinkTapThroughTheDispatcherReportsItsAddress) {
  TextLabel* label = show("go <a href=\"http://a/b\">here</a> <a href=plain>x</a>");
  ASSERT_NE(rich(label), nullptr);
  std::vector<std::string> urls;
  auto* delegate = new RecordingDelegate(&urls);
  label->setDelegate(delegate);
  // The link items lie over their characters: find "here" by its item rectangle.
  engine::Menu* menu = rich(label)->getLinkMenu();
  // Items follow the order of the text, one for a character: the first belongs to the "h" of
  // "here" and the last to the "x" of the second link.
  auto* first = static_cast<engine::MenuItem*>(menu->getChildren().front());
  engine::Rect r = first->rect();
  tap(10 + r.origin.x + r.size.width / 2, 10 + r.origin.y + r.size.height / 2);
  ASSERT_EQ(urls.size(), 1u);
  EXPECT_EQ(urls[0], "http://a/b") << "quotes removed";
  EXPECT_EQ(delegate->lastLabel, label) << "the text label puts itself in";
  auto* last = static_cast<engine::MenuItem*>(menu->getChildren().back());
  r = last->rect();
  tap(10 + r.origin.x + r.size.width / 2, 10 + r.origin.y + r.size.height / 2);
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_EQ(urls[1], "plain");
  tap(10 + 1, 10 + 1);  // over "g": no link
  EXPECT_EQ(urls.size(), 2u);
}

TEST_F(RichTextRenderTest, ATapHandlerThatSetsTheTextAgainIsSafe) {
  TextLabel* label = show("<a href=one>tap</a>");
  std::vector<std::string> urls;
  auto* delegate = new RecordingDelegate(&urls);
  // The new text replaces the link menu while the old menu's item is still handling the tap, which
  // is the case under test.
  delegate->onTap = [](TextLabel* l) { l->setString("<a href=two>new</a>"); };
  label->setDelegate(delegate);
  engine::MenuItem* item = static_cast<engine::MenuItem*>(rich(label)->getLinkMenu()->getChildren().front());
  engine::Rect r = item->rect();
  tap(10 + r.origin.x + r.size.width / 2, 10 + r.origin.y + r.size.height / 2);
  ASSERT_EQ(urls.size(), 1u);
  EXPECT_EQ(urls[0], "one");
  drawFrames(1);
  item = static_cast<engine::MenuItem*>(rich(label)->getLinkMenu()->getChildren().front());
  r = item->rect();
  // Without this the second tap would set the text once more. The delegate is still the label's
  // own, since setString does not remove it.
  delegate->onTap = nullptr;
  tap(10 + r.origin.x + r.size.width / 2, 10 + r.origin.y + r.size.height / 2);
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_EQ(urls[1], "two") << "only the new text's links answer";
}

TEST_F(RichTextRenderTest, AnAddressOfOneDoubleQuoteBecomesEmpty) {
  // The address is one quote sign that is both the first and the last character, so removing the
  // quotes at both ends must not take more than there is.
  TextLabel* label = show("<a href=\">x</a>");
  ASSERT_NE(rich(label), nullptr);
  std::vector<std::string> urls;
  label->setDelegate(new RecordingDelegate(&urls));
  auto* item = static_cast<engine::MenuItem*>(rich(label)->getLinkMenu()->getChildren().front());
  engine::Rect r = item->rect();
  tap(10 + r.origin.x + r.size.width / 2, 10 + r.origin.y + r.size.height / 2);
  ASSERT_EQ(urls.size(), 1u);
  EXPECT_EQ(urls[0], "");
}

struct ClampCase {
  const char* name;
  const char* text;
  float minWidth, maxWidth;  // of the label, points (0: the maximum texture size)
  float maxHeight;
};

class RichTextClamps : public testsupport::GlFixtureT<::testing::TestWithParam<ClampCase>> {
 protected:
  void SetUp() override {
    GlFixtureT::SetUp();
    writePicture("white.png", 4, 4, testsupport::fillRgba(4, 4, {255, 255, 255, 255}));
  }
};

// Values far outside a sane range are cut to it: no gigantic glyph texture, no billions of lines,
// and the label has the size the cut values give.
TEST_P(RichTextClamps, OutOfRangeAttributesStillRender) {
  const ClampCase& c = GetParam();
  TextLabel* label = TextLabel::create(c.text, kFont, 12);
  ASSERT_NE(label, nullptr);
  ASSERT_NE(label->getTexture(), nullptr);
  const float maxTexture = static_cast<float>(engine::gl::getMaxTextureSize());
  const Size size = label->getContentSize();
  // When both bounds are 0 they become the same value, and the width must then be exactly the
  // maximum texture size. Points and pixels are compared directly, which holds at a content scale
  // of 1.
  EXPECT_GE(size.width, c.minWidth ? c.minWidth : maxTexture);
  EXPECT_LE(size.width, c.maxWidth ? c.maxWidth : maxTexture);
  EXPECT_LE(size.height, c.maxHeight);
}

// The line-count rows expect the size of an ordinary "ab" at 12 points, which shows that the count
// does not change the layout. In the last row the negative height must not make the label taller
// than 20.
INSTANTIATE_TEST_SUITE_P(
    Attributes, RichTextClamps,
    ::testing::Values(ClampCase{"HugeLineCount", "<u line=2000000000>ab</u>", 10, 40, 20},
                      ClampCase{"NegativeLineCount", "<u line=-7>ab</u>", 10, 40, 20},
                      // The smallest font: 1 point.
                      ClampCase{"NegativeSize", "<font size=-40>ab</font>", 1, 5, 4},
                      // The largest: 1024 pixels, the frame's 64 points high.
                      ClampCase{"HugeSize", "<font size=99999999>a</font>", 400, 900, 64},
                      // The picture's side is the maximum texture size; the label is cut to it.
                      ClampCase{"HugePictureSide", "a<img src=white.png width=2000000000 height=-5/>b", 0, 0, 20}),
    [](const ::testing::TestParamInfo<ClampCase>& info) { return std::string(info.param.name); });

TEST_F(RichTextRenderTest, InstallingASecondDelegateDestroysTheFirst) {
  TextLabel* label = show("x");
  std::vector<std::string> urls;
  int destroyed = 0;
  label->setDelegate(new RecordingDelegate(&urls, &destroyed));
  label->setDelegate(new RecordingDelegate(&urls, &destroyed));
  EXPECT_EQ(destroyed, 1);
  // The scene lets go of the label here, and the frame drawn next brings its end, so the counter
  // goes from 1 to 2 before the local variables it uses are gone.
  label->removeFromParent();
  drawFrames(1);
  EXPECT_EQ(destroyed, 2) << "the label destroys its delegate";
}

TEST_F(RichTextRenderTest, AStrokeOutlinesTheTextAndGrowsItsTexture) {
  TextLabel* label = show("O", 20);
  ASSERT_NE(label, nullptr);
  // The copies are placed relative to the anchor point: a label at its default centre anchor.
  label->setAnchorPoint(Vec2(0.5f, 0.5f));
  label->setPosition(50, 40);
  Size plain = label->getContentSize();
  label->setStroke(engine::Color3B(255, 0, 0));
  EXPECT_EQ(label->getContentSize(), plain) << "setStroke alone redraws nothing";
  drawFrames(1);
  EXPECT_LT(columnsWhere(readFrame(), reddish).first, 0);
  label->stroke();
  Size stroked = label->getContentSize();
  // The 6 points are 3 on each side: with w = 2, 2 * 2 + 2. Floor is needed because the label's
  // new size is a whole number of points while the plain width may have a fraction.
  EXPECT_EQ(stroked.width, std::floor(plain.width + 6)) << "font size 20: 2w + 2 = 6 points more";
  EXPECT_EQ(stroked.height, std::floor(plain.height + 6));
  drawFrames(1);
  std::vector<uint8_t> px = readFrame();
  auto red = columnsWhere(px, reddish);
  auto white = columnsWhere(px, whitish);
  ASSERT_GE(red.first, 0) << "no outline";
  ASSERT_GE(white.first, 0) << "the text itself is drawn on top";
  EXPECT_LT(red.first, white.first) << "the outline reaches left of the glyph";
  EXPECT_GT(red.last, white.last) << "and right of it";
  label->unStroke();
  EXPECT_EQ(label->getContentSize(), plain);
  drawFrames(1);
  EXPECT_LT(columnsWhere(readFrame(), reddish).first, 0);
}

TEST_F(RichTextRenderTest, ATextTooWideForATextureIsCutToIt) {
  TextLabel* label = show("<b>ok</b>");
  ASSERT_NE(label, nullptr);
  engine::Texture* before = label->getTexture();
  std::string huge = "<font size=1000>";
  for (int i = 0; i < 40; ++i) huge += "WWWW";
  huge += "</font>";
  label->setString(huge);
  ASSERT_NE(label->getTexture(), nullptr);
  EXPECT_NE(label->getTexture(), before);
  EXPECT_EQ(label->getTexture()->getPixelsWide(), engine::gl::getMaxTextureSize()) << "as wide as a texture can be";
}

TEST_F(RichTextRenderTest, ARenderingThatCannotBeMadeKeepsThePreviousPicture) {
  // The rich-text label is created directly, so its own texture and links can be compared before
  // and after. The link "ok" has two characters and so two items.
  Engine::RichTextLabel* label = Engine::RichTextLabel::create("<a href=x>ok</a>", kFont, 20, engine::Color3B(255, 255, 255));
  ASSERT_NE(label, nullptr);
  engine::Texture* before = label->getTexture();
  ASSERT_NE(before, nullptr);
  const size_t links = label->getLinkMenu()->getChildrenCount();
  ASSERT_EQ(links, 2u);
  // At this scale not one point fits a texture: no render texture can be made.
  Director::getInstance()->setContentScaleFactor(100000);
  // setTextColor draws the text anew. One point would need 100,000 pixels at this scale, so the
  // attempt fails and the old picture and links stay.
  label->setTextColor(engine::Color3B(255, 0, 0));
  EXPECT_EQ(label->getTexture(), before) << "nothing changes";
  EXPECT_EQ(label->getLinkMenu()->getChildrenCount(), links);
  // The scale is the Director's and outlasts the label. Only EXPECT checks stand between setting
  // and restoring it; an ASSERT that failed there would return early and leave the large scale in
  // force.
  Director::getInstance()->setContentScaleFactor(1);
}

// [SECTION] Script delegate ----------------------------------------------------------------------------

class RichTextScriptTest : public testsupport::ScriptFixture {
 protected:
  void SetUp() override {
    std::string error;
    // The class derives from the script fixture and so holds the GL harness as a member. It is set
    // up first, and the failure text reaches the test's output through the message.
    ASSERT_TRUE(m_gl.setUp(kW, kH, &error)) << error;
    ScriptFixture::SetUp();
    m_gl.drawFrames(1);  // the scene runs from the first frame
  }
  void TearDown() override {
    // Taken down in the reverse order: script objects may hold labels with textures, which need GL
    // until they are gone.
    ScriptFixture::TearDown();
    m_gl.tearDown();
  }
  void tapItem(TextLabel* label) {
    auto* r = dynamic_cast<Engine::RichTextLabel*>(label->getRichTextLabel());
    // In a helper ASSERT returns only from the helper; the test goes on, and its check of the
    // recorded taps fails in turn.
    ASSERT_NE(r, nullptr);
    auto* item = static_cast<engine::MenuItem*>(r->getLinkMenu()->getChildren().front());
    engine::Rect rect = item->rect();
    Vec2 p = label->convertToWorldSpace(Vec2(rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2));
    int id = 1;
    float x = p.x, y = kH - p.y;
    Director::getInstance()->getTouchDispatcher()->handleTouchesBegin(1, &id, &x, &y);
    Director::getInstance()->getTouchDispatcher()->handleTouchesEnd(1, &id, &x, &y);
  }
  // A script's text label of `textSource` (script source) on the scene, whose delegate pushes
  // `recorded` (a script expression of l and url) to the global array "got" at each link tap;
  // drawn once. Null when the script fails.
  TextLabel* scriptLabelRecordingTaps(const std::string& textSource, const std::string& recorded) {
    // textSource is pasted in as script source and so brings its own quotes; recorded becomes the
    // argument of push and can use l and url. The final 'ok' is the value of the whole script, and
    // anything else means that a statement before it failed.
    if (value("var label = engine.TextLabel.create(" + textSource + ", 'DejaVu Sans', 20);"
              "label.setAnchorPoint(0, 0); label.setPosition(10, 10);"
              "engine.Director.getInstance().getRunningScene().addChild(label);"
              "var got = [];"
              "label.setDelegate({rtLabelDidSelectLinkWithURL: function (l, url) {"
              "  got.push(" + recorded + "); }}); 'ok'") != "ok")
      return nullptr;
    m_gl.drawFrames(1);
    // Both are rooted so that a garbage collection during the property look-up can neither free
    // nor move them unseen. A var at the top level is a property of the global object, which is
    // how "label" is found.
    JS::RootedObject g(cx(), global());
    JS::RootedValue v(cx());
    if (!JS_GetProperty(cx(), g, "label", &v) || !v.isObject()) return nullptr;
    return engine::jsb::nativeAs<TextLabel>(&v.toObject());
  }
  testsupport::GlHarness m_gl;
};

TEST_F(RichTextScriptTest, ALinkTapReachesTheScriptDelegate) {
  TextLabel* label = scriptLabelRecordingTaps("'<a href=\"http://x\">go</a>'", "url + ' ' + (l === label)");
  ASSERT_NE(label, nullptr);
  tapItem(label);
  EXPECT_EQ(value("got.join('|')"), "http://x true");

  // A delegate without the function ignores taps; a non-object installs nothing.
  EXPECT_EQ(value("label.setDelegate({}); 'ok'"), "ok");
  tapItem(label);
  EXPECT_EQ(value("got.length"), "1");
  EXPECT_EQ(error("label.setDelegate(5)"), "Error processing arguments");
  EXPECT_EQ(error("label.setDelegate()"), "wrong number of arguments: 0, was expecting 1");
  // The binding defines setDelegate as neither writable nor configurable, so a script can neither
  // replace nor delete it on the prototype.
  EXPECT_EQ(value("var d = Object.getOwnPropertyDescriptor(engine.TextLabel.prototype, 'setDelegate');"
                  "d.writable + ' ' + d.configurable"),
            "false false");
  endFrame();
}

// One rule of UTF-8 validity: a cell whose bytes the binding layer would make into U+FFFD (overlong
// forms, surrogates, values above U+10FFFF, bad continuation bytes) draws one U+FFFD, and a cell
// the binding layer takes as one character draws that character.
TEST_F(RichTextScriptTest, ACellDrawsItsCharacterOrOneReplacementMarkAsScriptStringsDo) {
  struct Sequence {
    const char* name;
    std::string bytes;
    bool wellFormed;
  };
  // Pairs sit on both sides of the limits: \xED\x9F\xBF is U+D7FF and \xED\xA0\x80 would be
  // U+D800, the first surrogate; \xF4\x8F\xBF\xBF is U+10FFFF and \xF4\x90\x80\x80 would be
  // U+110000. \xC0\x80 spells 0 in two bytes where one is enough.
  const Sequence kSequences[] = {
      {"TwoBytes", "\xC3\xA9", true},
      {"ThreeBytes", "\xE7\xA2\xBA", true},
      {"FourBytes", "\xF0\x9F\x98\x80", true},
      {"LastBeforeSurrogates", "\xED\x9F\xBF", true},
      {"LargestCharacter", "\xF4\x8F\xBF\xBF", true},
      {"OverlongTwoBytes", "\xC0\x80", false},
      {"OverlongSlashInTwo", "\xC1\xBF", false},
      {"OverlongThreeBytes", "\xE0\x80\xAF", false},
      {"OverlongFourBytes", "\xF0\x80\x80\xAF", false},
      {"Surrogate", "\xED\xA0\x80", false},
      {"AboveTheLargest", "\xF4\x90\x80\x80", false},
      {"LeadF5", "\xF5\x80\x80\x80", false},
      {"BadContinuation", "\xE7\xA2\x41", false},
  };
  auto widthOf = [](const std::string& plain) {
    Engine::RichTextLabel* label =
        Engine::RichTextLabel::create("<b>" + plain + "</b>", kFont, 20, engine::Color3B(255, 255, 255));
    return label ? label->getContentSize().width : -1.0f;
  };
  const float oneMark = widthOf("\xEF\xBF\xBD");
  ASSERT_GT(oneMark, 1);
  for (const Sequence& q : kSequences) {
    SCOPED_TRACE(q.name);
    JS::RootedValue v(cx());
    ASSERT_TRUE(engine::jsb::string_to_jsstring(cx(), q.bytes, &v));
    JS::RootedString str(cx(), v.toString());
    bool hasMark = false;
    for (size_t i = 0; i < JS_GetStringLength(str); ++i) {
      char16_t c = 0;
      ASSERT_TRUE(JS_GetStringCharAt(cx(), str, i, &c));
      hasMark |= c == 0xFFFD;
    }
    EXPECT_EQ(!hasMark, q.wellFormed) << "the binding layer's reading";
    // The length covers all bytes only when they form one well-formed character, so this function
    // must agree with the conversion above.
    EXPECT_EQ(engine::jsb::utf8CharacterLength(q.bytes.data(), q.bytes.size()) == q.bytes.size(), q.wellFormed);
    // The cell split takes the lead byte's length, so each of these is one cell.
    if (!q.wellFormed) {
      // The width stands for the drawing: a mark for each bad byte would be two to four times as
      // wide.
      EXPECT_EQ(widthOf(q.bytes), oneMark) << "one mark, drawn once";
    }
  }
  endFrame();
}

// The address reaches the script as the exact string the markup holds: UTF-8 text decoded (not
// read byte by byte), and a link without an address gives the empty string.
struct LinkTextCase {
  const char* name;
  const char* markup;   // script source of the label's text
  const char* escaped;  // escape() of the address the delegate receives
};
// GoogleTest finds this by argument-dependent look-up and prints the name; otherwise it would
// print the bytes of the struct, which are pointers that can differ between runs.
void PrintTo(const LinkTextCase& c, std::ostream* os) { *os << c.name; }

// RichTextScriptTest is already a test class, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RichTextLinkTextTest : public RichTextScriptTest, public ::testing::WithParamInterface<LinkTextCase> {};

TEST_P(RichTextLinkTextTest, TheDelegateReceivesTheExactAddress) {
  // typeof tells an empty string from undefined, and escape makes the result plain ASCII, so no
  // text conversion on the way back can hide a wrong address.
  TextLabel* label = scriptLabelRecordingTaps(GetParam().markup, "typeof url + ':' + escape(url)");
  ASSERT_NE(label, nullptr);
  tapItem(label);
  EXPECT_EQ(value("got.join('|')"), std::string("string:") + GetParam().escaped);
  endFrame();
}

// The doubled backslashes leave the escapes for the script to decode. U+00E9 must arrive as one
// unit, %E9; its two UTF-8 bytes read singly would give %C3%A9.
INSTANTIATE_TEST_SUITE_P(
    Addresses, RichTextLinkTextTest,
    ::testing::Values(LinkTextCase{"korean_and_accent", "'<a href=\\uD655\\uC778/\\u00E9>GGGG</a>'",
                                   "%uD655%uC778/%E9"},
                      LinkTextCase{"no_address", "'<a>GGGG</a>'", ""}),
    [](const ::testing::TestParamInfo<LinkTextCase>& i) { return std::string(i.param.name); });

TEST_F(RichTextScriptTest, StrokeMethodsCheckTheirArguments) {
  ASSERT_EQ(value("var l = engine.TextLabel.create('ab', 'DejaVu Sans', 20); var w = l.getContentSize().width;"
                  "l.strokeDefault(); l.getContentSize().width - w"),
            "6");
  EXPECT_EQ(value("l.setStrokeAtt({r: 255, g: 0, b: 0}, 0); l.stroke(); l.unStroke(); l.getContentSize().width - w"),
            "0");
  EXPECT_EQ(error("l.setStroke(3)"), "Error processing arguments");
  EXPECT_EQ(error("l.setStrokeAtt({r: 1, g: 2, b: 3})"), "wrong number of arguments: 1, was expecting 2");
  EXPECT_EQ(error("l.stroke(1)"), "wrong number of arguments: 1, was expecting 0");
  JS::RootedObject g(cx(), global());
  JS::RootedValue v(cx());
  ASSERT_TRUE(JS_GetProperty(cx(), g, "l", &v));
  auto* label = engine::jsb::nativeAs<TextLabel>(&v.toObject());
  EXPECT_EQ(label->getStrokeStep(), 45) << "a step of 0 is 45";
  // The refused calls before this left the colour alone: (1, 2, 3) was not stored.
  EXPECT_EQ(label->getStrokeColor(), engine::Color3B(255, 0, 0));
  endFrame();
}

}  // namespace
