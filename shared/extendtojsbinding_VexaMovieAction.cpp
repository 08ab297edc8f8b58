// Script class `Zyn.VexaMovieAction` over VexaMovieAction: parent the engine's interval action
// class, counted constructor, no "ctor" hook and no instance methods of its own. The static
// create takes the clip, the action name and optionally resetFrame and a frame count.
#include "Classes/skeleton/VexaMovieAction.h"
#include "Classes/skeleton/VexaMovieClip.h"
#include "engine/actions/ActionInterval.h"
#include "engine/script/ClassBinding.h"
#include "shared/extendtojsbinding.h"

#include <string>

namespace jsb = engine::jsb;

JSClass* jsb_VexaMovieAction_class = nullptr;
JS::PersistentRootedObject* jsb_VexaMovieAction_prototype = nullptr;

namespace {

const jsb::ClassSpec kVexaMovieActionSpec = {"VexaMovieAction", "VexaMovieAction", "shared/extendtojsbinding",
                                             "js_extendtojsbinding_VexaMovieAction_"};

}  // namespace

void js_extendtojsbinding_VexaMovieAction_finalize(JS::GCContext* gcx, JSObject* obj) {
  jsb::emptyFinalize<VexaMovieAction>(gcx, obj);
}

bool js_extendtojsbinding_VexaMovieAction_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::countedConstructor<VexaMovieAction, 0>(cx, argc, vp);
}

// The overload is chosen by the count (2, 3 or 4). The clip must be a clip ("Invalid Native
// Object" otherwise); a failed conversion of the other arguments is "wrong number of arguments".
bool js_extendtojsbinding_VexaMovieAction_create(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::staticOverloads<
      VexaMovieAction,
      static_cast<VexaMovieAction* (*)(VexaMovieClip*, std::string)>(&VexaMovieAction::create),
      static_cast<VexaMovieAction* (*)(VexaMovieClip*, std::string, bool)>(&VexaMovieAction::create),
      static_cast<VexaMovieAction* (*)(VexaMovieClip*, std::string, bool, unsigned int)>(&VexaMovieAction::create)>(
      cx, argc, vp);
}

void js_register_extendtojsbinding_VexaMovieAction(JSContext* cx, JS::HandleObject ns) {
  static const JSFunctionSpec statics[] = {
      JSB_NATIVE("create", js_extendtojsbinding_VexaMovieAction_create, 2),
      JS_FS_END};
  JSObject* proto = jsb::registerClassWithFinalizer<VexaMovieAction, engine::ActionInterval>(
      cx, ns, kVexaMovieActionSpec, js_extendtojsbinding_VexaMovieAction_constructor, nullptr, statics,
      js_extendtojsbinding_VexaMovieAction_finalize);
  if (!proto) return;
  jsb::TypeRecord* record = jsb::typeRecordOf<VexaMovieAction>();
  jsb_VexaMovieAction_class = &record->jsClass;
  jsb_VexaMovieAction_prototype = record->proto;
}
