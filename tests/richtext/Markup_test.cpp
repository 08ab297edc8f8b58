// The rich-text markup: the string helpers, the parse into plain text and components, the cells
// and the components they carry, colour values and the markup test of text labels.
#include "engine-ext/richtext/RTComponent.h"
#include "engine-ext/richtext/RTMutableAttributedCell.h"
#include "engine-ext/richtext/RichTextLabel.h"
#include "engine-ext/richtext/RichTextMarkup.h"
#include "engine-ext/richtext/StringExt.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/ObjectArray.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <string>
#include <vector>

using Engine::MarkupParse;
using Engine::StringExt;

namespace {

// "tag@location+length{key=value,...}" for each component, joined by spaces.
std::string describe(const MarkupParse& p) {
  // Components are listed in the order the parse stored them, and the expected strings show this
  // to be the order of the opening tags. No components give "", and one without attributes ends in
  // "{}".
  std::string s;
  for (const auto& c : p.components) {
    if (!s.empty()) s += ' ';
    // The range counts bytes of the plain text, not characters: an underlined three-byte character
    // behind another three-byte one reads "u@3+3{}".
    s += std::string(p.tagOf(c)) + "@" + std::to_string(c.range.location) + "+" + std::to_string(c.range.length) + "{";
    const Engine::MarkupAttributes attributes = p.attributesOf(c);
    for (size_t i = 0; i < attributes.size(); ++i) {
      if (i) s += ',';
      s += attributes[i].first + "=" + attributes[i].second;
    }
    s += "}";
  }
  return s;
}

// [SECTION] Parse ----------------------------------------------------------------------------------

struct ParseCase {
  const char* name;
  std::string text;
  std::string plain;
  std::string components;
};

class MarkupParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(MarkupParseTable, GivesPlainTextAndComponents) {
  const ParseCase& c = GetParam();
  MarkupParse p;
  Engine::parseMarkup(c.text, "\n", p);
  EXPECT_EQ(p.plainText, c.plain);
  EXPECT_EQ(describe(p), c.components);
}

// Some rows traced. In "<u>a<u>b</u>c</u>" the first closing tag gives the inner u length 1; the
// second finds the same newest u again and stretches it to 2, so the outer one stays at 0. A
// picture's tag is cut two bytes before its end, which fits "/>", so "<img src=a.png>" loses the
// "g" as well as the ">". In "k==v=w=" the key is k, the value is "v=w", and the last "=" is
// dropped. Row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Language, MarkupParseTable,
    ::testing::Values(
        ParseCase{"FontElement", "a<font color=red>bc</font>d", "abcd", "font@1+2{color=red}"},
        ParseCase{"PictureLeavesOneSpace", "x<img src=i.png width=20/>y", "x y", "img@1+1{src=i.png,width=20}"},
        ParseCase{"PictureWithoutSlashLosesTwoBytes", "<img src=a.png>", " ", "img@0+1{src=a.pn}"},
        ParseCase{"NestedSameNameStretchesTheInner", "<u>a<u>b</u>c</u>", "abc", "u@0+0{} u@1+2{}"},
        ParseCase{"EntitiesStayInThePlainText", "1 &lt; 2", "1 &lt; 2", ""},
        ParseCase{"ParagraphAndLineBreak", "<p>one<br>two", "\none\ntwo", "p@0+0{}"},
        ParseCase{"LongerWordBeginningWithP", "a<pre>b", "a\nb", "pre@1+0{}"},
        ParseCase{"SpacedEqualsAreNoAttributes", "<font color = red>x</font>", "x", "font@0+1{}"},
        ParseCase{"LessThanWithoutGreaterIsText", "a < b", "a < b", ""},
        ParseCase{"FirstGreaterBeforeLessIsText", "a > b <c", "a > b <c", ""},
        ParseCase{"QuotesAreKept", "<a href=\"http://x/y?a=b\">go</a>", "go", "a@0+2{href=\"http://x/y?a=b\"}"},
        ParseCase{"RunsOfEqualsAreOneSeparator", "<a k==v=w=>t</a>", "t", "a@0+1{k=v=w}"},
        ParseCase{"DuplicateAttributesKept", "<font size=10 size=12>t</font>", "t", "font@0+1{size=10,size=12}"},
        ParseCase{"EntitiesInsideATag", "<a href=&lt;x&gt;>t</a>", "t", "a@0+1{href=<x>}"},
        ParseCase{"TagWithoutWords", "a<>b< >c", "abc", ""},
        ParseCase{"UnclosedCoversNothing", "<font color=red>abc", "abc", "font@0+0{color=red}"},
        ParseCase{"StrayClosingTagDoesNothing", "ab</font>c", "abc", ""},
        ParseCase{"LessThanInsideATagBelongsToIt", "<font <b>x</font>", "x", "font@0+1{}"},
        ParseCase{"OtherTagsMakeStylelessComponents", "<b>x</b>", "x", "b@0+1{}"},
        ParseCase{"TagsOnly", "<font></font>", "", "font@0+0{}"},
        ParseCase{"Utf8KeepsItsBytes", "\xE7\xA2\xBA<u>\xE8\xAA\x8D</u>", "\xE7\xA2\xBA\xE8\xAA\x8D", "u@3+3{}"}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// Closing tags close the newest component of their name, among thousands of names opened, closed,
// reopened and closed again in a scrambled order (the look-up table grows many times over): the
// ranges are those of a search of all components from the newest.
TEST(MarkupTest, ClosingTagsFindTheNewestOfTheirNameAmongManyNames) {
  // The test keeps its own model beside the markup: names, location and length are parallel, one
  // entry for each opening tag in order, and length stays 0 until a closing tag finds the entry.
  std::string text;
  std::vector<int> location, length;
  std::vector<std::string> names;
  uint32_t seed = 12345;
  // The left side of the comma advances the generator, with unsigned overflow wrapping by rule;
  // the right side is the value returned, 0 to 2999. The shift drops the low 8 bits, which repeat
  // with short periods in a generator of this kind.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) % 3000u; };
  int plain = 0;
  for (int step = 0; step < 12000; ++step) {
    const std::string name = "t" + std::to_string(next() % 1500);
    if (next() % 3 == 0) {
      text += "</" + name + ">";
      // The test before the decrement lets an unsigned index run down to 0 and stop there. The
      // first hit is the newest entry of that name; it may have been closed before, and then its
      // length is simply set anew. With no hit the closing tag changes nothing.
      for (size_t k = names.size(); k-- > 0;) {
        if (names[k] == name) {
          length[k] = plain - location[k];
          break;
        }
      }
    } else {
      text += "<" + name + ">";
      names.push_back(name);
      location.push_back(plain);
      length.push_back(0);
    }
    // A character after each tag keeps plain equal to the length of the plain text so far. It also
    // means that a closed component has a length of at least 1, so that 0 marks one that was not
    // closed, which the count at the end relies on.
    text += "x";
    ++plain;
  }
  MarkupParse p;
  Engine::parseMarkup(text, "\n", p);
  ASSERT_EQ(p.components.size(), names.size());
  for (size_t k = 0; k < names.size(); ++k) {
    ASSERT_EQ(p.tagOf(p.components[k]), names[k]) << k;
    ASSERT_EQ(p.components[k].range.location, location[k]) << k;
    ASSERT_EQ(p.components[k].range.length, length[k]) << "component " << k << " " << names[k];
  }
  size_t closed = 0;
  for (int l : length) closed += l > 0;
  // Without this the comparison could pass on markup whose closing tags hardly ever match.
  EXPECT_GT(closed, 1000u) << "most closing tags find a component";
}

TEST(MarkupTest, HasMarkupNeedsAGreaterAfterTheFirstLess) {
  EXPECT_TRUE(Engine::hasMarkup("a<b>c"));
  // The two literals join to "<>". hasMarkup does not ask for a word between the signs, although
  // the parse makes no component of such a tag.
  EXPECT_TRUE(Engine::hasMarkup("<"  ">"));
  EXPECT_FALSE(Engine::hasMarkup("a > b < c > d")) << "the first > comes before the first <";
  EXPECT_FALSE(Engine::hasMarkup("a < b"));
  EXPECT_FALSE(Engine::hasMarkup("plain"));
}

// [SECTION] String helpers -----------------------------------------------------------------------

TEST(StringExtTest, ExtractFindsTheFirstOpenerAndTheFirstCloserAfterIt) {
  std::string out = "kept";
  EXPECT_EQ(StringExt::StringExtract("ab<cd>ef>", "<", ">", out, 0), 2);
  EXPECT_EQ(out, "<cd>");
  // A start of 3 lies behind the first "<" at 2, so the search goes on to the one at 8.
  EXPECT_EQ(StringExt::StringExtract("ab<cd>ef<g>", "<", ">", out, 3), 8);
  EXPECT_EQ(out, "<g>");
  out = "kept";
  EXPECT_EQ(StringExt::StringExtract("ab<cd", "<", ">", out, 0), -1);
  EXPECT_EQ(out, "kept");
  EXPECT_EQ(StringExt::StringExtract("ab", "<", ">", out, 10), -1);
}

struct Utf8Case {
  const char* name;
  std::string text;
  int position;
  int length;
};

class Utf8Lengths : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Lengths, NeverReachPastTheText) {
  const Utf8Case& c = GetParam();
  // Eight bytes hold the longest sequence, 6, and its terminator. The filling holds no zero byte,
  // so the end that strlen finds was written by the call.
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  int32_t length = sizeof buffer;
  StringExt::StringGetUTF8Character(c.text, c.position, buffer, length);
  EXPECT_EQ(length, c.length);
  EXPECT_EQ(std::string(buffer, std::strlen(buffer)), c.text.substr(c.position, c.length));
}

// The lead byte sets the length, and the bytes left in the text cut it: "ab\xE7\xA2" at 2 asks for
// 3 and gets 2, and a lone \x80 asks for 6 but gets 2 when only two bytes remain. Literals such as
// "\x80" "abcdefg" are split because a hex escape would take the following a to f as further
// digits.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8Lengths,
    ::testing::Values(Utf8Case{"Ascii", "abc", 1, 1}, Utf8Case{"TwoBytes", "a\xC3\xA9", 1, 2},
                      Utf8Case{"ThreeBytes", "\xE7\xA2\xBA", 0, 3}, Utf8Case{"FourBytes", "\xF0\x9F\x98\x80z", 0, 4},
                      Utf8Case{"LoneContinuationTakesSix", "\x80" "abcdefg", 0, 6},
                      Utf8Case{"LeadCutByTheEnd", "ab\xE7\xA2", 2, 2},
                      Utf8Case{"ContinuationNearTheEnd", "a\x80" "b", 1, 2},
                      Utf8Case{"FcLeadCutByTheEnd", "\xFC\x80", 0, 2}),
    [](const ::testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });

