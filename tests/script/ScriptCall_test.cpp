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

// Calls script functions from native code by property name, by value and as global callbacks, and
// checks the answer: Called, NotDefined or Failed. Each way of calling takes arguments and a
// result slot or a function that makes the arguments, and an OnError rule decides whether a script
// error reaches reports() or is dropped. Whatever the rule, no exception may stay pending on the
// context. reports() adds up within a test, so the expected counts depend on the order of calls
// and on clearReports.
class ScriptCallTest : public testsupport::ScriptFixture {
 protected:
  // The object a snippet evaluates to.
  JSObject* objectOf(const char* source) {
    JS::RootedValue v(cx());
    if (!host()->evalString(source, &v) || !v.isObject()) return nullptr;
    // The pointer is no longer rooted once v goes out of scope, so callers put it straight into a
    // RootedObject.
    return &v.toObject();
  }
};

// One row of the table: the object's f is called with the argument 2. rval is compared only when
// the answer is Called, and reported needs to be just a part of the message.
struct CallCase {
  const char* label;
  // Object literals stand in parentheses, since a leading brace would be parsed as a block.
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
  // The rows' results follow from this 2: 40 + 2 gives "42" and 2 * 10 gives "20".
  args[0].setInt32(2);
  // Starts with a text that no row expects, so an answer of Called that left rval alone would fail
  // the comparison.
  JS::RootedValue rval(cx(), JS::StringValue(JS_NewStringCopyZ(cx(), "untouched")));
  EXPECT_EQ(jsb::callFunctionIfDefined(cx(), obj, "f", args, &rval, c.onError), c.result);
  // Holds for ignored errors too: a leftover exception would show up in whatever runs next on this
  // context, here ToString.
  EXPECT_FALSE(JS_IsExceptionPending(cx())) << "no error is left pending";
  if (c.result == jsb::CallResult::Called) {
    JS::RootedString s(cx(), JS::ToString(cx(), rval));
    ASSERT_TRUE(s);
    JS::UniqueChars text = JS_EncodeStringToUTF8(cx(), s);
    EXPECT_STREQ(text.get(), c.rval);
  }
  if (*c.reported) {
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_NE(reports()[0].message.find(c.reported), std::string::npos) << reports()[0].message;
  } else {
    // The message is evaluated only when the check fails, and then there is an element 0 to read.
    EXPECT_TRUE(reports().empty()) << reports()[0].message;
  }
}

using jsb::CallResult;
using jsb::OnError;
// An undefined value counts as missing, but null and 7 count as defined and fail when called. A
// getter that throws leaves nothing to call, so the answer is NotDefined while its error still
// follows the row's rule. An error from a has trap is dropped even under Report.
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
  // With no object there is nothing to look up, so the answer is NotDefined and not an error.
  JS::RootedObject none(cx());
  JS::RootedValue rval(cx());
  EXPECT_EQ(jsb::callFunctionIfDefined(cx(), none, "f", JS::HandleValueArray::empty(), &rval),
            jsb::CallResult::NotDefined);
}

TEST_F(ScriptCallTest, GlobalCallbacksFollowTheSameRule) {
  ASSERT_TRUE(host()->evalString("var seen = 0; function OnThing(n) { seen += n; } var Undefined = undefined;"));
  JS::RootedValueArray<1> args(cx());
  args[0].setInt32(5);
  JS::RootedValue rval(cx());
  bool called = false;
  EXPECT_TRUE(host()->callGlobalFunction("OnThing", args, &rval, &called));
  EXPECT_TRUE(called);
  // called is still true from the call before, so the next check shows that it is reset when
  // nothing was called.
  EXPECT_FALSE(host()->callGlobalFunction("Undefined", args, &rval, &called));
  EXPECT_FALSE(called);
  EXPECT_FALSE(host()->callGlobalFunction("Missing", args, &rval, &called));
  EXPECT_FALSE(called);
  // Exactly one call added its 5. The two failed lookups ran nothing and, as the next check shows,
  // reported nothing.
  EXPECT_EQ(value("seen"), "5");
  EXPECT_TRUE(reports().empty());
}

