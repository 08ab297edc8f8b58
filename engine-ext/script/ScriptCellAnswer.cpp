/*
 * Turns a script function's answer into a native cell, or into null plus an error report. The kind
 * of answer picks the route: a primitive other than null goes to the hook or the log and raises no
 * script error, while null or an unsuitable object raises one that is dealt with before returning.
 */
#include "engine-ext/script/ScriptCellAnswer.h"

#include <jsapi.h>

#include <cstdio>
#include <string>

#include "engine/base/Log.h"
#include "engine/extensions/TableViewCell.h"
#include "engine/script/ScriptBinding.h"
#include "engine/script/ScriptHost.h"

namespace engine::jsb {

namespace {
ErrorLogHook g_errorLogHook = nullptr;
constexpr size_t kReportMax = 2047;
}  // namespace

void setErrorLogHook(ErrorLogHook hook) { g_errorLogHook = hook; }
ErrorLogHook getErrorLogHook() { return g_errorLogHook; }

TableViewCell* cellFromScriptAnswer(JSContext* cx, JS::HandleValue answer, const char* sourceFile,
                                    const char* function) {
  if (!answer.isObject() && !answer.isNull()) {
    JS::AutoFilename file;
    unsigned line = 0;
    if (!JS::DescribeScriptedCaller(cx, &file, &line)) line = 0;
    // One byte beyond the limit leaves room for the terminating NUL; snprintf cuts longer text. A
    // typical message is "src/list.js,line=42".
    char message[kReportMax + 1];
    std::snprintf(message, sizeof message, "%s,line=%d", file.get() ? file.get() : "",
                  static_cast<int>(line));
    if (g_errorLogHook)
      g_errorLogHook(message, kTableViewErrorTag);
    else
      engine::log("%s: %s", kTableViewErrorTag, message);
    return nullptr;
  }
  TableViewCell* cell = nullptr;
  if (answer.isObject()) cell = nativeAs<TableViewCell>(&answer.toObject());
  if (cell) return cell;
  fail(cx, sourceFile, __LINE__, function, kInvalidNativeObject);
  ScriptHost* host = ScriptHost::getInstance();
  // The host reports errors of its own global context; on a different context the exception is
  // cleared, so none stays pending for later script calls.
  if (host->getGlobalContext() == cx)
    host->reportPendingException();
  else
    JS_ClearPendingException(cx);
  return nullptr;
}

}  // namespace engine::jsb
