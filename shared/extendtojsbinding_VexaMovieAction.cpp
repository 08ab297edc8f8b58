// Script class `Zyn.VexaMovieAction` over VexaMovieAction: parent the engine's interval action
// class, counted constructor, no "ctor" hook and no instance methods of its own. The static
// create takes the clip, the action name and optionally resetFrame and a frame count.
#include "Classes/skeleton/VexaMovieAction.h"
#include "Classes/skeleton/VexaMovieClip.h"
#include "engine/actions/ActionInterval.h"
#include "engine/script/ClassBinding.h"
#include "shared/extendtojsbinding.h"
#include "shared/extendtojsbinding_methods.h"

#include <string>

namespace jsb = engine::jsb;

JSClass* jsb_VexaMovieAction_class = nullptr;
JS::PersistentRootedObject* jsb_VexaMovieAction_prototype = nullptr;

namespace {

const jsb::ClassSpec kVexaMovieActionSpec = {"VexaMovieAction", "VexaMovieAction", "shared/extendtojsbinding",
                                             "js_extendtojsbinding_VexaMovieAction_"};

}  // namespace

JSB_DEFINE_FINALIZE(extendtojsbinding, VexaMovieAction)
JSB_DEFINE_CONSTRUCTOR(extendtojsbinding, VexaMovieAction, ::engine::jsb::countedConstructor<VexaMovieAction, 0>)

// The overload is chosen by the count (2, 3 or 4). The clip must be a clip ("Invalid Native
// Object" otherwise); a failed conversion of the other arguments is "wrong number of arguments".
JSB_DEFINE_LISTED(extendtojsbinding, VexaMovieAction, ZYN_VEXAMOVIEACTION_METHODS)

void js_register_extendtojsbinding_VexaMovieAction(JSContext* cx, JS::HandleObject ns) {
  static const JSFunctionSpec statics[] = {JSB_LISTED_STATICS(extendtojsbinding, VexaMovieAction, ZYN_VEXAMOVIEACTION_METHODS) JS_FS_END};
  if (!jsb::registerNamedClass<VexaMovieAction, engine::ActionInterval>(cx, ns, kVexaMovieActionSpec, js_extendtojsbinding_VexaMovieAction_constructor,
                                  nullptr, statics, js_extendtojsbinding_VexaMovieAction_finalize,
                                  &jsb_VexaMovieAction_class, &jsb_VexaMovieAction_prototype))
    return;
}
