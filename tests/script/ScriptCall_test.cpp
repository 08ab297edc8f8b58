// "Call this function of this object if it is defined": what counts as defined, what a call
// answers, and where its errors go.
#include <gtest/gtest.h>
#include <js/Conversions.h>
#include <js/PropertyAndElement.h>

#include "engine/script/ScriptCall.h"
#include "support/RowName.h"
#include "support/ScriptFixture.h"

namespace jsb = engine::jsb;

namespace {

// Checks the outcome of calling a named function on an object or on the global object when that
// function may be missing. Each table row supplies a snippet for the object, the error mode, the
// expected result and the text the reporter should receive. The test evaluates the snippet, calls
// f with the argument 2 and compares all of these. Separate tests cover a null object and the
// host's call for global functions.
class ScriptCallTest : public testsupport::ScriptFixture {
 protected:
  // The object a snippet evaluates to.
  JSObject* objectOf(const char* source) {
    // The result is a bare pointer that the collector does not know about, so the caller must root
    // it straight away. A snippet that fails or gives a non-object yields nullptr.
    JS::RootedValue v(cx());
    if (!host()->evalString(source, &v) || !v.isObject()) return nullptr;
    return &v.toObject();
  }
};

struct CallCase {
  const char* label;
  const char* object;     // a snippet that evaluates to the object
  jsb::OnError onError;
  jsb::CallResult result;
  const char* rval;       // String(rval) after a call that returned ("" otherwise)
  const char* reported;   // the text the error reporter received ("" for none)
};

class CallTable : public ScriptCallTest, public ::testing::WithParamInterface<CallCase> {};

TEST_P(CallTable, AnswersAndReportsAsTheRuleSays) {
  const CallCase& c = GetParam();
  JS::RootedObject obj(cx(), objectOf(c.object));
  ASSERT_TRUE(obj) << c.object;
  JS::RootedValueArray<1> args(cx());
  args[0].setInt32(2);
  // The return value starts as a marker string, so a call that claims success without storing its
  // result fails the comparison below.
  JS::RootedValue rval(cx(), JS::StringValue(JS_NewStringCopyZ(cx(), "untouched")));
  EXPECT_EQ(jsb::callFunctionIfDefined(cx(), obj, "f", args, &rval, c.onError), c.result);
  // This holds for the ignored errors too: ignoring means the exception is cleared, not left for
  // the next engine call to trip over.
  EXPECT_FALSE(JS_IsExceptionPending(cx())) << "no error is left pending";
  if (c.result == jsb::CallResult::Called) {
    JS::RootedString s(cx(), JS::ToString(cx(), rval));
    ASSERT_TRUE(s);
    JS::UniqueChars text = JS_EncodeStringToUTF8(cx(), s);
    EXPECT_STREQ(text.get(), c.rval);
  }
  // An empty text demands that nothing at all was reported, while a given text must appear within
  // exactly one report.
  if (*c.reported) {
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_NE(reports()[0].message.find(c.reported), std::string::npos) << reports()[0].message;
  } else {
    EXPECT_TRUE(reports().empty()) << reports()[0].message;
  }
}

using jsb::CallResult;
using jsb::OnError;
// In the first row this.k + a is 40 + 2, which also shows that the object is passed as this. Only
// a missing or undefined property counts as not defined; null and 7 go on to the call and fail
// there. A throwing getter gives NotDefined because no function was obtained, yet its error still
// follows the chosen mode. An error from the has trap is dropped even when reporting is on.
INSTANTIATE_TEST_SUITE_P(
    Calls, CallTable,
    ::testing::Values(
        CallCase{"function returns", "({k: 40, f: function (a) { return this.k + a; }})", OnError::Report,
                 CallResult::Called, "42", ""},
        CallCase{"inherited function", "Object.create({f: function (a) { return a * 10; }})", OnError::Report,
                 CallResult::Called, "20", ""},
        CallCase{"missing", "({})", OnError::Report, CallResult::NotDefined, "", ""},
        CallCase{"undefined value", "({f: undefined})", OnError::Report, CallResult::NotDefined, "", ""},
        CallCase{"null value fails the call", "({f: null})", OnError::Report, CallResult::Failed, "", "not a function"},
        CallCase{"number fails the call", "({f: 7})", OnError::Report, CallResult::Failed, "", "not a function"},
        CallCase{"throw reported", "({f: function () { throw new Error('boom'); }})", OnError::Report,
                 CallResult::Failed, "", "boom"},
        CallCase{"throw ignored", "({f: function () { throw new Error('boom'); }})", OnError::Ignore,
                 CallResult::Failed, "", ""},
        CallCase{"throwing getter reported", "({get f() { throw new Error('getter'); }})", OnError::Report,
                 CallResult::NotDefined, "", "getter"},
        CallCase{"throwing getter ignored", "({get f() { throw new Error('getter'); }})", OnError::Ignore,
                 CallResult::NotDefined, "", ""},
        CallCase{"throwing has trap is not the callback's error",
                 "new Proxy({}, {has: function () { throw new Error('trap'); }})", OnError::Report,
                 CallResult::NotDefined, "", ""}),
    testsupport::RowName());

TEST_F(ScriptCallTest, NullObjectIsNotDefined) {
  JS::RootedObject none(cx());
  JS::RootedValue rval(cx());
  EXPECT_EQ(jsb::callFunctionIfDefined(cx(), none, "f", JS::HandleValueArray::empty(), &rval),
            jsb::CallResult::NotDefined);
}

TEST_F(ScriptCallTest, GlobalCallbacksFollowTheSameRule) {
  // Undefined exists as a global but holds undefined, so it must be treated just like Missing,
  // which was never declared.
  ASSERT_TRUE(host()->evalString("var seen = 0; function OnThing(n) { seen += n; } var Undefined = undefined;"));
  JS::RootedValueArray<1> args(cx());
  args[0].setInt32(5);
  JS::RootedValue rval(cx());
  bool called = false;
  EXPECT_TRUE(host()->callGlobalFunction("OnThing", args, &rval, &called));
  EXPECT_TRUE(called);
  // called is still true from the previous call, so this also shows that the flag is overwritten
  // when nothing runs.
  EXPECT_FALSE(host()->callGlobalFunction("Undefined", args, &rval, &called));
  EXPECT_FALSE(called);
  EXPECT_FALSE(host()->callGlobalFunction("Missing", args, &rval, &called));
  EXPECT_FALSE(called);
  // OnThing adds its argument to seen, so 5 means it ran exactly once with the value passed.
  EXPECT_EQ(value("seen"), "5");
  EXPECT_TRUE(reports().empty());
}

}  // namespace
