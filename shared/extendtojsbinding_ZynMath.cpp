// Script class `Zyn.Math` over ZynMath: no parent, open constructor.
#include "Classes/common/ZynMath.h"
#include "engine/script/ClassBinding.h"
#include "shared/extendtojsbinding.h"

namespace jsb = engine::jsb;

// The class record and the prototype of the class (the prototype is valid while the script
// host runs; it is the type table's rooted entry).
JSClass* jsb_ZynMath_class = nullptr;
JS::PersistentRootedObject* jsb_ZynMath_prototype = nullptr;

namespace {

const jsb::ClassSpec kZynMathSpec = {"Math", "ZynMath", "shared/extendtojsbinding",
                                     "js_extendtojsbinding_ZynMath_"};

}  // namespace

void js_extendtojsbinding_ZynMath_finalize(JS::GCContext* gcx, JSObject* obj) {
  jsb::emptyFinalize<ZynMath>(gcx, obj);
}

bool js_extendtojsbinding_ZynMath_ctor(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::ctorHook<ZynMath>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynMath_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::openConstructor<ZynMath>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynMath_autorelease(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::method<ZynMath, &ZynMath::autorelease>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynMath_loadFormulaToMap(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::staticMethod<ZynMath, &ZynMath::loadFormulaToMap>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynMath_clearFormula(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::staticMethod<ZynMath, &ZynMath::clearFormula>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynMath_getValue(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::staticOverloads<
      ZynMath, static_cast<double (*)(std::string, int)>(&ZynMath::getValue),
      static_cast<double (*)(std::string, int, int)>(&ZynMath::getValue),
      static_cast<double (*)(std::string, int, int, int)>(&ZynMath::getValue)>(cx, argc, vp);
}

void js_register_extendtojsbinding_ZynMath(JSContext* cx, JS::HandleObject ns) {
  static const JSFunctionSpec methods[] = {
      JSB_NATIVE("autorelease", js_extendtojsbinding_ZynMath_autorelease, 0),
      JSB_NATIVE("ctor", js_extendtojsbinding_ZynMath_ctor, 0),
      JS_FS_END};
  static const JSFunctionSpec statics[] = {
      JSB_NATIVE("loadFormulaToMap", js_extendtojsbinding_ZynMath_loadFormulaToMap, 3),
      JSB_NATIVE("clearFormula", js_extendtojsbinding_ZynMath_clearFormula, 0),
      JSB_NATIVE("getValue", js_extendtojsbinding_ZynMath_getValue, 2),
      JS_FS_END};
  JSObject* proto = jsb::registerClassWithFinalizer<ZynMath>(
      cx, ns, kZynMathSpec, js_extendtojsbinding_ZynMath_constructor, methods, statics,
      js_extendtojsbinding_ZynMath_finalize);
  if (!proto) return;
  jsb::TypeRecord* record = jsb::typeRecordOf<ZynMath>();
  jsb_ZynMath_class = &record->jsClass;
  jsb_ZynMath_prototype = record->proto;
}
