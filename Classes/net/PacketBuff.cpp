#include "Classes/net/PacketBuff.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

//------------------------------------------------------------------------------------------------
// [SECTION] Consistency lines
//------------------------------------------------------------------------------------------------
// The line numbers are part of the log format the game's tools match on; they are fixed values,
// not the lines of this file.
namespace {

enum Line : int {
  kLinePacketAlloc = 24,
  kLinePacketCopyAlloc = 31,
  kLineSetOpcodeData = 46,
  kLineSetData = 53,
  kLineReadByte = 153,
  kLineReadWord = 162,
  kLineReadDWord = 171,
  kLineReadInt8 = 180,
  kLineReadInt16 = 189,
  kLineReadInt = 198,
  kLineReadFloat = 208,
  kLineReadDouble = 217,
  kLineReadInt64 = 226,
  kLineReadStringCount = 235,
  kLineReadStringN = 242,
  kLineReadCString = 250,
  kLineReadStream = 257,
  kLineReadStreamPtr = 274,
  // Writers and Advance: refusals of this implementation (a write that does not fit its block).
  kLineWriteByte = 70,
  kLineWriteInt8 = 75,
  kLineWriteWord = 80,
  kLineWriteInt16 = 85,
  kLineWriteDWord = 90,
  kLineWriteInt = 95,
  kLineWriteFloat = 100,
  kLineWriteDouble = 105,
  kLineWriteInt64 = 112,
  kLineWriteStream = 119,
  kLineWriteString = 126,
  kLineWriteCString = 133,
  kLineAdvance = 140,
};

void fail(const char* function, int line) { engine::assertLine(kPacketBuffSource, function, line); }

// Unaligned little-endian stores and loads.
inline void store16(char* p, uint32_t v) {
  p[0] = static_cast<char>(v);
  p[1] = static_cast<char>(v >> 8);
}
inline void store32(char* p, uint32_t v) {
  p[0] = static_cast<char>(v);
  p[1] = static_cast<char>(v >> 8);
  p[2] = static_cast<char>(v >> 16);
  p[3] = static_cast<char>(v >> 24);
}
// 8-byte values go as two 32-bit words, the low word first.
inline void store64(char* p, uint64_t v) {
  store32(p, static_cast<uint32_t>(v));
  store32(p + 4, static_cast<uint32_t>(v >> 32));
}
inline uint16_t load16(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint16_t>(u[0] | (u[1] << 8));
}
inline uint32_t load32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return uint32_t(u[0]) | (uint32_t(u[1]) << 8) | (uint32_t(u[2]) << 16) | (uint32_t(u[3]) << 24);
}
inline uint64_t load64(const char* p) { return uint64_t(load32(p)) | (uint64_t(load32(p + 4)) << 32); }

}  // namespace

//------------------------------------------------------------------------------------------------
// [SECTION] CommonFnArgs
//------------------------------------------------------------------------------------------------
char CommonFnArgs::ms_buf[CommonFnArgs::kSharedBufferSize] = {};

CommonFnArgs::CommonFnArgs() : m_pData(ms_buf), m_nCount(0), m_pBlockEnd(ms_buf + kSharedBufferSize) {}

CommonFnArgs::CommonFnArgs(char* data, int count) : m_pData(data), m_nCount(count) {}

void CommonFnArgs::DetachBlock() {
  m_pData = nullptr;
  m_nCount = 0;
  m_pBlockEnd = nullptr;
}

char* CommonFnArgs::Reserve(int n, const char* function, int line) {
  // The free room is what lies between the end of the bytes written and the end of the block;
  // a writer that was partly read has moved its data pointer, the end stays where it is.
  if (m_pBlockEnd == nullptr || m_pData == nullptr || n < 0 || m_nCount < 0 ||
      m_pBlockEnd - m_pData - m_nCount < n) {
    fail(function, line);
    return nullptr;
  }
  return m_pData + m_nCount;
}

void CommonFnArgs::WriteByte(uint8_t value) {
  if (char* p = Reserve(1, "WriteByte", kLineWriteByte)) {
    *p = static_cast<char>(value);
    m_nCount += 1;
  }
}

void CommonFnArgs::WriteInt8(int value) {
  if (char* p = Reserve(1, "WriteInt8", kLineWriteInt8)) {
    *p = static_cast<char>(value);
    m_nCount += 1;
  }
}

void CommonFnArgs::WriteWord(uint32_t value) {
  if (char* p = Reserve(2, "WriteWord", kLineWriteWord)) {
    store16(p, value);
    m_nCount += 2;
  }
}

void CommonFnArgs::WriteInt16(int value) {
  if (char* p = Reserve(2, "WriteInt16", kLineWriteInt16)) {
    store16(p, static_cast<uint32_t>(value));
    m_nCount += 2;
  }
}

void CommonFnArgs::WriteDWord(uint32_t value) {
  if (char* p = Reserve(4, "WriteDWord", kLineWriteDWord)) {
    store32(p, value);
    m_nCount += 4;
  }
}

