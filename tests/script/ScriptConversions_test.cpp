// The binding layer's argument and result conversions, argument-count checks and error texts,
// seen from scripts through the test classes of ScriptTestClasses.h.
#include <gtest/gtest.h>

#include <android/android_log_stub.h>

#include "script/ScriptTestClasses.h"
#include "support/ScriptFixture.h"
#include "engine/script/ScriptConversions.h"

namespace {

// Runs script snippets against registered test classes and compares the result, or the error, as
// text. Most of the checks are rows of tables that share one parameterised test; the tests after
// them look at what a single snippet cannot show, such as the log lines and the number of
// conversions tried. The last two call the native-to-script conversions directly, store the result
// in a global and let a script inspect it.
class BindingTest : public testsupport::ScriptFixture {
 protected:
  void registerCallbacks() override {
    ScriptFixture::registerCallbacks();
    host()->addRegisterCallback(scripttest::registerTestClasses);
  }
};

using Case = testsupport::ScriptCase;

// One test body serves all the tables below. Row names become test names, so they must be unique
// within a suite and hold only letters, digits and underscores.
class ConversionTable : public BindingTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ConversionTable, GivesValueOrExactError) {
  const Case& c = GetParam();
  testsupport::expectCase(c, run(c.snippet));
}

// Joined to the literal after it by the compiler: C "int32(5)" becomes Test.Conversions.int32(5).
#define C "Test.Conversions."

