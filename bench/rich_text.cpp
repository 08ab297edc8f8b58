// Rich-text costs.
//
// BM_ParseMarkup parses 10,000 bytes of markup into the plain text and its components (the pure
// parser), against BM_Utf8Decode, a plain UTF-8 decoding loop over the same bytes. "ratio" is the
// parse's time over the loop's, measured alternately in one run (the target is at most 5).
// BM_ExtractTextStyle shows what the label adds: the parse made into its component objects.
// BM_ParseHostileMarkup parses markup of many distinct tag names nested deep, against the same
// loop over its bytes ("ratio", the target is at most 5): closing tags find their component in
// constant time, so the parse stays linear.
//
// BM_RenderRichText lays out and renders a rich text of 2,000 characters (fonts, colours,
// underlines) into its picture, against BM_RenderPlainText, a TextLabel of the same plain text in
// the same box. "ratio" is the rich text's time over the label's (the target is at most 3).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine-ext/richtext/RichTextLabel.h"
#include "engine-ext/richtext/RichTextMarkup.h"
#include "engine/2d/TextLabel.h"
#include "engine/base/AutoreleasePool.h"
#include "support/GlFixture.h"

namespace {

// Game text: a few tags a sentence, Latin and CJK.
std::string markupOf(size_t bytes) {
  static const char* const kPieces[] = {
      "Welcome back, <font color=yellow>hero</font>! ",
      "Your <u color=red>quest</u> awaits in the \xe7\xa2\xba\xe8\xaa\x8d hall. ",
      "<font size=14 color=#80c0ff>Gold</font> +120, ",
      "level up at <a href=\"shop\">the shop</a>. ",
      "Plain words between the tags keep the text readable for everyone. ",
  };
  std::string s;
  for (size_t i = 0; s.size() < bytes; ++i) s += kPieces[i % 5];
  // Cut at a tag boundary so the text stays well-formed.
  size_t cut = s.rfind(". ", bytes);
  return s.substr(0, cut == std::string::npos ? bytes : cut + 2);
}

const std::string& parseText() {
  static const std::string t = markupOf(10000);
  return t;
}

void parse() {
  Engine::MarkupParse p;
  Engine::parseMarkup(parseText(), "\n", p);
  benchmark::DoNotOptimize(p.components.data());
}

uint32_t utf8DecodeOf(const std::string& text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  uint32_t sum = 0;
  for (size_t i = 0; i < n;) {
    unsigned char b = s[i];
    uint32_t cp;
    size_t len;
    if (b < 0x80) {
      cp = b;
      len = 1;
    } else if ((b & 0xE0) == 0xC0 && i + 1 < n) {
      cp = (b & 0x1Fu) << 6 | (s[i + 1] & 0x3Fu);
      len = 2;
    } else if ((b & 0xF0) == 0xE0 && i + 2 < n) {
      cp = (b & 0x0Fu) << 12 | (s[i + 1] & 0x3Fu) << 6 | (s[i + 2] & 0x3Fu);
      len = 3;
    } else if ((b & 0xF8) == 0xF0 && i + 3 < n) {
      cp = (b & 0x07u) << 18 | (s[i + 1] & 0x3Fu) << 12 | (s[i + 2] & 0x3Fu) << 6 | (s[i + 3] & 0x3Fu);
      len = 4;
    } else {
      cp = 0xFFFD;
      len = 1;
    }
    sum += cp;
    i += len;
  }
  benchmark::DoNotOptimize(sum);
  return sum;
}

uint32_t utf8Decode() { return utf8DecodeOf(parseText()); }

template <typename A, typename B>
double ratio(A&& ours, B&& base, int inner) {
  double bestOurs = 1e30, bestBase = 1e30;
  for (int batch = 0; batch < 15; ++batch) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < inner; ++i) base();
    auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < inner; ++i) ours();
    auto t2 = std::chrono::steady_clock::now();
    bestBase = std::min(bestBase, std::chrono::duration<double>(t1 - t0).count());
    bestOurs = std::min(bestOurs, std::chrono::duration<double>(t2 - t1).count());
  }
  return bestOurs / bestBase;
}

