// PNG decoding and writing: the forms the engine turns every picture into, and bad input.
#include "engine/renderer/Image.h"
#include "support/AllocationCounter.h"
#include "support/PngWriter.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using engine::ImageData;

namespace {

// The process id in the file name keeps test processes that share the directory from overwriting
// each other's files. The same name gives the same path again within one process, which the write
// tests use to look for a file they asked for earlier.
std::string tempPath(const std::string& name) {
  // An empty variable counts as unset, so both cases fall back to /tmp.
  const char* tmp = std::getenv("GAME_TEST_TMP");
  std::filesystem::path dir = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "image-test";
  std::filesystem::create_directories(dir);
  return (dir / (std::to_string(::getpid()) + "-" + name)).string();
}

// Encodes pixels of any libpng format into memory.
std::vector<uint8_t> encode(int w, int h, png_uint_32 format, const std::vector<uint8_t>& pixels,
                            const png_color* colormap = nullptr, int colormapEntries = 0) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = format;
  image.colormap_entries = static_cast<png_uint_32>(colormapEntries);
  png_alloc_size_t size = 0;
  // This libpng macro takes the image and the size themselves, not their addresses, and makes a
  // trial write that stores nothing but the size. A row stride of 0 means tightly packed rows.
  // EXPECT is used because ASSERT needs a function that returns void.
  EXPECT_TRUE(png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, colormap));
  std::vector<uint8_t> out(size);
  // On entry `size` is the room in the buffer, on return the number of bytes written, so the
  // vector is cut to it afterwards.
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, colormap));
  out.resize(size);
  return out;
}

// Encodes RGBA pixels with libpng's stream writer, interlaced or not.
std::vector<uint8_t> encodeRgba(int w, int h, const std::vector<uint8_t>& rgba, bool interlaced) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no error handler of its own, libpng reports a failure by jumping back here, where setjmp
  // then returns non-zero. The jump point has to be set before the first write call that can fail.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write the test picture";
    return {};
  }
  // libpng takes a plain function pointer, so the lambda captures nothing and finds the output
  // vector through the io pointer. It is called repeatedly with small pieces, hence the append.
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* o = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        o->insert(o->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_bytep> rows(h);
  // libpng declares row pointers as non-const although writing just reads them. Converting y to
  // size_t first keeps the offset from being computed in int.
  for (int y = 0; y < h; ++y) rows[y] = const_cast<png_bytep>(rgba.data() + size_t(y) * w * 4);
  // png_write_image makes the seven Adam7 passes itself, so the same row pointers serve both the
  // plain and the interlaced form.
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Computes the CRC-32 that PNG chunks carry, bit by bit and without a table. The subtraction turns
// the low bit into a mask of all ones or all zeros, so the polynomial is applied just when that
// bit is set. For the four bytes "IEND" the result is 0xAE426082.
uint32_t crc32Of(const uint8_t* data, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// PNG stores its integers with the high byte first, whatever the host's order: 16384 becomes 00 00
// 40 00.
void putBigEndian(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// Rewrites the height in the IHDR chunk (right after the signature) and its CRC.
void claimHeight(std::vector<uint8_t>& png, uint32_t height) {
  // The 8 signature bytes, the chunk's length and type (8) and the width (4) put the height at
  // byte 20.
  putBigEndian(&png[8 + 8 + 4], height);
  // The CRC covers the type and the 13 data bytes but not the length, so it runs over 17 bytes
  // from offset 12 and is stored at 29. It has to come after the new height is in place, or it
  // would describe the old header.
  putBigEndian(&png[8 + 8 + 13], crc32Of(&png[8 + 4], 4 + 13));
}

// The signature, an IHDR claiming w x h RGBA, one IDAT whose compressed stream holds no bytes,
// and IEND: a whole file structure without any image data.
std::vector<uint8_t> withoutImageData(uint32_t w, uint32_t h) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Appends one chunk: data length, type, data, CRC. `start` is taken after the length because the
  // CRC begins at the type; it is an index, since the inserts may move the vector's storage.
  auto chunk = [&png](const char* type, const std::vector<uint8_t>& data) {
    uint8_t len[4];
    putBigEndian(len, uint32_t(data.size()));
    png.insert(png.end(), len, len + 4);
    size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    uint8_t crc[4];
    putBigEndian(crc, crc32Of(&png[start], png.size() - start));
    png.insert(png.end(), crc, crc + 4);
  };
  // The last three bytes stay 0: deflate compression, the standard filter set and no interlacing.
  std::vector<uint8_t> ihdr(13, 0);
  putBigEndian(&ihdr[0], w);
  putBigEndian(&ihdr[4], h);
  ihdr[8] = 8;  // bit depth
  ihdr[9] = 6;  // RGBA
  chunk("IHDR", ihdr);
  chunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});  // deflate of nothing
  chunk("IEND", {});
  return png;
}

