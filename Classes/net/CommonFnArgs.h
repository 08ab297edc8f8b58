// The argument stream `CommonFnArgs`: the fields of a game-server frame's payload (the frame
// itself is `PacketBuff`, Classes/net/PacketBuff.h), back to back, all integers little-endian and
// unaligned.
//
// Field encodings (write / read, bytes):
//   WriteByte / ReadByte 1 (unsigned), WriteInt8 / ReadInt8 1 (sign-extended on read),
//   WriteWord / ReadWord 2 (low 16 bits written), WriteInt16 / ReadInt16 2 (sign-extended),
//   WriteDWord / ReadDWord 4, WriteInt / ReadInt 4, WriteFloat / ReadFloat 4 (IEEE single),
//   WriteDouble / ReadDouble 8 and WriteInt64 / ReadInt64 8 (low 32-bit word first),
//   WriteStream / ReadStream, ReadStreamPtr n (raw bytes),
//   WriteString / ReadString() 2 + n (u16 byte count, then the bytes, no terminator),
//   ReadString(n) n, WriteCString / ReadCString n + 1 (the bytes, then one NUL).
//
// Failures are bad input, not bugs: each writes one consistency line
// ("<source> function:<name> line:<n>", engine::assertLine, with the source kPacketBuffSource:
// the stream is defined beside the frame in Classes/net/PacketBuff.cpp) and the operation refuses:
//   - a read short of bytes (or given a negative count) returns 0 / an empty string / false /
//     nullptr and leaves the cursor where it was; composite reads (ReadString) restore the cursor
//     over all their steps;
//   - a write that does not fit the block it writes into changes nothing;
//   - `ReadCString` never looks past the bytes left: without a NUL among them it fails.
//
// Thread safety: none; streams live on the GL thread.
#pragma once

#include "engine/base/Ref.h"

#include <cstdint>
#include <string>

// The argument stream: a cursor over a byte block it does not own.
//
// Writers store at data + count and raise count; readers take bytes at data, move data forward and
// lower count. A stream made with `CommonFnArgs()` writes into the shared `ms_buf` from its start
// (so one such stream must be sent before the next is written). A stream made with
// `CommonFnArgs(data, count)` is a reader over someone else's bytes and cannot be written; with a
// null `data` it is a stream without a block: only `Enough` and `LeftBytes` mean something, every
// read and write is refused.
class CommonFnArgs : public engine::Ref {
 public:
  static constexpr int kSharedBufferSize = 102400;
  // The block every script-made stream writes into; zero at load.
  static char ms_buf[kSharedBufferSize];

  // A writer over `ms_buf`, count 0.
  CommonFnArgs();
  // A reader over `count` bytes at `data` (not copied, not owned).
  CommonFnArgs(char* data, int count);
  ~CommonFnArgs() override = default;

  // -- writers: each appends its encoding, or writes its line and changes nothing when the block
  //    has no room (or the stream has no writable block).
  void WriteByte(uint8_t value);
  void WriteInt8(int value);
  void WriteWord(uint32_t value);
  void WriteInt16(int value);
  void WriteDWord(uint32_t value);
  void WriteInt(int value);
  void WriteFloat(float value);
  void WriteDouble(double value);
  void WriteInt64(int64_t value);
  // Copies n bytes; a negative n or a null `bytes` with n > 0 is refused.
  void WriteStream(const char* bytes, int n);
  // The first n bytes of `bytes` (the scripts' form); n beyond its size or negative is refused:
  // nothing outside the string is read.
  void WriteStream(const std::string& bytes, int n);
  // u16 byte count, then the bytes; refused as a whole when it does not fit or is over 65,535
  // bytes (the count could not hold it).
  void WriteString(const std::string& s);
  // The bytes, then one NUL; refused as a whole when it does not fit.
  void WriteCString(const std::string& s);

  // For a writer: the start of the block. For a reader: the cursor.
  char* GetData() const { return m_pData; }
  // count as an unsigned 16-bit number (its low 16 bits).
  unsigned short GetSize() const { return static_cast<unsigned short>(m_nCount); }
  // count >= n (signed): true for any negative n.
  bool Enough(int n) const { return m_nCount >= n; }
  int LeftBytes() const { return m_nCount; }
  // Moves the cursor by n bytes; n outside 0..count (or a stream without a block) writes its line
  // and does nothing.
  void Advance(int n);

  // -- readers
  uint8_t ReadByte();
  int8_t ReadInt8();
  uint16_t ReadWord();
  int16_t ReadInt16();
  uint32_t ReadDWord();
  int32_t ReadInt();
  float ReadFloat();
  double ReadDouble();
  int64_t ReadInt64();
  // Copies n bytes and advances; false (nothing copied, stream unchanged) when short or n < 0.
  bool ReadStream(char* destination, int n);
  // The next n bytes in place, then advances; nullptr (stream unchanged) when short or n < 0.
  // n == 0 gives the cursor itself.
  const char* ReadStreamPtr(int n);
  // The counted string; empty with the cursor unchanged when the count or the bytes are short.
  std::string ReadString();
  // n bytes as a string.
  std::string ReadString(int n);
  // Up to the first NUL, consuming the NUL; empty with the cursor unchanged when no NUL lies
  // within the bytes left.
  std::string ReadCString();

  // Turns the stream into one without a block (count 0). The session does this to a packet's
  // reader before it frees the packet, so a reader that somebody kept can never reach freed bytes.
  void DetachBlock();

 private:
  // Room check for a write of n bytes: the place to store them, or nullptr after writing the
  // line of `function` (`line`).
  char* Reserve(int n, const char* function, int line);
  // Bounds check for a read of n bytes (steps 1 and 2 of every read): true when the n bytes at
  // the cursor may be taken; otherwise writes the line.
  bool Check(int n, const char* function, int line) const;

  char* m_pData = nullptr;
  int m_nCount = 0;
  // One past the last byte a writer may store; null for streams that cannot be written.
  char* m_pBlockEnd = nullptr;
};
