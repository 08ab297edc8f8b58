/*
 * Turns an edit box's native callbacks into calls on the held script object. All four go through
 * one helper that finds the box's script object, builds the arguments and ignores the answer.
 */
#include "engine-ext/script/JSEditBoxDelegate.h"

#include "engine-ext/script/DelegateInstall.h"
#include "engine/script/EngineBindings.h"
#include "engine/script/ScriptConversions.h"

namespace engine::jsb {

void JSEditBoxDelegate::forward(EditBox* box, const char* name, const std::string* text) {
  JSContext* cx = context();
  JSObject* boxObj = findObjectFor(box);
  if (!cx || !boxObj) return;
  JS::RootedValueArray<2> args(cx);
  // Roots the raw pointer before the string conversion below can trigger a garbage collection.
  args[0].setObject(*boxObj);
  // A failed conversion drops this callback and leaves no exception pending.
  if (text && !string_to_jsstring(cx, *text, args[1])) {
    JS_ClearPendingException(cx);
    return;
  }
  JS::RootedValue ignored(cx);
  // Without text only the first slot is passed, so the script sees one argument, not a trailing
  // undefined.
  if (text)
    call(name, args, &ignored);
  else
    call(name, JS::HandleValueArray::subarray(args, 0, 1), &ignored);
}

void JSEditBoxDelegate::editBoxEditingDidBegin(EditBox* box) { forward(box, "editBoxEditingDidBegin", nullptr); }
void JSEditBoxDelegate::editBoxEditingDidEnd(EditBox* box) { forward(box, "editBoxEditingDidEnd", nullptr); }
void JSEditBoxDelegate::editBoxTextChanged(EditBox* box, const std::string& text) {
  forward(box, "editBoxTextChanged", &text);
}
void JSEditBoxDelegate::editBoxReturn(EditBox* box) { forward(box, "editBoxReturn", nullptr); }

void registerEditBoxDelegateMethods(JSContext* cx, JS::HandleObject) {
  static const JSFunctionSpec fns[] = {
      JSB_ADDED("setDelegate", (setScriptDelegate<EditBox, JSEditBoxDelegate>), 1), JS_FS_END};
  addMethods<EditBox>(cx, "EditBox", fns, nullptr, AddedAs::HandWritten);
}

}  // namespace engine::jsb