// A function value the native side holds, called with a given this: an owner's script object
// with mixed arguments, a plain value as this, and a throwing or uncallable value.
TEST_F(ScriptCallTest, FunctionValuesAreCalledWithTheirThis) {
  // The snippet ends with the bare name owner because a var statement yields no value for objectOf
  // to return.
  JS::RootedObject owner(cx(), objectOf("var got = null; var owner = {k: 'owner'}; owner"));
  JS::RootedObject fnObj(cx(), objectOf("(function (n, s, flag) { got = [this.k, n, s, flag].join(','); return 5; })"));
  ASSERT_TRUE(owner && fnObj);
  JS::RootedValue fn(cx(), JS::ObjectValue(*fnObj));
  JS::RootedValueArray<3> args(cx());
  args[0].setInt32(3);
  args[1].setString(JS_NewStringCopyZ(cx(), "x"));
  args[2].setBoolean(true);
  JS::RootedValue rval(cx());
  // The object serves as this, so this.k puts "owner" in front of the three arguments.
  EXPECT_EQ(jsb::callFunctionValue(cx(), owner, fn, args, &rval), jsb::CallResult::Called);
  EXPECT_EQ(value("got"), "owner,3,x,true");
  EXPECT_EQ(rval.toInt32(), 5);

  JS::RootedValue plain(cx(), JS::UndefinedValue());
  // Strict mode matters: a sloppy function would see the global object in place of an undefined
  // this.
  JS::RootedObject thisProbe(cx(), objectOf("(function () { 'use strict'; return this === undefined; })"));
  JS::RootedValue probe(cx(), JS::ObjectValue(*thisProbe));
  EXPECT_EQ(jsb::callFunctionValue(cx(), plain, probe, JS::HandleValueArray::empty(), &rval), jsb::CallResult::Called);
  EXPECT_TRUE(rval.isTrue());

  JS::RootedObject thrower(cx(), objectOf("(function () { throw new Error('value boom'); })"));
  JS::RootedValue throwing(cx(), JS::ObjectValue(*thrower));
  EXPECT_EQ(jsb::callFunctionValue(cx(), owner, throwing, JS::HandleValueArray::empty(), &rval, jsb::OnError::Ignore),
            jsb::CallResult::Failed);
  EXPECT_TRUE(reports().empty());
  JS::RootedValue number(cx(), JS::Int32Value(7));
  // These two calls leave the rule out, and both errors reach the reporter in call order: the
  // number's at index 0, the thrown one at index 1.
  EXPECT_EQ(jsb::callFunctionValue(cx(), owner, number, JS::HandleValueArray::empty(), &rval), jsb::CallResult::Failed);
  EXPECT_EQ(jsb::callFunctionValue(cx(), owner, throwing, JS::HandleValueArray::empty(), &rval), jsb::CallResult::Failed);
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_NE(reports()[0].message.find("not a function"), std::string::npos) << reports()[0].message;
  EXPECT_NE(reports()[1].message.find("value boom"), std::string::npos) << reports()[1].message;
  EXPECT_FALSE(JS_IsExceptionPending(cx()));
}

// Global callbacks: arguments are made only for a defined function; a failing argument fails the
// call; the lookup's and the call's errors each go where the caller says.
TEST_F(ScriptCallTest, GlobalCallbacksMakeTheirArgumentsOnlyWhenDefined) {
  ASSERT_TRUE(host()->evalString("var seen = []; function OnThing(a, b) { seen.push(this === globalThis, a, b); }"
                                 "var Undefined = undefined;"
                                 "Object.defineProperty(this, 'Throwing', {get: function () { throw new Error('lookup'); }});"
                                 "function Fails() { throw new Error('call'); }"));
  int built = 0;
  // Counts its runs, so the tests can tell whether arguments were made at all. Returning false, as
  // a failed append would, fails the call.
  auto two = [&built](JSContext*, JS::RootedValueVector& args) {
    ++built;
    return args.append(JS::Int32Value(1)) && args.append(JS::Int32Value(2));
  };
  using jsb::CallResult;
  using jsb::OnError;
  EXPECT_EQ(jsb::callGlobalCallback("OnThing", OnError::Report, two), CallResult::Called);
  EXPECT_EQ(value("seen.join()"), "true,1,2");
  EXPECT_EQ(jsb::callGlobalCallback("Undefined", OnError::Report, two), CallResult::NotDefined);
  EXPECT_EQ(jsb::callGlobalCallback("Missing", OnError::Report, two), CallResult::NotDefined);
  EXPECT_EQ(built, 1) << "no arguments for a callback that is not defined";
  EXPECT_TRUE(reports().empty());

  // The second argument is the rule for the call and the last one the rule for the lookup. Here
  // the getter throws during the lookup, so Ignore at the end silences it although the call's rule
  // is Report.
  EXPECT_EQ(jsb::callGlobalCallback("Throwing", OnError::Report, two, OnError::Ignore), CallResult::NotDefined);
  EXPECT_TRUE(reports().empty());
  // The reverse: the call's rule is Ignore, but the lookup's is left out and its error is
  // reported.
  EXPECT_EQ(jsb::callGlobalCallback("Throwing", OnError::Ignore, two), CallResult::NotDefined);
  ASSERT_EQ(reports().size(), 1u) << "the lookup's error follows the lookup's rule";
  EXPECT_NE(reports()[0].message.find("lookup"), std::string::npos);
  clearReports();

  EXPECT_EQ(jsb::callGlobalCallback("Fails", OnError::Ignore), CallResult::Failed);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(jsb::callGlobalCallback("Fails", OnError::Report), CallResult::Failed);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_NE(reports()[0].message.find("call"), std::string::npos);
  clearReports();

  // Raises an error and returns false. OnThing is defined, so the answer is Failed rather than
  // NotDefined, and the error goes where the call's rule says.
  auto failing = [](JSContext* cx, JS::RootedValueVector&) {
    JS_ReportErrorUTF8(cx, "no argument");
    return false;
  };
  EXPECT_EQ(jsb::callGlobalCallback("OnThing", OnError::Report, failing), CallResult::Failed);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_NE(reports()[0].message.find("no argument"), std::string::npos);
  // Still the three entries of the first call; a second call would have made six.
  EXPECT_EQ(value("seen.length"), "3") << "not called";
  EXPECT_FALSE(JS_IsExceptionPending(cx()));

  host()->shutdown();
  // A stopped host is answered like a missing callback, again without making arguments, so built
  // stays at 1.
  EXPECT_EQ(jsb::callGlobalCallback("OnThing", OnError::Report, two), CallResult::NotDefined);
  EXPECT_EQ(built, 1);
  // Started again, so the test ends with a running host as it began.
  ASSERT_TRUE(host()->start());
}

}  // namespace
