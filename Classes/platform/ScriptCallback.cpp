#include "Classes/platform/ScriptCallback.h"

#include "engine/script/ScriptConversions.h"

namespace scriptcallback {

Args& Args::integer(int v) {
  (void)values.append(JS::Int32Value(v));
  return *this;
}

Args& Args::text(const std::string& v) {
  // The binding layer's UTF-8 conversion: bytes that are not UTF-8 become U+FFFD.
  JS::RootedValue s(cx);
  if (!engine::jsb::string_to_jsstring(cx, v, &s)) {
    JS_ClearPendingException(cx);  // out of memory: the argument is null
    s.setNull();
  }
  (void)values.append(s);
  return *this;
}

Args& Args::value(JS::HandleValue v) {
  (void)values.append(v);
  return *this;
}

}  // namespace scriptcallback
