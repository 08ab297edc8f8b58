// Handler types a scene file binds by name: the selector of a menu item and the selector of a
// control (with the control events it answers).
// Thread safety: GL thread only.
#pragma once

#include "engine/base/Ref.h"

namespace engine {

// A menu item's handler: target->*selector(sender), sender being the item.
using MenuSelector = void (Ref::*)(Ref* sender);
// A control's handler: target->*selector(sender, controlEvent).
using ControlSelector = void (Ref::*)(Ref* sender, unsigned int controlEvent);

// Casts a member function of a Ref subclass to the handler type, as resolvers hand them back:
//   return engine::menuSelector(&WebViewLayer::onBtnTouched);
template <class T>
MenuSelector menuSelector(void (T::*handler)(Ref*)) {
  return static_cast<MenuSelector>(handler);
}
template <class T>
ControlSelector controlSelector(void (T::*handler)(Ref*, unsigned int)) {
  return static_cast<ControlSelector>(handler);
}

}  // namespace engine
