/*
 * Adds this folder's registrations to binding sets shared by the whole process, then attaches
 * those sets to the given host. The static initializer runs once, so a second host reuses the
 * joined sets without adding duplicates.
 */
#include "engine-ext/script/ExtensionBindings.h"

#include "engine-ext/script/JSEditBoxDelegate.h"
#include "engine-ext/script/JSMenuItemDelegate.h"
#include "engine-ext/script/JSTextFieldDelegate.h"
#include "engine/script/EngineBindings.h"

namespace engine::jsb {

void addEngineBindingSetsWithExtensions(ScriptHost* host) {
  // Each runs inside its set's callback, after the set's own classes, in this order.
  static const bool joined = [] {
    addToBindingSet(BindingSet::Extension, js_register_engine_extension_KRTTableView);
    addToBindingSet(BindingSet::Manual, registerMenuItemDelegateMethods);
    addToBindingSet(BindingSet::Manual, registerTextFieldDelegateMethods);
    addToBindingSet(BindingSet::ExtensionManual, registerLabelDelegateMethods);
    addToBindingSet(BindingSet::ExtensionManual, registerEditBoxDelegateMethods);
    // Puts `create` on the class that the Extension entry above registers, so it relies on that
    // class existing.
    addToBindingSet(BindingSet::ExtensionManual, js_register_engine_extension_manual_KRTTableView);
    addToBindingSet(BindingSet::ExtensionManual, registerTableViewManual);
    return true;
  }();
  (void)joined;
  addEngineBindingSets(host);
}

}  // namespace engine::jsb
