// The text input widgets in scripts: a field created by a script receives typed UTF-8 text
// through the keyboard stand-in; the edit box's text alignment and the argument errors.
#include "engine/2d/TextField.h"
#include "engine/base/IMEDispatcher.h"
#include "engine/extensions/EditBox.h"
#include "engine/script/ScriptBinding.h"
#include "support/ScriptSceneFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace {

// Drives the text widgets from script snippets and checks the results mostly as strings. A snippet
// declares its widget with var, so later snippets and the native property lookup find the same
// object by name. Text typed in the first test enters through the shared IME dispatcher, not
// through the script, and is read back by script calls. The parameterized suite creates a new edit
// box b before it runs the snippet of its case.
class TextInputScriptTest : public testsupport::ScriptSceneFixture {};

TEST_F(TextInputScriptTest, FieldReceivesTypedUtf8) {
  // The snippet's last expression is its result, so "true" confirms that the field took the input
  // focus. The dispatcher calls below name no field and rely on that attachment.
  ASSERT_EQ("true", value("var f = engine.TextField.create('name', 'DejaVu Sans', 20);"
                          "engine.Director.getInstance().getRunningScene().addChild(f); f.attachWithIME()"));
  std::string typed = "\xED\x95\x9C\xEA\xB8\x80 ok";
  // The text is 9 bytes but 5 characters: two of 3 bytes each, then a space, o and k. Deleting
  // backward takes off the k, which leaves 4 characters in 8 bytes, so a count of bytes would not
  // give the expected 4.
  IMEDispatcher::sharedDispatcher()->dispatchInsertText(typed.data(), typed.size());
  IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
  EXPECT_EQ("\xED\x95\x9C\xEA\xB8\x80 o|4|true", value("f.getString() + '|' + f.getCharCount() + '|' + f.isAttachedWithIME()"));
  EXPECT_EQ("name", value("f.getPlaceHolder()"));
  EXPECT_EQ("null", value("String(f.getDelegate())"));
  EXPECT_EQ("true", value("f instanceof engine.TextLabel"));
}

TEST_F(TextInputScriptTest, EditBoxTextAlignmentReachesItsImplementation) {
  ASSERT_EQ("undefined", value("var b = engine.EditBox.create({width: 100, height: 30}); String(b.setTextAlignment(2))"));
  JS::RootedObject g(cx(), global());
  JS::RootedValue v(cx());
  ASSERT_TRUE(JS_GetProperty(cx(), g, "b", &v) && v.isObject());
  auto* box = jsb::nativeAs<EditBox>(&v.toObject());
  ASSERT_NE(nullptr, box);
  // The cast is unchecked, so this holds only while the box is backed by EditBoxImplHost. Script
  // value 2 must arrive as RIGHT.
  EXPECT_EQ(TextHAlignment::RIGHT, static_cast<EditBoxImplHost*>(box->getImpl())->getTextAlignment());
}

class TextInputScriptErrors : public TextInputScriptTest,
                              public ::testing::WithParamInterface<testsupport::ScriptCase> {};

TEST_P(TextInputScriptErrors, GivesValueOrExactError) {
  ASSERT_EQ("ok", value("var b = engine.EditBox.create({width: 100, height: 30}); 'ok'"));
  // The flag in a case tells the two outcomes apart: true goes with a resulting value, false with
  // error text.
  expectCase(GetParam(), run(GetParam().snippet));
}

// The non-box case borrows the method for a plain object, which has no native object behind it. In
// the field cases an object as second argument selects the form with a size and an alignment,
// where 1 is accepted and 9 is refused.
INSTANTIATE_TEST_SUITE_P(
    Arguments, TextInputScriptErrors,
    ::testing::Values(
        testsupport::ScriptCase{"alignment_count", "b.setTextAlignment()", false, "wrong number of arguments: 0, was expecting 1"},
        testsupport::ScriptCase{"alignment_out_of_range", "b.setTextAlignment(7)", false, "Error processing arguments"},
        testsupport::ScriptCase{"alignment_not_a_number", "b.setTextAlignment({})", false, "Error processing arguments"},
        testsupport::ScriptCase{"alignment_on_a_non_box", "engine.EditBox.prototype.setTextAlignment.call({}, 1)", false, "Invalid Native Object"},
        testsupport::ScriptCase{"box_text", "b.setText('\xE4\xB8\xAD'); b.getText()", true, "\xE4\xB8\xAD"},
        testsupport::ScriptCase{"box_no_delegate", "String(b.getDelegate())", true, "null"},
        testsupport::ScriptCase{"field_count", "engine.TextField.create('a', 'DejaVu Sans')", false, "wrong number of arguments"},
        testsupport::ScriptCase{"field_box_form", "engine.TextField.create('a', {width: 50, height: 20}, 1, 'DejaVu Sans', 12).getPlaceHolder()", true, "a"},
        testsupport::ScriptCase{"field_bad_alignment", "engine.TextField.create('a', {width: 50, height: 20}, 9, 'DejaVu Sans', 12)", false, "Error processing arguments"}),
    [](const ::testing::TestParamInfo<testsupport::ScriptCase>& i) { return std::string(i.param.name); });

}  // namespace
