// TTF label costs.
//
// BM_LabelTexture makes the texture of a 200-character label in two lines (layout, glyphs,
// the bitmap and its upload to GL), against BM_FreeTypeBitmap, FreeType rendering the same
// glyphs of the same font at the same size into a plain bitmap. "ratio" is the label's time over
// the baseline's, measured alternately in one run (the target is at most 1.5). The label keeps
// rendered glyphs between renderings, as every label of a screen shares them;
// BM_LabelTextureColdGlyphs empties that cache each time (the first label of a font and size).
//
// BM_DrawUnchangedLabel draws a frame with one label that does not change: "draw_calls",
// "allocs_per_frame" and "uploads_per_frame" (texture uploads) per frame; the targets are 1, 0, 0.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/2d/Scene.h"
#include "engine/2d/TextLabel.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/renderer/Font.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture.h"
#include "support/AllocationCounter.h"
#include "support/GlFixture.h"

TESTSUPPORT_DEFINE_COUNTING_ALLOCATOR()

namespace {

constexpr const char* kFontName = "DejaVu Sans";
constexpr float kPixelSize = 24.0f;

const std::string& text() {
  static const std::string t = [] {
    const std::string line = "The quick brown fox jumps over the lazy dog while five wizards box quickly; ";
    std::string first = (line + line).substr(0, 100);
    std::string second = (line + line).substr(50, 99);
    return first + "\n" + second;
  }();
  return t;
}

testsupport::GlHarness& gl() { return testsupport::processGlHarness(); }

// [SECTION] The label's side ------------------------------------------------------------------

void makeLabelTexture() {
  auto* texture = new engine::Texture();
  bool ok = texture->initWithString(text(), kFontName, kPixelSize, engine::Size::ZERO, engine::TextHAlignment::LEFT,
                                    engine::TextVAlignment::TOP);
  benchmark::DoNotOptimize(ok);
  texture->release();
}

// [SECTION] The baseline: FreeType into a plain bitmap -----------------------------------------

struct Baseline {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bitmap;

  Baseline() {
    std::string file = engine::Font::resolveFontFile(kFontName);
    if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, file.c_str(), 0, &face) != 0) {
      std::fprintf(stderr, "cannot open %s\n", file.c_str());
      std::abort();
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(kPixelSize));
    engine::TextMetrics m;
    engine::Font::measureText(text(), kFontName, kPixelSize, engine::Size::ZERO, m, nullptr);
    width = m.width;
    height = m.height;
  }

  // Every glyph loaded and rendered by FreeType and copied to its place, lines at "\n".
  void render() {
    bitmap.assign(size_t(width) * size_t(height), 0);
    const int lineHeight = static_cast<int>((face->size->metrics.height + 32) >> 6);
    const int ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    int pen = 0;
    int baseline = ascender;
    for (unsigned char c : text()) {
      if (c == '\n') {
        pen = 0;
        baseline += lineHeight;
        continue;
      }
      if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot g = face->glyph;
      const int x0 = pen + g->bitmap_left;
      const int y0 = baseline - g->bitmap_top;
      for (unsigned y = 0; y < g->bitmap.rows; ++y) {
        int ty = y0 + static_cast<int>(y);
        if (ty < 0 || ty >= height) continue;
        for (unsigned x = 0; x < g->bitmap.width; ++x) {
          int tx = x0 + static_cast<int>(x);
          if (tx < 0 || tx >= width) continue;
          uint8_t v = g->bitmap.buffer[y * static_cast<unsigned>(g->bitmap.pitch) + x];
          uint8_t& d = bitmap[size_t(ty) * size_t(width) + size_t(tx)];
          if (v > d) d = v;
        }
      }
      pen += static_cast<int>((g->advance.x + 32) >> 6);
    }
    benchmark::DoNotOptimize(bitmap.data());
    benchmark::ClobberMemory();
  }
};

Baseline& baseline() {
  static Baseline b;
  return b;
}

template <typename Ours>
double ratioAgainstBaseline(Ours&& ours) {
  double bestOurs = 1e30, bestBase = 1e30;
  for (int batch = 0; batch < 15; ++batch) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) baseline().render();
    auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) ours();
    auto t2 = std::chrono::steady_clock::now();
    bestBase = std::min(bestBase, std::chrono::duration<double>(t1 - t0).count());
    bestOurs = std::min(bestOurs, std::chrono::duration<double>(t2 - t1).count());
  }
  return bestOurs / bestBase;
}

void BM_LabelTexture(benchmark::State& state) {
  gl();
  makeLabelTexture();  // the glyphs are rendered once
  for (auto _ : state) makeLabelTexture();
  state.counters["ratio"] = ratioAgainstBaseline(makeLabelTexture);
  state.counters["characters"] = static_cast<double>(text().size());
}

void makeLabelTextureCold() {
  engine::Font::purgeCache();
  makeLabelTexture();
}

void BM_LabelTextureColdGlyphs(benchmark::State& state) {
  gl();
  for (auto _ : state) makeLabelTextureCold();
  state.counters["ratio"] = ratioAgainstBaseline(makeLabelTextureCold);
}

void BM_FreeTypeBitmap(benchmark::State& state) {
  for (auto _ : state) baseline().render();
}

// [SECTION] Drawing an unchanged label -----------------------------------------------------------

void BM_DrawUnchangedLabel(benchmark::State& state) {
  testsupport::GlHarness& h = gl();
  engine::TextLabel* label = engine::TextLabel::create(text(), kFontName, 12);
  label->setPosition(400, 300);
  h.scene()->addChild(label);
  engine::Director* director = engine::Director::getInstance();
  for (int i = 0; i < 3; ++i) director->mainLoop(1.0f / 30.0f);
  for (auto _ : state) director->mainLoop(1.0f / 30.0f);
  const int frames = 60;
  unsigned calls = engine::gl::getDrawCalls();
  uint64_t uploads = engine::Texture::getUploadCount();
  testsupport::AllocationScope scope;
  for (int i = 0; i < frames; ++i) director->mainLoop(1.0f / 30.0f);
  state.counters["allocs_per_frame"] = static_cast<double>(scope.count()) / frames;
  state.counters["uploads_per_frame"] = static_cast<double>(engine::Texture::getUploadCount() - uploads) / frames;
  state.counters["draw_calls"] = static_cast<double>(engine::gl::getDrawCalls() - calls) / frames;
  label->removeFromParent();
}

BENCHMARK(BM_LabelTexture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelTextureColdGlyphs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeTypeBitmap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawUnchangedLabel)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
