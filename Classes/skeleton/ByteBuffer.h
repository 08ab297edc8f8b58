// ByteBuffer: a byte vector with a read and a write position, used to parse skeleton files.
//
// Reads never go past the loaded bytes: a read that would is refused as a whole (nothing copied,
// the read position unchanged), so a parser over outside data only has to check the result.
// Thread safety: none; a buffer belongs to one parse.
#pragma once

#include <cstdint>
#include <vector>

class ByteBuffer {
 public:
  ByteBuffer() = default;
  virtual ~ByteBuffer();
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  // Copies `len` bytes at the read position to `dst` and advances past them. When fewer than
  // `len` bytes remain, copies nothing, leaves the read position and returns false.
  bool read(unsigned char* dst, unsigned int len);

  // Writes `len` bytes at the write position, growing the data (new bytes 0) when it is shorter
  // than writePos + len, and advances the write position. `len` 0 does nothing; a write that
  // would take the size past 4 GiB - 1 is refused and returns false.
  bool append(const unsigned char* src, unsigned int len);

  // Makes room for `len` bytes in total without changing the size.
  void reserve(unsigned int len) { data.reserve(len); }

  uint32_t getReadPos() const { return readPos; }
  uint32_t getWritePos() const { return writePos; }
  uint32_t size() const { return static_cast<uint32_t>(data.size()); }
  // Bytes left after the read position.
  uint32_t remaining() const { return size() - readPos; }

 private:
  uint32_t readPos = 0;   // next byte to read
  uint32_t writePos = 0;  // next byte to write
  std::vector<unsigned char> data;
};
