// The namespace `Zyn` and its class `Math` (native ZynMath), the worked member of the binding
// pattern.
#include <gtest/gtest.h>

#include <android/android_log_stub.h>

#include "engine/script/ScriptBinding.h"
#include "shared/extendtojsbinding.h"
#include "support/ScriptFixture.h"

namespace {

class ZynMathTest : public testsupport::ScriptFixture {};

using Case = testsupport::ScriptCase;

// Joins the fixture with a table row, so each row runs as a test of its own with a new fixture
// object.
class ZynMathTable : public ZynMathTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ZynMathTable, GivesValueOrExactError) {
  const Case& c = GetParam();
  testsupport::expectCase(c, run(c.snippet));
}

// A row holds a name, a snippet, whether it succeeds, and the text of its value or error. getValue
// takes two to four arguments, so one and five are refused; NaN comes in an accepted count but
// fails conversion and ends in the same message. The error of autorelease also states the counts,
// which those of the static functions do not.
const Case kMathCases[] = {
    {"getValue_two", "Zyn.Math.getValue('hp', 1)", true, "0"},
    {"getValue_three", "Zyn.Math.getValue('hp', 1, 2)", true, "0"},
    {"getValue_four", "Zyn.Math.getValue('hp', 1, 2, 3)", true, "0"},
    {"getValue_is_number", "typeof Zyn.Math.getValue('x', 1)", true, "number"},
    {"getValue_string_alone", "Zyn.Math.getValue('hp')", false, "wrong number of arguments"},
    {"getValue_five", "Zyn.Math.getValue('hp', 1, 2, 3, 4)", false, "wrong number of arguments"},
    {"getValue_nan", "Zyn.Math.getValue('hp', NaN)", false, "wrong number of arguments"},
    {"getValue_length", "Zyn.Math.getValue.length", true, "2"},
    {"load_three_strings", "Zyn.Math.loadFormulaToMap('a', 'b', 'c')", true, "true"},
    {"load_two_strings", "Zyn.Math.loadFormulaToMap('a', 'b')", false, "wrong number of arguments"},
    {"clear", "Zyn.Math.clearFormula() === undefined", true, "true"},
    {"clear_one_argument", "Zyn.Math.clearFormula(1)", false, "wrong number of arguments"},
    {"open_constructor_one_argument", "typeof new Zyn.Math(1)", true, "object"},
    {"open_constructor_many", "new Zyn.Math(1, 2, 3) instanceof Zyn.Math", true, "true"},
    {"autorelease", "new Zyn.Math().autorelease() === undefined", true, "true"},
    {"autorelease_one_argument", "new Zyn.Math().autorelease(1)", false,
     "wrong number of arguments: 1, was expecting 0"},
    {"autorelease_on_plain_object", "Zyn.Math.prototype.autorelease.call({})", false,
     "Invalid Native Object"},
    {"ctor_ignores_arguments", "var m = new Zyn.Math(); m.ctor(1, 2, 3) === undefined", true, "true"},
};
// The row's name becomes part of the test's name, so it must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Math, ZynMathTable, ::testing::ValuesIn(kMathCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ZynMathTest, NamespacePropertyIsReadOnlyAndEnumerable) {
  // Outside strict mode an assignment to a read-only property is silently ignored, so typeof still
  // gives "function"; the strict function below makes the same assignment throw.
  EXPECT_EQ(value("Zyn.Math = 5; typeof Zyn.Math"), "function");
  std::string strict = error("(function () { 'use strict'; Zyn.Math = 5; })()");
  EXPECT_NE(strict.find("read-only"), std::string::npos) << strict;
  EXPECT_EQ(value("Object.keys(Zyn).indexOf('Math') >= 0"), "true");
  EXPECT_EQ(value("var seen = []; for (var k in Zyn) seen.push(k); seen.indexOf('Math') >= 0"),
            "true");
}

// All nine classes, in registration order, each an enumerable read-only property.
TEST_F(ZynMathTest, NamespaceHoldsTheNineClassesInRegistrationOrder) {
  // Object.keys lists such names in the order they were created, so the joined text also pins the
  // order of registration.
  EXPECT_EQ(value("Object.keys(Zyn).join(',')"),
            "CommonFnArgs,VexaMovieClip,VexaMovieAction,AssetsMgr,GameAnalyticsMgr,GameSession,"
            "Math,OnlineSDKMgr,SkeletonMgr");
  // The filter keeps the names of properties that break a rule: not a function, writable, or not
  // enumerable. A failure thus prints the offending classes.
  EXPECT_EQ(value("Object.keys(Zyn).filter(function (k) {"
                  "  var d = Object.getOwnPropertyDescriptor(Zyn, k);"
                  "  return typeof d.value !== 'function' || d.writable || !d.enumerable; }).join(',')"),
            "");
}

TEST_F(ZynMathTest, MethodTablesAreEnumerableAndPermanent) {
  // Sorted, because the order within a table is not what this test is about.
  EXPECT_EQ(value("Object.keys(Zyn.Math).sort().join(',')"),
            "clearFormula,getValue,loadFormulaToMap");
  // Deleting a permanent property outside strict mode returns false without throwing, so the
  // function must still be there afterwards.
  EXPECT_EQ(value("delete Zyn.Math.getValue; typeof Zyn.Math.getValue"), "function");
  EXPECT_EQ(value("Object.keys(Zyn.Math.prototype).sort().join(',')"), "autorelease,ctor");
}