void CommonFnArgs::WriteInt(int value) {
  if (char* p = Reserve(4, "WriteInt", kLineWriteInt)) {
    store32(p, static_cast<uint32_t>(value));
    m_nCount += 4;
  }
}

void CommonFnArgs::WriteFloat(float value) {
  if (char* p = Reserve(4, "WriteFloat", kLineWriteFloat)) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    store32(p, bits);
    m_nCount += 4;
  }
}

void CommonFnArgs::WriteDouble(double value) {
  if (char* p = Reserve(8, "WriteDouble", kLineWriteDouble)) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    store64(p, bits);
    m_nCount += 8;
  }
}

void CommonFnArgs::WriteInt64(int64_t value) {
  if (char* p = Reserve(8, "WriteInt64", kLineWriteInt64)) {
    store64(p, static_cast<uint64_t>(value));
    m_nCount += 8;
  }
}

void CommonFnArgs::WriteStream(const char* bytes, int n) {
  if (bytes == nullptr && n > 0) {
    fail("WriteStream", kLineWriteStream);
    return;
  }
  if (char* p = Reserve(n, "WriteStream", kLineWriteStream)) {
    if (n > 0) std::memcpy(p, bytes, static_cast<size_t>(n));
    m_nCount += n;
  }
}

void CommonFnArgs::WriteStream(const std::string& bytes, int n) {
  if (n < 0 || static_cast<size_t>(n) > bytes.size()) {
    fail("WriteStream", kLineWriteStream);
    return;
  }
  WriteStream(bytes.data(), n);
}

void CommonFnArgs::WriteString(const std::string& s) {
  // The count is 16 bits: a longer string would write a count that does not match its bytes and
  // every field after it would be read from the wrong place.
  if (s.size() > 0xFFFF) {
    fail("WriteString", kLineWriteString);
    return;
  }
  const int n = static_cast<int>(s.size());
  if (char* p = Reserve(2 + n, "WriteString", kLineWriteString)) {
    store16(p, static_cast<uint32_t>(n));
    if (n > 0) std::memcpy(p + 2, s.data(), static_cast<size_t>(n));
    m_nCount += 2 + n;
  }
}

void CommonFnArgs::WriteCString(const std::string& s) {
  if (s.size() >= static_cast<size_t>(kSharedBufferSize)) {
    fail("WriteCString", kLineWriteCString);
    return;
  }
  const int n = static_cast<int>(s.size());
  if (char* p = Reserve(n + 1, "WriteCString", kLineWriteCString)) {
    if (n > 0) std::memcpy(p, s.data(), static_cast<size_t>(n));
    p[n] = '\0';
    m_nCount += n + 1;
  }
}

void CommonFnArgs::Advance(int n) {
  if (n < 0 || n > m_nCount || (m_pData == nullptr && n > 0)) {
    fail("Advance", kLineAdvance);
    return;
  }
  m_pData += n;
  m_nCount -= n;
}

bool CommonFnArgs::Check(int n, const char* function, int line) const {
  // Enough(n) first, as every read does; a negative count passes Enough but is refused all the
  // same, and a stream without a block has nothing to read whatever its count says.
  if (!Enough(n) || n < 0 || (m_pData == nullptr && n > 0)) {
    fail(function, line);
    return false;
  }
  return true;
}

uint8_t CommonFnArgs::ReadByte() {
  if (!Check(1, "ReadByte", kLineReadByte)) return 0;
  uint8_t v = static_cast<uint8_t>(*m_pData);
  Advance(1);
  return v;
}

int8_t CommonFnArgs::ReadInt8() {
  if (!Check(1, "ReadInt8", kLineReadInt8)) return 0;
  int8_t v = static_cast<int8_t>(*m_pData);
  Advance(1);
  return v;
}

uint16_t CommonFnArgs::ReadWord() {
  if (!Check(2, "ReadWord", kLineReadWord)) return 0;
  uint16_t v = load16(m_pData);
  Advance(2);
  return v;
}

int16_t CommonFnArgs::ReadInt16() {
  if (!Check(2, "ReadInt16", kLineReadInt16)) return 0;
  int16_t v = static_cast<int16_t>(load16(m_pData));
  Advance(2);
  return v;
}

uint32_t CommonFnArgs::ReadDWord() {
  if (!Check(4, "ReadDWord", kLineReadDWord)) return 0;
  uint32_t v = load32(m_pData);
  Advance(4);
  return v;
}

int32_t CommonFnArgs::ReadInt() {
  if (!Check(4, "ReadInt", kLineReadInt)) return 0;
  int32_t v = static_cast<int32_t>(load32(m_pData));
  Advance(4);
  return v;
}

float CommonFnArgs::ReadFloat() {
  if (!Check(4, "ReadFloat", kLineReadFloat)) return 0.0f;
  uint32_t bits = load32(m_pData);
  float v;
  std::memcpy(&v, &bits, 4);
  Advance(4);
  return v;
}

double CommonFnArgs::ReadDouble() {
  if (!Check(8, "ReadDouble", kLineReadDouble)) return 0.0;
  uint64_t bits = load64(m_pData);
  double v;
  std::memcpy(&v, &bits, 8);
  Advance(8);
  return v;
}

