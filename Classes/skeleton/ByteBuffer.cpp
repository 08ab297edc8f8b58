/*
 * Keeps separate read and write positions over one vector, so appended bytes can be read back
 * without a rewind.
 */
#include "Classes/skeleton/ByteBuffer.h"

#include <cstring>
#include <limits>

ByteBuffer::~ByteBuffer() {
  readPos = 0;
  writePos = 0;
  std::vector<unsigned char>().swap(data);
}

bool ByteBuffer::read(unsigned char* dst, unsigned int len) {
  if (len > remaining()) return false;
  if (len != 0) std::memcpy(dst, data.data() + readPos, len);
  readPos += len;
  return true;
}

bool ByteBuffer::append(const unsigned char* src, unsigned int len) {
  if (len == 0) return true;
  // Subtracting avoids the wrap that writePos + len could have: at writePos 4294967290, 5 more
  // bytes fit and 6 are refused.
  if (len > std::numeric_limits<uint32_t>::max() - writePos) return false;
  const uint32_t end = writePos + len;
  if (data.size() < end) data.resize(end, 0);
  std::memcpy(data.data() + writePos, src, len);
  writePos = end;
  return true;
}
