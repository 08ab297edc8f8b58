// Script class `Zyn.Math` over ZynMath: no parent, open constructor.
#include "Classes/common/ZynMath.h"
#include "engine/script/ClassBinding.h"
#include "shared/extendtojsbinding.h"

namespace jsb = engine::jsb;

// The class record and the prototype of the class (the prototype is valid while the script
// host runs; it is the type table's rooted entry).
JSClass* jsb_ZynMath_class = nullptr;
// Starts null, like the class record above; js_register_extendtojsbinding_ZynMath passes both
// addresses to registerNamedClass, so neither may be dereferenced before that has run.
JS::PersistentRootedObject* jsb_ZynMath_prototype = nullptr;

namespace {

// Scripts see the name "Math" while the native class is ZynMath. The last string is the common
// start of the function names that the macros below generate, so keep the two in step.
const jsb::ClassSpec kZynMathSpec = {"Math", "ZynMath", "shared/extendtojsbinding",
                                     "js_extendtojsbinding_ZynMath_"};

}  // namespace

// getValue has three overloads, so a bare &ZynMath::getValue would be ambiguous; the casts name
// the forms with one, two and three ints after the string.
JSB_DEFINE_FINALIZE(extendtojsbinding, ZynMath)
JSB_DEFINE_CTOR_HOOK(extendtojsbinding, ZynMath)
JSB_DEFINE_CONSTRUCTOR(extendtojsbinding, ZynMath, ::engine::jsb::openConstructor<ZynMath>)
JSB_DEFINE_METHOD(extendtojsbinding, ZynMath, autorelease, &ZynMath::autorelease)
JSB_DEFINE_STATIC(extendtojsbinding, ZynMath, loadFormulaToMap, &ZynMath::loadFormulaToMap)
JSB_DEFINE_STATIC(extendtojsbinding, ZynMath, clearFormula, &ZynMath::clearFormula)
JSB_DEFINE_STATIC_OVERLOADS(extendtojsbinding, ZynMath, getValue,
    static_cast<double (*)(std::string, int)>(&ZynMath::getValue),
    static_cast<double (*)(std::string, int, int)>(&ZynMath::getValue),
    static_cast<double (*)(std::string, int, int, int)>(&ZynMath::getValue))

void js_register_extendtojsbinding_ZynMath(JSContext* cx, JS::HandleObject ns) {
  static const JSFunctionSpec methods[] = {
      JSB_NATIVE("autorelease", js_extendtojsbinding_ZynMath_autorelease, 0),
      JSB_NATIVE("ctor", js_extendtojsbinding_ZynMath_ctor, 0),
      JS_FS_END};
  // The number is the script function's length, not a limit: getValue states 2, its shortest form,
  // though it also has forms with 3 and 4 arguments.
  static const JSFunctionSpec statics[] = {
      JSB_NATIVE("loadFormulaToMap", js_extendtojsbinding_ZynMath_loadFormulaToMap, 3),
      JSB_NATIVE("clearFormula", js_extendtojsbinding_ZynMath_clearFormula, 0),
      JSB_NATIVE("getValue", js_extendtojsbinding_ZynMath_getValue, 2),
      JS_FS_END};
  if (!jsb::registerNamedClass<ZynMath>(cx, ns, kZynMathSpec, js_extendtojsbinding_ZynMath_constructor,
                                  methods, statics, js_extendtojsbinding_ZynMath_finalize,
                                  &jsb_ZynMath_class, &jsb_ZynMath_prototype))
    return;
}
