/*
 * Looks up the script objects of native nodes, packs them into a rooted argument array and hands
 * them to ScriptDelegate::call. The context is tested before anything is rooted, and every node
 * must have its script object before the call is made. When a check fails, `rval` stays as the
 * caller set it, so it needs a sensible value beforehand.
 */
#include "engine-ext/script/NodeArgsCall.h"

#include <js/ValueArray.h>

#include "engine/2d/Node.h"
#include "engine/script/ScriptBinding.h"
#include "engine/script/ScriptHost.h"

namespace engine::jsb {

CallResult callWithNode(const ScriptDelegate& delegate, const char* name, Node* node, JS::MutableHandleValue rval) {
  JSContext* cx = delegate.context();
  if (!cx) return CallResult::NotDefined;
  // Rooted because the steps up to the call may run the garbage collector, which can move or free
  // an object held only by a plain pointer.
  JS::RootedObject obj(cx, findObjectFor(node));
  if (!obj) return CallResult::NotDefined;
  JS::RootedValueArray<1> args(cx);
  args[0].setObject(*obj);
  return delegate.call(name, args, rval);
}

CallResult callWithNodeAndInt(const ScriptDelegate& delegate, const char* name, Node* node, int32_t value,
                              JS::MutableHandleValue rval) {
  JSContext* cx = delegate.context();
  if (!cx) return CallResult::NotDefined;
  JS::RootedObject obj(cx, findObjectFor(node));
  if (!obj) return CallResult::NotDefined;
  JS::RootedValueArray<2> args(cx);
  args[0].setObject(*obj);
  args[1].setInt32(value);
  return delegate.call(name, args, rval);
}

CallResult callWithNodes(const ScriptDelegate& delegate, const char* name, Node* first, Node* second) {
  JSContext* cx = delegate.context();
  if (!cx) return CallResult::NotDefined;
  JS::RootedObject a(cx, findObjectFor(first));
  JS::RootedObject b(cx, findObjectFor(second));
  // Both objects are required: with one missing, script is not called with a partial argument
  // list.
  if (!a || !b) return CallResult::NotDefined;
  JS::RootedValueArray<2> args(cx);
  args[0].setObject(*a);
  args[1].setObject(*b);
  JS::RootedValue ignored(cx);
  return delegate.call(name, args, &ignored);
}

// A conversion can fail without leaving an exception, so nothing is reported unless one is
// pending.
void reportConversionError(JSContext* cx) {
  if (JS_IsExceptionPending(cx)) ScriptHost::getInstance()->reportPendingException();
}

}  // namespace engine::jsb
