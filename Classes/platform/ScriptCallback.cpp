/*
 * Gathers native values as rooted script values in Args and passes them to a global script
 * function; each builder returns the same Args, so chained calls append in argument order.
 */
#include "Classes/platform/ScriptCallback.h"

#include "engine/script/ScriptCall.h"
#include "engine/script/ScriptHost.h"

#include <js/String.h>

namespace scriptcallback {

Args& Args::integer(int v) {
  (void)values.append(JS::Int32Value(v));
  return *this;
}

Args& Args::text(const std::string& v) {
  // A failed conversion gives null and appends a script null, so later arguments keep their
  // positions.
  JSString* s = JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(v.data(), v.size()));
  (void)values.append(s ? JS::StringValue(s) : JS::NullValue());
  return *this;
}

Args& Args::value(JS::HandleValue v) {
  (void)values.append(v);
  return *this;
}

JSContext* context() { return engine::ScriptHost::getInstance()->getGlobalContext(); }

bool callWith(const char* name, Args& args) {
  engine::ScriptHost* host = engine::ScriptHost::getInstance();
  JSContext* cx = host->getGlobalContext();
  if (!cx) return false;
  JS::RootedObject global(cx, host->getGlobalObject());
  JS::RootedValue ignored(cx);
  // A callback that was found but threw still counts as called.
  return engine::jsb::callFunctionIfDefined(cx, global, name, args.values, &ignored) != engine::jsb::CallResult::NotDefined;
}

}  // namespace scriptcallback
