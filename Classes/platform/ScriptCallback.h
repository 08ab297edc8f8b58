// Calls of the scripts' global callback functions from native code.
//
// A callback is called only when the script host runs and its global object has a property of
// that name whose value is not undefined; otherwise nothing happens. Errors thrown by the
// callback go to the host's error reporter.
// Thread safety: GL thread only (the script engine's thread).
#pragma once

#include <jsapi.h>

#include <string>

#include "engine/script/ScriptCall.h"

namespace scriptcallback {

// Argument builders for call(): each appends one script value.
struct Args {
  explicit Args(JSContext* context) : cx(context), values(context) {}
  Args& integer(int v);
  Args& text(const std::string& v);  // a script string, also when empty
  Args& value(JS::HandleValue v);
  JSContext* cx;
  JS::RootedValueVector values;
};

// Calls the global function `name` with arguments built by `build(args)`; answers whether it was
// called. `build` runs only when the function is defined (engine/script/ScriptCall's global
// callback rule).
template <typename Build>
bool call(const char* name, Build&& build);

template <typename Build>
bool call(const char* name, Build&& build) {
  return engine::jsb::callGlobalCallback(name, engine::jsb::OnError::Report,
                                         [&build](JSContext* cx, JS::RootedValueVector& values) {
                                           Args args(cx);
                                           build(args);
                                           for (const JS::Value& v : args.values)
                                             if (!values.append(v)) return false;
                                           return true;
                                         }) != engine::jsb::CallResult::NotDefined;
}

}  // namespace scriptcallback
