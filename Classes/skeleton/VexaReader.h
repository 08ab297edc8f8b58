// VexaReader: parses skeleton files ("npc/skeleton/ske_%d.vexa") into _VexaSkeletonConfig.
//
// The file has no header, magic or checksum. Integers are little-endian, fields unaligned:
//
//   uint16 symbolCount, symbolCount x symbol (11 bytes), uint8 actionCount, actionCount x action
//   symbol: uint8 partId, uint8 texId1, uint8 texId2, int32 anchorX, int32 anchorY (unscaled)
//   action: name bytes up to and including a 0 byte, uint16 frameCount, uint8 partCount,
//           partCount x track
//   track:  uint8 partId, uint8 zOrder, frameCount x frame (30 bytes, frame 0 first)
//   frame:  int32 a, b, c, d, tx, ty, alpha (each value x 1000), uint8 texId1, uint8 texId2
//
// Fixed point: float(value) / 1000.0f in single precision. Bytes after the last action are
// ignored. Files are outside input (package or download): every read is bounded by the loaded
// bytes, a count is never trusted for an allocation beyond what the remaining bytes can hold, and
// a file that ends early fails the whole parse and leaves the caller's configuration untouched.
//
// Thread safety: stateless; GL thread in practice.
#pragma once

#include "Classes/skeleton/VexaSkeletonConfig.h"

#include <cstddef>
#include <string>

class ByteBuffer;

class VexaReader {
 public:
  // Size in bytes of one frame record and of one symbol record in the file.
  static constexpr unsigned kFrameBytes = 30;
  static constexpr unsigned kSymbolBytes = 11;

  // Parses the file at the full path `path` and appends its symbols and actions to `config`.
  // False (config untouched, nothing logged) when the file is missing, unreadable, larger than
  // 4 GiB or malformed.
  static bool readConfigFromFile(std::string path, _VexaSkeletonConfig& config);

  // The same over bytes in memory.
  static bool readConfigFromMemory(const unsigned char* bytes, size_t len, _VexaSkeletonConfig& config);

  // Record readers: each reads one record at the buffer's read position into `out` and returns
  // false when the buffer ends first (the parse then fails as a whole).
  static bool readSymbol(ByteBuffer* buffer, _SymbolInfo& out);
  static bool readFrame(ByteBuffer* buffer, _FrameInfo& out);
  // `frameCount` is the action's frame count; the track's frames replace `out.frames`.
  static bool readPart(ByteBuffer* buffer, unsigned short frameCount, _PartInfo& out);
  static bool readAction(ByteBuffer* buffer, _ActionInfo& out);

 private:
  // Parses the whole buffer into `config` (which the caller gives empty).
  static bool readConfig(ByteBuffer* buffer, _VexaSkeletonConfig& config);
};
