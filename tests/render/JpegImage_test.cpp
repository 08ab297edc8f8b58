// JPEG pictures: decoded beside PNG by content, cut-off and foreign data refused, loads through
// the texture cache (also asynchronous ones) and sprites on real GL.
#include "engine/2d/MissingImageFallback.h"
#include "engine/2d/Scene.h"
#include "engine/2d/Sprite.h"
#include "engine/director/Director.h"
#include "engine/base/Scheduler.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/Texture.h"
#include "engine/renderer/TextureCache.h"
#include "support/GlFixture.h"
#include "support/JpegWriter.h"
#include "support/RowName.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using engine::ImageData;
using testsupport::JpegColors;
using testsupport::Rgba8;

namespace {

// A smooth picture JPEG keeps well: a red ramp across, a green ramp down, a constant blue.
std::vector<uint8_t> gradientRgba(int w, int h) {
  std::vector<uint8_t> px;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Dividing by w - 1 and h - 1 makes the ramps reach 255 in the last column and row; at a
      // width of 32, x = 1 gives 8 and x = 31 gives 255. Both sides must be at least 2, or this
      // divides by zero.
      px.insert(px.end(), {static_cast<uint8_t>(x * 255 / (w - 1)), static_cast<uint8_t>(y * 255 / (h - 1)), 96, 255});
    }
  }
  return px;
}

// Returns the largest difference between bytes at the same position. It stops at the end of the
// shorter vector and gives 0 if one is empty, so callers must compare the sizes first.
int maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int worst = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

// JPEG is lossy, so the decoded picture is held against the source pixels with a tolerance of 8
// per channel. The progressive form spreads the same picture over several scans and must meet the
// same limit.
TEST(JpegDecode, TheSamePictureAsJpegAndPngDecodesToTheSamePixels) {
  const int w = 32, h = 24;
  std::vector<uint8_t> rgba = gradientRgba(w, h);
  std::vector<uint8_t> rgb = testsupport::rgbOf(rgba);
  for (bool progressive : {false, true}) {
    std::vector<uint8_t> jpg = testsupport::encodeJpeg(w, h, rgb, 95, JpegColors::Rgb, progressive);
    ImageData fromJpeg;
    std::string error;
    ASSERT_TRUE(engine::decodeImage(jpg.data(), jpg.size(), fromJpeg, &error)) << error;
    EXPECT_EQ(fromJpeg.width, w);
    EXPECT_EQ(fromJpeg.height, h);
    EXPECT_FALSE(fromJpeg.hasAlpha);
    // This has to stop the test on a mismatch, because maxDifference would overlook missing bytes.
    ASSERT_EQ(fromJpeg.pixels.size(), rgb.size());
    EXPECT_LE(maxDifference(fromJpeg.pixels, rgb), 8) << (progressive ? "progressive" : "baseline");
  }
}

struct ColorCase {
  const char* name;
  JpegColors colors;
  std::vector<uint8_t> pixel;  // the one stored value of a 16 x 16 picture
  // Alpha is not compared, since the decoded pixels have three channels.
  Rgba8 expect;
};

class JpegColorSpaces : public ::testing::TestWithParam<ColorCase> {};

