// Number syntax of scene files: the fast path for plain decimals must agree with strtod, and
// everything that is not one finite number is refused.
#include "engine/scenereader/SceneAttributes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct NumberCase {
  const char* label;
  const char* text;
};

class SceneFloatTest : public ::testing::TestWithParam<NumberCase> {};

// Starts from -1, which no row expects, so a parser that returns true without writing its result
// fails the comparison.
TEST_P(SceneFloatTest, AgreesWithStrtodToTheBit) {
  float v = -1;
  ASSERT_TRUE(engine::parseSceneFloat(GetParam().text, &v)) << GetParam().text;
  // The expected value is rounded twice, from text to double and then from double to float.
  // Rounding the text straight to float can differ in the last bit in rare cases, so the parser
  // has to give what the two steps give.
  EXPECT_EQ(v, static_cast<float>(std::strtod(GetParam().text, nullptr))) << GetParam().text;
}

// The rows sit around the limits of a simple decimal path. Any integer of fifteen digits fits a
// double exactly, while sixteen digits can pass 2^53 = 9007199254740992, above which doubles skip
// integers. LargestFloat stays just below the float limit of about 3.4028e38.
INSTANTIATE_TEST_SUITE_P(Cases, SceneFloatTest,
                         ::testing::Values(NumberCase{"Integer", "240"}, NumberCase{"Negative", "-12.375"},
                                           NumberCase{"Tenth", "0.1"}, NumberCase{"Thirds", "426.6666666666"},
                                           NumberCase{"FifteenDigits", "123456789012345"},
                                           NumberCase{"SixteenDigits", "1234567890123456"},
                                           NumberCase{"LongFraction", "0.88888888888888888888"},
                                           NumberCase{"Exponent", "1.5e3"}, NumberCase{"Plus", "+2"},
                                           NumberCase{"Spaces", " 3.25 "}, NumberCase{"LeadingDot", ".5"},
                                           NumberCase{"TrailingDot", "7."}, NumberCase{"NegativeZero", "-0"},
                                           NumberCase{"Tiny", "1e-30"}, NumberCase{"LargestFloat", "3.4e38"}),
                         [](const ::testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.label); });

class SceneFloatRefusedTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(SceneFloatRefusedTest, IsRefused) {
  // A value no row could produce by accident; it must survive, so a caller's preset is still
  // intact after a refusal.
  float v = 42;
  EXPECT_FALSE(engine::parseSceneFloat(GetParam().text, &v)) << GetParam().text;
  EXPECT_EQ(v, 42) << "nothing written";
}

// strtod alone would accept several of these: "0x10" as 16, and "inf" and "nan" as such. It would
// also stop quietly at the "p" of "12px". 3.5e38 is a normal double but above the largest float,
// and 1e400 already overflows the double.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneFloatRefusedTest,
    ::testing::Values(NumberCase{"Empty", ""}, NumberCase{"Blank", "  "}, NumberCase{"SignOnly", "-"},
                      NumberCase{"DotOnly", "."}, NumberCase{"TwoDots", "1..2"}, NumberCase{"Word", "ten"},
                      NumberCase{"Unit", "12px"}, NumberCase{"Hex", "0x10"}, NumberCase{"Infinity", "inf"},
                      NumberCase{"NaN", "nan"}, NumberCase{"BeyondFloat", "3.5e38"}, NumberCase{"Overflow", "1e400"},
                      NumberCase{"DoubleSign", "--1"}, NumberCase{"Comma", "1,5"}),
    [](const ::testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.label); });

TEST(SceneIntTest, RangeAndSyntax) {
  int v = 0;
  // The lowest 32-bit value, whose magnitude is one more than the highest positive one; a parser
  // that builds the positive number first and then negates it would overflow here.
  EXPECT_TRUE(engine::parseSceneInt("-2147483648", &v));
  EXPECT_EQ(v, -2147483648);
  EXPECT_TRUE(engine::parseSceneInt(" +7 ", &v));
  EXPECT_EQ(v, 7);
  // 2147483648 is one above the highest int. The others would pass if the parser stopped at the
  // first character it does not know, such as "1.0" read as 1.
  for (const char* bad : {"2147483648", "1.0", "", "0x1", "1e2", "7 7"}) EXPECT_FALSE(engine::parseSceneInt(bad, &v)) << bad;
}

// Every name the loaders know is found under its own SceneAttr, and a near miss under none.
TEST(SceneAttrNameTest, EveryKnownNameFindsItsOwnAttribute) {
  // Counts through the enum, so it needs the values to run from 0 to Count - 1 without gaps.
  for (int i = 0; i < static_cast<int>(engine::SceneAttr::Count); ++i) {
    const auto attr = static_cast<engine::SceneAttr>(i);
    const std::string name = engine::sceneAttrName(attr);
    // The key's id is the enum value itself, which is what lets a name looked up from text and a
    // SceneAttr used in code mean the same attribute.
    EXPECT_EQ(engine::SceneAttributes::Key(name.c_str()).id, i) << name;
    engine::SceneAttributes attrs;
    ASSERT_TRUE(attrs.add(name.c_str(), "1")) << name;
    EXPECT_TRUE(attrs.has(attr)) << name;
    // A second add of a name must fail even with another value, so that a repeated attribute is
    // not silently overwritten.
    EXPECT_FALSE(attrs.add(name.c_str(), "2")) << name << " given twice";
    // Changes only the last letter, keeping length and beginning: "tag" becomes "tax", and a name
    // ending in x gets a y. A lookup that checks just the length or the first letters would
    // wrongly accept it. A newly added name that happens to equal another's altered form would
    // make this fail.
    const std::string near = name.substr(0, name.size() - 1) + (name.back() == 'x' ? 'y' : 'x');
    EXPECT_EQ(engine::SceneAttributes::Key(near.c_str()).id, -1) << near;
  }
}

}  // namespace