void BM_ParseMarkup(benchmark::State& state) {
  for (auto _ : state) parse();
  state.counters["ratio"] = ratio(parse, utf8Decode, 20);
  state.counters["bytes"] = static_cast<double>(parseText().size());
}

// Hostile markup: 20,000 distinct tag names opened one inside the other around a character each,
// then all closed, innermost first (the deepest nesting the names allow), with a short run of
// text between tags. Every closing tag looks up the newest component of its name.
const std::string& hostileText() {
  static const std::string t = [] {
    constexpr int kNames = 20000;
    std::string s;
    for (int i = 0; i < kNames; ++i) s += "<n" + std::to_string(i) + ">word ";
    for (int i = kNames - 1; i >= 0; --i) s += "</n" + std::to_string(i) + "> and ";
    return s;
  }();
  return t;
}

void parseHostile() {
  Engine::MarkupParse p;
  Engine::parseMarkup(hostileText(), "\n", p);
  benchmark::DoNotOptimize(p.components.data());
}

void utf8DecodeHostile() { utf8DecodeOf(hostileText()); }

void BM_ParseHostileMarkup(benchmark::State& state) {
  for (auto _ : state) parseHostile();
  state.counters["ratio"] = ratio(parseHostile, utf8DecodeHostile, 10);
  state.counters["bytes"] = static_cast<double>(hostileText().size());
}

void extract() {
  auto* label = new Engine::RichTextLabel();
  label->extractTextStyle(parseText());
  benchmark::DoNotOptimize(label->getComponents());
  label->release();
}

void BM_ExtractTextStyle(benchmark::State& state) {
  for (auto _ : state) extract();
  state.counters["ratio"] = ratio(extract, utf8Decode, 20);
}

void BM_Utf8Decode(benchmark::State& state) {
  for (auto _ : state) utf8Decode();
}

// [SECTION] Rendering -----------------------------------------------------------------------------

testsupport::GlHarness& gl() { return testsupport::processGlHarness(); }

const std::string& renderMarkup() {
  static const std::string t = markupOf(3300);  // about 2,000 characters of plain text
  return t;
}

const std::string& renderPlain() {
  static const std::string t = [] {
    Engine::MarkupParse p;
    Engine::parseMarkup(renderMarkup(), "\n", p);
    return p.plainText;
  }();
  return t;
}

const engine::Size kBox(1200, 0);

void renderRich() {
  Engine::RichTextLabel* label = Engine::RichTextLabel::create(renderMarkup(), kBox, engine::TextHAlignment::LEFT,
                                                                "DejaVu Sans", 12, engine::Color3B(255, 255, 255));
  benchmark::DoNotOptimize(label);
  engine::AutoreleasePool::getInstance()->clear();
}

void renderPlainLabel() {
  engine::TextLabel* label = engine::TextLabel::create(renderPlain(), "DejaVu Sans", 12, kBox,
                                                       engine::TextHAlignment::LEFT, engine::TextVAlignment::TOP);
  benchmark::DoNotOptimize(label);
  engine::AutoreleasePool::getInstance()->clear();
}

void BM_RenderRichText(benchmark::State& state) {
  gl();
  renderRich();
  for (auto _ : state) renderRich();
  state.counters["ratio"] = ratio(renderRich, renderPlainLabel, 2);
  state.counters["characters"] = static_cast<double>(renderPlain().size());
}

void BM_RenderPlainText(benchmark::State& state) {
  gl();
  for (auto _ : state) renderPlainLabel();
}

BENCHMARK(BM_ParseMarkup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExtractTextStyle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseHostileMarkup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Utf8Decode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderRichText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderPlainText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
