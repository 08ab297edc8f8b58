// Engine::StringExt: the byte-string helpers the rich-text markup rests on. No state; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Engine {

class StringExt {
 public:
  // Finds the first byte at or after `from` that is one of the bytes of `open`, then the first
  // byte after it that is one of the bytes of `close`. When both exist, `out` becomes the piece
  // from the first through the second (its length: second - first + close.size()) and the first's
  // index is returned; otherwise -1, `out` untouched.
  static int32_t StringExtract(const std::string& text, const std::string& open, const std::string& close,
                               std::string& out, int32_t from);
  // The UTF-8 sequence at `position`: its length comes from the lead byte (1, 2, 3, 4, 5, or 6 for
  // continuation bytes and bytes from 0xFC), cut to the bytes the text has from there. With a
  // buffer, `length` bytes of it (its size) are zero-filled, the sequence's bytes copied (never
  // more than the buffer holds) and `length` set to the sequence length. Without one, nothing is
  // written. A position outside the text gives length 0.
  static void StringGetUTF8Character(const std::string& text, int32_t position, char* buffer, int32_t& length);
  // Replaces `from` with `to` until none is left, searching from the start again after each
  // replacement; the count of replacements. An empty `from`, or a `to` that contains `from`,
  // replaces nothing (it would never finish).
  static int32_t StringReplace(std::string& text, const std::string& from, const std::string& to);
  // When either text is empty `out` is left untouched; otherwise it becomes every maximal run of
  // bytes that are not delimiter bytes, in order.
  static void StringTokenize(const std::string& text, const std::string& delimiters, std::vector<std::string>& out);

  // The sequence length the lead byte announces (before any cut).
  static int32_t sequenceLength(unsigned char lead);
};

}  // namespace Engine
