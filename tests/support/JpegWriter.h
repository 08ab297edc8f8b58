// JPEG fixtures for tests: encodes pixel buffers with libjpeg-turbo.
//
//   std::vector<uint8_t> jpg = testsupport::encodeJpeg(8, 8, rgb, 95);
//   testsupport::writeFile(dir + "/a.jpg", jpg);
//
// Input rows run from the top. RGB takes 3 bytes a pixel, Gray 1, Cmyk 4 (stored inverted, as
// Adobe's CMYK JPEGs are).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

enum class JpegColors { Rgb, Gray, Cmyk };

// The JPEG file bytes; empty (and a test failure) when encoding fails.
std::vector<uint8_t> encodeJpeg(int w, int h, const std::vector<uint8_t>& pixels, int quality,
                                JpegColors colors = JpegColors::Rgb, bool progressive = false);
// RGB from an RGBA buffer (alpha dropped).
std::vector<uint8_t> rgbOf(const std::vector<uint8_t>& rgba);
// Writes the bytes to `path`, making its missing directories.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace testsupport
