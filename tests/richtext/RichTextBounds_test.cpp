// Rich text under hostile or odd input: glyph pictures only for what the rendering shows, and odd
// but legal markup giving a label with a picture wherever plain text gives one.
#include "engine-ext/richtext/RichTextLabel.h"
#include "engine/2d/TextLabel.h"
#include "engine/director/Director.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture.h"
#include "support/GlFixture.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <string>

using engine::Director;
using engine::Size;
using engine::TextHAlignment;
using engine::TextLabel;
using engine::TextVAlignment;

namespace {

constexpr const char* kFont = "DejaVu Sans";

// The resident set now and at its peak so far, in bytes (each test runs in a process of its own).
size_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * size_t(sysconf(_SC_PAGESIZE));
}
size_t peakResidentBytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return size_t(u.ru_maxrss) * 1024;
}

// `count` distinct CJK characters from U+4E00 on.
std::string cjk(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    const unsigned cp = 0x4E00u + unsigned(i) * 7u;
    s += char(0xE0 | (cp >> 12));
    s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
  }
  return s;
}

using RichTextGlyphMemory = testsupport::GlFixture;

// Characters of the largest size, each on a line of its own in a narrow box: only the lines that
// fall inside the rendering (the frame is 64 points high) get pictures.
TEST_F(RichTextGlyphMemory, OnlyCharactersInsideTheRenderingGetPictures) {
  const std::string text = "<font size=1024>" + cjk(150) + "</font>";
  const size_t before = residentBytes();
  TextLabel* label = TextLabel::create(text, kFont, 12, Size(300, 0), TextHAlignment::LEFT, TextVAlignment::TOP);
  const size_t grown = peakResidentBytes() > before ? peakResidentBytes() - before : 0;
  ASSERT_NE(label, nullptr);
  ASSERT_NE(label->getTexture(), nullptr);
  EXPECT_EQ(label->getTexture()->getPixelsHigh(), 64) << "the frame's height";
  // About 2.4 MB a character picture; far below what 150 of them take (over 1 GB before). Under
  // the address sanitizer freed blocks stay resident in its quarantine (256 MiB by default).
  size_t bound = size_t(120) << 20;
#if defined(__SANITIZE_ADDRESS__)
  bound += size_t(256) << 20;
#endif
  EXPECT_LT(grown, bound) << "peak memory grown by the rendering";
}

// [SECTION] Odd but legal markup -------------------------------------------------------------------

class RichTextOddMarkup : public testsupport::GlFixture {
 protected:
  void SetUp() override {
    testsupport::GlFixture::SetUp();
    writePicture("white.png", 4, 4, testsupport::fillRgba(4, 4, testsupport::kWhite));
  }
};

struct OddCase {
  const char* name;
  const char* text;
  Size box;
  int pixelsWide;  // of the label's texture; 0: the maximum texture size
  int pixelsHigh;
};

TEST_F(RichTextOddMarkup, GivesALabelWithAPictureWherePlainTextGivesOne) {
  const OddCase kCases[] = {
      // Less than a point high: no rendering can be made, so the picture is empty (one pixel).
      {"BoxHalfAPointHigh", "a<b>b</b>", Size(100, 0.5f), 1, 1},
      // The picture's side is clamped to the maximum texture; the whole label is wider still, and
      // is cut to the maximum texture.
      {"PictureWiderThanATexture", "a<img src=white.png width=2000000000/>b", Size::ZERO, 0, 14},
  };
  for (const OddCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TextLabel* plain = TextLabel::create("ab", kFont, 12, c.box, TextHAlignment::LEFT, TextVAlignment::TOP);
    ASSERT_NE(plain, nullptr) << "plain text gives a label";
    TextLabel* label = TextLabel::create(c.text, kFont, 12, c.box, TextHAlignment::LEFT, TextVAlignment::TOP);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(label->getTexture(), nullptr);
    EXPECT_EQ(label->getTexture()->getPixelsWide(), c.pixelsWide ? c.pixelsWide : engine::gl::getMaxTextureSize());
    EXPECT_NEAR(label->getTexture()->getPixelsHigh(), c.pixelsHigh, 1);
  }
}

// The label's own font size is clamped as the "size" attribute is: at a content scale of 2, a size
// of 600 points draws as "<font size=600>" does (512 points), not as a blank column.
TEST_F(RichTextOddMarkup, TheLabelsFontSizeIsClampedAsTheSizeAttribute) {
  Director::getInstance()->setContentScaleFactor(2);
  TextLabel* own = TextLabel::create("<b>g</b>", kFont, 600);
  TextLabel* attribute = TextLabel::create("<font size=600>g</font>", kFont, 12);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(attribute, nullptr);
  EXPECT_GT(attribute->getContentSize().width, 100);
  EXPECT_EQ(own->getContentSize(), attribute->getContentSize());
  Director::getInstance()->setContentScaleFactor(1);
}

}  // namespace