// A flat picture has no edges for the compression to blur, so the first pixel can stand for the
// rest. The tolerance of 4 leaves room for rounding in the colour conversion.
TEST_P(JpegColorSpaces, DecodeToRgb) {
  const ColorCase& c = GetParam();
  std::vector<uint8_t> px;
  for (int i = 0; i < 16 * 16; ++i) px.insert(px.end(), c.pixel.begin(), c.pixel.end());
  std::vector<uint8_t> jpg = testsupport::encodeJpeg(16, 16, px, 100, c.colors);
  ImageData d;
  std::string error;
  ASSERT_TRUE(engine::decodeJpeg(jpg.data(), jpg.size(), d, &error)) << error;
  // Three bytes per pixel are expected from every stored form, also from gray with its one channel
  // and CMYK with its four.
  ASSERT_EQ(d.pixels.size(), 16u * 16u * 3u);
  EXPECT_NEAR(d.pixels[0], c.expect.r, 4);
  EXPECT_NEAR(d.pixels[1], c.expect.g, 4);
  EXPECT_NEAR(d.pixels[2], c.expect.b, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Colors, JpegColorSpaces,
    ::testing::Values(ColorCase{"Rgb", JpegColors::Rgb, {200, 40, 10}, {200, 40, 10, 255}},
                      ColorCase{"Gray", JpegColors::Gray, {77}, {77, 77, 77, 255}},
                      // Adobe CMYK is stored inverted: 255 is no ink. Full cyan ink, nothing else.
                      ColorCase{"Cmyk", JpegColors::Cmyk, {0, 255, 255, 255}, {0, 255, 255, 255}}),
    [](const ::testing::TestParamInfo<ColorCase>& info) { return std::string(info.param.name); });

TEST(JpegDecode, EveryCutOfTheFileFailsCleanly) {
  std::vector<uint8_t> jpg = testsupport::encodeJpeg(40, 30, testsupport::rgbOf(gradientRgba(40, 30)), 90);
  ASSERT_GT(jpg.size(), 200u);
  // Stopping before size - 2 leaves out the cut that would remove just the two-byte end marker,
  // after which the coded data is still complete. The size check above also keeps this unsigned
  // subtraction from wrapping. Length 0 is among the cuts.
  for (size_t len = 0; len < jpg.size() - 2; len += 5) {
    ImageData cut;
    std::string error;
    EXPECT_FALSE(engine::decodeImage(jpg.data(), len, cut, &error)) << "prefix of " << len << " bytes";
    EXPECT_TRUE(cut.pixels.empty()) << len;
    EXPECT_EQ(cut.width, 0) << len;
    EXPECT_FALSE(error.empty()) << len;
  }
}

// The coded data of a picture cut short but closed with an end marker, so that the decoder runs
// out of data at a marker instead of at the end of the file; `claimed` rewrites the frame's size.
struct ShortScanCase {
  const char* label;
  int claimed;  // 0: the picture's own 40 x 30
};

class JpegShortScan : public testing::TestWithParam<ShortScanCase> {};

TEST_P(JpegShortScan, FailsWithoutMakingUpTheMissingRows) {
  std::vector<uint8_t> jpg = testsupport::encodeJpeg(40, 30, testsupport::rgbOf(gradientRgba(40, 30)), 90);
  // The search starts behind the two-byte start marker and looks for FF C0, the baseline frame
  // header. The limit of sof + 9 keeps the size bytes patched below inside the file.
  size_t sof = 2;
  while (sof + 9 < jpg.size() && !(jpg[sof] == 0xFF && jpg[sof + 1] == 0xC0)) ++sof;
  size_t sos = sof;
  while (sos + 3 < jpg.size() && !(jpg[sos] == 0xFF && jpg[sos + 1] == 0xDA)) ++sos;
  ASSERT_LT(sos + 3, jpg.size()) << "a baseline frame and a scan";
  if (const int n = GetParam().claimed) {
    // After the marker come a two-byte length and one byte of precision, so the height is at +5
    // and the width at +7, high byte first. 16000 is 0x3E80, stored as 3E 80. JPEG headers have no
    // checksum to renew.
    jpg[sof + 5] = jpg[sof + 7] = static_cast<uint8_t>(n >> 8);
    jpg[sof + 6] = jpg[sof + 8] = static_cast<uint8_t>(n & 0xFF);
  }
  // The scan header's length counts its own two bytes but not the marker, so the coded data begins
  // at sos + 2 + header. With three components the length is 12.
  const size_t header = static_cast<size_t>(jpg[sos + 2]) << 8 | jpg[sos + 3];
  // Keeps 20 bytes of coded data, far too little for 30 rows.
  jpg.resize(sos + 2 + header + 20);
  jpg.insert(jpg.end(), {0xFF, 0xD9});

  ImageData d;
  std::string error;
  // The whole format's bound, so that a large claim reaches the scan.
  EXPECT_FALSE(engine::decodeImage(jpg.data(), jpg.size(), d, &error, true, engine::kMaxImageDimension));
  // The exact text shows that the scan was reached: a refusal of the header or of the claimed size
  // would read differently.
  EXPECT_EQ(error, "the JPEG data ends before the picture does");
  EXPECT_TRUE(d.pixels.empty());
  EXPECT_EQ(d.width, 0);
}

INSTANTIATE_TEST_SUITE_P(Scans, JpegShortScan,
                         testing::Values(ShortScanCase{"own_size", 0}, ShortScanCase{"claims_16000_square", 16000}),
                         testsupport::RowName());

TEST(JpegDecode, DataThatIsNeitherFormatIsRefused) {
  const uint8_t text[] = "GIF89a, or anything else";
  ImageData d;
  std::string error;
  // The buffer is long enough to be examined, so it is the content that is refused; the null
  // pointer with length 0 below covers empty input.
  EXPECT_FALSE(engine::decodeImage(text, sizeof text, d, &error));
  EXPECT_EQ(error, "neither a PNG nor a JPEG picture");
  EXPECT_FALSE(engine::decodeImage(nullptr, 0, d, &error));
  // A JPEG start followed by nonsense.
  const uint8_t fake[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x02, 'x', 'y', 'z'};
  EXPECT_FALSE(engine::decodeImage(fake, sizeof fake, d, &error));
  EXPECT_TRUE(d.pixels.empty());
}

TEST(JpegDecode, PicturesLargerThanTheLimitAreRefusedBeforeDecoding) {
  std::vector<uint8_t> jpg = testsupport::encodeJpeg(20000, 1, std::vector<uint8_t>(20000 * 3, 50), 50);
  ImageData d;
  std::string error;
  EXPECT_FALSE(engine::decodeImage(jpg.data(), jpg.size(), d, &error));
  // Finding the size in the message tells this refusal from a failure while decoding.
  EXPECT_NE(error.find("20000x1"), std::string::npos) << error;
}

TEST(JpegDecode, ClaimedSizeIsCheckedAgainstTheDecodedPictureBound) {
  // The width is one pixel over the default bound while the height is far below it, so one side
  // alone must cause the refusal.
  std::vector<uint8_t> jpg = testsupport::encodeJpeg(4097, 2, std::vector<uint8_t>(4097 * 2 * 3, 50), 50);
  ImageData d;
  std::string error;
  EXPECT_FALSE(engine::decodeJpeg(jpg.data(), jpg.size(), d, &error));
  EXPECT_EQ(error, "picture of 4097x2 pixels is larger than 4096x4096");
  EXPECT_TRUE(d.pixels.empty());
  // A caller's own bound, through either entry.
  jpg = testsupport::encodeJpeg(40, 30, std::vector<uint8_t>(40 * 30 * 3, 50), 50);
  // 40 exceeds 32 although the height of 30 fits.
  EXPECT_FALSE(engine::decodeImage(jpg.data(), jpg.size(), d, &error, true, 32));
  EXPECT_EQ(error, "picture of 40x30 pixels is larger than 32x32");
  // decodeJpeg has no premultiply argument, so the bound directly follows the error. It is
  // inclusive: a width of 40 passes a bound of 40.
  EXPECT_TRUE(engine::decodeJpeg(jpg.data(), jpg.size(), d, &error, 40)) << error;
  EXPECT_EQ(d.width, 40);
}

// [SECTION] Through the texture cache and sprites ----------------------------------------------------

class JpegTextureTest : public testsupport::GlFixture {
 protected:
  // A 16 x 16 picture of four flat quadrants written as JPEG under `name`.
  std::string writeJpegQuadrants(const std::string& name) {
    // Each quadrant is 8 x 8, the size of a JPEG block, so no block mixes two colours and the flat
    // areas survive compression closely.
    std::vector<uint8_t> rgba =
        testsupport::quadrantsRgba(16, 16, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255});
    testsupport::writeFile(path(name), testsupport::encodeJpeg(16, 16, testsupport::rgbOf(rgba), 100));
    // The name is handed back so that a call can stand directly where a sprite's file name is
    // expected.
    return name;
  }
  // x and y are where the sprite's (0, 0) anchor lies. The samples sit in the middle of the
  // quadrants, away from the borders, and allow 12 per channel for JPEG loss; alpha is not
  // compared.
  void expectQuadrantsAt(int x, int y) {
    const struct {
      int dx, dy;
      Rgba8 color;
    } samples[] = {{4, 12, {255, 0, 0, 255}}, {12, 12, {0, 255, 0, 255}}, {4, 4, {0, 0, 255, 255}},
                   {12, 4, {255, 255, 255, 255}}};
    for (const auto& s : samples) {
      Rgba8 p = pixelAt(x + s.dx, y + s.dy);
      EXPECT_NEAR(p.r, s.color.r, 12) << testsupport::toString(p);
      EXPECT_NEAR(p.g, s.color.g, 12) << testsupport::toString(p);
      EXPECT_NEAR(p.b, s.color.b, 12) << testsupport::toString(p);
    }
  }
};

