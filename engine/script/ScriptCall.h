// Calls of script functions from native code: "call this function of this object if it is
// defined", the rule of every script callback (global callbacks, delegates, overrides).
//
// A function counts as defined when the object has the property and its value is not undefined;
// the value is not tested further, so a defined value that is not a function makes the call
// fail (and, with OnError::Report, its error is reported). Errors: OnError::Report hands the
// pending exception to the script host's error reporter and clears it; OnError::Ignore clears
// it. Either way no exception is left pending.
//
//   JS::RootedValue rval(cx);
//   if (jsb::callFunctionIfDefined(cx, delegate, "onSelected", args, &rval) == jsb::CallResult::Called)
//     use(rval);
//
// Thread safety: GL thread only (the script engine's thread).
#pragma once

#include <jsapi.h>

namespace engine::jsb {

enum class CallResult { NotDefined, Called, Failed };
enum class OnError { Report, Ignore };

// Reads the property `name` of `obj` into `value` and answers whether the function is defined
// (see above). A failing lookup counts as not defined; a failing read of the property (a
// throwing getter) too, its error handled as `onError` says.
bool lookupDefinedFunction(JSContext* cx, JS::HandleObject obj, const char* name, JS::MutableHandleValue value,
                           OnError onError = OnError::Report);

// Calls obj[name](args) with `obj` as this when the function is defined. NotDefined: nothing was
// called (rval untouched); Called: it returned, its result in `rval`; Failed: it threw (or the
// value was not callable), the error handled as `onError` says.
CallResult callFunctionIfDefined(JSContext* cx, JS::HandleObject obj, const char* name, const JS::HandleValueArray& args,
                                 JS::MutableHandleValue rval, OnError onError = OnError::Report);

}  // namespace engine::jsb