// The two lines name the bindings' file and the binding function, then the message.
TEST_F(ZynMathTest, InvalidNativeObjectLogNamesTheMathBinding) {
  // The capture has to exist before the failing call, since it is what collects the lines.
  android_log::Capture log;
  EXPECT_EQ(error("Zyn.Math.prototype.autorelease.call({})"), "Invalid Native Object");
  std::vector<android_log::Line> lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  // rfind with position 0 matches only at the start, so this is a prefix test; it stops before the
  // line number, which may change as the bindings are edited.
  EXPECT_EQ(lines[0].text.rfind("jsb: ERROR: File shared/extendtojsbinding: Line: ", 0), 0u) << lines[0].text;
  EXPECT_NE(lines[0].text.find(", Function: js_extendtojsbinding_ZynMath_autorelease"), std::string::npos)
      << lines[0].text;
  EXPECT_EQ(lines[1].text, "Invalid Native Object");
}

// A failed conversion in an accepted count: the conversion's two lines, then the method's own
// two, then "wrong number of arguments" raised over the conversion's error.
TEST_F(ZynMathTest, NanInCountedStaticLogsConversionErrorAndItsOwnPair) {
  android_log::Capture log;
  EXPECT_EQ(error("Zyn.Math.getValue('hp', NaN)"), "wrong number of arguments");
  std::vector<android_log::Line> lines = log.lines();
  ASSERT_EQ(lines.size(), 4u);
  // The first pair comes from the conversion, so its prefix leaves the file open; the second pair
  // must name the bindings' file and getValue. The order shows that the conversion fails first and
  // the method reacts to it.
  EXPECT_EQ(lines[0].text.rfind("jsb: ERROR: File ", 0), 0u) << lines[0].text;
  EXPECT_EQ(lines[1].text, "Error processing arguments");
  EXPECT_EQ(lines[2].text.rfind("jsb: ERROR: File shared/extendtojsbinding: Line: ", 0), 0u) << lines[2].text;
  EXPECT_NE(lines[2].text.find(", Function: js_extendtojsbinding_ZynMath_getValue"), std::string::npos)
      << lines[2].text;
  EXPECT_EQ(lines[3].text, "Error processing arguments");
}

TEST_F(ZynMathTest, RootsOfCtorAndConstructor) {
  // Counts are taken beforehand and compared as differences, so roots that already exist do not
  // disturb the result.
  size_t named = engine::jsb::rootCount("ZynMath");
  size_t unnamed = engine::jsb::rootCount("");
  EXPECT_EQ(value("var a = new Zyn.Math(); 1"), "1");  // open constructor: unnamed root
  EXPECT_EQ(engine::jsb::rootCount(""), unnamed + 1);
  EXPECT_EQ(value("a.ctor(); 1"), "1");  // "ctor" hook: root named after the native class
  EXPECT_EQ(engine::jsb::rootCount("ZynMath"), named + 1);
  endFrame();  // ZynMath is not an engine object: the frame's end changes nothing
  // The object is held by the script variable a across snippets, and calling a method on it shows
  // that it still has its native after the frame has ended.
  EXPECT_EQ(value("a.autorelease() === undefined"), "true");
}

// `Zyn` made earlier (by any script or registration) is reused and filled further.
class ZynPresentTest : public testsupport::ScriptFixture {
 protected:
  // The order matters: the script that defines Zyn must be added before the bindings'
  // registration, or there would be no earlier object to reuse.
  void registerCallbacks() override {
    m_bRegisterDefaults = false;
    host()->addRegisterCallback([](JSContext* cx, JS::HandleObject) {
      JS::RootedValue ignored(cx);
      engine::ScriptHost::getInstance()->evalString("var Zyn = { early: 1 };", &ignored);
    });
    host()->addRegisterCallback(register_all_extendtojsbinding);
  }
};

TEST_F(ZynPresentTest, ExistingNamespaceIsFilledFurther) {
  // Both halves are needed: early shows that the object was not replaced, and Math shows that the
  // classes were added to it.
  EXPECT_EQ(value("Zyn.early + ',' + typeof Zyn.Math"), "1,function");
}

class ZynAbsentTest : public testsupport::ScriptFixture {
 protected:
  // Here no script defines Zyn first, so the registration has to create it.
  void registerCallbacks() override {
    m_bRegisterDefaults = false;
    host()->addRegisterCallback(register_all_extendtojsbinding);
  }
};

TEST_F(ZynAbsentTest, NamespaceIsCreatedAsPlainObject) {
  // The prototype is compared inside the script, so the new namespace must be an ordinary object
  // of the same global.
  EXPECT_EQ(value("Object.getPrototypeOf(Zyn) === Object.prototype"), "true");
  EXPECT_EQ(value("typeof Zyn.Math.getValue"), "function");
}

}  // namespace
