// ScriptDelegate: the base of every native delegate, data source or adapter that a script object
// implements (a menu item's or text field's delegate, a table view's data source, ...). Each
// concrete delegate is one small class on it that implements the native interface and forwards
// each callback to the script function of the same name:
//
//   class JSMenuItemDelegate : public MenuItemDelegate, public jsb::ScriptDelegate {
//    public:
//     using ScriptDelegate::ScriptDelegate;
//     void onSelected(MenuItem* item) override {
//       JSContext* cx = context();
//       if (!cx) return;                              // the script host has gone
//       JS::RootedValueArray<1> args(cx);
//       jsb::toValue(cx, item, args[0]);
//       JS::RootedValue rval(cx);
//       call("onSelected", args, &rval);              // nothing when it is not defined
//     }
//   };
//
// The script object is held by a root of the binding layer's root registry, named
// "ScriptDelegate": it stays alive (and is followed when the garbage collector moves it) while
// the delegate lives, and is released when the delegate is destroyed. When the script host shuts
// down first, the registry drops the root before the context goes: scriptObject() and context()
// then read null, call() calls nothing, and destroying the delegate later is safe.
//
// Thread safety: GL thread only (the script engine's thread).
#pragma once

#include <jsapi.h>

#include "engine/script/ScriptBinding.h"
#include "engine/script/ScriptCall.h"

namespace engine::jsb {

class ScriptDelegate {
 public:
  // Holds `obj` on the running host's context `cx`; a null `obj` makes a delegate that calls
  // nothing.
  ScriptDelegate(JSContext* cx, JS::HandleObject obj);
  virtual ~ScriptDelegate();
  ScriptDelegate(const ScriptDelegate&) = delete;
  ScriptDelegate& operator=(const ScriptDelegate&) = delete;

  // The script object, or null (none given, or the script host has shut down since).
  JSObject* scriptObject() const;
  // The context of the script object, or null when there is no script object.
  JSContext* context() const;

  // scriptObject()[name](args) when that function is defined (callFunctionIfDefined with
  // OnError::Report: a thrown error goes to the host's error reporter and is cleared).
  // NotDefined without a script object.
  CallResult call(const char* name, const JS::HandleValueArray& args, JS::MutableHandleValue rval) const;

  // The name of the roots that hold delegates' script objects.
  static constexpr const char kRootName[] = "ScriptDelegate";

 private:
  JSContext* m_cx = nullptr;
  RootId m_root = 0;
};

}  // namespace engine::jsb
