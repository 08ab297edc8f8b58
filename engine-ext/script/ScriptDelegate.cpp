#include "engine-ext/script/ScriptDelegate.h"

namespace engine::jsb {

ScriptDelegate::ScriptDelegate(JSContext* cx, JS::HandleObject obj) : m_cx(cx) {
  if (cx && obj) m_root = addRoot(cx, obj, kRootName, nullptr);
}

ScriptDelegate::~ScriptDelegate() {
  // A root dropped with the host's registry is simply gone: removeRoot of it does nothing.
  if (m_root) removeRoot(m_root);
}

JSObject* ScriptDelegate::scriptObject() const { return m_root ? rootedObject(m_root) : nullptr; }

JSContext* ScriptDelegate::context() const { return scriptObject() ? m_cx : nullptr; }

CallResult ScriptDelegate::call(const char* name, const JS::HandleValueArray& args, JS::MutableHandleValue rval) const {
  JSContext* cx = context();
  if (!cx) return CallResult::NotDefined;
  JS::RootedObject obj(cx, scriptObject());
  return callFunctionIfDefined(cx, obj, name, args, rval, OnError::Report);
}

}  // namespace engine::jsb
