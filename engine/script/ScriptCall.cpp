/*
 * Runs a named script function of an object for native code and settles any script error before
 * returning. The value read by the lookup is the one that gets called, so a getter is not read a
 * second time for the call.
 */
#include "engine/script/ScriptCall.h"

#include <js/PropertyAndElement.h>

#include "engine/script/ScriptHost.h"

namespace engine::jsb {

namespace {

// The host reports only for its own context; an exception pending on another context is dropped
// even under OnError::Report.
void handleError(JSContext* cx, OnError onError) {
  if (!JS_IsExceptionPending(cx)) return;
  ScriptHost* host = ScriptHost::getInstance();
  if (onError == OnError::Report && host->getGlobalContext() == cx)
    host->reportPendingException();
  else
    JS_ClearPendingException(cx);
}

}  // namespace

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
  // A null value counts as defined, so calling it ends in Failed, not NotDefined.
  return !value.isUndefined();
}

CallResult callFunctionIfDefined(JSContext* cx, JS::HandleObject obj, const char* name, const JS::HandleValueArray& args,
                                 JS::MutableHandleValue rval, OnError onError) {
  if (!cx || !obj) return CallResult::NotDefined;
  JS::RootedValue fn(cx);
  if (!lookupDefinedFunction(cx, obj, name, &fn, onError)) return CallResult::NotDefined;
  if (!JS_CallFunctionValue(cx, obj, fn, args, rval)) {
    handleError(cx, onError);
    return CallResult::Failed;
  }
  return CallResult::Called;
}

}  // namespace engine::jsb
