// Calls of script functions from native code, in three forms:
// - callFunctionIfDefined: "call this function of this object if it is defined", the rule of
//   every script callback (delegates, overrides);
// - callFunctionValue: call a function value the native side holds (a scheduled function, a
//   menu item's or action's callback, an override already looked up);
// - callGlobalCallback: the global callbacks of the game ("OnNetPacketHandle", ...): only while
//   the script host runs and its global object defines the function, in the global's realm,
//   with arguments made only then.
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
//   jsb::callGlobalCallback("OnNetConnectCallback", jsb::OnError::Report,
//                           [&](JSContext*, JS::RootedValueVector& args) { return args.append(JS::Int32Value(code)); });
//
// Thread safety: GL thread only (the script engine's thread).
#pragma once

#include <jsapi.h>

#include <utility>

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

// Calls `fn(args)` with `thisv` as this. Called: it returned, its result in `rval`; Failed: it
// threw (or `fn` is not callable), the error handled as `onError` says. Never NotDefined.
CallResult callFunctionValue(JSContext* cx, JS::HandleValue thisv, JS::HandleValue fn, const JS::HandleValueArray& args,
                             JS::MutableHandleValue rval, OnError onError = OnError::Report);
CallResult callFunctionValue(JSContext* cx, JS::HandleObject thisObj, JS::HandleValue fn,
                             const JS::HandleValueArray& args, JS::MutableHandleValue rval,
                             OnError onError = OnError::Report);

// The running script host's context and global object (null when it does not run).
JSContext* hostContext();
JSObject* hostGlobal();

// Calls the global function `name` when the script host runs and its global object defines it
// (the lookup rule above; a failing lookup handled as `onLookupError` says), in the global
// object's realm, with the global object as this. `build(cx, args)` appends the arguments; it
// runs only when the function is defined, and its false (an exception pending or not) fails the
// call. `onError` handles what the call throws.
template <typename Build>
CallResult callGlobalCallback(const char* name, OnError onError, Build&& build,
                              OnError onLookupError = OnError::Report);
CallResult callGlobalCallback(const char* name, OnError onError = OnError::Report);

// [SECTION] implementation --------------------------------------------------------------------

namespace detail {
// Hands a pending exception to the host's reporter or clears it, as `onError` says.
void handleError(JSContext* cx, OnError onError);
}  // namespace detail

template <typename Build>
CallResult callGlobalCallback(const char* name, OnError onError, Build&& build, OnError onLookupError) {
  JSContext* cx = hostContext();
  JSObject* globalObj = cx ? hostGlobal() : nullptr;
  if (!globalObj) return CallResult::NotDefined;
  JS::RootedObject global(cx, globalObj);
  JSAutoRealm realm(cx, global);
  JS::RootedValue fn(cx);
  if (!lookupDefinedFunction(cx, global, name, &fn, onLookupError)) return CallResult::NotDefined;
  JS::RootedValueVector args(cx);
  if (!std::forward<Build>(build)(cx, args)) {
    detail::handleError(cx, onError);
    return CallResult::Failed;
  }
  JS::RootedValue ignored(cx);
  return callFunctionValue(cx, global, fn, args, &ignored, onError);
}

}  // namespace engine::jsb
