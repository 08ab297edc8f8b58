// SkeletonBuilder: writes skeleton files (".vexa") byte by byte for tests and benchmarks.
//
// Values are given as they are stored: anchors as whole numbers, frame values already multiplied
// by 1000. The builder writes exactly what it holds, so a test can declare a frame count that
// the tracks do not match, or add trailing bytes, to make malformed files.
//
//   SkeletonBuilder b;
//   b.symbol(3, 4, 5, 40, 10);
//   b.action("walk", 2).track(3, 7).frame(FrameValues{}).frame(FrameValues{}.tex(4, 6));
//   std::vector<uint8_t> bytes = b.bytes();
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Little-endian writers on a byte vector.
void putU8(std::vector<uint8_t>& out, uint8_t v);
void putU16(std::vector<uint8_t>& out, uint16_t v);
void putI32(std::vector<uint8_t>& out, int32_t v);

// One frame as stored in the file (fixed point x 1000). Default: identity matrix, opaque.
struct FrameValues {
  int32_t a = 1000, b = 0, c = 0, d = 1000, tx = 0, ty = 0, alpha = 1000;
  uint8_t texId1 = 1, texId2 = 1;

  FrameValues& matrix(int32_t pa, int32_t pb, int32_t pc, int32_t pd, int32_t ptx, int32_t pty) {
    a = pa; b = pb; c = pc; d = pd; tx = ptx; ty = pty;
    return *this;
  }
  FrameValues& opacity(int32_t v) { alpha = v; return *this; }
  FrameValues& tex(uint8_t t1, uint8_t t2) { texId1 = t1; texId2 = t2; return *this; }
};

class SkeletonBuilder {
 public:
  struct Track {
    uint8_t partId = 0;
    uint8_t zOrder = 0;
    std::vector<FrameValues> frames;
  };
  struct Action {
    std::string name;        // written as its bytes, then one 0 byte
    uint16_t frameCount = 0;  // written as declared, whatever the tracks hold
    std::vector<Track> tracks;
  };
  struct Symbol {
    uint8_t partId, texId1, texId2;
    int32_t x, y;
  };

  SkeletonBuilder& symbol(uint8_t partId, uint8_t texId1, uint8_t texId2, int32_t x, int32_t y);
  // Starts a new action; the following track/frame calls add to it.
  SkeletonBuilder& action(const std::string& name, uint16_t frameCount);
  // Starts a new track in the last action.
  SkeletonBuilder& track(uint8_t partId, uint8_t zOrder);
  // Adds a frame to the last track.
  SkeletonBuilder& frame(const FrameValues& f);
  // Adds `count` copies of `f` to the last track.
  SkeletonBuilder& frames(const FrameValues& f, unsigned count);
  // A track of `action.frameCount` copies of `f` (the common case).
  SkeletonBuilder& fullTrack(uint8_t partId, uint8_t zOrder, const FrameValues& f);
  // Bytes appended after the last action.
  SkeletonBuilder& trailing(const std::vector<uint8_t>& bytes);

  std::vector<Symbol>& symbols() { return m_symbols; }
  std::vector<Action>& actions() { return m_actions; }

  std::vector<uint8_t> bytes() const;
  // Writes the bytes to `path`, making its parent directories. False on an I/O error.
  bool writeFile(const std::string& path) const;
  // Writes "<root>/npc/skeleton/ske_<id>.vexa".
  bool writeSkeleton(const std::string& root, int id) const;

 private:
  std::vector<Symbol> m_symbols;
  std::vector<Action> m_actions;
  std::vector<uint8_t> m_trailing;
};

// Writes `bytes` to `path`, making parent directories.
bool writeBytesToFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace testsupport