TEST_F(JpegTextureTest, TheFormatIsChosenByContentNotByName) {
  writeJpegQuadrants("looks-like.png");
  writePicture("really-png.jpg", 16, 16, testsupport::fillRgba(16, 16, {0, 255, 0, 255}));
  engine::Sprite* jpeg = engine::Sprite::create("looks-like.png");
  engine::Sprite* png = engine::Sprite::create("really-png.jpg");
  ASSERT_NE(jpeg, nullptr);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(jpeg->getContentSize(), engine::Size(16, 16));
  jpeg->setAnchorPoint(engine::Vec2(0, 0));
  jpeg->setPosition(4, 4);
  png->setAnchorPoint(engine::Vec2(0, 0));
  // The first sprite covers x from 4 to 19, so starting at 30 keeps the two apart. The sample at
  // (38, 12) is the middle of this one.
  png->setPosition(30, 4);
  scene()->addChild(jpeg);
  scene()->addChild(png);
  drawFrames(1);
  expectQuadrantsAt(4, 4);
  // PNG is lossless, so its colour is compared exactly, unlike the JPEG's.
  EXPECT_EQ(pixelAt(38, 12), (Rgba8{0, 255, 0, 255}));
}

// The hook is given a plain function with nowhere to keep state, so the reports are collected in a
// global. A test that uses it has to clear it first.
std::vector<std::pair<std::string, std::string>> g_reports;
void recordReport(const char* message, const char* tag) { g_reports.emplace_back(message, tag); }

