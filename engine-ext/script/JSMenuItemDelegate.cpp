/*
 * Passes a menu item's selection changes to the held script object and provides the registration
 * that gives menu items their `setDelegate`.
 */
#include "engine-ext/script/JSMenuItemDelegate.h"

#include "engine-ext/script/DelegateInstall.h"
#include "engine/script/EngineBindings.h"

namespace engine::jsb {

void JSMenuItemDelegate::selectMenuItemCallback(MenuItem* item, bool selected) {
  JSContext* cx = context();
  JSObject* itemObj = findObjectFor(item);
  if (!cx || !itemObj) return;  // an item without a script object never calls its script delegate
  JS::RootedValueArray<2> args(cx);
  // Storing the raw pointer in the rooted array keeps it valid if the script call triggers a
  // garbage collection.
  args[0].setObject(*itemObj);
  args[1].setBoolean(selected);
  JS::RootedValue ignored(cx);
  call("selectMenuItemCallback", args, &ignored);
}

void registerMenuItemDelegateMethods(JSContext* cx, JS::HandleObject) {
  static const JSFunctionSpec fns[] = {
      JSB_ADDED("setDelegate", (setScriptDelegate<MenuItem, JSMenuItemDelegate>), 2), JS_FS_END};
  addMethods<MenuItem>(cx, "MenuItem", fns, nullptr, AddedAs::HandWritten);
}

}  // namespace engine::jsb
