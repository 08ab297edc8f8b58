// Script class `Zyn.Math` over ZynMath: no parent, open constructor.
#include "Classes/common/ZynMath.h"
#include "engine/script/ClassBinding.h"
#include "shared/extendtojsbinding.h"
#include "shared/extendtojsbinding_methods.h"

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

JSB_DEFINE_FINALIZE(extendtojsbinding, ZynMath)
JSB_DEFINE_CONSTRUCTOR(extendtojsbinding, ZynMath, ::engine::jsb::openConstructor<ZynMath>)
JSB_DEFINE_LISTED(extendtojsbinding, ZynMath, ZYN_ZYNMATH_METHODS)

void js_register_extendtojsbinding_ZynMath(JSContext* cx, JS::HandleObject ns) {
  static const JSFunctionSpec methods[] = {JSB_LISTED_METHODS(extendtojsbinding, ZynMath, ZYN_ZYNMATH_METHODS) JS_FS_END};
  static const JSFunctionSpec statics[] = {JSB_LISTED_STATICS(extendtojsbinding, ZynMath, ZYN_ZYNMATH_METHODS) JS_FS_END};
  if (!jsb::registerNamedClass<ZynMath>(cx, ns, kZynMathSpec, js_extendtojsbinding_ZynMath_constructor,
                                  methods, statics, js_extendtojsbinding_ZynMath_finalize,
                                  &jsb_ZynMath_class, &jsb_ZynMath_prototype))
    return;
}