TEST(StringExtTest, ReplaceAndTokenize) {
  std::string t = "a<br><br>b<br";
  EXPECT_EQ(StringExt::StringReplace(t, "<br>", "\n"), 2);
  EXPECT_EQ(t, "a\n\nb<br");
  std::string grow = "aaa";
  EXPECT_EQ(StringExt::StringReplace(grow, "a", "ba"), 0) << "a replacement holding the pattern never ends";
  std::string joined = "xaab";
  // The first replacement turns "xaab" into "xab", the second takes the match this made and gives
  // "xb"; the result counts both.
  EXPECT_EQ(StringExt::StringReplace(joined, "ab", "b"), 2) << "a replacement that makes a new match";
  EXPECT_EQ(joined, "xb");

  std::vector<std::string> out = {"kept"};
  StringExt::StringTokenize("", " ", out);
  // An empty text leaves the list as it was, while the calls below replace its contents; empty
  // pieces between neighbouring separators are dropped.
  EXPECT_EQ(out, std::vector<std::string>{"kept"});
  StringExt::StringTokenize("  a  b=c d ", " ", out);
  EXPECT_EQ(out, (std::vector<std::string>{"a", "b=c", "d"}));
  StringExt::StringTokenize("==k==v=", "=", out);
  EXPECT_EQ(out, (std::vector<std::string>{"k", "v"}));
}

