// Engine::RTRange: a piece of a rich text's plain text, in bytes.
#pragma once

#include <cstdint>

namespace Engine {

struct RTRange {
  int32_t location = 0;  // byte offset of the first covered byte
  int32_t length = 0;    // covered bytes; 0 covers nothing

  bool operator==(const RTRange& o) const { return location == o.location && length == o.length; }
  bool operator!=(const RTRange& o) const { return !(*this == o); }
};

inline RTRange RTRangeMake(int32_t location, int32_t length) { return RTRange{location, length}; }

}  // namespace Engine
