/*
 * Stateless byte-string helpers that look for sets of bytes or for a whole pattern and either copy
 * a piece out or rewrite the text in place. StringExtract and StringTokenize treat their search
 * arguments as sets of single bytes, while StringReplace matches its pattern whole. Only
 * StringGetUTF8Character looks at encoding, and it reads the lead byte alone through
 * sequenceLength, without checking the bytes that follow.
 */
#include "engine-ext/richtext/StringExt.h"

#include <algorithm>
#include <cstring>

namespace Engine {

int32_t StringExt::StringExtract(const std::string& text, const std::string& open, const std::string& close,
                                 std::string& out, int32_t from) {
  if (from < 0 || static_cast<size_t>(from) >= text.size() || open.empty() || close.empty()) return -1;
  size_t first = text.find_first_of(open, static_cast<size_t>(from));
  if (first == std::string::npos) return -1;
  // Starting one past the first hit keeps a byte that is in both sets from closing itself. In
  // "a<b>c" with "<" and ">", first is 1 and second is 3, so three bytes, "<b>", are copied.
  size_t second = text.find_first_of(close, first + 1);
  if (second == std::string::npos) return -1;
  // The piece's length as given (second - first + close.size()), kept inside the text.
  out = text.substr(first, second - first + close.size());
  return static_cast<int32_t>(first);
}

int32_t StringExt::sequenceLength(unsigned char b) {
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  if ((b & 0xFC) == 0xF8) return 5;
  return 6;
}

void StringExt::StringGetUTF8Character(const std::string& text, int32_t position, char* buffer, int32_t& length) {
  if (position < 0 || static_cast<size_t>(position) >= text.size()) {
    if (buffer && length > 0) std::memset(buffer, 0, static_cast<size_t>(length));
    if (buffer) length = 0;
    return;
  }
  const size_t remaining = text.size() - static_cast<size_t>(position);
  // A lead byte announcing three bytes with only two left in the text gives n = 2.
  const int32_t n = std::min<int32_t>(sequenceLength(static_cast<unsigned char>(text[position])),
                                      static_cast<int32_t>(std::min<size_t>(remaining, 6)));
  if (buffer == nullptr) return;
  if (length > 0) std::memset(buffer, 0, static_cast<size_t>(length));
  if (length > 0) std::memcpy(buffer, text.data() + position, static_cast<size_t>(std::min(n, length)));
  // The length is that of the sequence even when the buffer held less: a two-byte buffer and a
  // three-byte sequence give two copied bytes and length 3. A terminating zero is there only when
  // the buffer is larger than the sequence.
  length = n;
}

int32_t StringExt::StringReplace(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty() || to.find(from) != std::string::npos) return 0;
  int32_t count = 0;
  size_t at = text.find(from);
  // Searching from the start after each replacement finds what a replacement could have joined;
  // starting at the replaced place (less the pattern's length) finds the same occurrences.
  while (at != std::string::npos) {
    text.replace(at, from.size(), to);
    ++count;
    // A new match can start at most from.size() - 1 bytes before the replaced place. Removing "ab"
    // from "aabb" hits at 1, leaves "ab", resumes at 0 and hits again, for a count of 2.
    size_t back = at >= from.size() ? at - from.size() + 1 : 0;
    at = text.find(from, back);
  }
  return count;
}

void StringExt::StringTokenize(const std::string& text, const std::string& delimiters,
                               std::vector<std::string>& out) {
  if (text.empty() || delimiters.empty()) return;
  // Clearing comes after the guard, so a text of delimiters alone gives an empty list, while an
  // empty text keeps the caller's old entries.
  out.clear();
  size_t i = 0;
  while (i < text.size()) {
    size_t start = text.find_first_not_of(delimiters, i);
    if (start == std::string::npos) break;
    size_t end = text.find_first_of(delimiters, start);
    if (end == std::string::npos) end = text.size();
    out.emplace_back(text, start, end - start);
    i = end;
  }
}

}  // namespace Engine