// [SECTION] Cells, components and colours -------------------------------------------------------------

class RichTextCells : public ::testing::Test {
 protected:
  void TearDown() override { engine::AutoreleasePool::getInstance()->clear(); }
  // "character@location+length:components" of each cell (no GL needed: no rendering).
  std::string cellsOf(const std::string& text) {
    // The label is made bare, without create, and the two steps are called by hand:
    // extractTextStyle must come first, since the cells are built from what it parsed. Both
    // objects are owned here through new and released at the end.
    auto* label = new Engine::RichTextLabel();
    label->extractTextStyle(text);
    auto* cells = new engine::ObjectArray();
    label->initMutableAttributedString(cells);
    std::string s;
    for (engine::Ref* r : *cells) {
      auto* c = static_cast<Engine::RTMutableAttributedCell*>(r);
      if (!s.empty()) s += ' ';
      s += std::string(c->m_szCharacter) + "@" + std::to_string(c->m_tRange.location) + "+" +
           std::to_string(c->m_tRange.length) + ":";
      if (c->m_pComponents) {
        for (engine::Ref* cr : *c->m_pComponents) s += static_cast<Engine::RTComponent*>(cr)->m_strTag;
      }
    }
    cells->release();
    label->release();
    return s;
  }
};

TEST_F(RichTextCells, CellsCarryTheComponentsThatCoverThem) {
  EXPECT_EQ(cellsOf("a<font color=red>bc</font>d"), "a@0+1: b@1+1:font c@2+1:font d@3+1:");
  EXPECT_EQ(cellsOf("x<img src=i.png/>y"), "x@0+1:  @1+1:img y@2+1:");
  // An entity is one cell with the decoded character but the range of its source bytes: "&lt;" at
  // 2 has length 4, so the next cell starts at 6.
  EXPECT_EQ(cellsOf("1 &lt; 2"), "1@0+1:  @1+1: <@2+4:  @6+1: 2@7+1:");
  EXPECT_EQ(cellsOf("a&gt;b&amp;"), "a@0+1: >@1+4: b@5+1: &@6+1: a@7+1: m@8+1: p@9+1: ;@10+1:");
  EXPECT_EQ(cellsOf("<u>a<font>b</font></u>"), "a@0+1:u b@1+1:ufont") << "in the order of the opening tags";
  EXPECT_EQ(cellsOf("\xE7\xA2\xBA" "a"), "\xE7\xA2\xBA@0+3: a@3+1:");
  // A lead byte whose sequence runs past the end takes only the bytes that are there.
  EXPECT_EQ(cellsOf("a\xE7\xA2"), "a@0+1: \xE7\xA2@1+2:");
}

