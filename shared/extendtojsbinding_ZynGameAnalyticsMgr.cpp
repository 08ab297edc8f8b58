// Script class `Zyn.GameAnalyticsMgr` over ZynGameAnalyticsMgr: no parent, counted constructor
// (0 arguments). Script-made managers are separate from the shared one and start stopped.
#include "Classes/platform/ZynGameAnalyticsMgr.h"
#include "engine/script/ClassBinding.h"
#include "shared/extendtojsbinding.h"
#include "shared/extendtojsbinding_methods.h"

namespace jsb = engine::jsb;

// Null at first; registration is given the address of this pointer and of the next one.
JSClass* jsb_ZynGameAnalyticsMgr_class = nullptr;
// As a persistent root, the object behind this pointer keeps the prototype alive independently of
// what scripts still refer to.
JS::PersistentRootedObject* jsb_ZynGameAnalyticsMgr_prototype = nullptr;

namespace {

using Mgr = ZynGameAnalyticsMgr;

// The two names differ: scripts write Zyn.GameAnalyticsMgr, while the function prefix carries the
// native name ZynGameAnalyticsMgr. The prefix has to stay in step with the macros below, which
// build their function names from the native name, so renaming the script class means changing the
// first string only.
const jsb::ClassSpec kSpec = {"GameAnalyticsMgr", "ZynGameAnalyticsMgr", "shared/extendtojsbinding",
                              "js_extendtojsbinding_ZynGameAnalyticsMgr_"};

// The managers are not engine objects: autorelease has nothing to hand over.
void autoreleaseNothing(Mgr*) {}

}  // namespace

JSB_DEFINE_FINALIZE(extendtojsbinding, ZynGameAnalyticsMgr)
JSB_DEFINE_CONSTRUCTOR(extendtojsbinding, ZynGameAnalyticsMgr, ::engine::jsb::countedConstructor<ZynGameAnalyticsMgr, 0>)
JSB_DEFINE_LISTED(extendtojsbinding, ZynGameAnalyticsMgr, ZYN_ZYNGAMEANALYTICSMGR_METHODS)

void js_register_extendtojsbinding_ZynGameAnalyticsMgr(JSContext* cx, JS::HandleObject ns) {
  static const JSFunctionSpec methods[] = {JSB_LISTED_METHODS(extendtojsbinding, ZynGameAnalyticsMgr, ZYN_ZYNGAMEANALYTICSMGR_METHODS) JS_FS_END};
  static const JSFunctionSpec statics[] = {JSB_LISTED_STATICS(extendtojsbinding, ZynGameAnalyticsMgr, ZYN_ZYNGAMEANALYTICSMGR_METHODS) JS_FS_END};
  if (!jsb::registerNamedClass<Mgr>(cx, ns, kSpec, js_extendtojsbinding_ZynGameAnalyticsMgr_constructor,
                                  methods, statics, js_extendtojsbinding_ZynGameAnalyticsMgr_finalize,
                                  &jsb_ZynGameAnalyticsMgr_class, &jsb_ZynGameAnalyticsMgr_prototype))
    return;
}
