// CircularBuffer: a growable ring of bytes between a socket and the rest of the game.
//
// The readable bytes and the free bytes are each kept as two runs: one from the current position
// to the end of the storage and one at its start. The socket hands the contiguous runs
// (GetReadBuffer/GetReadSize, GetWriteBuffer/GetWriteSize) straight to send and recv, so bytes are
// copied only by Write, Read and growth.
//
// Layouts (capacity = readSize + wrapRead + writeSize + wrapWrite at all times):
//   not wrapped (readPos <= writePos): readable [readPos, writePos), free [writePos, end) and
//                                      [begin, readPos); wrapRead == 0
//   wrapped     (writePos < readPos):  readable [readPos, end) and [begin, writePos), free
//                                      [writePos, readPos); wrapWrite == 0
//
// Failures: advancing past the free or used bytes, a second InitBuffer and a failed allocation
// each write a consistency line ("<source> function:<name> line:<n>") and change nothing; Write,
// Read and ExpandAlign return false when they cannot do it and leave the ring as it was.
// Growth stops at kMaxCapacity (8 MiB).
//
// Thread safety: none; a ring belongs to one socket on the GL thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr const char* kCircularBufferSource = "Classes/common/CircularBuffer.cpp";

class CircularBuffer {
 public:
  static constexpr unsigned kMaxCapacity = 8u * 1024u * 1024u;
  static constexpr unsigned kMinGrowth = 1024;

  CircularBuffer() = default;
  ~CircularBuffer();
  CircularBuffer(const CircularBuffer&) = delete;
  CircularBuffer& operator=(const CircularBuffer&) = delete;

  // Allocates `size` bytes and empties the ring. Once per ring: a ring that already has storage
  // keeps it (line written).
  void InitBuffer(unsigned size);
  // Empties the ring, keeping its storage: the whole capacity becomes one free run at begin.
  void ResetAll();
  // Frees the storage; the ring is then as new (no storage, all sizes 0).
  void ReleaseBuff();

  char* GetReadBuffer() const { return m_pReadPos; }
  unsigned GetReadSize() const { return m_uReadSize; }
  unsigned GetUsedSize() const { return m_uReadSize + m_uWrapRead; }
  char* GetWriteBuffer() const { return m_pWritePos; }
  unsigned GetWriteSize() const { return m_uWriteSize; }
  unsigned GetFreeSize() const { return m_uWriteSize + m_uWrapWrite; }
  unsigned GetCapacity() const { return static_cast<unsigned>(m_pEnd - m_pBegin); }
  // Start of the storage (null without storage).
  char* GetStorage() const { return m_pBegin; }
  bool HasStorage() const { return m_pBegin != nullptr; }

  // Records that n bytes were placed at the write position (continuing at begin past end).
  // More than the free bytes: line written, nothing changes.
  void IncrementWrite(unsigned n);
  // Records that n bytes were taken from the read position.
  // More than the used bytes: line written, nothing changes.
  void IncrementRead(unsigned n);

  // Copies n bytes in; false (nothing changes) without storage or with fewer than n bytes free.
  bool Write(const void* source, unsigned n);
  // Copies n bytes out; false (nothing changes) without storage or with fewer than n bytes used.
  bool Read(void* destination, unsigned n);

  // Grows the storage to the smallest doubling of max(capacity, 1024) that holds capacity + n,
  // keeping the readable bytes (they become one run at the start). False, ring unchanged, when
  // that would exceed kMaxCapacity or the allocation fails. After growth the ring is not wrapped.
  bool ExpandAlign(unsigned n);

  // Moves the readable bytes of a ring that is not wrapped to the start of the storage, so all
  // free bytes become one run at the write position. Nothing changes for a wrapped ring. The
  // socket does this before a receive when only a short run is left at the end, so one receive
  // can take in as much as the ring has room for.
  void Compact();

 private:
  // Fixed line numbers of the advance refusals (matched by the game's log tools).
  static constexpr int kLineIncrementWrite = 146;
  static constexpr int kLineIncrementRead = 179;
  static void AdvanceRefused(const char* function, int line);
  // Write and Read for every case but one run holding all n bytes (n == 0, too few bytes, no
  // storage, or the bytes go on at begin).
  bool WriteSplit(const void* source, unsigned n);
  bool ReadSplit(void* destination, unsigned n);
  static void CopyBytes(void* destination, const void* source, size_t n);

