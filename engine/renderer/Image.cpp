/*
 * Turns PNG bytes into plain 8-bit RGB or RGBA rows, writes such rows back out as PNG, and wraps
 * the result in a reference-counted object. Decoding starts at decodePng, which checks the
 * signature, hands a state block to the libpng routine and then multiplies colour by alpha in a
 * separate pass. Libpng leaves by longjmp on any error, so buffers and error text live in the
 * caller's frame, where they are still destroyed normally. Image methods build a complete picture
 * in a local first and move it in only on success, so a failed load keeps the earlier picture.
 */
#include "engine/renderer/Image.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace engine {

// [SECTION] PNG decoding -------------------------------------------------------------------

namespace {

// Cursor over bytes owned by the caller, which must outlive the decode. It keeps pos <= size.
struct MemoryReader {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
  // Compares against what remains instead of computing pos + length, which could wrap. The
  // subtraction cannot underflow because pos only advances after this check passes.
  if (length > r->size - r->pos) png_error(png, "unexpected end of data");
  std::memcpy(out, r->data + r->pos, length);
  r->pos += length;
}

struct PngErrorText {
  char text[256];
};

// Libpng requires an error handler that does not return. The text is copied first, then the jump
// lands at the setjmp of whichever routine, decoding or encoding, is running.
void onPngError(png_structp png, png_const_charp message) {
  auto* e = static_cast<PngErrorText*>(png_get_error_ptr(png));
  if (e) std::snprintf(e->text, sizeof e->text, "%s", message ? message : "png error");
  png_longjmp(png, 1);
}

// Warnings are dropped, so they neither stop a decode nor reach the error text.
void onPngWarning(png_structp, png_const_charp) {}

// The libpng part with only plain locals, since libpng reports errors by longjmp: whatever
// must be freed on that path lives here, in the caller's frame.
struct DecodeState {
  MemoryReader reader;
  PngErrorText error;
  ImageData* out;
  int maxSide;
  std::vector<uint8_t> passes;  // an interlaced file's seven sub-pictures, one after another
};

// Makes `bytes` bytes of `buffer` usable. Buffers grow with the rows actually decoded
// (doubling, up to `total`), never from the header's size alone: a file whose header claims
// a huge picture but which holds little image data fails with memory in proportion to what
// it holds.
void growTo(std::vector<uint8_t>& buffer, size_t bytes, size_t total) {
  if (bytes <= buffer.size()) return;
  // With a stride of 400 and a total of 40000, capacity goes 400, 800, 1600 and so on. Once
  // doubling would pass the total, the reserve is capped at 40000, so the finished picture carries
  // no slack.
  if (bytes > buffer.capacity()) buffer.reserve(std::min(total, std::max(bytes, buffer.capacity() * 2)));
  buffer.resize(bytes);
}

bool decodeWithLibpng(DecodeState* st) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &st->error, onPngError, onPngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // Any later libpng error resumes here with a nonzero value, and the structs are freed once. Rows
  // already decoded stay in the output until decodePng clears them.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // libpng's own limit only stops absurd headers; the bound is checked below, with the size in
  // the error, before any row buffer exists.
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
  png_set_read_fn(png, &st->reader, readFromMemory);
  png_read_info(png, info);
  {
    const png_uint_32 claimedW = png_get_image_width(png, info), claimedH = png_get_image_height(png, info);
    // The cast is sound because decodePng passes maxSide through effectiveMaxSide, which yields 1
    // to kMaxImageDimension.
    if (claimedW > png_uint_32(st->maxSide) || claimedH > png_uint_32(st->maxSide)) {
      std::snprintf(st->error.text, sizeof st->error.text, "%s",
                    pictureTooLargeError(claimedW, claimedH, st->maxSide).c_str());
      png_destroy_read_struct(&png, &info, nullptr);
      return false;
    }
  }

  png_byte colorType = png_get_color_type(png, info);
  png_byte bitDepth = png_get_bit_depth(png, info);
  // These requests reduce every input to 8-bit RGB or RGBA. For example, 4-bit grey with a tRNS
  // chunk is widened to 8 bits, gains alpha from the chunk and becomes RGB, giving four channels.
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (bitDepth == 16) png_set_strip_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  // Must follow the requests above: it makes the getters below report the converted layout, not
  // the one stored in the file.
  png_read_update_info(png, info);

