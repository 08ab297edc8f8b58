// PNG decoding and writing: the forms the engine turns every picture into, and bad input.
#include "engine/renderer/Image.h"
#include "support/PngWriter.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using engine::ImageData;

namespace {

std::string tempPath(const std::string& name) {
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
  EXPECT_TRUE(png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, colormap));
  std::vector<uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, colormap));
  out.resize(size);
  return out;
}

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
  EXPECT_EQ(d.bytesPerPixel(), c.hasAlpha ? 4 : 3);
  EXPECT_EQ(d.pixels, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ImageFormatTest,
    ::testing::Values(FormatCase{"rgb", PNG_FORMAT_RGB, {1, 2, 3, 250, 251, 252}, false, {1, 2, 3, 250, 251, 252}},
                      FormatCase{"gray", PNG_FORMAT_GRAY, {7, 200}, false, {7, 7, 7, 200, 200, 200}},
                      FormatCase{"grayAlpha", PNG_FORMAT_GA, {200, 255, 100, 0}, true, {200, 200, 200, 255, 0, 0, 0, 0}},
                      FormatCase{"bgra", PNG_FORMAT_BGRA, {3, 2, 1, 255, 0, 0, 200, 51}, true, {1, 2, 3, 255, 40, 0, 0, 51}}),
    [](const ::testing::TestParamInfo<FormatCase>& i) { return std::string(i.param.name); });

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
  ASSERT_TRUE(engine::decodePng(png.data(), size, d, &error)) << error;
  ASSERT_TRUE(d.hasAlpha);
  std::vector<uint8_t> expected = {255, 0, 0, 255, 0, 128, 0, 128};
  EXPECT_EQ(d.pixels, expected);
}

TEST(ImageDecode, RejectsWhatIsNotAWholePng) {
  std::vector<uint8_t> png = encode(4, 4, PNG_FORMAT_RGBA, std::vector<uint8_t>(64, 9));
  ImageData d;
  std::string error;
  EXPECT_FALSE(engine::decodePng(nullptr, 0, d, &error));
  const uint8_t text[] = "not a png at all";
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
  ASSERT_TRUE(engine::decodePng(bytes.data(), bytes.size(), d, &error)) << error;
  EXPECT_FALSE(d.hasAlpha);
  EXPECT_EQ(d.pixels, rgb);
}

TEST(ImageWrite, FailsForAnUnwritablePathAndLeavesNoFile) {
  std::vector<uint8_t> px(16, 0);
  std::string error;
  EXPECT_FALSE(engine::writePngFile("/nonexistent-dir/x.png", 2, 2, px.data(), true, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(engine::writePngFile(tempPath("empty.png"), 0, 2, px.data(), true, &error));
  EXPECT_FALSE(std::filesystem::exists(tempPath("empty.png")));
}

}  // namespace
