/*
 * Calls script functions from native code and turns whatever goes wrong into a CallResult, so
 * callers never have to deal with a pending exception. A call by name first reads the property
 * with lookupDefinedFunction, then hands the value to callFunctionValue, where the single JS::Call
 * is made. What a getter or the call throws ends in handleError.
 */
#include "engine/script/ScriptCall.h"

#include <js/CallAndConstruct.h>
#include <js/PropertyAndElement.h>

#include "engine/script/ScriptHost.h"

namespace engine::jsb {

namespace detail {

void handleError(JSContext* cx, OnError onError) {
  // A call can fail with no exception pending, for example when the engine terminates a script,
  // and then there is nothing to report or clear.
  if (!JS_IsExceptionPending(cx)) return;
  ScriptHost* host = ScriptHost::getInstance();
  // The reporter works on the host's own context, so an exception on another context is cleared
  // even with OnError::Report.
  if (onError == OnError::Report && host->getGlobalContext() == cx)
    host->reportPendingException();
  else
    JS_ClearPendingException(cx);
}

}  // namespace detail

using detail::handleError;

JSContext* hostContext() { return ScriptHost::getInstance()->getGlobalContext(); }

JSObject* hostGlobal() { return ScriptHost::getInstance()->getGlobalObject(); }

bool lookupDefinedFunction(JSContext* cx, JS::HandleObject obj, const char* name, JS::MutableHandleValue value,
                           OnError onError) {
  if (!cx || !obj) return false;
  bool has = false;
  if (!JS_HasProperty(cx, obj, name, &has) || !has) {
    // The lookup's own failure (a proxy's trap) is never the callback's error.
    JS_ClearPendingException(cx);
    return false;
  }
  if (!JS_GetProperty(cx, obj, name, value)) {
    handleError(cx, onError);
    return false;
  }
  // Null passes as defined, so calling it gives Failed and not NotDefined.
  return !value.isUndefined();
}

CallResult callFunctionIfDefined(JSContext* cx, JS::HandleObject obj, const char* name, const JS::HandleValueArray& args,
                                 JS::MutableHandleValue rval, OnError onError) {
  if (!cx || !obj) return CallResult::NotDefined;
  JS::RootedValue fn(cx);
  // The value read here is the one called, so a getter runs just once.
  if (!lookupDefinedFunction(cx, obj, name, &fn, onError)) return CallResult::NotDefined;
  return callFunctionValue(cx, obj, fn, args, rval, onError);
}

CallResult callFunctionValue(JSContext* cx, JS::HandleValue thisv, JS::HandleValue fn, const JS::HandleValueArray& args,
                             JS::MutableHandleValue rval, OnError onError) {
  if (!JS::Call(cx, thisv, fn, args, rval)) {
    handleError(cx, onError);
    return CallResult::Failed;
  }
  return CallResult::Called;
}

CallResult callFunctionValue(JSContext* cx, JS::HandleObject thisObj, JS::HandleValue fn,
                             const JS::HandleValueArray& args, JS::MutableHandleValue rval, OnError onError) {
  // A null thisObj becomes an undefined this.
  JS::RootedValue thisv(cx, thisObj ? JS::ObjectValue(*thisObj) : JS::UndefinedValue());
  return callFunctionValue(cx, thisv, fn, args, rval, onError);
}

CallResult callGlobalCallback(const char* name, OnError onError) {
  return callGlobalCallback(name, onError, [](JSContext*, JS::RootedValueVector&) { return true; });
}

}  // namespace engine::jsb