// A row holds its name, the snippet, whether it succeeds, and the result or error text. int32
// drops the fraction, clamps to its range and refuses NaN. uint32 keeps the bits of a negative
// number, so -1 gives 4294967295, but clamps a large positive one to 2147483647. uint16 and byte
// keep the low bits: 70000 - 65536 is 4464 and 300 - 256 is 44. An exception thrown by the
// script's own valueOf keeps its text instead of being replaced by the general one.
const Case kIntegerCases[] = {
    {"int32_plain", C "int32(5)", true, "5"},
    {"int32_truncates_positive", C "int32(7.9)", true, "7"},
    {"int32_truncates_negative", C "int32(-7.9)", true, "-7"},
    {"int32_clamps_high", C "int32(3e10)", true, "2147483647"},
    {"int32_clamps_low", C "int32(-3e10)", true, "-2147483648"},
    {"int32_clamps_infinity", C "int32(Infinity)", true, "2147483647"},
    {"int32_from_string", C "int32('12')", true, "12"},
    {"int32_from_bool", C "int32(true)", true, "1"},
    {"int32_from_null", C "int32(null)", true, "0"},
    {"int32_nan_fails", C "int32(NaN)", false, "Error processing arguments"},
    {"int32_text_fails", C "int32('abc')", false, "Error processing arguments"},
    {"int32_undefined_fails", C "int32(undefined)", false, "Error processing arguments"},
    {"int32_object_fails", C "int32({})", false, "Error processing arguments"},
    {"int32_throwing_valueOf_keeps_its_error",
     C "int32({valueOf: function() { throw new Error('boom'); }})", false, "boom"},
    {"uint32_negative_twos_complement", C "uint32(-1)", true, "4294967295"},
    {"uint32_high_clamped", C "uint32(4294967295)", true, "2147483647"},
    {"uint32_2pow31_clamped", C "uint32(2147483648)", true, "2147483647"},
    {"uint32_plain", C "uint32(7)", true, "7"},
    {"uint32_nan_fails", C "uint32(NaN)", false, "Error processing arguments"},
    {"uint16_low_bits", C "uint16(65537)", true, "1"},
    {"uint16_negative", C "uint16(-1)", true, "65535"},
    {"uint16_wraps", C "uint16(70000)", true, "4464"},
    {"byte_low_eight_bits", C "byte(300)", true, "44"},
    {"byte_negative", C "byte(-1)", true, "255"},
    {"byte_511", C "byte(511)", true, "255"},
};
INSTANTIATE_TEST_SUITE_P(Integers, ConversionTable, ::testing::ValuesIn(kIntegerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Doubles let NaN through where int32 refuses it, so undefined is accepted here. 0.1 goes to the
// nearest single-precision value and back, which shows as 0.10000000149011612. The last row needs
// a result above 2147483647 to come back positive, so it cannot be handed over as a signed 32-bit
// integer.
const Case kOtherScalarCases[] = {
    {"double_nan_passes", C "number(NaN)", true, "NaN"},
    {"double_from_string", C "number('2.5')", true, "2.5"},
    {"double_undefined_is_nan", C "number(undefined)", true, "NaN"},
    {"float_rounds_to_single", C "single(0.1)", true, "0.10000000149011612"},
    {"bool_zero", C "boolean(0)", true, "false"},
    {"bool_text", C "boolean('x')", true, "true"},
    {"bool_object", C "boolean({})", true, "true"},
    {"result_uint32_above_int_range", C "uint32(-2)", true, "4294967294"},
};
INSTANTIATE_TEST_SUITE_P(Scalars, ConversionTable, ::testing::ValuesIn(kOtherScalarCases),
                         [](const auto& info) { return std::string(info.param.name); });

const Case kStringCases[] = {
    {"utf8_round_trip", C "text('h\\u00e9llo \\u4e16\\u754c')", true, "h\xC3\xA9llo \xE4\xB8\x96\xE7\x95\x8C"},
    {"utf8_bytes_of_e_acute", C "textBytes('\\u00e9')", true, "2"},
    {"astral_round_trip", C "text('\\ud83d\\ude00') === '\\ud83d\\ude00'", true, "true"},
    {"empty_result_is_null", C "text('') === null", true, "true"},
    {"number_becomes_text", C "text(12.5)", true, "12.5"},
    {"ends_at_first_nul", C "text('a\\u0000b')", true, "a"},
    {"object_becomes_text", C "text({toString: function() { return 'obj'; }})", true, "obj"},
    // The engine's own TypeError is pending first and stays.
    {"symbol_fails", C "text(Symbol('s'))", false, "can't convert symbol to string"},
};
INSTANTIATE_TEST_SUITE_P(Strings, ConversionTable, ::testing::ValuesIn(kStringCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Arguments and results use opposite word orders: [1, 0] comes in as 1 * 4294967296, but the
// number 1 goes out as 1,0. A result passed straight back in would therefore have its words
// swapped, which is why [1, 2] returns as 2,1. The length is checked in bytes, so eight bytes of
// another element type pass while 12 or 4 fail. A number gets past the object conversion and fails
// as not being a typed array; undefined and null fail before that.
const Case kInt64Cases[] = {
    {"high_word_first", C "int64AsNumber(new Uint32Array([1, 0]))", true, "4294967296"},
    {"low_word", C "int64AsNumber(new Uint32Array([0, 7]))", true, "7"},
    {"any_8_byte_typed_array", C "int64AsNumber(new Uint8Array(8))", true, "0"},
    {"result_low_word_first", "Array.from(" C "int64FromNumber(1)).join(',')", true, "1,0"},
    {"result_is_uint32_array", C "int64FromNumber(4294967296) instanceof Uint32Array", true, "true"},
    {"result_of_2pow32", "Array.from(" C "int64FromNumber(4294967296)).join(',')", true, "0,1"},
    {"round_trip_swaps_words", "Array.from(" C "int64(new Uint32Array([1, 2]))).join(',')", true,
     "2,1"},
    {"number_is_not_typed_array", C "int64(5)", false, "Not a TypedArray object"},
    {"plain_array_is_not_typed_array", C "int64([0, 1])", false, "Not a TypedArray object"},
    {"undefined_is_not_object", C "int64(undefined)", false, "Error converting value to object"},
    {"null_is_not_object", C "int64(null)", false, "Error converting value to object"},
    {"three_words_bad_length", C "int64(new Uint32Array(3))", false, "Invalid Typed Array length"},
    {"four_bytes_bad_length", C "int64(new Uint8Array(4))", false, "Invalid Typed Array length"},
};
INSTANTIATE_TEST_SUITE_P(Int64, ConversionTable, ::testing::ValuesIn(kInt64Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Static functions report a wrong count without numbers; instance methods and the counted
// constructor give both counts. For an overloaded function an argument that cannot be converted
// means that the overload does not match, so pick(NaN) ends in the count error and not in the
// conversion's. When several arguments are bad, the script gets one error text.
const Case kCountCases[] = {
    {"static_too_few", C "int32()", false, "wrong number of arguments"},
    {"static_too_many", C "int32(1, 2)", false, "wrong number of arguments"},
    {"static_three", C "sum3(1, 2, 3)", true, "6"},
    {"static_three_given_two", C "sum3(1, 2)", false, "wrong number of arguments"},
    {"static_first_failure_stays", C "sum3(NaN, new Uint32Array(1), 2)", false,
     "Error processing arguments"},
    {"overload_one", C "pick(1)", true, "1"},
    {"overload_two", C "pick(1, 2)", true, "102"},
    {"overload_none", C "pick()", false, "wrong number of arguments"},
    {"overload_three", C "pick(1, 2, 3)", false, "wrong number of arguments"},
    {"overload_bad_value_is_count_error", C "pick(NaN)", false, "wrong number of arguments"},
    {"declared_count_is_length", C "sum3.length + ',' + " C "pick.length", true, "3,1"},
    {"instance_count_numbered", "new Test.Counter().add()", false,
     "wrong number of arguments: 0, was expecting 1"},
    {"instance_count_too_many", "new Test.Counter().add(1, 2)", false,
     "wrong number of arguments: 2, was expecting 1"},
    {"counted_constructor", "new Test.Counter(1)", false,
     "wrong number of arguments: 1, was expecting 0"},
    {"open_constructor_any_count", "typeof new Test.Conversions(1, 2, 3)", true, "object"},
    {"instance_bad_argument", "new Test.Counter().add(NaN)", false, "Error processing arguments"},
};
INSTANTIATE_TEST_SUITE_P(Counts, ConversionTable, ::testing::ValuesIn(kCountCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The native behind this is checked before the argument count, so add.call({}) without arguments
// reports the object. A prototype has no native of its own and fails like a plain object. Derived
// objects are accepted where the base is expected but not the reverse, and null is refused as an
// object argument instead of reaching the method as a null pointer.
const Case kObjectCases[] = {
    {"method_on_plain_object", "Test.Counter.prototype.add.call({}, 1)", false,
     "Invalid Native Object"},
    {"method_on_number", "Test.Counter.prototype.add.call(5, 1)", false, "Invalid Native Object"},
    {"method_on_prototype", "Test.Counter.prototype.add(1)", false, "Invalid Native Object"},
    {"native_check_before_count", "Test.Counter.prototype.add.call({})", false,
     "Invalid Native Object"},
    {"method_on_other_class", "Test.LabelledCounter.prototype.label.call(new Test.Counter())",
     false, "Invalid Native Object"},
    {"base_method_on_derived", "new Test.LabelledCounter().add(3)", true, "3"},
    {"derived_is_instance_of_base", "new Test.LabelledCounter() instanceof Test.Counter", true,
     "true"},
    {"object_argument_base_class",
     "var a = new Test.Counter(); a.add(4); new Test.LabelledCounter().addFrom(a)", true, "4"},
    {"object_argument_derived_accepted",
     "var b = new Test.LabelledCounter(); b.add(2); new Test.LabelledCounter().addFrom(b)", true,
     "2"},
    {"object_argument_wrong_class", "new Test.LabelledCounter().addFromLabelled(new Test.Counter())",
     false, "Invalid Native Object"},
    {"object_argument_number", "new Test.LabelledCounter().addFrom(5)", false,
     "Invalid Native Object"},
    {"object_argument_null", "new Test.LabelledCounter().addFrom(null)", false,
     "Invalid Native Object"},
    {"object_argument_plain", "new Test.LabelledCounter().addFrom({})", false,
     "Invalid Native Object"},
    {"ctor_on_plain_object", "Test.Counter.prototype.ctor.call({})", false,
     "Invalid Native Object"},
};
INSTANTIATE_TEST_SUITE_P(Objects, ConversionTable, ::testing::ValuesIn(kObjectCases),
                         [](const auto& info) { return std::string(info.param.name); });

#undef C

// The two log lines name the file, line and binding function, then the message.
TEST_F(BindingTest, InvalidNativeObjectWritesTheTwoLogLines) {
  android_log::Capture log;
  EXPECT_EQ(error("Test.Counter.prototype.add.call({}, 1)"), "Invalid Native Object");
  std::vector<android_log::Line> lines = log.lines();
  // Asserted before the two lines are indexed. More lines may follow, but these must come first
  // and in this order.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "jsb: ERROR: File tests/script: Line: 1, Function: js_test_Counter_add");
  EXPECT_EQ(lines[1].text, "Invalid Native Object");
}

// A failed conversion logs its own two lines, then the method's two lines; the script sees the
// conversion's text only once.
TEST_F(BindingTest, FailedConversionLogsConversionThenMethod) {
  android_log::Capture log;
  // The text 'x' turns into NaN, which the int32 conversion refuses.
  EXPECT_EQ(error("new Test.Counter().add('x')"), "Error processing arguments");
  std::vector<std::string> texts;
  for (const auto& l : log.lines()) texts.push_back(l.text);
  // An exact count, so a line added to either of the two steps fails here.
  ASSERT_EQ(texts.size(), 4u);
  // rfind with position 0 tests for a prefix. It leaves the line number in the converter's source
  // open, while the method's own line is compared in full.
  EXPECT_EQ(texts[0].rfind("jsb: ERROR: File engine/script/ScriptConversions: Line: ", 0), 0u)
      << texts[0];
  EXPECT_NE(texts[0].find("Function: jsval_to_int32"), std::string::npos) << texts[0];
  EXPECT_EQ(texts[1], "Error processing arguments");
  EXPECT_EQ(texts[2], "jsb: ERROR: File tests/script: Line: 1, Function: js_test_Counter_add");
  EXPECT_EQ(texts[3], "Error processing arguments");
}

// The count error carries both numbers in its text and goes to the script alone, unlike a failed
// conversion, which is logged as well.
TEST_F(BindingTest, ArgumentCountErrorsWriteNoLogLines) {
  android_log::Capture log;
  EXPECT_EQ(error("new Test.Counter().add()"), "wrong number of arguments: 0, was expecting 1");
  EXPECT_TRUE(log.lines().empty());
}

// Every conversion of a call is attempted even after one failed.
TEST_F(BindingTest, AllConversionsAreAttempted) {
  android_log::Capture log;
  // The first and third arguments cannot be converted; the middle one counts how often it is asked
  // for its value. seen is assigned before the call throws, so the next snippet can still read it.
  EXPECT_EQ(error("var seen = 0;"
                  "Test.Conversions.sum3(NaN, {valueOf: function() { seen++; return 1; }}, 'x')"),
            "Error processing arguments");
  // 1 shows that the middle argument was converted after the first had failed, and only once.
  EXPECT_EQ(value("seen"), "1");
  int conversionLines = 0;
  for (const auto& l : log.lines())
    if (l.text.find("Function: jsval_to_int32") != std::string::npos) ++conversionLines;
  // One line for NaN and one for 'x'; the successful conversion between them logs nothing.
  EXPECT_EQ(conversionLines, 2);
}

// A native text that is not valid UTF-8 (a multi-byte character cut by a fixed-size field, a
// stray byte) still comes back as a string, U+FFFD standing in for the bad bytes.
TEST_F(BindingTest, MalformedUtf8ResultBecomesReplacementCharacters) {
  // The conversion is called from native code with no script running, so the global's realm is
  // entered first.
  JSAutoRealm realm(cx(), global());
  JS::RootedValue v(cx());
  // The literal is split after \xff because a following b would be read as another hex digit. The
  // length of 5 covers a, the stray byte, b and the first two bytes of a three-byte character.
  ASSERT_TRUE(engine::jsb::std_string_to_jsval(cx(), std::string("a\xff" "b\xe4\xb8", 5), &v));
  EXPECT_FALSE(JS_IsExceptionPending(cx()));
  ASSERT_TRUE(v.isString());
  JS::RootedObject g(cx(), global());
  ASSERT_TRUE(JS_SetProperty(cx(), g, "fromNative", v));
  // The stray byte must give exactly one U+FFFD, while the cut character at the end may give one
  // or more.
  EXPECT_EQ(value("/^a\\ufffdb\\ufffd+$/.test(fromNative)"), "true") << value("escape(fromNative)");
  ASSERT_TRUE(engine::jsb::std_string_to_jsval(cx(), "h\xC3\xA9", &v));
  ASSERT_TRUE(JS_SetProperty(cx(), g, "fromNative", v));
  EXPECT_EQ(value("fromNative === 'h\\u00e9'"), "true");
}

// Lists of records: one plain object per row with its keys in order, enumerable and permanent,
// each text a string (the empty text too, malformed UTF-8 with U+FFFD); no rows, an empty array.
TEST_F(BindingTest, StringRowsBecomeAnArrayOfRecords) {
  JSAutoRealm realm(cx(), global());
  JS::RootedObject g(cx(), global());
  JS::RootedValue v(cx());
  // The second row carries the edge cases: an empty name, and an id of b followed by two bytes of
  // an unfinished character.
  ASSERT_TRUE(engine::jsb::string_rows_to_jsval(
      cx(), {"name", "id"}, {{"a", "1"}, {"", std::string("b\xe4\xb8", 3)}, {"h\xC3\xA9", "3"}}, &v));
  ASSERT_TRUE(JS_SetProperty(cx(), g, "rows", v));
  EXPECT_EQ(value("Array.isArray(rows) && rows.length"), "3");
  // Object.keys lists only enumerable properties, in the order they were defined, so this checks
  // both.
  EXPECT_EQ(value("rows.map(function (r) { return Object.keys(r).join('+'); }).join()"), "name+id,name+id,name+id");
  EXPECT_EQ(value("rows[0].name + '/' + rows[0].id"), "a/1");
  // The empty text stays a string in a record, whereas text('') in the table above gives null.
  EXPECT_EQ(value("typeof rows[1].name + ':' + rows[1].name.length"), "string:0");
  EXPECT_EQ(value("/^b\\ufffd+$/.test(rows[1].id)"), "true") << value("escape(rows[1].id)");
  EXPECT_EQ(value("rows[2].name === 'h\\u00e9'"), "true");
  // configurable being false is what makes the property permanent: scripts can neither delete nor
  // redefine it.
  EXPECT_EQ(value("var d = Object.getOwnPropertyDescriptor(rows[2], 'id'); [d.enumerable, d.configurable].join()"),
            "true,false");
  // Reuses v and the global rows, so a length of 0 also shows that the three earlier records were
  // replaced.
  ASSERT_TRUE(engine::jsb::string_rows_to_jsval(cx(), {"name"}, {}, &v));
  ASSERT_TRUE(JS_SetProperty(cx(), g, "rows", v));
  EXPECT_EQ(value("Array.isArray(rows) && rows.length"), "0");
}

}  // namespace