// Both forms are compared with the source pixels, not with each other, so an error common to the
// two would show as well.
TEST(ImageDecode, InterlacedPictureDecodesLikeThePlainOne) {
  // An odd size, so that the seven passes cover partial blocks at the right and bottom edges.
  const int w = 13, h = 11;
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 7 + 3);
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;  // opaque, so premultiplying keeps them
  for (bool interlaced : {false, true}) {
    std::vector<uint8_t> png = encodeRgba(w, h, px, interlaced);
    ImageData d;
    std::string error;
    ASSERT_TRUE(engine::decodePng(png.data(), png.size(), d, &error)) << error << (interlaced ? " (interlaced)" : "");
    EXPECT_EQ(d.width, w);
    EXPECT_EQ(d.height, h);
    EXPECT_EQ(d.pixels, px) << (interlaced ? "interlaced" : "plain");
  }
}

// Headers that claim 16384 x 16384 RGBA (1 GiB decoded) over files that hold little or no
// image data. The decoder must fail without taking memory for rows that never arrive.
struct HugeClaimCase {
  const char* label;
  int rowsHeld;    // rows of real image data in the file (0: no IDAT at all)
  bool interlaced;
};
// googletest finds this overload by argument type and prints the label in failure messages;
// without it the struct would appear as raw bytes.
void PrintTo(const HugeClaimCase& c, std::ostream* os) { *os << c.label; }

class ImageHugeClaimTest : public ::testing::TestWithParam<HugeClaimCase> {};

TEST_P(ImageHugeClaimTest, FailsWithoutAllocatingTheClaimedSize) {
  const HugeClaimCase& c = GetParam();
  const uint32_t side = engine::kMaxImageDimension;
  std::vector<uint8_t> png;
  // The file without image data is put together by hand. The others are real pictures four rows
  // high whose header is changed afterwards, so their data is valid as far as it goes.
  if (c.rowsHeld == 0) {
    png = withoutImageData(side, side);
    // 8 signature bytes, 25 for IHDR, 20 for IDAT and 12 for IEND. A chunk takes 12 bytes besides
    // its data.
    ASSERT_EQ(png.size(), 65u);
  } else {
    // Four rows of 16384 RGBA pixels are 256 KiB. Read as an interlaced picture of the claimed
    // height, that does not fill even the first pass, which has 2048 rows of 8192 bytes.
    png = encodeRgba(side, c.rowsHeld, std::vector<uint8_t>(size_t(side) * c.rowsHeld * 4, 0x40), c.interlaced);
    claimHeight(png, side);
  }
  ImageData d;
  std::string error;
  size_t largest = 0;
  {
    // The scope opens after the file is built, so the encoder's buffers stay out of the
    // measurement.
    testsupport::AllocationScope scope;
    // The whole format's bound, so that the rows' own growth is what is checked here.
    EXPECT_FALSE(engine::decodePng(png.data(), png.size(), d, &error, true, engine::kMaxImageDimension));
    // The figure is copied out because the scope object ends with this block.
    largest = scope.largest();
  }
  // Without active counting, the limit on `largest` below could pass although nothing had been
  // measured.
  ASSERT_TRUE(testsupport::allocationCountingActive());
  EXPECT_TRUE(d.pixels.empty());
  EXPECT_FALSE(error.empty());
  // The rows held, at 64 KiB each, and some room for doubling; far from the 1 GiB claimed.
  EXPECT_LT(largest, size_t(4) << 20) << "largest allocation while decoding a " << png.size() << "-byte file";
}

