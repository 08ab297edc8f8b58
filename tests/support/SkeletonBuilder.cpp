/*
 * Collects symbols, actions, tracks and frames through chained calls and serialises them as
 * little-endian bytes. Nesting follows call order: a track joins the latest action and a frame the
 * latest track. bytes() leaves the builder unchanged, so it can be called again after more
 * additions. An action's frame count is written as given, not derived from its tracks, so a caller
 * can also produce data that disagrees with itself.
 */
#include "support/SkeletonBuilder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace testsupport {

void putU8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }

void putU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xff));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void putI32(std::vector<uint8_t>& out, int32_t v) {
  // Unsigned, so the shifts work on the plain bit pattern: -2 is written as FE FF FF FF.
  const uint32_t u = static_cast<uint32_t>(v);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>((u >> shift) & 0xff));
}

SkeletonBuilder& SkeletonBuilder::symbol(uint8_t partId, uint8_t texId1, uint8_t texId2, int32_t x, int32_t y) {
  m_symbols.push_back(Symbol{partId, texId1, texId2, x, y});
  return *this;
}

SkeletonBuilder& SkeletonBuilder::action(const std::string& name, uint16_t frameCount) {
  m_actions.push_back(Action{name, frameCount, {}});
  return *this;
}

SkeletonBuilder& SkeletonBuilder::track(uint8_t partId, uint8_t zOrder) {
  // A track needs an action to join, so an unnamed one with 0 frames is made when none exists.
  if (m_actions.empty()) action("", 0);
  m_actions.back().tracks.push_back(Track{partId, zOrder, {}});
  return *this;
}

SkeletonBuilder& SkeletonBuilder::frame(const FrameValues& f) {
  if (m_actions.empty() || m_actions.back().tracks.empty()) track(0, 0);
  m_actions.back().tracks.back().frames.push_back(f);
  return *this;
}

SkeletonBuilder& SkeletonBuilder::frames(const FrameValues& f, unsigned count) {
  for (unsigned i = 0; i < count; ++i) frame(f);
  return *this;
}

SkeletonBuilder& SkeletonBuilder::fullTrack(uint8_t partId, uint8_t zOrder, const FrameValues& f) {
  // Comes first because it guarantees an action to read frameCount from. After action("walk", 3)
  // the track gets three copies of f; with an implicit action it gets none.
  track(partId, zOrder);
  return frames(f, m_actions.back().frameCount);
}

SkeletonBuilder& SkeletonBuilder::trailing(const std::vector<uint8_t>& bytes) {
  m_trailing.insert(m_trailing.end(), bytes.begin(), bytes.end());
  return *this;
}

std::vector<uint8_t> SkeletonBuilder::bytes() const {
  std::vector<uint8_t> out;
  // The count field has 16 bits, so it holds at most 65535 symbols; the action and track counts
  // below are one byte, at most 255.
  putU16(out, static_cast<uint16_t>(m_symbols.size()));
  for (const Symbol& s : m_symbols) {
    putU8(out, s.partId);
    putU8(out, s.texId1);
    putU8(out, s.texId2);
    putI32(out, s.x);
    putI32(out, s.y);
  }
  putU8(out, static_cast<uint8_t>(m_actions.size()));
  for (const Action& a : m_actions) {
    out.insert(out.end(), a.name.begin(), a.name.end());
    // The zero byte ends the name, which has no length field: "ab" is written as 61 62 00.
    putU8(out, 0);
    putU16(out, a.frameCount);
    putU8(out, static_cast<uint8_t>(a.tracks.size()));
    for (const Track& t : a.tracks) {
      putU8(out, t.partId);
      putU8(out, t.zOrder);
      // No frame count is written per track. Each frame takes 30 bytes (seven 32-bit values and
      // two ids), so a track whose length differs from frameCount shifts everything after it for a
      // reader that goes by that count.
      for (const FrameValues& f : t.frames) {
        for (int32_t v : {f.a, f.b, f.c, f.d, f.tx, f.ty, f.alpha}) putI32(out, v);
        putU8(out, f.texId1);
        putU8(out, f.texId2);
      }
    }
  }
  out.insert(out.end(), m_trailing.begin(), m_trailing.end());
  return out;
}

bool writeBytesToFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  const std::filesystem::path p(path);
  // The error code is not examined: if the directory could not be made, opening the file fails and
  // gives false.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

bool SkeletonBuilder::writeFile(const std::string& path) const { return writeBytesToFile(path, bytes()); }

bool SkeletonBuilder::writeSkeleton(const std::string& root, int id) const {
  char rel[64];
  std::snprintf(rel, sizeof rel, "npc/skeleton/ske_%d.vexa", id);
  // "out" and "out/" give the same path; an empty root stays relative to the working directory.
  std::string base = root;
  if (!base.empty() && base.back() != '/') base += '/';
  return writeFile(base + rel);
}

}  // namespace testsupport
