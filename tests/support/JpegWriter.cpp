/*
 * Compresses raw pixel rows to JPEG bytes in memory and stores byte buffers on disk for tests.
 * encodeJpeg checks the buffer size, then takes one libjpeg compressor through the order the
 * library needs: error handler, create, destination, image description, defaults, overrides,
 * start, rows, finish, destroy. Bad input and failed writes are reported as failures of the
 * running test.
 */
#include "support/JpegWriter.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace testsupport {

std::vector<uint8_t> encodeJpeg(int w, int h, const std::vector<uint8_t>& pixels, int quality, JpegColors colors,
                                bool progressive) {
  const int components = colors == JpegColors::Rgb ? 3 : colors == JpegColors::Gray ? 1 : 4;
  // The cast makes the product size_t, so large sizes don't overflow int. 8x8 RGB needs 192 bytes;
  // surplus bytes are ignored.
  if (w <= 0 || h <= 0 || pixels.size() < size_t(w) * h * components) {
    ADD_FAILURE() << "encodeJpeg: " << pixels.size() << " bytes for " << w << "x" << h;
    return {};
  }
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);  // test data is well-formed: libjpeg's exit on error is fine
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = components;
  cinfo.in_color_space = colors == JpegColors::Rgb ? JCS_RGB : colors == JpegColors::Gray ? JCS_GRAYSCALE : JCS_CMYK;
  // The defaults depend on in_color_space, so that is set first; quality and progression come
  // after, or they would be overwritten.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  if (colors == JpegColors::Cmyk) {
    cinfo.write_Adobe_marker = TRUE;
    jpeg_set_colorspace(&cinfo, JCS_CMYK);
  }
  jpeg_start_compress(&cinfo, TRUE);
  const size_t stride = size_t(w) * components;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + cinfo.next_scanline * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // libjpeg allocated the buffer with malloc, and its size is final only after
  // jpeg_finish_compress; hence copy, then free.
  std::vector<uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

std::vector<uint8_t> rgbOf(const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> rgb;
  rgb.reserve(rgba.size() / 4 * 3);
  // A trailing partial pixel is dropped: 10 bytes give 2 pixels, 6 bytes out.
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
  return rgb;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
  return static_cast<bool>(out);
}

}  // namespace testsupport
