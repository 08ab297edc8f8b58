// The game-server wire format: the argument stream `CommonFnArgs` and the framed packet
// `PacketBuff`.
//
// A frame is a 4-byte header followed by the payload, all integers little-endian and unaligned:
//
//   offset 0  u16  total length of the frame, header included (payload + 4), 4..65,535
//   offset 2  u16  message code
//   offset 4  ...  payload: the fields, back to back, in the stream encodings below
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
// ("<source> function:<name> line:<n>", engine::assertLine) and the operation refuses:
//   - a read short of bytes (or given a negative count) returns 0 / an empty string / false /
//     nullptr and leaves the cursor where it was; composite reads (ReadString) restore the cursor
//     over all their steps;
//   - a write that does not fit the block it writes into changes nothing;
//   - `ReadCString` never looks past the bytes left: without a NUL among them it fails.
//
// Thread safety: none; streams and packets live on the GL thread.
#pragma once

#include "engine/base/Ref.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

// Source path written in the consistency lines of this unit (both classes).
constexpr const char* kPacketBuffSource = "Classes/net/PacketBuff.cpp";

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

// One framed packet: a block of exactly its total length (at least the 4 header bytes), owned.
class PacketBuff {
 public:
  static constexpr unsigned kHeaderSize = 4;
  static constexpr unsigned kMaxPayload = 65535 - kHeaderSize;  // 65,531

  // Allocates the block and stores `total` in its length field; code and payload are the caller's.
  // A `total` below 4 still gets a block of 4 bytes so the header always lies inside it.
  explicit PacketBuff(unsigned short total);
  // The same, as a heap packet whose block sits in the same allocation as the object (one
  // allocation per packet: the splitter makes one per received frame). Free it with `delete`.
  // Null when the allocation fails (line written).
  static PacketBuff* Create(unsigned short total);
  // A block of its own with the same bytes.
  PacketBuff(const PacketBuff& other);
  PacketBuff& operator=(const PacketBuff&) = delete;
  virtual ~PacketBuff();

  // Heap packets of both kinds (new PacketBuff, Create) live in malloc'd memory and are freed
  // by `delete`.
  static void* operator new(size_t size) {
    if (void* p = std::malloc(size)) return p;
    throw std::bad_alloc();
  }
  static void operator delete(void* p) { std::free(p); }

  // Copies n bytes to offset 2 (code and payload); more than total - 2 writes its line, nothing.
  void SetOpcodeData(const void* source, unsigned short n);
  // Copies n bytes to offset 4 (payload); more than total - 4 writes its line, nothing.
  void SetData(const void* source, unsigned short n);

  // The frame bytes; null only when allocating the block failed.
  char* GetBuffer() const { return m_pBlock; }
  // The total length stored in the length field (0 without a block).
  unsigned short GetTotalLength() const {
    if (m_pBlock == nullptr) return 0;
    const auto* u = reinterpret_cast<const unsigned char*>(m_pBlock);
    return static_cast<unsigned short>(u[0] | (u[1] << 8));
  }
  unsigned short GetOpcode() const;
  void SetOpcode(unsigned short code);

 private:
  struct InlineBlock {};
  PacketBuff(unsigned short total, char* storage, unsigned size, InlineBlock)
      : m_pBlock(storage), m_uBlockSize(size), m_bInlineBlock(true) {
    m_pBlock[0] = static_cast<char>(total & 0xFF);
    m_pBlock[1] = static_cast<char>(total >> 8);
    m_pBlock[2] = m_pBlock[3] = 0;
  }
  static void AllocationFailed();

  char* m_pBlock = nullptr;
  unsigned m_uBlockSize = 0;
  bool m_bInlineBlock = false;  // the block lives in the object's own allocation
};

// Inline: the splitter makes one per received frame.
inline PacketBuff* PacketBuff::Create(unsigned short total) {
  const unsigned size = total < kHeaderSize ? kHeaderSize : total;
  void* memory = std::malloc(sizeof(PacketBuff) + size);
  if (memory == nullptr) {
    AllocationFailed();
    return nullptr;
  }
  char* storage = static_cast<char*>(memory) + sizeof(PacketBuff);
  return ::new (memory) PacketBuff(total, storage, size, InlineBlock{});
}