int64_t CommonFnArgs::ReadInt64() {
  if (!Check(8, "ReadInt64", kLineReadInt64)) return 0;
  int64_t v = static_cast<int64_t>(load64(m_pData));
  Advance(8);
  return v;
}

bool CommonFnArgs::ReadStream(char* destination, int n) {
  if (!Check(n, "ReadStream", kLineReadStream)) return false;
  if (destination == nullptr && n > 0) {
    fail("ReadStream", kLineReadStream);
    return false;
  }
  if (n > 0) std::memcpy(destination, m_pData, static_cast<size_t>(n));
  Advance(n);
  return true;
}

const char* CommonFnArgs::ReadStreamPtr(int n) {
  if (!Check(n, "ReadStreamPtr", kLineReadStreamPtr)) return nullptr;
  const char* p = m_pData;
  Advance(n);
  return p;
}

std::string CommonFnArgs::ReadString() {
  // The count and the bytes are one field: when the bytes are short the count is given back too.
  char* const savedData = m_pData;
  const int savedCount = m_nCount;
  if (!Enough(2)) fail("ReadString", kLineReadStringCount);
  const int n = ReadWord();
  const char* p = ReadStreamPtr(n);
  if (p == nullptr) {
    m_pData = savedData;
    m_nCount = savedCount;
    return std::string();
  }
  return std::string(p, static_cast<size_t>(n));
}

std::string CommonFnArgs::ReadString(int n) {
  // A negative count is refused like a short one (Enough alone would let it pass).
  if (!Enough(n) || n < 0) fail("ReadString", kLineReadStringN);
  const char* p = ReadStreamPtr(n);
  if (p == nullptr || n <= 0) return std::string();
  return std::string(p, static_cast<size_t>(n));
}

std::string CommonFnArgs::ReadCString() {
  // Measure only within the bytes left: a missing NUL must not send the search past the block.
  size_t length = 0;
  bool terminated = false;
  if (m_pData != nullptr && m_nCount > 0) {
    const void* nul = std::memchr(m_pData, '\0', static_cast<size_t>(m_nCount));
    if (nul != nullptr) {
      terminated = true;
      length = static_cast<size_t>(static_cast<const char*>(nul) - m_pData);
    }
  }
  if (!terminated) {
    fail("ReadCString", kLineReadCString);
    return std::string();
  }
  std::string s(m_pData, length);
  Advance(static_cast<int>(length) + 1);
  return s;
}

//------------------------------------------------------------------------------------------------
// [SECTION] PacketBuff
//------------------------------------------------------------------------------------------------
PacketBuff::PacketBuff(unsigned short total) {
  const unsigned size = total < kHeaderSize ? kHeaderSize : total;
  m_pBlock = new (std::nothrow) char[size];
  if (m_pBlock == nullptr) {
    fail("PacketBuff", kLinePacketAlloc);
    return;
  }
  m_uBlockSize = size;
  std::memset(m_pBlock, 0, kHeaderSize);
  store16(m_pBlock, total);
}


PacketBuff::PacketBuff(const PacketBuff& other) {
  if (other.m_pBlock == nullptr) return;
  m_pBlock = new (std::nothrow) char[other.m_uBlockSize];
  if (m_pBlock == nullptr) {
    fail("PacketBuff", kLinePacketCopyAlloc);
    return;
  }
  m_uBlockSize = other.m_uBlockSize;
  std::memcpy(m_pBlock, other.m_pBlock, m_uBlockSize);
}

PacketBuff::~PacketBuff() {
  if (!m_bInlineBlock) delete[] m_pBlock;
  m_pBlock = nullptr;
}

void PacketBuff::AllocationFailed() { fail("PacketBuff", kLinePacketAlloc); }

unsigned short PacketBuff::GetOpcode() const { return m_pBlock ? load16(m_pBlock + 2) : 0; }

void PacketBuff::SetOpcode(unsigned short code) {
  if (m_pBlock) store16(m_pBlock + 2, code);
}

void PacketBuff::SetOpcodeData(const void* source, unsigned short n) {
  // The room is what the block really holds past the length field (the length field of a frame
  // made below 4 bytes claims less than its block).
  const unsigned total = std::min<unsigned>(GetTotalLength(), m_uBlockSize);
  const unsigned room = total < 2 ? 0 : total - 2;
  if (m_pBlock == nullptr || n > room || (source == nullptr && n > 0)) {
    fail("SetOpcodeData", kLineSetOpcodeData);
    return;
  }
  if (n > 0) std::memcpy(m_pBlock + 2, source, n);
}

void PacketBuff::SetData(const void* source, unsigned short n) {
  const unsigned total = std::min<unsigned>(GetTotalLength(), m_uBlockSize);
  const unsigned room = total < kHeaderSize ? 0 : total - kHeaderSize;
  if (m_pBlock == nullptr || n > room || (source == nullptr && n > 0)) {
    fail("SetData", kLineSetData);
    return;
  }
  if (n > 0) std::memcpy(m_pBlock + kHeaderSize, source, n);
}