  png_uint_32 w = png_get_image_width(png, info);
  png_uint_32 h = png_get_image_height(png, info);
  png_byte channels = png_get_channels(png, info);
  // Confirms that rows are tightly packed, which all the offset arithmetic below relies on. The
  // side limits also keep the total at or below 16384 x 16384 x 4 bytes, or 1 GiB, so it fits a
  // 32-bit size_t.
  if (w == 0 || h == 0 || w > kMaxImageDimension || h > kMaxImageDimension || (channels != 3 && channels != 4) ||
      png_get_rowbytes(png, info) != size_t(w) * channels) {
    png_error(png, "unsupported picture layout");
  }
  ImageData* out = st->out;
  const size_t stride = size_t(w) * channels;
  const size_t total = stride * h;
  if (png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) {
    for (png_uint_32 y = 0; y < h; ++y) {
      growTo(out->pixels, (size_t(y) + 1) * stride, total);
      // The row address is taken anew each time because growTo may have moved the buffer.
      png_read_row(png, out->pixels.data() + size_t(y) * stride, nullptr);
    }
  } else {
    // Adam7: libpng hands over the rows of each pass as a small picture of its own (passes
    // without pixels are skipped). They are kept as they come and spread over the picture
    // once all have arrived.
    size_t used = 0;
    for (int pass = 0; pass < 7; ++pass) {
      const size_t cols = PNG_PASS_COLS(w, pass), rows = PNG_PASS_ROWS(h, pass);
      if (cols == 0 || rows == 0) continue;
      for (size_t r = 0; r < rows; ++r) {
        // libpng copies a row of the whole picture's width out of its row buffer, even for
        // the narrower rows of a pass, so a whole row of room follows each one.
        growTo(st->passes, used + stride, total + stride);
        png_read_row(png, st->passes.data() + used, nullptr);
        // Advances by the narrow row's real length, so the next row overwrites the spare room.
        // Across all passes each pixel occurs once, so the rows add up to exactly the total.
        used += cols * channels;
      }
    }
    out->pixels.assign(total, 0);
    const uint8_t* src = st->passes.data();
    for (int pass = 0; pass < 7; ++pass) {
      const size_t cols = PNG_PASS_COLS(w, pass), rows = PNG_PASS_ROWS(h, pass);
      if (cols == 0 || rows == 0) continue;
      for (size_t r = 0; r < rows; ++r) {
        // Maps a pass row to its picture row: in the last pass (index 6), row 1 lands on picture
        // row 3. Columns work alike: in pass index 1, column 1 lands on picture column 12.
        uint8_t* dst = out->pixels.data() + size_t(PNG_ROW_FROM_PASS_ROW(r, pass)) * stride;
        for (size_t c = 0; c < cols; ++c, src += channels) {
          std::memcpy(dst + size_t(PNG_COL_FROM_PASS_COL(c, pass)) * channels, src, channels);
        }
      }
    }
  }
  // Reads on to the end chunk, so a file cut off after its last pixel row still fails.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  out->width = static_cast<int>(w);
  out->height = static_cast<int>(h);
  out->hasAlpha = channels == 4;
  return true;
}

}  // namespace

std::string pictureTooLargeError(unsigned width, unsigned height, int maxSide) {
  char text[96];
  std::snprintf(text, sizeof text, "picture of %ux%u pixels is larger than %dx%d", width, height, maxSide, maxSide);
  return text;
}

bool decodePng(const uint8_t* data, size_t size, ImageData& out, std::string* error, bool premultiply, int maxSide) {
  out = ImageData();
  if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
    if (error) *error = "not a PNG file";
    return false;
  }
  // The initializers follow the member order: reader at position 0, error text, output, side
  // bound, empty pass buffer.
  DecodeState st{{data, size, 0}, {{0}}, &out, effectiveMaxSide(maxSide), {}};
  std::snprintf(st.error.text, sizeof st.error.text, "PNG decoding failed");
  if (!decodeWithLibpng(&st)) {
    if (error) *error = st.error.text;
    out = ImageData();
    return false;
  }
  if (out.hasAlpha && premultiply) {
    uint8_t* p = out.pixels.data();
    for (size_t i = 0, n = out.pixels.size(); i < n; i += 4) {
      unsigned a = p[i + 3];
      // Adding 127 rounds to nearest: colour 201 at alpha 128 gives (25728 + 127) / 255 = 101,
      // where plain truncation gives 100. Alpha 255 leaves a colour unchanged and alpha 0 makes it
      // 0.
      p[i + 0] = static_cast<uint8_t>((p[i + 0] * a + 127) / 255);
      p[i + 1] = static_cast<uint8_t>((p[i + 1] * a + 127) / 255);
      p[i + 2] = static_cast<uint8_t>((p[i + 2] * a + 127) / 255);
    }
    out.premultipliedAlpha = true;
  }
  return true;
}

