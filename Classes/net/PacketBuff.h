// The game-server frame `PacketBuff`: a 4-byte header followed by the payload, all integers
// little-endian and unaligned:
//
//   offset 0  u16  total length of the frame, header included (payload + 4), 4..65,535
//   offset 2  u16  message code
//   offset 4  ...  payload: the fields, back to back, in the encodings of the argument stream
//                  `CommonFnArgs` (Classes/net/CommonFnArgs.h), which reads and writes them
//
// Failures are bad input, not bugs: each writes one consistency line
// ("<source> function:<name> line:<n>", engine::assertLine) and the operation refuses: a copy
// into the frame that does not fit changes nothing.
//
// Thread safety: none; packets live on the GL thread.
#pragma once

#include "Classes/net/CommonFnArgs.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

// Source path written in the consistency lines of this unit (both classes).
constexpr const char* kPacketBuffSource = "Classes/net/PacketBuff.cpp";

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
