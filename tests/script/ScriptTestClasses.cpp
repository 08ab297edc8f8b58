/*
 * Binds the native test classes to script under the namespace `Test`. Each class has a spec with
 * its names and tables of its script functions, and registerTestClasses hands these to the binding
 * layer together with a constructor. Counter is registered before LabelledCounter, which names it
 * as its parent and gets add and value through its prototype.
 */
#include "script/ScriptTestClasses.h"

#include "engine/script/ClassBinding.h"

namespace jsb = engine::jsb;

namespace scripttest {

namespace {

const jsb::ClassSpec kConversionsSpec = {"Conversions", "Conversions", "tests/script",
                                         "js_test_Conversions_"};
const jsb::ClassSpec kCounterSpec = {"Counter", "Counter", "tests/script", "js_test_Counter_"};
const jsb::ClassSpec kLabelledSpec = {"LabelledCounter", "LabelledCounter", "tests/script",
                                      "js_test_LabelledCounter_"};

// The table is passed as a bare pointer, so JS_FS_END must stay last to mark its end. The
// overloads of pick give different results, which shows the one chosen: pick(3) is 3, while
// pick(3, 4) is 3 * 100 + 4 = 304.
const JSFunctionSpec kConversionStatics[] = {
    JSB_STATIC("int32", Conversions, &Conversions::int32, 1),
    JSB_STATIC("uint32", Conversions, &Conversions::uint32, 1),
    JSB_STATIC("uint16", Conversions, &Conversions::uint16, 1),
    JSB_STATIC("byte", Conversions, &Conversions::byte, 1),
    JSB_STATIC("number", Conversions, &Conversions::number, 1),
    JSB_STATIC("single", Conversions, &Conversions::single, 1),
    JSB_STATIC("boolean", Conversions, &Conversions::boolean, 1),
    JSB_STATIC("text", Conversions, &Conversions::text, 1),
    JSB_STATIC("textBytes", Conversions, &Conversions::textBytes, 1),
    JSB_STATIC("int64", Conversions, &Conversions::int64, 1),
    JSB_STATIC("int64AsNumber", Conversions, &Conversions::int64AsNumber, 1),
    JSB_STATIC("int64FromNumber", Conversions, &Conversions::int64FromNumber, 1),
    JSB_STATIC("sum3", Conversions, &Conversions::sum3, 3),
    JSB_STATIC_OVERLOADS("pick", Conversions, 1, &Conversions::pick1, &Conversions::pick2),
    JS_FS_END};

const JSFunctionSpec kCounterMethods[] = {
    JSB_METHOD("add", Counter, &Counter::add, 1),
    JSB_METHOD("value", Counter, &Counter::value, 0),
    JSB_CTOR_HOOK(Counter),
    JS_FS_END};
const JSFunctionSpec kCounterStatics[] = {
    JSB_STATIC("make", Counter, &Counter::make, 0),
    JS_FS_END};

// Holds only what LabelledCounter adds. addFrom accepts a plain Counter while addFromLabelled
// wants the derived class, so the pair tests the check on object arguments.
const JSFunctionSpec kLabelledMethods[] = {
    JSB_METHOD("label", LabelledCounter, &LabelledCounter::label, 0),
    JSB_METHOD("addFrom", LabelledCounter, &LabelledCounter::addFrom, 1),
    JSB_METHOD("addFromLabelled", LabelledCounter, &LabelledCounter::addFromLabelled, 1),
    JSB_CTOR_HOOK(LabelledCounter),
    JS_FS_END};
// Its own make replaces Counter's, so the factory creates the derived class.
const JSFunctionSpec kLabelledStatics[] = {
    JSB_STATIC("make", LabelledCounter, &LabelledCounter::make, 0),
    JS_FS_END};

}  // namespace

void registerTestClasses(JSContext* cx, JS::HandleObject global) {
  // The namespace stays rooted because each registration below allocates and may trigger a
  // collection.
  JS::RootedObject ns(cx, jsb::findOrCreateNamespace(cx, global, "Test"));
  // Conversions has no instance methods, hence the null method table; everything it offers is
  // static.
  jsb::registerClass<Conversions>(cx, ns, kConversionsSpec, jsb::openConstructor<Conversions>,
                                  nullptr, kConversionStatics);
  jsb::registerClass<Counter>(cx, ns, kCounterSpec, jsb::countedConstructor<Counter, 0>,
                              kCounterMethods, kCounterStatics);
  jsb::registerClass<LabelledCounter, Counter>(cx, ns, kLabelledSpec,
                                               jsb::countedConstructor<LabelledCounter, 0>,
                                               kLabelledMethods, kLabelledStatics);
}

}  // namespace scripttest
