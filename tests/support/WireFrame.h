// The game's frames as they stand on the wire, for tests that play the server's side.
#pragma once

#include <string>

namespace testsupport {

// One frame: the total length (payload + 4) and the code, each 16-bit little-endian, then the
// payload. A total above 65535 keeps only its low 16 bits (a deliberately bad frame).
inline std::string wireFrame(unsigned short code, const std::string& payload) {
  const unsigned total = static_cast<unsigned>(payload.size()) + 4;
  std::string f;
  f += static_cast<char>(total & 0xFF);
  f += static_cast<char>(total >> 8);
  f += static_cast<char>(code & 0xFF);
  f += static_cast<char>(code >> 8);
  return f + payload;
}

}  // namespace testsupport
