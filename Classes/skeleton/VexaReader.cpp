#include "Classes/skeleton/VexaReader.h"

#include "Classes/skeleton/ByteBuffer.h"
#include "engine/platform/FileUtils.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

namespace {

// Little-endian decoding from a byte array already read (and so bounds-checked).
inline uint16_t u16At(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline int32_t i32At(const unsigned char* p) {
  const uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                     (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  int32_t v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

// The file's fixed point: value / 1000 in single precision.
inline float fixedToFloat(int32_t v) { return static_cast<float>(v) / 1000.0f; }

bool readU8(ByteBuffer* buffer, uint8_t& out) { return buffer->read(&out, 1); }

bool readU16(ByteBuffer* buffer, uint16_t& out) {
  unsigned char b[2];
  if (!buffer->read(b, sizeof b)) return false;
  out = u16At(b);
  return true;
}

// Reserves at most as many records as the remaining bytes could hold, so an overlong count in
// the file never allocates beyond the file's own size.
template <typename T>
void reserveBounded(std::vector<T>& v, size_t count, uint32_t remaining, size_t minRecordBytes) {
  v.reserve(std::min(count, remaining / minRecordBytes));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Record readers
// ---------------------------------------------------------------------------------------------

bool VexaReader::readSymbol(ByteBuffer* buffer, _SymbolInfo& out) {
  unsigned char b[kSymbolBytes];
  if (!buffer->read(b, sizeof b)) return false;
  out.partId = b[0];
  out.texId1 = b[1];
  out.texId2 = b[2];
  out.anchor = engine::Point(static_cast<float>(i32At(b + 3)), static_cast<float>(i32At(b + 7)));
  return true;
}

bool VexaReader::readFrame(ByteBuffer* buffer, _FrameInfo& out) {
  // One bounded read per frame: the record is decoded from the local copy.
  unsigned char b[kFrameBytes];
  if (!buffer->read(b, sizeof b)) return false;
  out.a = fixedToFloat(i32At(b + 0));
  out.b = fixedToFloat(i32At(b + 4));
  out.c = fixedToFloat(i32At(b + 8));
  out.d = fixedToFloat(i32At(b + 12));
  out.tx = fixedToFloat(i32At(b + 16));
  out.ty = fixedToFloat(i32At(b + 20));
  out.alpha = fixedToFloat(i32At(b + 24));
  out.texId1 = b[28];
  out.texId2 = b[29];
  return true;
}

bool VexaReader::readPart(ByteBuffer* buffer, unsigned short frameCount, _PartInfo& out) {
  if (!readU8(buffer, out.partId) || !readU8(buffer, out.zOrder)) return false;
  out.frames.clear();
  // A track that the remaining bytes cannot hold fails before anything is allocated for it.
  if (static_cast<uint64_t>(frameCount) * kFrameBytes > buffer->remaining()) return false;
  out.frames.resize(frameCount);
  for (_FrameInfo& frame : out.frames)
    if (!readFrame(buffer, frame)) return false;
  return true;
}

bool VexaReader::readAction(ByteBuffer* buffer, _ActionInfo& out) {
  out.name.clear();
  out.parts.clear();
  // The name runs to a 0 byte (consumed, not stored) or to the end of the data; in the latter
  // case the frame count read below fails the parse.
  while (buffer->getReadPos() < buffer->size()) {
    uint8_t c = 0;
    if (!readU8(buffer, c) || c == 0) break;
    out.name.push_back(static_cast<char>(c));
  }
  uint8_t partCount = 0;
  if (!readU16(buffer, out.frameCount) || !readU8(buffer, partCount)) return false;
  const size_t trackBytes = 2 + static_cast<size_t>(out.frameCount) * kFrameBytes;
  reserveBounded(out.parts, partCount, buffer->remaining(), trackBytes);
  for (unsigned i = 0; i < partCount; ++i) {
    _PartInfo part;
    if (!readPart(buffer, out.frameCount, part)) return false;
    out.parts.push_back(std::move(part));
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Whole files
// ---------------------------------------------------------------------------------------------

bool VexaReader::readConfig(ByteBuffer* buffer, _VexaSkeletonConfig& config) {
  uint16_t symbolCount = 0;
  if (!readU16(buffer, symbolCount)) return false;
  reserveBounded(config.symbols, symbolCount, buffer->remaining(), kSymbolBytes);
  for (unsigned i = 0; i < symbolCount; ++i) {
    _SymbolInfo symbol;
    if (!readSymbol(buffer, symbol)) return false;
    config.symbols.push_back(symbol);
  }
  uint8_t actionCount = 0;
  if (!readU8(buffer, actionCount)) return false;
  // The smallest action is 4 bytes: an empty name's 0, the frame count and the part count.
  reserveBounded(config.actions, actionCount, buffer->remaining(), 4);
  for (unsigned i = 0; i < actionCount; ++i) {
    _ActionInfo action;
    if (!readAction(buffer, action)) return false;
    config.actions.push_back(std::move(action));
  }
  return true;
}

bool VexaReader::readConfigFromMemory(const unsigned char* bytes, size_t len, _VexaSkeletonConfig& config) {
  if (len > std::numeric_limits<uint32_t>::max()) return false;
  ByteBuffer buffer;
  buffer.reserve(static_cast<unsigned int>(len));
  if (!buffer.append(bytes, static_cast<unsigned int>(len))) return false;

  // Parsed aside and appended only on success, so a malformed file leaves nothing behind.
  _VexaSkeletonConfig parsed;
  if (!readConfig(&buffer, parsed)) return false;
  if (config.symbols.empty() && config.actions.empty()) {
    config = std::move(parsed);
  } else {
    config.symbols.insert(config.symbols.end(), parsed.symbols.begin(), parsed.symbols.end());
    config.actions.insert(config.actions.end(), std::make_move_iterator(parsed.actions.begin()),
                          std::make_move_iterator(parsed.actions.end()));
  }
  return true;
}

bool VexaReader::readConfigFromFile(std::string path, _VexaSkeletonConfig& config) {
  std::vector<uint8_t> block;
  if (path.empty() || !engine::FileUtils::getInstance()->getFileData(path, block)) return false;
  return readConfigFromMemory(block.data(), block.size(), config);
}
