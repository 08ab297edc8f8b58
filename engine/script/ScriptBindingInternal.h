// Binding-layer lifetime hooks used by the script host only.
#pragma once

#include <jsapi.h>

namespace engine::jsb::internal {

// Starts the tables for a new context (installs the weak-pointer sweep).
void attach(JSContext* cx);
// Unlinks every script object, drops every root, proxy and prototype; the context stays valid
// until the caller destroys it.
void detach();
bool attached();

// The native behind the bootstrap's object creation: an object of the nearest bound class on
// the prototype chain of its argument (a plain object when there is none), with that prototype.
bool newInstanceForPrototype(JSContext* cx, unsigned argc, JS::Value* vp);

}  // namespace engine::jsb::internal