// The labels become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, ImageHugeClaimTest,
    ::testing::Values(HugeClaimCase{"NoImageData", 0, false}, HugeClaimCase{"FourRowsHeld", 4, false},
                      HugeClaimCase{"FourRowsHeldInterlaced", 4, true}),
    [](const ::testing::TestParamInfo<HugeClaimCase>& i) { return std::string(i.param.label); });

// The size a file claims against the decoded-picture bound: refused before any row buffer is
// made, with the size in the error; a picture at the bound decodes.
struct SideBoundCase {
  const char* label;
  uint32_t width, height;
  int maxSide;  // 0: the default bound
  bool decodes;
};
void PrintTo(const SideBoundCase& c, std::ostream* os) { *os << c.label; }

class ImageSideBoundTest : public ::testing::TestWithParam<SideBoundCase> {};

TEST_P(ImageSideBoundTest, ClaimedSizeIsCheckedBeforeDecoding) {
  const SideBoundCase& c = GetParam();
  std::vector<uint8_t> png;
  // A picture that should decode needs real pixels. For a refused one a bare header is enough, so
  // the 16384 x 16384 case never has to build its 1 GiB of pixels.
  if (c.decodes) {
    png = encodeRgba(int(c.width), int(c.height), std::vector<uint8_t>(size_t(c.width) * c.height * 4, 0xFF), false);
  } else {
    png = withoutImageData(c.width, c.height);
  }
  ImageData d;
  std::string error;
  bool ok = false;
  size_t largest = 0;
  {
    testsupport::AllocationScope scope;
    // The short call leaves the bound to the function's default argument, so that default is
    // tested too. The explicit call passes `true` for premultiplying just to reach the bound,
    // which comes after it.
    ok = c.maxSide ? engine::decodePng(png.data(), png.size(), d, &error, true, c.maxSide)
                   : engine::decodePng(png.data(), png.size(), d, &error);
    largest = scope.largest();
  }
  ASSERT_EQ(ok, c.decodes) << error;
  if (c.decodes) {
    EXPECT_EQ(d.width, int(c.width));
    // What follows describes a refusal and does not apply to a decoded picture.
    return;
  }
  // The message names the bound in force: 9x5 against a bound of 8 gives "picture of 9x5 pixels is
  // larger than 8x8". One side over the bound is enough, even if the other fits.
  const int bound = c.maxSide ? c.maxSide : engine::kDecodedPictureMaxSide;
  EXPECT_EQ(error, "picture of " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                       " pixels is larger than " + std::to_string(bound) + "x" + std::to_string(bound));
  EXPECT_TRUE(d.pixels.empty());
  // The limit is a fixed 256 KiB for every refused size, from 9 x 5 up to 16384 x 16384.
  EXPECT_LT(largest, size_t(256) << 10) << "nothing in proportion to the claimed size";
}

// The bound is inclusive: 4096 decodes and 4097 is refused, and likewise 8 and 9 with the caller's
// bound of 8. Width and height are each exceeded alone, so both comparisons are exercised.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ImageSideBoundTest,
    ::testing::Values(SideBoundCase{"SixteenThousandSquare", 16384, 16384, 0, false},
                      SideBoundCase{"OneColumnTooWide", 4097, 1, 0, false},
                      SideBoundCase{"OneRowTooHigh", 1, 4097, 0, false},
                      SideBoundCase{"BeyondTheFormatBound", 100000, 1, 0, false},
                      SideBoundCase{"AtTheDefaultBound", 4096, 1, 0, true},
                      SideBoundCase{"CallersOwnBound", 9, 5, 8, false},
                      SideBoundCase{"AtTheCallersBound", 8, 5, 8, true}),
    [](const ::testing::TestParamInfo<SideBoundCase>& i) { return std::string(i.param.label); });

