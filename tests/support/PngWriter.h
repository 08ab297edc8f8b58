// PNG and picture helpers for tests: build pixel buffers, write and read PNG files.
//
//   std::vector<uint8_t> px = testsupport::fillRgba(4, 4, {255, 0, 0, 255});
//   testsupport::writePng(dir + "/red.png", 4, 4, px);
//
// Buffers are RGBA8888 with rows from the top (as PNG files store them), straight alpha.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct Rgba8 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba8& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  bool operator!=(const Rgba8& o) const { return !(*this == o); }
};
// The colours pixel tests draw with and expect (`using namespace testsupport::colours;`).
inline namespace colours {
inline constexpr Rgba8 kRed{255, 0, 0, 255};
inline constexpr Rgba8 kGreen{0, 255, 0, 255};
inline constexpr Rgba8 kBlue{0, 0, 255, 255};
inline constexpr Rgba8 kWhite{255, 255, 255, 255};
inline constexpr Rgba8 kBlack{0, 0, 0, 255};
inline constexpr Rgba8 kClear{0, 0, 0, 0};
}  // namespace colours

// For gtest messages: "(r, g, b, a)".
std::string toString(const Rgba8& c);
void PrintTo(const Rgba8& c, std::ostream* os);

// Writes a w x h RGBA picture; false (and a test failure) when it cannot be written.
bool writePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba);
// Writes a w x h RGB picture (no alpha channel).
bool writePngRgb(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb);
// Reads any 8-bit PNG as RGBA (straight alpha). False when unreadable.
bool readPng(const std::string& path, int& w, int& h, std::vector<uint8_t>& rgba);

std::vector<uint8_t> fillRgba(int w, int h, Rgba8 color);
// A w x h picture of four quadrants: top-left, top-right, bottom-left, bottom-right.
std::vector<uint8_t> quadrantsRgba(int w, int h, Rgba8 topLeft, Rgba8 topRight, Rgba8 bottomLeft, Rgba8 bottomRight);
// Copies the w x h picture `src` into `dst` (dstW pixels wide) with its top-left corner at (x, y).
void blitRgba(std::vector<uint8_t>& dst, int dstW, const std::vector<uint8_t>& src, int w, int h, int x, int y);
// The w x h picture turned 90 degrees clockwise (h wide, w high), as sheet packers store
// rotated frames.
std::vector<uint8_t> rotateClockwise(const std::vector<uint8_t>& src, int w, int h);
Rgba8 pixelOf(const std::vector<uint8_t>& rgba, int w, int x, int y);

}  // namespace testsupport
