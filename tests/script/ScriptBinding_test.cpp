// Script objects and native objects: the proxy table, get-or-create, roots, the destroy listener,
// the script-side class extension and the garbage collector.
#include <gtest/gtest.h>

#include "engine/base/AutoreleasePool.h"
#include "engine/script/ClassBinding.h"

#include <android/android_log_stub.h>
#include "script/ScriptTestClasses.h"
#include "support/ScriptFixture.h"

namespace jsb = engine::jsb;
using scripttest::Counter;
using scripttest::LabelledCounter;

namespace {

// Builds counters from scripts and from native code, then ends frames, releases references or
// forces collections, and checks what each side still sees of the other. endFrame lets go of
// autoreleased natives while forceGC takes script objects that nothing roots, so the two ways a
// link can end are driven separately. The state of the link is read back through findObjectFor,
// nativeAs, rootCount and proxyCount. A global set by one snippet is used by later ones of the
// same test, so the statements depend on their order. setGlobal and nativeOfGlobal carry objects
// between the two sides.
class LifetimeTest : public testsupport::ScriptFixture {
 protected:
  void registerCallbacks() override {
    ScriptFixture::registerCallbacks();
    host()->addRegisterCallback(scripttest::registerTestClasses);
  }

  // Makes `obj` the global variable `name`.
  void setGlobal(const char* name, JSObject* obj) {
    JS::RootedObject g(cx(), global());
    // Holding obj in a rooted value keeps it valid while JS_SetProperty may allocate and collect.
    // ObjectValue needs a real object, so a null pointer is stored as script null.
    JS::RootedValue v(cx(), obj ? JS::ObjectValue(*obj) : JS::NullValue());
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_TRUE(JS_SetProperty(cx(), g, name, v));
  }

