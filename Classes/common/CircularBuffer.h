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

#include <cstdint>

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

 private:
  char* m_pBegin = nullptr;
  char* m_pEnd = nullptr;
  char* m_pReadPos = nullptr;
  unsigned m_uReadSize = 0;
  unsigned m_uWrapRead = 0;
  char* m_pWritePos = nullptr;
  unsigned m_uWriteSize = 0;
  unsigned m_uWrapWrite = 0;
};
