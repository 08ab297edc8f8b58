// Script class `Zyn.VexaMovieClip` over VexaMovieClip: parent the engine's sprite class,
// counted constructor. Clips meant to be shown come from the static create; `new` and the
// "ctor" hook make a clip without a skeleton, whose operations do nothing.
#include "Classes/skeleton/VexaMovieClip.h"
#include "engine/2d/Sprite.h"
#include "engine/script/ClassBinding.h"
#include "shared/extendtojsbinding.h"
#include "shared/extendtojsbinding_methods.h"

namespace jsb = engine::jsb;

// Null until registration, which receives the address of this pointer and of the prototype pointer
// below.
JSClass* jsb_VexaMovieClip_class = nullptr;
JS::PersistentRootedObject* jsb_VexaMovieClip_prototype = nullptr;

namespace {

// Script name and native name are the same here; the last string is the prefix shared by the
// functions the macros define.
const jsb::ClassSpec kVexaMovieClipSpec = {"VexaMovieClip", "VexaMovieClip", "shared/extendtojsbinding",
                                           "js_extendtojsbinding_VexaMovieClip_"};

}  // namespace

JSB_DEFINE_FINALIZE(extendtojsbinding, VexaMovieClip)
JSB_DEFINE_CONSTRUCTOR(extendtojsbinding, VexaMovieClip, ::engine::jsb::countedConstructor<VexaMovieClip, 0>)

// The setters are virtual in the native class, so wing clips behave like their class.
JSB_DEFINE_LISTED(extendtojsbinding, VexaMovieClip, ZYN_VEXAMOVIECLIP_METHODS)

void js_register_extendtojsbinding_VexaMovieClip(JSContext* cx, JS::HandleObject ns) {
  static const JSFunctionSpec methods[] = {JSB_LISTED_METHODS(extendtojsbinding, VexaMovieClip, ZYN_VEXAMOVIECLIP_METHODS) JS_FS_END};
  static const JSFunctionSpec statics[] = {JSB_LISTED_STATICS(extendtojsbinding, VexaMovieClip, ZYN_VEXAMOVIECLIP_METHODS) JS_FS_END};
  if (!jsb::registerNamedClass<VexaMovieClip, engine::Sprite>(cx, ns, kVexaMovieClipSpec, js_extendtojsbinding_VexaMovieClip_constructor,
                                  methods, statics, js_extendtojsbinding_VexaMovieClip_finalize,
                                  &jsb_VexaMovieClip_class, &jsb_VexaMovieClip_prototype))
    return;
}
