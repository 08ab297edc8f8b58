// MD5: the RFC 1321 message digest, computed incrementally.
//
// The resource updater names and checks every downloadable file by the digest of its bytes,
// written as 32 lower-case hexadecimal characters (`toString`). The object is a plain value:
// copy it, reset it, feed it bytes with `update`, then read `digest` / `toString`.
//
// `digest` finishes the message once; calling it (or `toString`) again returns the same bytes
// without further work until the next `update` or `reset`. Input given after a digest was taken
// starts over from the finished state and is not supported: call `reset` before a new message.
//
// No allocation in update/transform/final: the message is consumed in place one 64-byte block
// at a time. Thread safety: none needed; one object per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

class MD5 {
 public:
  MD5();
  MD5(const void* input, size_t length);
  explicit MD5(const std::string& text);
  explicit MD5(std::ifstream& stream);

  // Back to the empty message.
  void reset();

  void update(const uint8_t* input, size_t length);
  void update(const void* input, size_t length);
  void update(const std::string& text);
  // Reads the stream to its end in 1,024-byte blocks, then closes it. A stream already in a
  // failed or bad state is left alone (not read, not closed).
  void update(std::ifstream& stream);

  // The 16 digest bytes of the message taken so far (valid until the object changes).
  const uint8_t* digest();
  // The digest as 32 lower-case hexadecimal characters.
  std::string toString();

  // Two lower-case hexadecimal characters per byte, high four bits first.
  static std::string bytesToHexString(const uint8_t* input, size_t length);

  static const char HEX[16];
  static const uint8_t PADDING[64];

 private:
  void final();
  void transform(const uint8_t block[64]);
  static void encode(const uint32_t* input, uint8_t* output, size_t length);
  static void decode(const uint8_t* input, uint32_t* output, size_t length);

  uint32_t state[4];
  uint32_t count[2];
  uint8_t buffer[64];
  uint8_t result[16];
  bool finished;
};
