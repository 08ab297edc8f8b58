// Script class `Zyn.VexaMovieClip` over VexaMovieClip: parent the engine's sprite class,
// counted constructor. Clips meant to be shown come from the static create; `new` and the
// "ctor" hook make a clip without a skeleton, whose operations do nothing.
#include "Classes/skeleton/VexaMovieClip.h"
#include "engine/2d/Sprite.h"
#include "engine/script/ClassBinding.h"
#include "shared/extendtojsbinding.h"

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

// Defines the finalizer, the "ctor" hook and the constructor under the names that the registration
// uses. The template argument 0 is the number of arguments the constructor expects.
JSB_DEFINE_FINALIZE(extendtojsbinding, VexaMovieClip)
JSB_DEFINE_CTOR_HOOK(extendtojsbinding, VexaMovieClip)
JSB_DEFINE_CONSTRUCTOR(extendtojsbinding, VexaMovieClip, ::engine::jsb::countedConstructor<VexaMovieClip, 0>)

// The setters are virtual in the native class, so wing clips behave like their class.
JSB_DEFINE_METHOD(extendtojsbinding, VexaMovieClip, setScaleX, &VexaMovieClip::setScaleX)
JSB_DEFINE_METHOD(extendtojsbinding, VexaMovieClip, setScaleY, &VexaMovieClip::setScaleY)
JSB_DEFINE_METHOD(extendtojsbinding, VexaMovieClip, SetWingSuit, &VexaMovieClip::SetWingSuit)
JSB_DEFINE_METHOD(extendtojsbinding, VexaMovieClip, setOpacity, &VexaMovieClip::setOpacity)
JSB_DEFINE_METHOD(extendtojsbinding, VexaMovieClip, IsActionExist, &VexaMovieClip::IsActionExist)
JSB_DEFINE_METHOD(extendtojsbinding, VexaMovieClip, ChangePartSuit, &VexaMovieClip::ChangePartSuit)
JSB_DEFINE_METHOD(extendtojsbinding, VexaMovieClip, ChangeSkeSuit, &VexaMovieClip::ChangeSkeSuit)
JSB_DEFINE_METHOD(extendtojsbinding, VexaMovieClip, setColor, &VexaMovieClip::setColor)
JSB_DEFINE_STATIC(extendtojsbinding, VexaMovieClip, create, &VexaMovieClip::create)

void js_register_extendtojsbinding_VexaMovieClip(JSContext* cx, JS::HandleObject ns) {
  // Only the clip's own functions are listed; other names are looked up along the prototype chain,
  // which leads to the sprite class. A name listed here, such as setScaleX, is found before one of
  // the same name further up, so removing a row could silently expose the parent's function.
  static const JSFunctionSpec methods[] = {
      JSB_NATIVE("setScaleX", js_extendtojsbinding_VexaMovieClip_setScaleX, 1),
      JSB_NATIVE("setScaleY", js_extendtojsbinding_VexaMovieClip_setScaleY, 1),
      JSB_NATIVE("SetWingSuit", js_extendtojsbinding_VexaMovieClip_SetWingSuit, 2),
      JSB_NATIVE("setOpacity", js_extendtojsbinding_VexaMovieClip_setOpacity, 1),
      JSB_NATIVE("IsActionExist", js_extendtojsbinding_VexaMovieClip_IsActionExist, 1),
      JSB_NATIVE("ChangePartSuit", js_extendtojsbinding_VexaMovieClip_ChangePartSuit, 2),
      JSB_NATIVE("ChangeSkeSuit", js_extendtojsbinding_VexaMovieClip_ChangeSkeSuit, 3),
      JSB_NATIVE("setColor", js_extendtojsbinding_VexaMovieClip_setColor, 1),
      JSB_NATIVE("ctor", js_extendtojsbinding_VexaMovieClip_ctor, 0),
      JS_FS_END};
  // Static functions belong to the constructor and not to instances: scripts call
  // Zyn.VexaMovieClip.create with two arguments.
  static const JSFunctionSpec statics[] = {
      JSB_NATIVE("create", js_extendtojsbinding_VexaMovieClip_create, 2),
      JS_FS_END};
  // The second template argument names the parent. Its prototype must already be registered at
  // this point, so this call has to come after the engine's own binding sets.
  if (!jsb::registerNamedClass<VexaMovieClip, engine::Sprite>(cx, ns, kVexaMovieClipSpec, js_extendtojsbinding_VexaMovieClip_constructor,
                                  methods, statics, js_extendtojsbinding_VexaMovieClip_finalize,
                                  &jsb_VexaMovieClip_class, &jsb_VexaMovieClip_prototype))
    return;
}