// Of more than 64 components covering a cell, the innermost 64 count for it, in the order of their
// opening tags; cells covered by fewer keep them all.
TEST_F(RichTextCells, ACellHoldsTheInnermostSixtyFourComponents) {
  std::string text = "a";
  for (int i = 0; i < 70; ++i) text += "<t" + std::to_string(i) + ">";
  text += "b";
  for (int i = 69; i >= 0; --i) text += "</t" + std::to_string(i) + ">";
  text += "<u>c</u>";
  std::string inner;
  // The 70 tags exceed 64 by 6, so the outer t0 to t5 drop out and t6 to t69 remain.
  for (int i = 6; i < 70; ++i) inner += "t" + std::to_string(i);
  EXPECT_EQ(cellsOf(text), "a@0+1: b@1+1:" + inner + " c@2+1:u");
}

// The bound at its edge and a cell past it among cells that are not: exactly 64 covering a cell
// all count, one more drops the outermost, and the cells before and after the deep one keep their
// own components once (each in the order of the opening tags).
TEST_F(RichTextCells, TheBoundHoldsAtItsEdgeAndBesideOtherCells) {
  auto nested = [](int depth, const std::string& inside) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<t" + std::to_string(i) + ">";
    s += inside;
    for (int i = depth - 1; i >= 0; --i) s += "</t" + std::to_string(i) + ">";
    return s;
  };
  // The upper end is excluded: names(1, 65) is t1 to t64, the 64 names left when t0 is dropped.
  auto names = [](int from, int to) {
    std::string s;
    for (int i = from; i < to; ++i) s += "t" + std::to_string(i);
    return s;
  };
  // In the last case the 64 tags and the u around them make 65 over "b", so the u is missing there
  // but stays on "a" and "c".
  const struct {
    const char* name;
    std::string text, expect;
  } cases[] = {
      {"AtTheBound", nested(64, "b"), "b@0+1:" + names(0, 64)},
      {"OnePast", nested(65, "b"), "b@0+1:" + names(1, 65)},
      {"BetweenOtherCells", "<u>a</u>" + nested(65, "b") + "<i>c</i>", "a@0+1:u b@1+1:" + names(1, 65) + " c@2+1:i"},
      {"InsideAnOuterComponent", "<u>a" + nested(64, "b") + "c</u>",
       "a@0+1:u b@1+1:" + names(0, 64) + " c@2+1:u"},
  };
  for (const auto& c : cases) EXPECT_EQ(cellsOf(c.text), c.expect) << c.name;
}

