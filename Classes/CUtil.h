// CUtil: string helpers of the application shell.
// Thread safety: any thread (no state).
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

class CUtil {
 public:
  // Replaces every occurrence of `search` in `text`, left to right; the search goes on after
  // each inserted replacement, so replacements are never searched again. An empty `search`
  // changes nothing.
  static void ReplaceAll(std::string& text, const std::string& search, const std::string& replacement);

  // Substitutes the integers in order: the k-th one (from 0) replaces every "{k}" of the format
  // with its decimal text. The list ends at the first -1 (never substituted) or at its last
  // element, so the integers are never read past the ones given:
  //   CUtil::StrFormat("{0}-{1}-{0}", 7, 8, -1) == "7-8-7"
  // A null format gives the empty text.
  template <typename... Ints>
  static std::string StrFormat(const char* format, int first, Ints... rest) {
    return StrFormatList(format, {first, static_cast<int>(rest)...});
  }
  static std::string StrFormatList(const char* format, std::initializer_list<int> values);

  // Splits `text` at every byte that occurs in `delimiters` into `out` (emptied first); empty
  // pieces are never produced.
  static void StrSplit(const std::string& text, const std::string& delimiters, std::vector<std::string>& out);
};
