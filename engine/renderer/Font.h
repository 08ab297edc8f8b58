// Font: the engine's system-font text rendering, FreeType glyphs from fonts that fontconfig names.
//
// renderText lays out a UTF-8 text and rasterises it into a coverage bitmap:
//   - lines break at "\n" and, inside a box width, before a word that would not fit (a word wider
//     than the box breaks between characters; CJK text breaks between any two characters);
//   - each line is aligned in the box (or in the widest line when there is no box width), and the
//     block of lines in the box height (or fills the text's own height when there is none);
//   - the bitmap is the box size, or the laid-out text's size where the box is 0.
// Font names: a name that looks like a file (a "/" in it, or a .ttf/.otf/.ttc ending) is used as
// that file (through the file utilities' search paths); any other name is a family fontconfig
// resolves. A name that resolves to no installed font falls back to DejaVu Sans, logged once per
// name. A character the chosen font lacks is taken from the first font of fontconfig's fallback
// list that has it (so Chinese and Korean text shows with a CJK font beside a Latin one); bytes
// that are not UTF-8 draw as U+FFFD.
//
// Failure (false with a reason, nothing rendered): no usable font at all, a size that is not a
// positive number up to kMaxFontPixelSize, or a bitmap wider or taller than `maxDimension`. With
// TextOverflow::Clip, an unbounded side (box side 0) longer than `maxDimension` is cut to it
// instead: the bitmap shows as much of the text as fits (a box side over it still fails).
// Thread safety: GL thread only (the faces and the glyph cache are shared, unlocked).
#pragma once

#include "engine/base/Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

enum class TextHAlignment { LEFT = 0, CENTER = 1, RIGHT = 2 };
enum class TextVAlignment { TOP = 0, CENTER = 1, BOTTOM = 2 };
// What renderText does with a text whose own extent is larger than the maximum bitmap side.
enum class TextOverflow { Fail, Clip };

// The largest glyph size in pixels the renderer accepts.
constexpr float kMaxFontPixelSize = 1024.0f;

// A rendered text: width x height pixels, rows from the top, `bytesPerPixel` bytes per pixel each
// holding the glyphs' coverage (0 none .. 255 full).
struct TextBitmap {
  int width = 0;
  int height = 0;
  int bytesPerPixel = 1;
  std::vector<uint8_t> pixels;
};

// The laid-out size of a text in pixels (no bitmap made).
struct TextMetrics {
  int width = 0;       // the widest line
  int height = 0;      // lines x line height
  int lineHeight = 0;  // of the chosen font at the size
  int lines = 0;
};

class Font {
 public:
  // Renders `text` as above. `boxInPixels` (0 for either side: unbounded) and sizes are pixels.
  // `bytesPerPixel` 1 to 4: each byte of a pixel gets the coverage (2 fits a luminance-alpha
  // texture, 4 a premultiplied white RGBA one). `maxDimension` bounds either side of the bitmap.
  static bool renderText(const std::string& text, const std::string& fontName, float sizeInPixels,
                         const Size& boxInPixels, TextHAlignment hAlignment, TextVAlignment vAlignment,
                         int bytesPerPixel, int maxDimension, TextBitmap& out, std::string* error,
                         TextOverflow overflow = TextOverflow::Fail);
  // The layout of renderText without drawing. False as renderText fails (size or font).
  static bool measureText(const std::string& text, const std::string& fontName, float sizeInPixels,
                          const Size& boxInPixels, TextMetrics& out, std::string* error);

  // The font file a name resolves to ("" when not even the fallback font exists).
  static std::string resolveFontFile(const std::string& fontName);

  // Frees every loaded face and cached glyph (tests, and low-memory purges).
  static void purgeCache();
};

}  // namespace engine
