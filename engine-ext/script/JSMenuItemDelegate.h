// JSMenuItemDelegate: a menu item's selection delegate served by a script object. Each selection
// change calls the object's "selectMenuItemCallback"(item, selected) when the object defines it
// and the item has a script object; the answer is not used. Made by the script method
// `setDelegate` of menu items, then owned by the item.
// Thread safety: GL thread only.
#pragma once

#include "engine-ext/script/ScriptDelegate.h"
#include "engine/2d/MenuItem.h"

namespace engine::jsb {

class JSMenuItemDelegate : public MenuItemDelegate, public ScriptDelegate {
 public:
  JSMenuItemDelegate(JSContext* cx, JS::HandleObject object) : ScriptDelegate(cx, object) {}
  void selectMenuItemCallback(MenuItem* item, bool selected) override;
};

// Defines `setDelegate` on the menu item's script prototype (read-only, permanent).
void registerMenuItemDelegateMethods(JSContext* cx, JS::HandleObject global);

}  // namespace engine::jsb
