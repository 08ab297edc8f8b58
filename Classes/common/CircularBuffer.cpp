#include "Classes/common/CircularBuffer.h"

#include "engine/base/Log.h"

#include <cstring>
#include <new>

namespace {

// Fixed line numbers of the consistency lines (matched by the game's log tools).
constexpr int kLineInitTwice = 39;
constexpr int kLineInitAlloc = 41;
constexpr int kLineExpandAlloc = 234;

void fail(const char* function, int line) { engine::assertLine(kCircularBufferSource, function, line); }

}  // namespace

void CircularBuffer::AdvanceRefused(const char* function, int line) { fail(function, line); }

CircularBuffer::~CircularBuffer() {
  if (m_pBegin) ReleaseBuff();
}

void CircularBuffer::InitBuffer(unsigned size) {
  if (m_pBegin != nullptr) {
    // Replacing the storage would drop the bytes it holds; keep it.
    fail("InitBuffer", kLineInitTwice);
    return;
  }
  char* storage = new (std::nothrow) char[size];
  if (storage == nullptr) {
    fail("InitBuffer", kLineInitAlloc);
    return;
  }
  m_pBegin = storage;
  m_pEnd = storage + size;
  ResetAll();
}

void CircularBuffer::ResetAll() {
  m_pReadPos = m_pWritePos = m_pBegin;
  m_uReadSize = m_uWrapRead = m_uWrapWrite = 0;
  m_uWriteSize = GetCapacity();
}

void CircularBuffer::ReleaseBuff() {
  delete[] m_pBegin;
  m_pBegin = m_pEnd = m_pReadPos = m_pWritePos = nullptr;
  m_uReadSize = m_uWrapRead = m_uWriteSize = m_uWrapWrite = 0;
}

bool CircularBuffer::WriteSplit(const void* source, unsigned n) {
  if (m_pBegin == nullptr || n > GetFreeSize()) return false;
  if (n == 0) return true;
  const char* src = static_cast<const char*>(source);
  if (n <= m_uWriteSize) {
    std::memcpy(m_pWritePos, src, n);
  } else {
    std::memcpy(m_pWritePos, src, m_uWriteSize);
    std::memcpy(m_pBegin, src + m_uWriteSize, n - m_uWriteSize);
  }
  IncrementWrite(n);
  return true;
}

bool CircularBuffer::ReadSplit(void* destination, unsigned n) {
  if (m_pBegin == nullptr || n > GetUsedSize()) return false;
  if (n == 0) return true;
  char* dst = static_cast<char*>(destination);
  if (n <= m_uReadSize) {
    std::memcpy(dst, m_pReadPos, n);
  } else {
    std::memcpy(dst, m_pReadPos, m_uReadSize);
    std::memcpy(dst + m_uReadSize, m_pBegin, n - m_uReadSize);
  }
  IncrementRead(n);
  return true;
}

void CircularBuffer::Compact() {
  if (m_pBegin == nullptr || m_uWrapRead != 0 || m_pReadPos == m_pBegin) return;
  if (m_pWritePos < m_pReadPos) return;  // wrapped (or full): nothing to gain
  const unsigned used = m_uReadSize;
  if (used > 0) std::memmove(m_pBegin, m_pReadPos, used);
  m_pReadPos = m_pBegin;
  m_pWritePos = m_pBegin + used;
  m_uWriteSize = GetCapacity() - used;
  m_uWrapWrite = 0;
  if (m_pWritePos == m_pEnd) m_pWritePos = m_pBegin;  // full: positions meet at begin
}

bool CircularBuffer::ExpandAlign(unsigned n) {
  // 64-bit arithmetic: capacity + n cannot wrap, and the doubling stops as soon as it passes the
  // limit, so neither a huge n nor a zero capacity can make it loop.
  const uint64_t capacity = GetCapacity();
  const uint64_t target = capacity + n;
  uint64_t k = capacity < kMinGrowth ? kMinGrowth : capacity;
  while (k < target && k <= kMaxCapacity) k *= 2;
  if (k > kMaxCapacity) return false;

  char* storage = new (std::nothrow) char[k];
  if (storage == nullptr) {
    fail("ExpandAlign", kLineExpandAlloc);
    return false;
  }
  const unsigned used = GetUsedSize();
  if (m_uReadSize > 0) std::memcpy(storage, m_pReadPos, m_uReadSize);
  if (m_uWrapRead > 0) std::memcpy(storage + m_uReadSize, m_pBegin, m_uWrapRead);
  delete[] m_pBegin;

  m_pBegin = m_pReadPos = storage;
  m_pEnd = storage + k;
  m_uReadSize = used;
  m_uWrapRead = 0;
  // A full ring (growth by 0 bytes) keeps its write position at begin, never at end.
  m_pWritePos = used == k ? storage : storage + used;
  m_uWriteSize = static_cast<unsigned>(k) - used;
  m_uWrapWrite = 0;
  return true;
}