  // The native object of the global variable `name`.
  template <typename T>
  T* nativeOfGlobal(const char* name) {
    JS::RootedObject g(cx(), global());
    JS::RootedValue v(cx());
    // A failed lookup and a value that is not an object both give nullptr, so callers assert the
    // result before they use it.
    if (!JS_GetProperty(cx(), g, name, &v) || !v.isObject()) return nullptr;
    return jsb::nativeAs<T>(&v.toObject());
  }
};

TEST_F(LifetimeTest, ReleasedNativeMakesTheNextCallFail) {
  EXPECT_EQ(value("var c = Test.Counter.make(); c.add(2)"), "2");
  EXPECT_EQ(Counter::live(), 1);
  endFrame();  // nothing retained the autoreleased counter
  EXPECT_EQ(Counter::live(), 0);
  // The global c still holds the script object, but its native is gone, so the method throws
  // instead of running.
  EXPECT_EQ(error("c.add(1)"), "Invalid Native Object");
  EXPECT_EQ(error("c.value()"), "Invalid Native Object");
  EXPECT_EQ(jsb::rootCount("Counter"), 0u);
}

TEST_F(LifetimeTest, RetainedNativeKeepsWorkingAcrossFrames) {
  EXPECT_EQ(value("var c = new Test.Counter(); c.add(5)"), "5");
  Counter* native = nativeOfGlobal<Counter>("c");
  ASSERT_NE(native, nullptr);
  // This reference keeps the native alive when the frame ends, so the value goes on from 5 to 6;
  // the release below then destroys it.
  native->retain();
  endFrame();
  EXPECT_EQ(value("c.add(1)"), "6");
  native->release();
  EXPECT_EQ(error("c.add(1)"), "Invalid Native Object");
}

TEST_F(LifetimeTest, GetOrCreateGivesOneObjectPerNative) {
  // The test itself owns this reference, so the native lives until the release below whatever the
  // frame does.
  Counter* native = new Counter();
  JS::RootedObject first(cx(), jsb::getOrCreateObject(cx(), native));
  JS::RootedObject second(cx(), jsb::getOrCreateObject(cx(), native));
  ASSERT_TRUE(first);
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(jsb::findObjectFor(native), first.get());
  EXPECT_EQ(jsb::nativeAs<Counter>(first), native);
  setGlobal("n", first);
  EXPECT_EQ(value("n.add(3); n.value()"), "3");
  native->release();
  EXPECT_EQ(jsb::findObjectFor(native), nullptr);
  EXPECT_EQ(error("n.value()"), "Invalid Native Object");
}

TEST_F(LifetimeTest, GetOrCreateUsesTheMostDerivedRegisteredClass) {
  // A native of an unregistered subclass of LabelledCounter gets the LabelledCounter class.
  struct Unregistered : LabelledCounter {};
  // Held as a Counter*, so the static type cannot lead to label(). The class has to come from the
  // runtime type, settling on LabelledCounter as the nearest registered base.
  Counter* native = new Unregistered();
  JS::RootedObject obj(cx(), jsb::getOrCreateObject(cx(), native));
  ASSERT_TRUE(obj);
  setGlobal("u", obj);
  EXPECT_EQ(value("u.label()"), "labelled");
  EXPECT_EQ(value("u instanceof Test.LabelledCounter"), "true");
  native->release();
}

TEST_F(LifetimeTest, NativeReturnedToScriptIsTheSameObjectEachTime) {
  LabelledCounter* native = new LabelledCounter();
  JS::RootedObject obj(cx(), jsb::getOrCreateObject(cx(), native));
  setGlobal("a", obj);
  // The same native asked for through its base pointer. If the lookup depended on the static type,
  // a and b would be two objects and === would fail.
  setGlobal("b", jsb::getOrCreateObject(cx(), static_cast<Counter*>(native)));
  EXPECT_EQ(value("a === b"), "true");
  native->release();
}

TEST_F(LifetimeTest, NullNativeGivesNull) {
  EXPECT_EQ(jsb::getOrCreateObject(cx(), static_cast<Counter*>(nullptr)), nullptr);
}

TEST_F(LifetimeTest, CtorHookAndConstructorsRootTheirObjects) {
  // Taken first, because the checks below compare against it: one more root after the constructor,
  // the same number again once the counter has died.
  size_t before = jsb::rootCount("Counter");
  EXPECT_EQ(value("var k = new Test.Counter(); typeof k"), "object");
  EXPECT_EQ(jsb::rootCount("Counter"), before + 1);
  EXPECT_EQ(value("new Test.Conversions(); 1"), "1");
  EXPECT_GE(jsb::rootCount(""), 1u);  // the open constructor's unnamed root
  endFrame();                         // the counter dies: its root goes with it
  EXPECT_EQ(jsb::rootCount("Counter"), before);
}

TEST_F(LifetimeTest, ExtendRunsCtorWithSuperAndSurvivesGc) {
  // The ctor links the native through _super(), then add(5) reaches the override, which passes 5 *
  // 2 to Counter's own add. The value is therefore 10, and twice() gives 20 further down.
  EXPECT_EQ(value("var Sub = Test.Counter.extend({"
                  "  ctor: function (start) { this._super(); this.extra = start; this.add(start); },"
                  "  add: function (n) { return this._super(n * 2); },"
                  "  twice: function () { return this.value() * 2; }"
                  "});"
                  "var s = new Sub(5); s.value()"),
            "10");
  Counter* native = nativeOfGlobal<Counter>("s");
  ASSERT_NE(native, nullptr);
  native->retain();
  endFrame();

  // Only the root registry keeps the subclass object alive once the script drops it.
  EXPECT_EQ(value("var weak = s; s = null; 1"), "1");
  host()->forceGC();
  host()->forceGC();
  // In order: extra as the ctor stored it, twice() as 10 * 2, the prototype chain through Sub to
  // Test.Counter, and constructor naming Sub rather than its base.
  EXPECT_EQ(value("weak.extra + ',' + weak.twice() + ',' + (weak instanceof Test.Counter) + ','"
                  " + (weak instanceof Sub) + ',' + (weak.constructor === Sub)"),
            "5,20,true,true,true");
  // _super is there for the length of an overriding call and must not remain on the object, even
  // after the ctor called another override from inside itself.
  EXPECT_EQ(value("typeof weak._super"), "undefined");
  native->release();
  EXPECT_EQ(error("weak.twice()"), "Invalid Native Object");
}

TEST_F(LifetimeTest, RootedSubclassObjectIsFoundAfterGcWithoutScriptReferences) {
  // The new object is never stored, so no variable reaches it after the snippet. No frame has
  // ended either, so the native still lives and its root has to hold the object.
  EXPECT_EQ(value("var Tagged = Test.Counter.extend({ ctor: function () {"
                  "  this._super(); this.tag = 'kept'; } });"
                  "(function () { new Tagged(); })(); 1"),
            "1");
  Counter* native = Counter::last();
  ASSERT_NE(native, nullptr);
  host()->forceGC();
  host()->forceGC();
  JSObject* obj = jsb::findObjectFor(native);
  ASSERT_NE(obj, nullptr);
  setGlobal("found", obj);
  // tag and the Tagged prototype belong to the object the ctor ran on; one made anew from the
  // native would lack both.
  EXPECT_EQ(value("found.tag + ',' + (found instanceof Tagged)"), "kept,true");
}

TEST_F(LifetimeTest, ExtendOfExtendChainsSuperCalls) {
  // B runs first and passes 1 * 10 to A, which passes 10 + 1 to Counter, giving 11. The opposite
  // order would give 20.
  EXPECT_EQ(value("var A = Test.Counter.extend({ add: function (n) { return this._super(n + 1); } });"
                  "var B = A.extend({ add: function (n) { return this._super(n * 10); } });"
                  "var b = new B(); b.add(1)"),
            "11");
  EXPECT_EQ(value("b instanceof A"), "true");
}

TEST_F(LifetimeTest, ExtendWithoutNativeCtorLeavesNoNative) {
  // This ctor never calls _super(), so no native is linked: construction succeeds and the first
  // native method throws.
  EXPECT_EQ(error("var Bare = Test.Counter.extend({ ctor: function () { this.x = 1; } });"
                  "new Bare().add(1)"),
            "Invalid Native Object");
}

TEST_F(LifetimeTest, ExtendOfNonEngineClass) {
  EXPECT_EQ(value("var M = Zyn.Math.extend({ ctor: function () { this._super(); this.t = 3; } });"
                  "var m = new M(); m.autorelease(); m.t"),
            "3");
  host()->forceGC();
  EXPECT_EQ(value("m.autorelease() === undefined"), "true");
}

TEST_F(LifetimeTest, ClassSyntaxSubclassKeepsItsPrototype) {
  // The base constructor has to take the prototype from new.target. With Counter's own prototype
  // the new object would have no twice(); with the right one the result is (0 + 1) * 2.
  EXPECT_EQ(value("class C2 extends Test.Counter { twice() { return this.add(1) * 2; } }"
                  "new C2().twice()"),
            "2");
}

TEST_F(LifetimeTest, RelinkingAnObjectDropsTheOldLink) {
  // Calling ctor() on a linked object gives it a second native: the 7 stays behind in the first
  // and the new one starts at 0. Both must be gone after endFrame.
  EXPECT_EQ(value("var r = new Test.Counter(); r.add(7); r.ctor(); r.value()"), "0");
  endFrame();
  EXPECT_EQ(Counter::live(), 0);
  EXPECT_EQ(error("r.value()"), "Invalid Native Object");
}

TEST_F(LifetimeTest, ShutdownUnlinksEverything) {
  EXPECT_EQ(value("var q = new Test.Counter(); 1"), "1");
  Counter* native = nativeOfGlobal<Counter>("q");
  ASSERT_NE(native, nullptr);
  // The extra reference carries the native past the shutdown, so it is destroyed when its script
  // context no longer exists.
  native->retain();
  EXPECT_GT(jsb::proxyCount(), 0u);
  host()->shutdown();
  EXPECT_EQ(jsb::proxyCount(), 0u);
  EXPECT_EQ(jsb::rootCount(), 0u);
  native->release();  // the destroy listener is gone: nothing touches the old context
  endFrame();
  EXPECT_EQ(Counter::live(), 0);
  ASSERT_TRUE(host()->start());
  EXPECT_EQ(value("new Test.Counter().add(1)"), "1");
}

TEST_F(LifetimeTest, WeakObjectRefFollowsAndForgets) {
  jsb::WeakObjectRef ref;
  {
    JS::RootedObject obj(cx(), JS_NewPlainObject(cx()));
    ref.reset(obj);
    // obj is rooted, so the collection may move it but not free it; ref has to show the new
    // address.
    host()->forceGC();
    EXPECT_EQ(ref.get(), obj.get());
  }
  // The root ended with the block, so this collection frees the object and ref must read null
  // rather than a stale pointer.
  host()->forceGC();
  EXPECT_EQ(ref.get(), nullptr);
}

TEST_F(LifetimeTest, UnrootedProxyIsForgottenWhenItsObjectDies) {
  Counter* native = new Counter();
  {
    JS::RootedObject obj(cx(), jsb::getOrCreateObject(cx(), native));
    ASSERT_TRUE(obj);
    // Roots are filed under the canonical pointer, hence the conversion. Without its root the
    // object is held by nothing once the block ends, while the native lives on.
    jsb::removeRootsOf(jsb::canonicalPointer(native));
  }
  host()->forceGC();
  EXPECT_EQ(jsb::findObjectFor(native), nullptr);
  // The dead object's entry is gone, so the still living native gets a new object.
  JS::RootedObject again(cx(), jsb::getOrCreateObject(cx(), native));
  EXPECT_TRUE(again);
  native->release();
}

// Methods added to a registered class: the hand-written kind is read-only, permanent and not
// enumerable; the table kind keeps its entry's flags and leaves a method of the class's own
// table alone; a class that is not registered gets nothing, with one log line.
bool answer42(JSContext*, unsigned argc, JS::Value* vp) {
  // Ignores its arguments, so a 42 in a result shows that this function ran and not a method of
  // the class.
  JS::CallArgsFromVp(argc, vp).rval().setInt32(42);
  return true;
}
struct NeverBound {};

TEST_F(LifetimeTest, AddedMethodsGetTheAttributesOfTheirKind) {
  // Both lists go in as HandWritten and come out with all three attributes false, although their
  // flags differ (kMethodFlags here, 0 for the statics): the kind decides, not the entry.
  static const JSFunctionSpec hand[] = {JS_FN("handMade", answer42, 1, jsb::kMethodFlags), JS_FS_END};
  static const JSFunctionSpec handStatics[] = {JS_FN("makeOne", answer42, 2, 0), JS_FS_END};
  static const JSFunctionSpec entries[] = {JS_FN("add", answer42, 1, jsb::kMethodFlags),
                                           JS_FN("tableMade", answer42, 0, jsb::kMethodFlags), JS_FS_END};
  EXPECT_TRUE(jsb::addMethods<Counter>(cx(), "Counter", hand, handStatics, jsb::AddedAs::HandWritten));
  EXPECT_TRUE(jsb::addMethods<Counter>(cx(), "Counter", entries, nullptr, jsb::AddedAs::TableEntryUnlessDefined));
  auto attrs = [&](const std::string& target, const std::string& name) {
    return value("var d = Object.getOwnPropertyDescriptor(" + target + ", '" + name +
                 "'); [d.writable, d.enumerable, d.configurable].join()");
  };
  EXPECT_EQ(attrs("Test.Counter.prototype", "handMade"), "false,false,false");
  EXPECT_EQ(attrs("Test.Counter", "makeOne"), "false,false,false");
  EXPECT_EQ(attrs("Test.Counter.prototype", "tableMade"), "true,true,false");
  // 42 here would mean that the table entry had replaced Counter's add.
  EXPECT_EQ(value("new Test.Counter().add(3)"), "3") << "the class's own method stays";
  // 42 from handMade() plus 2, the argument count given for makeOne, which scripts see as its
  // length.
  EXPECT_EQ(value("new Test.Counter().handMade() + Test.Counter.makeOne.length"), "44");

  android_log::Capture log;
  // The log line names the first entry of the list, so hand must begin with handMade for the text
  // below to match.
  EXPECT_FALSE(jsb::addMethods<NeverBound>(cx(), "NeverBound", hand, nullptr, jsb::AddedAs::HandWritten));
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.has("jsb: NeverBound is not registered; its handMade and the rest are missing"));
  endFrame();
}

}  // namespace