// 10,000 distinct tags nested over 10,000 characters (each tag opened before its character and
// all closed at the end, so the n-th character lies inside n tags): the cells take memory in
// proportion to the characters, not to the characters times the depth.
TEST_F(RichTextCells, DeepNestingCostsMemoryInProportionToTheCharacters) {
  // Unbounded lists would hold 10000 * 10001 / 2 = 50,005,000 entries, about 400 MB at 8 bytes a
  // pointer; with at most 64 for a cell there are fewer than 640,000.
  constexpr int kDepth = 10000;
  std::string text;
  for (int i = 0; i < kDepth; ++i) text += "<n" + std::to_string(i) + ">x";
  for (int i = kDepth - 1; i >= 0; --i) text += "</n" + std::to_string(i) + ">";
  auto* label = new Engine::RichTextLabel();
  label->extractTextStyle(text);
  auto* cells = new engine::ObjectArray();
  const uint64_t before = testsupport::allocatedBytes();
  label->initMutableAttributedString(cells);
  const uint64_t bytes = testsupport::allocatedBytes() - before;
  // If nothing were counting, the difference would be 0 and the bound below would hold without
  // proving anything.
  ASSERT_TRUE(testsupport::allocationCountingActive());
  ASSERT_EQ(cells->count(), size_t(kDepth));
  size_t most = 0;
  for (engine::Ref* r : *cells) {
    auto* c = static_cast<Engine::RTMutableAttributedCell*>(r);
    most = std::max(most, c->m_pComponents ? c->m_pComponents->count() : 0);
  }
  EXPECT_EQ(most, Engine::RichTextLabel::kMaxComponentsPerCell);
  EXPECT_LT(bytes, uint64_t(100) << 20) << "bytes allocated for the cells and their components";
  cells->release();
  label->release();
}

struct ColourCase {
  const char* name;
  const char* value;
  engine::Color3B expect;
};

class RichTextColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(RichTextColours, ReadHexNamesOrTheTextColour) {
  auto* label = new Engine::RichTextLabel();
  // No name or hex value in the table gives this colour, so a result of (1, 2, 3) can only be the
  // fallback.
  label->m_tTextColor = engine::Color3B(1, 2, 3);
  engine::Color3B c = label->applyColor(GetParam().value);
  EXPECT_EQ(c, GetParam().expect) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  label->release();
}

// A hex value is read in pairs; missing pairs and pairs that are not hex digits give 0, and digits
// after the sixth are ignored: "#zz10q1" is zz, 10, q1 and gives (0, 16, 0). Names must match in
// case, so "Red" falls back to the text colour.
INSTANTIATE_TEST_SUITE_P(
    Values, RichTextColours,
    ::testing::Values(ColourCase{"Hex", "#FF8001", {255, 128, 1}}, ColourCase{"HexLower", "#0a0b0c", {10, 11, 12}},
                      ColourCase{"LongerHex", "#102030ffff", {16, 32, 48}},
                      ColourCase{"ShortHexMissingPartsAreZero", "#FF", {255, 0, 0}},
                      ColourCase{"JustTheHash", "#", {0, 0, 0}}, ColourCase{"OddLength", "#1234", {0x12, 0x34, 0}},
                      ColourCase{"NotHexDigits", "#zz10q1", {0, 0x10, 0}}, ColourCase{"White", "white", {255, 255, 255}},
                      ColourCase{"Yellow", "yellow", {255, 255, 0}}, ColourCase{"Blue", "blue", {0, 0, 255}},
                      ColourCase{"Green", "green", {0, 255, 0}}, ColourCase{"Red", "red", {255, 0, 0}},
                      ColourCase{"Magenta", "magenta", {255, 0, 255}}, ColourCase{"Black", "black", {0, 0, 0}},
                      ColourCase{"Orange", "orange", {255, 127, 0}}, ColourCase{"Gray", "gray", {166, 166, 166}}, ColourCase{"NamesHaveCase", "Red", {1, 2, 3}},
                      ColourCase{"Unknown", "teal", {1, 2, 3}}),
    [](const ::testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

}  // namespace
