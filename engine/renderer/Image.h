// Image: decoded pixels of a picture file (PNG through libpng, JPEG through libjpeg-turbo, told
// apart by their content, never by the file name), and PNG writing.
//
// Decoded pictures are 8 bits per component: RGBA when the file has alpha (colour
// premultiplied by alpha, as the engine's blending expects), RGB otherwise. Palette, grey and
// 16-bit PNGs and grey and CMYK JPEGs are expanded to that form. Data that is neither format, or
// is cut off before the picture ends, fails to decode.
//
// The free functions decodeImage / decodePng / decodeJpeg / writePngFile touch no engine state and
// may run on any thread (the texture cache's loader thread decodes with them). Image itself is a
// Ref: GL thread only.
#pragma once

#include "engine/base/Ref.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Largest width or height of any picture the engine holds (raw pixels, textures).
constexpr int kMaxImageDimension = 16384;
// Largest width or height a picture file may claim to be decoded at all, unless a caller asks
// for another bound: 4096 x 4096 RGBA is 64 MiB. The size a file claims is checked before any
// pixel buffer is made, so a small file claiming a huge picture costs nothing.
constexpr int kDecodedPictureMaxSide = 4096;

struct ImageData {
  int width = 0;
  int height = 0;
  bool hasAlpha = false;
  bool premultipliedAlpha = false;
  // Rows from the top, RGBA8888 when hasAlpha, else RGB888, tightly packed.
  std::vector<uint8_t> pixels;

  int bytesPerPixel() const { return hasAlpha ? 4 : 3; }
};

// Decodes a PNG from memory. With `premultiply`, colours of pictures with alpha are
// multiplied by their alpha (rounded). False with a reason in `error` for bad input, and for a
// picture wider or higher than `maxSide` pixels (at most kMaxImageDimension), whose error
// names its size. Any thread.
bool decodePng(const uint8_t* data, size_t size, ImageData& out, std::string* error, bool premultiply = true,
               int maxSide = kDecodedPictureMaxSide);
// Decodes a JPEG from memory (always RGB, no alpha). False with a reason for bad or cut-off data,
// and for a picture larger than `maxSide` as decodePng. Any thread.
bool decodeJpeg(const uint8_t* data, size_t size, ImageData& out, std::string* error,
                int maxSide = kDecodedPictureMaxSide);
// Decodes a PNG or a JPEG, whichever the data is. Any thread.
bool decodeImage(const uint8_t* data, size_t size, ImageData& out, std::string* error, bool premultiply = true,
                 int maxSide = kDecodedPictureMaxSide);
// The error text of a picture refused for its size (the size it claims, then the bound).
std::string pictureTooLargeError(unsigned width, unsigned height, int maxSide);
// The side bound a decoder applies for `maxSide`: kMaxImageDimension when 0 or negative or
// larger than that.
inline int effectiveMaxSide(int maxSide) {
  return maxSide <= 0 || maxSide > kMaxImageDimension ? kMaxImageDimension : maxSide;
}
inline bool isPngData(const uint8_t* data, size_t size) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (data == nullptr || size < 8) return false;
  for (int i = 0; i < 8; ++i) {
    if (data[i] != kSignature[i]) return false;
  }
  return true;
}
bool isJpegData(const uint8_t* data, size_t size);
// Reads a whole file by path into `out`. Any thread.
bool readFileBytes(const std::string& path, std::vector<uint8_t>& out);
// Writes a PNG of w x h pixels (rows from the top; RGBA when hasAlpha, else RGB). Any thread.
bool writePngFile(const std::string& path, int width, int height, const uint8_t* pixels, bool hasAlpha,
                  std::string* error);

class Image : public Ref {
 public:
  static Image* create();  // autoreleased, empty
  Image() = default;

  // Loads a picture file: a name is looked up through the file utilities' search paths.
  bool initWithImageFile(const std::string& path);
  // Decodes PNG or JPEG bytes.
  bool initWithImageData(const uint8_t* data, size_t size);
  // Takes already decoded pixels.
  bool initWithDecoded(ImageData&& decoded);
  // Copies raw pixels: width x height, RGBA8888 when hasAlpha else RGB888, rows from the top.
  bool initWithRawData(const uint8_t* data, size_t size, int width, int height, bool hasAlpha,
                       bool premultipliedAlpha);

  // Writes the pixels as a PNG (as they are, premultiplied or not).
  bool saveToFile(const std::string& path) const;

  const uint8_t* getData() const { return m_data.pixels.data(); }
  size_t getDataLen() const { return m_data.pixels.size(); }
  int getWidth() const { return m_data.width; }
  int getHeight() const { return m_data.height; }
  bool hasAlpha() const { return m_data.hasAlpha; }
  bool isPremultipliedAlpha() const { return m_data.premultipliedAlpha; }
  int getBitsPerComponent() const { return 8; }
  const ImageData& getImageData() const { return m_data; }
  const std::string& getError() const { return m_strError; }

 private:
  ImageData m_data;
  std::string m_strError;
};

}  // namespace engine