bool readFileBytes(const std::string& path, std::vector<uint8_t>& out) {
  out.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamoff len = in.tellg();
  // A failed seek or tell yields -1, which must be caught before it is converted to a huge
  // unsigned size.
  if (len < 0) return false;
  in.seekg(0, std::ios::beg);
  out.resize(static_cast<size_t>(len));
  // An empty file succeeds with an empty vector; a short read fails and leaves nothing behind.
  if (len > 0 && !in.read(reinterpret_cast<char*>(out.data()), len)) {
    out.clear();
    return false;
  }
  return true;
}

// [SECTION] PNG writing --------------------------------------------------------------------

namespace {

// The caller opens and closes fp on both outcomes. Only the libpng structs are released here.
bool encodeWithLibpng(FILE* fp, int width, int height, const uint8_t* pixels, bool hasAlpha, PngErrorText* err) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, err, onPngError, onPngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, fp);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               hasAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  size_t stride = size_t(width) * (hasAlpha ? 4 : 3);
  for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(pixels + stride * size_t(y)));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

// The length of pixels cannot be checked here: it must hold width x height x 4 bytes with alpha,
// or x 3 without.
bool writePngFile(const std::string& path, int width, int height, const uint8_t* pixels, bool hasAlpha,
                  std::string* error) {
  if (width <= 0 || height <= 0 || pixels == nullptr) {
    if (error) *error = "empty picture";
    return false;
  }
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (!fp) {
    if (error) *error = "cannot open " + path + " for writing";
    return false;
  }
  PngErrorText err;
  std::snprintf(err.text, sizeof err.text, "PNG encoding failed");
  bool ok = encodeWithLibpng(fp, width, height, pixels, hasAlpha, &err);
  // Closing flushes buffered output, so a full disk may show up only now. The error text is then
  // still the default set above.
  if (std::fclose(fp) != 0) ok = false;
  if (!ok) {
    std::remove(path.c_str());
    if (error) *error = err.text;
  }
  return ok;
}

// [SECTION] Image --------------------------------------------------------------------------

Image* Image::create() {
  auto* img = new Image();
  img->autorelease();
  return img;
}

// The file is read whole into a local buffer, which may go away on return because decoding
// produces its own pixels.
bool Image::initWithImageFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  FileUtils* fu = FileUtils::getInstance();
  if (path.empty() || !fu->getFileData(fu->fullPathForFilename(path), bytes)) {
    m_strError = "cannot read " + path;
    return false;
  }
  return initWithImageData(bytes.data(), bytes.size());
}

// Uses the default arguments of decodeImage, so PNG colours come out premultiplied and sides are
// bounded by kDecodedPictureMaxSide.
bool Image::initWithImageData(const uint8_t* data, size_t size) {
  ImageData decoded;
  if (!decodeImage(data, size, decoded, &m_strError)) return false;
  m_data = std::move(decoded);
  return true;
}

bool Image::initWithDecoded(ImageData&& decoded) {
  // The size must match exactly: 2 x 2 RGBA needs 16 bytes, no more and no fewer. On failure the
  // caller's data has not been moved from.
  if (decoded.width <= 0 || decoded.height <= 0 ||
      decoded.pixels.size() != size_t(decoded.width) * decoded.height * decoded.bytesPerPixel()) {
    m_strError = "inconsistent picture data";
    return false;
  }
  m_data = std::move(decoded);
  return true;
}

bool Image::initWithRawData(const uint8_t* data, size_t size, int width, int height, bool hasAlpha,
                            bool premultipliedAlpha) {
  // The dimensions are tested before the product is formed, which keeps it from overflowing. A
  // longer buffer is accepted and its tail ignored.
  if (data == nullptr || width <= 0 || height <= 0 || width > kMaxImageDimension || height > kMaxImageDimension ||
      size < size_t(width) * height * (hasAlpha ? 4 : 3)) {
    m_strError = "raw data smaller than the picture";
    return false;
  }
  ImageData d;
  d.width = width;
  d.height = height;
  d.hasAlpha = hasAlpha;
  // Without alpha the flag is forced to false, whatever the caller passed.
  d.premultipliedAlpha = hasAlpha && premultipliedAlpha;
  d.pixels.assign(data, data + size_t(width) * height * d.bytesPerPixel());
  m_data = std::move(d);
  return true;
}

bool Image::saveToFile(const std::string& path) const {
  std::string error;
  // An image that was never loaded has zero width, so this fails with "empty picture" before any
  // file is opened.
  if (!writePngFile(path, m_data.width, m_data.height, m_data.pixels.data(), m_data.hasAlpha, &error)) {
    log("Image: cannot save %s: %s", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

}  // namespace engine
