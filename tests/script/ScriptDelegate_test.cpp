// The base of the script delegates: its script object stays rooted (also across a compacting
// collection), is released with the delegate, and nothing dangles when the script host goes
// first.
#include <gtest/gtest.h>
#include <js/GCAPI.h>

#include <memory>

#include "engine-ext/script/ScriptDelegate.h"
#include "support/ScriptFixture.h"

namespace jsb = engine::jsb;

namespace {

class ScriptDelegateTest : public testsupport::ScriptFixture {
 protected:
  // A delegate of a fresh object that nothing else references: {k: 40, f(a) { return this.k + a; }}.
  std::unique_ptr<jsb::ScriptDelegate> makeDelegate(jsb::WeakObjectRef* watch = nullptr) {
    JS::RootedValue v(cx());
    EXPECT_TRUE(host()->evalString("({k: 40, f: function (a) { return this.k + a; },"
                                   " fail: function () { throw new Error('delegate failed'); }})",
                                   &v));
    JS::RootedObject obj(cx(), &v.toObject());
    if (watch) watch->reset(obj);
    return std::make_unique<jsb::ScriptDelegate>(cx(), obj);
  }

  // A full collection that compacts (moves what survives).
  void compactingGC() {
    JS::PrepareForFullGC(cx());
    JS::NonIncrementalGC(cx(), JS::GCOptions::Shrink, JS::GCReason::API);
  }

  // Calls f(2) through the delegate; its result, or -1 when it did not return.
  int callF(const jsb::ScriptDelegate& d) {
    JS::RootedValueArray<1> args(cx());
    args[0].setInt32(2);
    JS::RootedValue rval(cx());
    if (d.call("f", args, &rval) != jsb::CallResult::Called || !rval.isInt32()) return -1;
    return rval.toInt32();
  }
};

TEST_F(ScriptDelegateTest, KeepsItsObjectAcrossCompactingCollections) {
  jsb::WeakObjectRef watch;
  auto delegate = makeDelegate(&watch);
  for (int i = 0; i < 3; ++i) {
    // Garbage around the object, so the compaction has something to move it over.
    ASSERT_TRUE(host()->evalString("for (var i = 0; i < 2000; ++i) ({i: i});"));
    compactingGC();
  }
  ASSERT_NE(watch.get(), nullptr) << "the delegate's root keeps the object alive";
  EXPECT_EQ(delegate->scriptObject(), watch.get()) << "the root follows the object when it moves";
  EXPECT_EQ(delegate->context(), cx());
  EXPECT_EQ(callF(*delegate), 42);
  EXPECT_EQ(jsb::rootCount(jsb::ScriptDelegate::kRootName), 1u);
}

TEST_F(ScriptDelegateTest, DestroyingTheDelegateReleasesTheObject) {
  jsb::WeakObjectRef watch;
  auto delegate = makeDelegate(&watch);
  delegate.reset();
  EXPECT_EQ(jsb::rootCount(jsb::ScriptDelegate::kRootName), 0u);
  compactingGC();
  EXPECT_EQ(watch.get(), nullptr) << "nothing holds the object any more";
}

TEST_F(ScriptDelegateTest, OutlivingTheScriptHostIsSafe) {
  auto delegate = makeDelegate();
  host()->shutdown();
  EXPECT_EQ(delegate->scriptObject(), nullptr);
  EXPECT_EQ(delegate->context(), nullptr);
  JS::Value none = JS::UndefinedValue();  // no context, so nothing can collect
  EXPECT_EQ(delegate->call("f", JS::HandleValueArray::empty(), JS::MutableHandleValue::fromMarkedLocation(&none)),
            jsb::CallResult::NotDefined);
  delegate.reset();  // after the context: nothing to release, nothing touched
  ASSERT_TRUE(host()->start());
  EXPECT_EQ(jsb::rootCount(jsb::ScriptDelegate::kRootName), 0u);
  EXPECT_EQ(callF(*makeDelegate()), 42) << "a delegate of the new host works";
}

TEST_F(ScriptDelegateTest, AThrowingFunctionIsReportedAndCleared) {
  auto delegate = makeDelegate();
  JS::RootedValue rval(cx());
  EXPECT_EQ(delegate->call("fail", JS::HandleValueArray::empty(), &rval), jsb::CallResult::Failed);
  EXPECT_FALSE(JS_IsExceptionPending(cx()));
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_NE(reports()[0].message.find("delegate failed"), std::string::npos) << reports()[0].message;
  EXPECT_EQ(delegate->call("missing", JS::HandleValueArray::empty(), &rval), jsb::CallResult::NotDefined);
  EXPECT_EQ(callF(*delegate), 42) << "the delegate still works after a failed call";
}

TEST_F(ScriptDelegateTest, WithoutAnObjectItCallsNothing) {
  JS::RootedObject none(cx());
  jsb::ScriptDelegate delegate(cx(), none);
  EXPECT_EQ(delegate.scriptObject(), nullptr);
  EXPECT_EQ(delegate.context(), nullptr);
  EXPECT_EQ(callF(delegate), -1);
  EXPECT_EQ(jsb::rootCount(jsb::ScriptDelegate::kRootName), 0u);
}

}  // namespace
