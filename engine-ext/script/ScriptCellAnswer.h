// The cell a script function answered ("tableCellAtIndex" of table-view data sources and
// carousel adapters), and the game's error report for answers that are no cell.
//
// The answer must be the script object of a TableViewCell:
// - neither an object nor null: the error report hook gets "%s,line=%d" with the file and line
//   of the innermost running script ("" and 0 when none runs, e.g. a table scrolled by touch),
//   cut to 2047 characters, under the tag "tableview error";
// - null, an object without a native object, or one whose native object is not a cell: the
//   binding layer's two error lines with "Invalid Native Object", and that error goes to the
//   script host's error reporter (it is not left pending: the caller is native code).
// Each of those gives null.
//
// Thread safety: GL thread only.
#pragma once

#include <jsapi.h>

namespace engine {
class TableViewCell;
}

namespace engine::jsb {

// The game's once-a-run error report (PlatformManager::logerror), installed at launch. Without a
// hook the report is only logged.
using ErrorLogHook = void (*)(const char* message, const char* tag);
void setErrorLogHook(ErrorLogHook hook);
ErrorLogHook getErrorLogHook();

inline constexpr const char kTableViewErrorTag[] = "tableview error";

// `sourceFile` and `function` name the binding in the error lines.
TableViewCell* cellFromScriptAnswer(JSContext* cx, JS::HandleValue answer, const char* sourceFile,
                                    const char* function);

}  // namespace engine::jsb
