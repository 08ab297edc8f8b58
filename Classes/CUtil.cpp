/*
 * Edits and builds strings in place or by value, with no state kept between calls. StrFormatList
 * does its substitution through ReplaceAll, once per integer.
 */
#include "Classes/CUtil.h"

#include <cstdio>

void CUtil::ReplaceAll(std::string& text, const std::string& search, const std::string& replacement) {
  // An empty search text would match everywhere without ever advancing.
  if (search.empty()) return;
  size_t pos = 0;
  while ((pos = text.find(search, pos)) != std::string::npos) {
    text.replace(pos, search.size(), replacement);
    // Without this step, replacing "a" with "aa" would keep finding its own output and never end.
    pos += replacement.size();
  }
}

std::string CUtil::StrFormatList(const char* format, std::initializer_list<int> values) {
  if (!format) return std::string();
  std::string result = format;
  int k = 0;
  for (int value : values) {
    if (value == -1) break;
    // Sixteen bytes are enough for a 32-bit value: "-2147483648" takes 12 with its terminator.
    char placeholder[16];
    char number[16];
    std::snprintf(placeholder, sizeof placeholder, "{%d}", k);
    std::snprintf(number, sizeof number, "%d", value);
    ReplaceAll(result, placeholder, number);
    ++k;
  }
  return result;
}

void CUtil::StrSplit(const std::string& text, const std::string& delimiters, std::vector<std::string>& out) {
  out.clear();
  std::string piece;
  for (char c : text) {
    if (delimiters.find(c) != std::string::npos) {
      if (!piece.empty()) out.push_back(piece);
      piece.clear();
    } else {
      piece.push_back(c);
    }
  }
  // The last piece has no delimiter after it: "a,,b" split at "," pushes "a" in the loop and "b"
  // here.
  if (!piece.empty()) out.push_back(piece);
}