TEST_F(JpegTextureTest, ACutOffJpegIsAMissingPictureWithItsReport) {
  // The replacement is 4 x 4 and the damaged picture claims 16 x 16, so the sprite's size tells
  // which of them was used.
  writePicture(engine::kMissingImageReplacement, 4, 4, testsupport::fillRgba(4, 4, {255, 255, 255, 255}));
  std::vector<uint8_t> jpg = testsupport::encodeJpeg(16, 16, std::vector<uint8_t>(16 * 16 * 3, 90), 90);
  jpg.resize(jpg.size() / 2);
  testsupport::writeFile(path("upgrade/startbg.jpg"), jpg);
  g_reports.clear();
  engine::Director::getInstance()->exceptionLogHook = &recordReport;
  engine::Sprite* s = engine::Sprite::create("upgrade/startbg.jpg");
  // The hook is removed before the first ASSERT, which could otherwise leave the test early with
  // the hook still set for later tests.
  engine::Director::getInstance()->exceptionLogHook = nullptr;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getContentSize(), engine::Size(4, 4)) << "the white replacement";
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].first, "could not find upgrade/startbg.jpg");
  EXPECT_EQ(g_reports[0].second, "Not Find Png");
}

TEST_F(JpegTextureTest, AsynchronousLoadsDecodeJpeg) {
  writeJpegQuadrants("notice/pic0.jpg");
  engine::Texture* loaded = nullptr;
  engine::TextureCache* cache = engine::TextureCache::getInstance();
  // The callback writes to a local through a reference, so it must have run before the test
  // returns.
  cache->addImageAsync("notice/pic0.jpg", nullptr, [&](engine::Texture* t) { loaded = t; });
  cache->waitForLoaderIdle();
  // The order matters: once the loader is idle, one update of zero seconds is enough for the
  // callback to have delivered the texture.
  engine::Director::getInstance()->getScheduler()->update(0.0f);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->getPixelsWide(), 16);
  engine::Sprite* s = engine::Sprite::createWithTexture(loaded);
  s->setAnchorPoint(engine::Vec2(0, 0));
  s->setPosition(8, 8);
  scene()->addChild(s);
  drawFrames(1);
  expectQuadrantsAt(8, 8);
}

TEST_F(JpegTextureTest, JpegTexturesReloadAfterTheContextIsRecreated) {
  engine::Sprite* s = engine::Sprite::create(writeJpegQuadrants("bg.jpg"));
  ASSERT_NE(s, nullptr);
  s->setAnchorPoint(engine::Vec2(0, 0));
  s->setPosition(8, 8);
  scene()->addChild(s);
  drawFrames(1);
  std::vector<uint8_t> before = readFrame();
  ASSERT_TRUE(recreateContextAndReload());
  drawFrames(1);
  // The whole frame is compared without tolerance: JPEG loss does not matter here, since both
  // frames come from the same file and should decode alike.
  EXPECT_EQ(readFrame(), before);
}

}  // namespace
