/*
 * Builds RGBA pixel buffers in memory and moves them to and from PNG files through libpng's
 * simplified png_image API. Both public writers check the buffer length against the dimensions and
 * then share one internal write; a failed write also records a gtest failure, while a failed read
 * only returns false. Pixel (x, y) of a w-wide buffer starts at byte (y * w + x) * 4, and the copy
 * and lookup helpers do no bounds checks, so sizes and positions must fit the buffers.
 */
#include "support/PngWriter.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <ostream>
#include <sstream>

namespace testsupport {

std::string toString(const Rgba8& c) {
  std::ostringstream os;
  // Without int() the uint8_t channels would print as characters.
  os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
  return os.str();
}

void PrintTo(const Rgba8& c, std::ostream* os) { *os << toString(c); }

namespace {

bool write(const std::string& path, int w, int h, const uint8_t* data, int channels) {
  if (w <= 0 || h <= 0) {
    ADD_FAILURE() << "writePng: empty picture for " << path;
    return false;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  // The first 0 means no conversion to 8 bits, the second (row stride) means rows packed without
  // padding.
  if (!png_image_write_to_file(&image, path.c_str(), 0, data, 0, nullptr)) {
    ADD_FAILURE() << "writePng: cannot write " << path << ": " << image.message;
    return false;
  }
  return true;
}

}  // namespace

bool writePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba) {
  // size_t(w) makes the whole product size_t, not int. A 0 x 0 picture with an empty buffer passes
  // here and is refused in write().
  if (rgba.size() != size_t(w) * h * 4) {
    ADD_FAILURE() << "writePng: " << rgba.size() << " bytes for " << w << "x" << h << " RGBA";
    return false;
  }
  return write(path, w, h, rgba.data(), 4);
}

bool writePngRgb(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb) {
  if (rgb.size() != size_t(w) * h * 3) {
    ADD_FAILURE() << "writePngRgb: " << rgb.size() << " bytes for " << w << "x" << h << " RGB";
    return false;
  }
  return write(path, w, h, rgb.data(), 3);
}

bool readPng(const std::string& path, int& w, int& h, std::vector<uint8_t>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Must come before PNG_IMAGE_SIZE, which depends on the format: 2 x 2 RGBA needs 16 bytes.
  image.format = PNG_FORMAT_RGBA;
  rgba.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  // Set only on success; after a failed finish_read, rgba has already been resized.
  w = static_cast<int>(image.width);
  h = static_cast<int>(image.height);
  return true;
}

std::vector<uint8_t> fillRgba(int w, int h, Rgba8 c) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = c.r;
    px[i + 1] = c.g;
    px[i + 2] = c.b;
    px[i + 3] = c.a;
  }
  return px;
}

std::vector<uint8_t> quadrantsRgba(int w, int h, Rgba8 topLeft, Rgba8 topRight, Rgba8 bottomLeft, Rgba8 bottomRight) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Halves round down, so odd sizes favour right and bottom: with w = 5, columns 0-1 are left
      // and 2-4 right.
      bool top = y < h / 2;
      bool left = x < w / 2;
      Rgba8 c = top ? (left ? topLeft : topRight) : (left ? bottomLeft : bottomRight);
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = c.a;
    }
  }
  return px;
}

void blitRgba(std::vector<uint8_t>& dst, int dstW, const std::vector<uint8_t>& src, int w, int h, int x, int y) {
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      for (int k = 0; k < 4; ++k) {
        // Overwrites all four channels, alpha included; nothing is blended or clipped.
        dst[(size_t(y + row) * dstW + (x + col)) * 4 + k] = src[(size_t(row) * w + col) * 4 + k];
      }
    }
  }
}

std::vector<uint8_t> rotateClockwise(const std::vector<uint8_t>& src, int w, int h) {
  // Source pixel (x, y) goes to (h - 1 - y, x) in the h-wide result.
  std::vector<uint8_t> out(src.size());
  // For a 3 x 2 source, (0, 0) goes to (1, 0) and (2, 1) to (0, 2) in the 2-wide result.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int nx = h - 1 - y;
      int ny = x;
      for (int k = 0; k < 4; ++k) out[(size_t(ny) * h + nx) * 4 + k] = src[(size_t(y) * w + x) * 4 + k];
    }
  }
  return out;
}

Rgba8 pixelOf(const std::vector<uint8_t>& rgba, int w, int x, int y) {
  const uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
  return Rgba8{p[0], p[1], p[2], p[3]};
}

}  // namespace testsupport
