// The script namespace `qx`: the platform manager's functions for the scripts.
//
// register_all_qx is a registration callback of the script host (the tenth and last binding
// set). It finds the global property "qx" (a plain object is created when it is undefined; an
// existing value is reused as an object), defines the namespace functions IsDebug() -> false and
// BuildTarget() -> 0, and registers the class PlatformManager with its 19 static functions.
//
// Thread safety: GL thread only (inside the script host's start, and script calls).
#pragma once

#include <jsapi.h>

void register_all_qx(JSContext* cx, JS::HandleObject global);

// The class qx.PlatformManager in the namespace object `qx`.
void js_register_PlatformManager(JSContext* cx, JS::HandleObject qx);
