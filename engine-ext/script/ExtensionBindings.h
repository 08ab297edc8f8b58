// The engine's binding sets with the script additions of this folder joined to them: the
// registration every script host of the game (and of tests) starts with.
//
//   engine::jsb::addEngineBindingSetsWithExtensions(host);   // then Zyn, qx, ...
//
// The additions join their sets in the order of the list in ExtensionBindings.cpp, once per
// process; then the engine's eight set callbacks are added to `host` (addEngineBindingSets).
// Thread safety: GL thread only.
#pragma once

#include <jsapi.h>

namespace engine {
class ScriptHost;
}

namespace engine::jsb {

void addEngineBindingSetsWithExtensions(ScriptHost* host);

// The registrations of this folder that the list names (the delegates' setDelegate methods are
// declared with their delegates).
void registerLabelDelegateMethods(JSContext* cx, JS::HandleObject global);    // JSB_RichTextLabelDelegate.cpp
void js_register_engine_extension_KRTTableView(JSContext* cx, JS::HandleObject global);         // KRTTableViewBindings.cpp
void js_register_engine_extension_manual_KRTTableView(JSContext* cx, JS::HandleObject global);  // KRTTableViewBindings.cpp
void registerTableViewManual(JSContext* cx, JS::HandleObject global);         // TableViewScriptBindings.cpp

}  // namespace engine::jsb