  char* m_pBegin = nullptr;
  char* m_pEnd = nullptr;
  char* m_pReadPos = nullptr;
  unsigned m_uReadSize = 0;
  unsigned m_uWrapRead = 0;
  char* m_pWritePos = nullptr;
  unsigned m_uWriteSize = 0;
  unsigned m_uWrapWrite = 0;
};

// The advances are inline: the socket and the frame splitter make one per send, receive and frame.
// So are the copies of bytes that lie in one run (all but the one that meets the end of the
// storage, in a stream of equal chunks): one memcpy and the advance, no call into the ring.
inline void CircularBuffer::IncrementWrite(unsigned n) {
  if (n > GetFreeSize()) {
    AdvanceRefused("IncrementWrite", kLineIncrementWrite);
    return;
  }
  char* const old = m_pWritePos;
  if (old < m_pReadPos) {
    // Wrapped: the free run ends at readPos, the bytes join the wrapped readable run.
    m_pWritePos = old + n;
    m_uWriteSize -= n;
    m_uWrapRead += n;
    return;
  }
  unsigned c = 0;
  const unsigned toEnd = static_cast<unsigned>(m_pEnd - old);
  if (n < toEnd) {
    m_pWritePos = old + n;
    m_uWriteSize -= n;
  } else {
    // Reached or passed end: the write position continues at begin, the free run is now the one
    // in front of readPos.
    c = n - toEnd;
    m_pWritePos = m_pBegin + c;
    m_uWriteSize = m_uWrapWrite - c;
    m_uWrapWrite = 0;
  }
  m_uReadSize += n - c;
  m_uWrapRead += c;
}

inline void CircularBuffer::IncrementRead(unsigned n) {
  if (n > GetUsedSize()) {
    AdvanceRefused("IncrementRead", kLineIncrementRead);
    return;
  }
  char* const old = m_pReadPos;
  if (old < m_pWritePos) {
    // Not wrapped: the freed bytes join the free run at begin.
    m_pReadPos = old + n;
    m_uReadSize -= n;
    m_uWrapWrite += n;
    return;
  }
  unsigned c = 0;
  const unsigned toEnd = static_cast<unsigned>(m_pEnd - old);
  if (n < toEnd) {
    m_pReadPos = old + n;
    m_uReadSize -= n;
  } else {
    c = n - toEnd;
    m_pReadPos = m_pBegin + c;
    m_uReadSize = m_uWrapRead - c;
    m_uWrapRead = 0;
  }
  m_uWriteSize += n - c;
  m_uWrapWrite += c;
}

// The library's memcpy even where the caller's size is a constant: for sizes of a kilobyte and
// more the compiler's own expansion (a string move) is slower, the more so at unaligned ring
// positions.
inline void CircularBuffer::CopyBytes(void* destination, const void* source, size_t n) {
  __asm__("" : "+r"(n));  // the size is no longer known to the compiler
  std::memcpy(destination, source, n);
}

// Within one run the advance needs no checks: the run is free (or readable) and, when the ring
// is not wrapped, it ends at the end of the storage.
inline bool CircularBuffer::Write(const void* source, unsigned n) {
  // n - 1 wraps for n == 0; a ring without storage has no run.
  if (n - 1u >= m_uWriteSize) return WriteSplit(source, n);
  CopyBytes(m_pWritePos, source, n);
  if (m_pWritePos < m_pReadPos) {
    m_pWritePos += n;
    m_uWriteSize -= n;
    m_uWrapRead += n;
  } else {
    m_uReadSize += n;
    if (n < m_uWriteSize) {
      m_pWritePos += n;
      m_uWriteSize -= n;
    } else {
      m_pWritePos = m_pBegin;
      m_uWriteSize = m_uWrapWrite;
      m_uWrapWrite = 0;
    }
  }
  return true;
}

inline bool CircularBuffer::Read(void* destination, unsigned n) {
  if (n - 1u >= m_uReadSize) return ReadSplit(destination, n);
  CopyBytes(destination, m_pReadPos, n);
  if (m_pReadPos < m_pWritePos) {
    m_pReadPos += n;
    m_uReadSize -= n;
    m_uWrapWrite += n;
  } else {
    m_uWriteSize += n;
    if (n < m_uReadSize) {
      m_pReadPos += n;
      m_uReadSize -= n;
    } else {
      m_pReadPos = m_pBegin;
      m_uReadSize = m_uWrapRead;
      m_uWrapRead = 0;
    }
  }
  return true;
}
