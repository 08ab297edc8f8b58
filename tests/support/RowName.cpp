/*
 * Turns a case label into a gtest name in one pass, holding skipped characters as a pending gap
 * that becomes '_' only between kept parts, so none leads or trails.
 */
#include "support/RowName.h"

#include <cctype>

namespace testsupport {

std::string rowLabel(std::string_view label) {
  std::string out;
  bool gap = false;
  for (size_t i = 0; i < label.size(); ++i) {
    const char c = label[i];
    // "-1" reads "minus1", so "Int -1" and "Int 1" stay two names.
    if (c == '-' && i + 1 < label.size() && std::isdigit(static_cast<unsigned char>(label[i + 1]))) {
      if (!out.empty()) out += '_';
      out += "minus";
      gap = false;
      continue;
    }
    if (std::isalnum(static_cast<unsigned char>(c))) {
      if (gap && !out.empty()) out += '_';
      gap = false;
      out += c;
    } else {
      gap = true;
    }
  }
  // gtest needs a non-empty name, so "+" gives "empty".
  return out.empty() ? "empty" : out;
}

}  // namespace testsupport