// Each colour is multiplied by alpha / 255: 200 * 128 / 255 = 100.4 becomes 100. The white pixel
// with alpha 0 loses its colour and becomes four zeros.
TEST(ImageDecode, RgbaIsPremultipliedWithRounding) {
  // (200, 100, 50) at alpha 128 -> (100, 50, 25) rounded; opaque and transparent pixels.
  std::vector<uint8_t> px = {200, 100, 50, 128, 10, 20, 30, 255, 255, 255, 255, 0};
  std::vector<uint8_t> png = encode(3, 1, PNG_FORMAT_RGBA, px);
  ImageData d;
  std::string error;
  ASSERT_TRUE(engine::decodePng(png.data(), png.size(), d, &error)) << error;
  EXPECT_EQ(d.width, 3);
  EXPECT_EQ(d.height, 1);
  EXPECT_TRUE(d.hasAlpha);
  EXPECT_TRUE(d.premultipliedAlpha);
  std::vector<uint8_t> expected = {100, 50, 25, 128, 10, 20, 30, 255, 0, 0, 0, 0};
  EXPECT_EQ(d.pixels, expected);

  ImageData straight;
  // With `false` the source bytes come back unchanged, including the white under alpha 0 that
  // premultiplying would erase.
  ASSERT_TRUE(engine::decodePng(png.data(), png.size(), straight, &error, false));
  EXPECT_FALSE(straight.premultipliedAlpha);
  EXPECT_EQ(straight.pixels, px);
}

struct FormatCase {
  const char* name;
  png_uint_32 format;
  std::vector<uint8_t> pixels;  // two pixels in `format`
  bool hasAlpha;
  std::vector<uint8_t> expected;  // decoded (premultiplied when with alpha)
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class ImageFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ImageFormatTest, ExpandsToEightBitRgbOrRgba) {
  const FormatCase& c = GetParam();
  std::vector<uint8_t> png = encode(2, 1, c.format, c.pixels);
  ImageData d;
  std::string error;
  ASSERT_TRUE(engine::decodePng(png.data(), png.size(), d, &error)) << error;
  EXPECT_EQ(d.hasAlpha, c.hasAlpha);
  // Pixels without alpha are packed in 3 bytes with no padding, so the two-pixel row is 6 bytes
  // long.
  EXPECT_EQ(d.bytesPerPixel(), c.hasAlpha ? 4 : 3);
  EXPECT_EQ(d.pixels, c.expected);
}

// Gray is repeated into the three colour channels, and BGRA is reordered to RGBA. Premultiplying
// shows in the last pixel, where red 200 at alpha 51 gives 200 * 51 / 255 = 40.
INSTANTIATE_TEST_SUITE_P(
    Formats, ImageFormatTest,
    ::testing::Values(FormatCase{"rgb", PNG_FORMAT_RGB, {1, 2, 3, 250, 251, 252}, false, {1, 2, 3, 250, 251, 252}},
                      FormatCase{"gray", PNG_FORMAT_GRAY, {7, 200}, false, {7, 7, 7, 200, 200, 200}},
                      FormatCase{"grayAlpha", PNG_FORMAT_GA, {200, 255, 100, 0}, true, {200, 200, 200, 255, 0, 0, 0, 0}},
                      FormatCase{"bgra", PNG_FORMAT_BGRA, {3, 2, 1, 255, 0, 0, 200, 51}, true, {1, 2, 3, 255, 40, 0, 0, 51}}),
    [](const ::testing::TestParamInfo<FormatCase>& i) { return std::string(i.param.name); });

// The image is filled in here because `encode` takes a colour map of png_color, which has no
// alpha; libpng writes the alpha of these four-byte entries as a tRNS chunk.
TEST(ImageDecode, PaletteWithTransparencyGetsAlpha) {
  // A hand-made palette PNG: 2x1, palette (red, green), tRNS making green half transparent.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 2;
  image.height = 1;
  image.format = PNG_FORMAT_RGBA_COLORMAP;
  image.colormap_entries = 2;
  const uint8_t colormap[] = {255, 0, 0, 255, 0, 255, 0, 128};
  const uint8_t indices[] = {0, 1};
  png_alloc_size_t size = 0;
  ASSERT_TRUE(png_image_write_get_memory_size(image, size, 0, indices, 0, colormap));
  std::vector<uint8_t> png(size);
  ASSERT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, indices, 0, colormap));
  ImageData d;
  std::string error;
  // The length is `size` as updated by the write; the vector keeps the length it was first given.
  ASSERT_TRUE(engine::decodePng(png.data(), size, d, &error)) << error;
  ASSERT_TRUE(d.hasAlpha);
  // Green is premultiplied as in a true-colour picture: 255 * 128 / 255 = 128.
  std::vector<uint8_t> expected = {255, 0, 0, 255, 0, 128, 0, 128};
  EXPECT_EQ(d.pixels, expected);
}

TEST(ImageDecode, RejectsWhatIsNotAWholePng) {
  std::vector<uint8_t> png = encode(4, 4, PNG_FORMAT_RGBA, std::vector<uint8_t>(64, 9));
  ImageData d;
  std::string error;
  EXPECT_FALSE(engine::decodePng(nullptr, 0, d, &error));
  const uint8_t text[] = "not a png at all";
  // With its terminating zero the text is 17 bytes, longer than the PNG signature, so it is
  // refused for its content and not for being short.
  EXPECT_FALSE(engine::decodePng(text, sizeof text, d, &error));
  EXPECT_EQ(error, "not a PNG file");
  // Every cut of the file fails cleanly and leaves nothing decoded.
  for (size_t len = 8; len < png.size(); len += 7) {
    ImageData cut;
    EXPECT_FALSE(engine::decodePng(png.data(), len, cut, &error)) << "prefix of " << len << " bytes";
    EXPECT_TRUE(cut.pixels.empty());
    EXPECT_EQ(cut.width, 0);
  }
}

TEST(ImageDecode, RejectsPicturesLargerThanTheLimit) {
  // A valid header claiming 20000 x 1 pixels; the decoder refuses before allocating.
  std::vector<uint8_t> px(size_t(20000) * 3, 0);
  std::vector<uint8_t> png = encode(20000, 1, PNG_FORMAT_RGB, px);
  ImageData d;
  std::string error;
  // 20000 lies beyond the format's own bound of 16384 as well as the default one.
  EXPECT_FALSE(engine::decodePng(png.data(), png.size(), d, &error));
  EXPECT_TRUE(d.pixels.empty());
}

TEST(ImageWrite, RoundTripsRgbAndRgba) {
  std::vector<uint8_t> rgba = testsupport::quadrantsRgba(4, 4, {255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0},
                                                         {1, 2, 3, 4});
  std::string path = tempPath("rgba.png");
  std::string error;
  ASSERT_TRUE(engine::writePngFile(path, 4, 4, rgba.data(), true, &error)) << error;
  int w = 0, h = 0;
  std::vector<uint8_t> back;
  // The file is read back with the test reader, since decodePng premultiplies by default and would
  // turn the blue quadrant with alpha 0 into zeros. The comparison shows that the writer stores
  // colours as given.
  ASSERT_TRUE(testsupport::readPng(path, w, h, back));
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 4);
  EXPECT_EQ(back, rgba);

  std::vector<uint8_t> rgb = {10, 20, 30, 40, 50, 60};
  path = tempPath("rgb.png");
  ASSERT_TRUE(engine::writePngFile(path, 2, 1, rgb.data(), false, &error)) << error;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(engine::readFileBytes(path, bytes));
  ImageData d;
  // Without alpha there is nothing to premultiply, so decodePng can be used for an exact
  // comparison here.
  ASSERT_TRUE(engine::decodePng(bytes.data(), bytes.size(), d, &error)) << error;
  EXPECT_FALSE(d.hasAlpha);
  EXPECT_EQ(d.pixels, rgb);
}

TEST(ImageWrite, FailsForAnUnwritablePathAndLeavesNoFile) {
  std::vector<uint8_t> px(16, 0);
  std::string error;
  EXPECT_FALSE(engine::writePngFile("/nonexistent-dir/x.png", 2, 2, px.data(), true, &error));
  EXPECT_FALSE(error.empty());
  // The directory exists by now, created by tempPath, so this call fails because of the zero width
  // and not because of the path.
  EXPECT_FALSE(engine::writePngFile(tempPath("empty.png"), 0, 2, px.data(), true, &error));
  EXPECT_FALSE(std::filesystem::exists(tempPath("empty.png")));
}

}  // namespace
