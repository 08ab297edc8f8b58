/*
 * Lays a text out as glyphs and lines, then blends the glyphs' coverage into a bitmap. One
 * FontLibrary, created on first use, holds the faces, lookup results and rendered glyphs shared
 * between calls. Measuring and rendering both go through layoutText, which resolves the font name,
 * decodes the text, picks a face for each character and cuts the glyphs into lines. A layout
 * points into the glyph cache, so the cache may be emptied before a layout is built but not
 * between building and drawing it. Failed lookups are remembered as -1 until purgeCache.
 */
#include "engine/renderer/Font.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Image.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace engine {

namespace {

constexpr const char* kFallbackFamily = "DejaVu Sans";
// Used when fontconfig itself cannot find the fallback family (a broken font configuration).
constexpr const char* kFallbackFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Rendered glyphs kept before the cache is emptied (checked between renderings only, so the
// glyphs of one rendering stay valid while it runs).
constexpr size_t kGlyphCacheBytes = 16u << 20;
constexpr uint32_t kReplacementCharacter = 0xFFFD;

// [SECTION] Faces and glyphs -------------------------------------------------------------------

struct Glyph {
  int left = 0;     // from the pen to the bitmap's left edge
  int top = 0;      // from the baseline up to the bitmap's top edge
  int width = 0;
  int height = 0;
  int advance = 0;  // pixels to the next pen position
  std::vector<uint8_t> coverage;  // width x height, rows from the top
};

// One opened font file, shared by all the sizes it is drawn at: FreeType keeps a single current
// size per face, so setSize must run before a glyph is loaded or the metrics are read.
struct Face {
  FT_Face face = nullptr;
  // 0 until the first setSize, which no valid request matches because pixel sizes start at 1.
  int pixelSize = 0;  // the size set on `face`
  int ascender = 0;
  int descender = 0;  // positive: pixels below the baseline
  int lineHeight = 0;
};

// Face ids index `faces` and are stored in three of the maps and in the glyph keys, so a face
// cannot be removed alone; purge drops everything together.
struct FontLibrary {
  FT_Library ft = nullptr;
  // Remembers a failed start, so later calls neither retry nor log again until purge.
  bool ftFailed = false;
  std::vector<Face> faces;                          // face id = index
  std::unordered_map<std::string, int> faceByFile;  // "file\nindex" -> id, -1 unreadable
  std::unordered_map<std::string, int> faceByName;  // font name -> primary face id, -1 none
  std::unordered_map<uint32_t, int> faceByChar;     // fallback face for a character, -1 none
  FcFontSet* fallbackSet = nullptr;
  // Separate from the pointer because fallbackSet is also null after a failed attempt, which must
  // not be repeated for each character.
  bool fallbackSetLoaded = false;
  // Layouts keep pointers to these values. An unordered_map leaves its elements in place when it
  // grows, so adding glyphs is harmless; clearing it is not.
  std::unordered_map<uint64_t, Glyph> glyphs;
  size_t glyphBytes = 0;

  ~FontLibrary() { purge(); }

  // Returns the library to its initial state, so names, files and characters that failed before
  // are looked up again. The faces must go before FT_Done_FreeType, which destroys any face still
  // open and would leave FT_Done_Face with a dead handle.
  void purge() {
    glyphs.clear();
    glyphBytes = 0;
    faceByChar.clear();
    faceByName.clear();
    faceByFile.clear();
    for (Face& f : faces) {
      if (f.face) FT_Done_Face(f.face);
    }
    faces.clear();
    if (fallbackSet) FcFontSetDestroy(fallbackSet);
    fallbackSet = nullptr;
    fallbackSetLoaded = false;
    if (ft) FT_Done_FreeType(ft);
    ft = nullptr;
    ftFailed = false;
  }

  bool ready() {
    if (ft) return true;
    if (ftFailed) return false;
    if (FT_Init_FreeType(&ft) != 0) {
      ft = nullptr;
      ftFailed = true;
      log("Font: FreeType cannot be initialised");
      return false;
    }
    return true;
  }

  // Opens a face once per file and index, since a collection file holds several fonts. Failures
  // are cached as -1 too, so an unreadable file is not tried again for each text.
  int openFace(const std::string& file, int index) {
    std::string key = file + "\n" + std::to_string(index);
    auto it = faceByFile.find(key);
    if (it != faceByFile.end()) return it->second;
    int id = -1;
    FT_Face face = nullptr;
    if (ready() && FT_New_Face(ft, file.c_str(), index, &face) == 0) {
      // A font without a Unicode map is still accepted when FreeType has selected another map for
      // it; with none at all no character could be looked up.
      if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 && face->charmap == nullptr) {
        FT_Done_Face(face);
      } else {
        id = static_cast<int>(faces.size());
        Face f;
        f.face = face;
        faces.push_back(f);
      }
    }
    faceByFile.emplace(key, id);
    return id;
  }

  // Switches the face to `px` and recomputes its metrics, or returns at once when that size is
  // already set. On failure pixelSize keeps its old value.
  bool setSize(int id, int px) {
    Face& f = faces[static_cast<size_t>(id)];
    if (f.pixelSize == px) return true;
    if (FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(px)) != 0) return false;
    const FT_Size_Metrics& m = f.face->size->metrics;
    f.pixelSize = px;
    // FreeType gives these metrics in 1/64 pixel. Ascender and descender round up so that ink is
    // not cut: 705 gives (705 + 63) >> 6 = 12. The font's descender is negative below the
    // baseline, hence the sign change: -150 gives 213 >> 6 = 3.
    f.ascender = static_cast<int>((m.ascender + 63) >> 6);
    f.descender = static_cast<int>((-m.descender + 63) >> 6);
    // The rounded-up ascender and descender can exceed the font's own line height; taking the
    // larger keeps neighbouring lines from overlapping.
    f.lineHeight = std::max(static_cast<int>((m.height + 32) >> 6), f.ascender + f.descender);
    if (f.lineHeight <= 0) f.lineHeight = px;
    return true;
  }

  // Returns the cached glyph or renders it now. A glyph that cannot be loaded stays in the cache
  // as a blank with advance 0, so the text around it is still drawn and the load is not repeated.
  const Glyph& glyph(int id, FT_UInt index, int px) {
    // The glyph index takes bits 0 to 31, the size bits 32 to 42 and the face id the bits from 43.
    // The largest size, 1024, needs exactly those 11 bits, so raising kMaxFontPixelSize to 2048 or
    // more would make keys of different faces collide.
    uint64_t key = (uint64_t(uint32_t(id)) << 43) | (uint64_t(uint32_t(px)) << 32) | index;
    auto it = glyphs.find(key);
    if (it != glyphs.end()) return it->second;
    Glyph& g = glyphs[key];
    if (!setSize(id, px)) return g;
    FT_Face face = faces[static_cast<size_t>(id)].face;
    // Outlines first (embedded bitmap strikes only when the font has nothing else).
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP) != 0 &&
        FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) {
      return g;
    }
    FT_GlyphSlot slot = face->glyph;
    // Rounds 1/64 pixels to the nearest whole pixel: 480 (7.5 pixels) gives 512 >> 6 = 8. It is
    // set before the bitmap check because a space has an advance but no bitmap.
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.width == 0 || bm.rows == 0 || bm.buffer == nullptr ||
        (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.pixel_mode != FT_PIXEL_MODE_MONO)) {
      return g;
    }
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(bm.width);
    g.height = static_cast<int>(bm.rows);
    // The pixels are copied because the slot's bitmap belongs to the face and is overwritten by
    // its next FT_Load_Glyph.
    g.coverage.resize(size_t(g.width) * size_t(g.height));
    for (int y = 0; y < g.height; ++y) {
      // A negative pitch stores the rows from the bottom up.
      const uint8_t* row = bm.pitch >= 0 ? bm.buffer + size_t(y) * size_t(bm.pitch)
                                         : bm.buffer + size_t(g.height - 1 - y) * size_t(-bm.pitch);
      uint8_t* dst = g.coverage.data() + size_t(y) * size_t(g.width);
      if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
        if (bm.num_grays == 256) {
          std::memcpy(dst, row, size_t(g.width));
        } else {
          // Stretches fewer grey levels to 0..255: with 16 levels, 7 becomes 7 * 255 / 15 = 119.
          for (int x = 0; x < g.width; ++x) dst[x] = static_cast<uint8_t>(row[x] * 255u / (bm.num_grays - 1u));
        }
      } else {
        // One bit per pixel, highest bit first: x = 10 reads byte 1 with mask 0x20.
        for (int x = 0; x < g.width; ++x) dst[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      }
    }
    glyphBytes += g.coverage.size() + sizeof(Glyph);
    return g;
  }

  // -- font names ------------------------------------------------------------------------------

  static bool looksLikeFile(const std::string& name) {
    if (name.find('/') != std::string::npos) return true;
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 0x7F can be where char is signed.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc";
  }

  // Reduces a family name to a form for comparison, so that "DejaVu Sans", "dejavu-sans" and
  // "DejaVu_Sans" are all equal.
  static std::string squeeze(const std::string& s) {
    std::string r;
    for (char c : s) {
      if (c != ' ' && c != '-' && c != '_') r += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return r;
  }

  // Generic names need their own test: fontconfig answers "sans-serif" with a concrete family,
  // whose name would never equal the one asked for.
  static bool isGenericFamily(const std::string& name) {
    static const char* const kGeneric[] = {"sans-serif", "sans", "serif", "monospace", "mono", "system-ui"};
    for (const char* g : kGeneric) {
      if (squeeze(name) == squeeze(g)) return true;
    }
    return false;
  }

  // The face fontconfig matches for `family`; with `exact`, only a font of that family (or of a
  // generic family name) counts.
  int matchFamily(const std::string& family, bool exact) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return -1;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Both substitutions have to run before FcFontMatch: they apply the configuration's rules and
    // fill in the defaults that matching relies on.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return -1;
    // FcFontMatch returns the nearest font even for an unknown family, so an exact request must
    // compare names. A font can list several family names, and the loop below accepts any of them.
    bool accepted = !exact || isGenericFamily(family);
    FcChar8* value = nullptr;
    for (int i = 0; !accepted && FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
      accepted = squeeze(reinterpret_cast<const char*>(value)) == squeeze(family);
    }
    int id = -1;
    FcChar8* file = nullptr;
    int index = 0;
    if (accepted && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
      // `file` points into `match`, so the pattern may be destroyed only after openFace has made
      // its own copy.
      id = openFace(reinterpret_cast<const char*>(file), index);
    }
    FcPatternDestroy(match);
    return id;
  }

  // Tries the name itself, then the nearest match for the fallback family, then the fixed file.
  // The result is stored under the requested name even when it is a fallback, which is why the
  // message appears once per name. An empty name goes straight to the fallback.
  int primaryFace(const std::string& name) {
    auto it = faceByName.find(name);
    if (it != faceByName.end()) return it->second;
    int id = -1;
    if (looksLikeFile(name)) {
      FileUtils* fu = FileUtils::getInstance();
      std::string path = fu->fullPathForFilename(name);
      if (!path.empty() && fu->isFileExist(path)) id = openFace(path, 0);
    } else if (!name.empty()) {
      id = matchFamily(name, true);
    }
    if (id < 0) {
      log("Font: no font \"%s\"; using %s", name.c_str(), kFallbackFamily);
      id = matchFamily(kFallbackFamily, false);
      if (id < 0) id = openFace(kFallbackFile, 0);
      if (id < 0) log("Font: the fallback font %s cannot be loaded either", kFallbackFamily);
    }
    faceByName.emplace(name, id);
    return id;
  }

  // A face that has `cp`, from fontconfig's fallback list; -1 when no installed font has it.
  int fallbackFace(uint32_t cp) {
    auto it = faceByChar.find(cp);
    if (it != faceByChar.end()) return it->second;
    if (!fallbackSetLoaded) {
      fallbackSetLoaded = true;
      FcPattern* pattern = FcPatternCreate();
      if (pattern) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // The FcTrue argument trims fonts that add no characters beyond those earlier in the list,
        // which shortens the search below.
        fallbackSet = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
        FcPatternDestroy(pattern);
      }
    }
    int id = -1;
    for (int i = 0; fallbackSet && id < 0 && i < fallbackSet->nfont; ++i) {
      FcPattern* font = fallbackSet->fonts[i];
      FcCharSet* charset = nullptr;
      if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch || !FcCharSetHasChar(charset, cp))
        continue;
      FcChar8* file = nullptr;
      int index = 0;
      if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
      if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
      int candidate = openFace(reinterpret_cast<const char*>(file), index);
      // The face's own character map has the last word, since it can differ from the coverage
      // fontconfig lists. A font that fails to open or lacks the character is passed over and the
      // search goes on.
      if (candidate >= 0 && FT_Get_Char_Index(faces[size_t(candidate)].face, cp) != 0) id = candidate;
    }
    faceByChar.emplace(cp, id);
    return id;
  }
};

FontLibrary& library() {
  static FontLibrary lib;
  return lib;
}

// [SECTION] Layout -------------------------------------------------------------------------------

// Decodes UTF-8; a byte that does not start a well-formed sequence becomes U+FFFD on its own.
void decodeUtf8(const std::string& text, std::vector<uint32_t>& out) {
  out.clear();
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  for (size_t i = 0; i < n;) {
    unsigned char b = s[i];
    uint32_t cp = kReplacementCharacter;
    size_t len = 1;
    // The lead byte gives the number of continuation bytes; 9 marks a byte that cannot start a
    // sequence. A sequence cut off by the end of the text fails the `i + need < n` test and is
    // replaced byte by byte.
    size_t need = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 9;
    if (need == 0) {
      cp = b;
    } else if (need <= 3 && i + need < n) {
      // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 continuation bytes.
      // For E4 B8 AD, v goes 0x4, 0x138, 0x4E2D.
      uint32_t v = b & (0x3F >> need);
      bool ok = true;
      for (size_t k = 1; ok && k <= need; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) ok = false;
        else v = (v << 6) | (s[i + k] & 0x3F);
      }
      static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
      // Refuses overlong forms, surrogates and values past the Unicode range. C0 80 decodes to 0,
      // below the two-byte minimum 0x80, so each of its bytes becomes U+FFFD.
      if (ok && v >= kMin[need] && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
        cp = v;
        len = need + 1;
      }
    }
    out.push_back(cp);
    i += len;
  }
}

// The plain and the ideographic space. The no-break space U+00A0 is not included, so it gives no
// break opportunity.
bool isSpace(uint32_t cp) { return cp == ' ' || cp == 0x3000; }

// Scripts written without spaces: a line may break between any two of their characters.
bool isBreakAnywhere(uint32_t cp) {
  return (cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) ||
         (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x3FFFF);
}

// `glyph` is borrowed from the library's cache, or is the static newline glyph, and is not owned
// here.
struct Item {
  uint32_t cp;
  const Glyph* glyph;
};

// The items from `begin` up to but not including `end`; equal values make an empty line. The "\n"
// that ends a line belongs to no line.
struct Line {
  size_t begin;
  size_t end;
  int width;
};

struct Layout {
  std::vector<Item> items;
  std::vector<Line> lines;
  int width = 0;
  int lineHeight = 0;
  int ascender = 0;
};

// The line's width: its advances (without trailing spaces where the line was wrapped), widened to
// its last glyph's ink.
int lineWidth(const std::vector<Item>& items, size_t begin, size_t end, bool wrapped = false) {
  while (wrapped && end > begin && isSpace(items[end - 1].cp)) --end;
  int pen = 0;
  int ink = 0;
  for (size_t i = begin; i < end; ++i) {
    const Glyph* g = items[i].glyph;
    // A slanted glyph can reach past its advance: with left 1, width 9 and advance 8 as the last
    // glyph, the line is 10 wide and not 8.
    if (g->width > 0) ink = std::max(ink, pen + g->left + g->width);
    pen += g->advance;
  }
  return std::max(pen, ink);
}

// Checks the range before rounding. The negated comparison also refuses NaN, and a size such as
// 0.3, which rounds to 0, is raised to 1.
bool pixelSizeOf(float sizeInPixels, int* px, std::string* error) {
  if (!(sizeInPixels > 0.0f) || sizeInPixels > kMaxFontPixelSize) {
    if (error) *error = "font size " + std::to_string(sizeInPixels) + " is not between 0 and 1024 pixels";
    return false;
  }
  *px = std::max(1, static_cast<int>(std::lround(sizeInPixels)));
  return true;
}

// Turns a box side into whole pixels, with 0 meaning unbounded. Negative values and NaN give 0, as
// does a side that rounds to 0, such as 0.3. The upper cap keeps infinity and huge values within
// int.
int boxSide(float v) {
  if (!(v > 0.0f)) return 0;
  if (v > 1.0e9f) return 1000000000;
  return static_cast<int>(std::lround(v));
}

// Fills `out` for both measuring and rendering. On failure it may still hold the previous call's
// items, so callers must not read it then.
bool layoutText(const std::string& text, const std::string& fontName, float sizeInPixels, int boxWidth,
                Layout& out, std::string* error) {
  int px = 0;
  if (!pixelSizeOf(sizeInPixels, &px, error)) return false;
  FontLibrary& lib = library();
  // Only here, before any glyph of this text is fetched, can the cache be emptied without leaving
  // `out.items` with dangling pointers.
  if (lib.glyphBytes > kGlyphCacheBytes) {
    lib.glyphs.clear();
    lib.glyphBytes = 0;
  }
  int primary = lib.primaryFace(fontName);
  if (primary < 0 || !lib.setSize(primary, px)) {
    if (error) *error = "no usable font for \"" + fontName + "\"";
    return false;
  }
  // The metrics are copied out now because fallbackFace can append to `lib.faces` and so
  // invalidate this reference. For the same reason the loop below indexes the vector afresh each
  // time. Line metrics come from the primary font even when fallback glyphs are taller.
  const Face& face = lib.faces[size_t(primary)];
  out.lineHeight = face.lineHeight;
  out.ascender = face.ascender;

  static thread_local std::vector<uint32_t> codepoints;
  decodeUtf8(text, codepoints);
  out.items.clear();
  out.items.reserve(codepoints.size());
  static const Glyph kNewline;
  for (uint32_t cp : codepoints) {
    // Dropping CR makes CR LF a single line break; a CR on its own breaks nothing.
    if (cp == '\r') continue;
    if (cp == '\n') {
      out.items.push_back({cp, &kNewline});
      continue;
    }
    if (cp == '\t') cp = ' ';
    // Drops the remaining control characters. It has to follow the newline and tab cases, whose
    // codes are also below 0x20.
    if (cp < 0x20 || cp == 0x7F) continue;
    int id = primary;
    FT_UInt index = FT_Get_Char_Index(lib.faces[size_t(primary)].face, cp);
    // Index 0 is the font's missing-glyph symbol. When no fallback has the character either, the
    // primary font's symbol is drawn, so the gap stays visible.
    if (index == 0) {
      int other = lib.fallbackFace(cp);
      if (other >= 0) {
        id = other;
        index = FT_Get_Char_Index(lib.faces[size_t(other)].face, cp);
      }
    }
    out.items.push_back({cp, &lib.glyph(id, index, px)});
  }

  // Line breaking: at "\n"; inside the box width before the first character that does not fit,
  // at the last break opportunity of the line when it has one (after a space, or around a
  // character of a script without spaces), else right there.
  out.lines.clear();
  const std::vector<Item>& items = out.items;
  size_t begin = 0;
  int pen = 0;
  size_t lastBreak = 0;  // the last opportunity: the first item of the next line; 0 = none
  for (size_t i = 0; i < items.size(); ++i) {
    uint32_t cp = items[i].cp;
    if (cp == '\n') {
      out.lines.push_back({begin, i, lineWidth(items, begin, i)});
      begin = i + 1;
      pen = 0;
      lastBreak = 0;
      continue;
    }
    // A break is recorded only in front of a non-space, so a run of spaces stays at the end of its
    // line, where lineWidth leaves it out of the width.
    if (i > begin && (isSpace(items[i - 1].cp) || isBreakAnywhere(items[i - 1].cp) || isBreakAnywhere(cp)) &&
        !isSpace(cp)) {
      lastBreak = i;
    }
    const Glyph* g = items[i].glyph;
    // With a box of 38, "i" and space 3 wide and "w" 10, "i wwww" overflows at the last w (36 +
    // 10). The cut after the space carries three w's over, pen 30, and 40 still exceeds 38, so a
    // second cut falls right before the last w. Hence a loop. It stops at `i == begin`, so a glyph
    // wider than the box gets its own line.
    while (boxWidth > 0 && i > begin && !isSpace(cp) &&
           std::max(pen + g->advance, g->width > 0 ? pen + g->left + g->width : 0) > boxWidth) {
      size_t cut = lastBreak > begin ? lastBreak : i;
      out.lines.push_back({begin, cut, lineWidth(items, begin, cut, true)});
      begin = cut;
      lastBreak = 0;
      pen = 0;
      // Replays the advances of the items carried to the new line, so that `pen` is again the
      // position of item i.
      for (size_t k = begin; k < i; ++k) pen += items[k].glyph->advance;
    }
    pen += g->advance;
  }
  // The last line; after a final "\n" it is an empty line.
  if (!items.empty()) out.lines.push_back({begin, items.size(), lineWidth(items, begin, items.size())});
  out.width = 0;
  for (const Line& l : out.lines) out.width = std::max(out.width, l.width);
  return true;
}

}  // namespace

// [SECTION] Rendering ----------------------------------------------------------------------------

bool Font::measureText(const std::string& text, const std::string& fontName, float sizeInPixels,
                       const Size& boxInPixels, TextMetrics& out, std::string* error) {
  // Reused to save allocations. The glyph pointers left in it may be stale by the next call, but a
  // successful layoutText replaces them before they are read.
  static thread_local Layout layout;
  if (!layoutText(text, fontName, sizeInPixels, boxSide(boxInPixels.width), layout, error)) return false;
  out.width = layout.width;
  out.lineHeight = layout.lineHeight;
  out.lines = static_cast<int>(layout.lines.size());
  out.height = out.lines * layout.lineHeight;
  return true;
}

bool Font::renderText(const std::string& text, const std::string& fontName, float sizeInPixels,
                      const Size& boxInPixels, TextHAlignment hAlignment, TextVAlignment vAlignment,
                      int bytesPerPixel, int maxDimension, TextBitmap& out, std::string* error,
                      TextOverflow overflow) {
  if (bytesPerPixel < 1 || bytesPerPixel > 4) {
    if (error) *error = "bad bytes per pixel";
    return false;
  }
  if (maxDimension <= 0) maxDimension = kMaxImageDimension;
  static thread_local Layout layout;
  int boxW = boxSide(boxInPixels.width);
  int boxH = boxSide(boxInPixels.height);
  if (!layoutText(text, fontName, sizeInPixels, boxW, layout, error)) return false;

  const int textH = static_cast<int>(layout.lines.size()) * layout.lineHeight;
  // At least 1 x 1, because an empty text has no lines and measures 0 x 0; it yields one blank
  // pixel.
  int W = std::max(1, boxW > 0 ? boxW : layout.width);
  int H = std::max(1, boxH > 0 ? boxH : textH);
  if (overflow == TextOverflow::Clip) {
    // The text's own extent is cut to the largest bitmap; the glyphs past it are clipped below.
    if (boxW <= 0) W = std::min(W, maxDimension);
    if (boxH <= 0) H = std::min(H, maxDimension);
  }
  // A side taken from the box is not shortened above, so an oversized box is refused in both
  // overflow modes. `out` is first written after this check and stays as it was on failure.
  if (W > maxDimension || H > maxDimension) {
    if (error) {
      *error = "text of " + std::to_string(W) + "x" + std::to_string(H) + " pixels exceeds the maximum texture size " +
               std::to_string(maxDimension);
    }
    return false;
  }
  out.width = W;
  out.height = H;
  out.bytesPerPixel = bytesPerPixel;
  // The zeros matter when `out` is reused: the blending below compares with what is already there.
  out.pixels.assign(size_t(W) * size_t(H) * size_t(bytesPerPixel), 0);

  int top = 0;
  // Negative when the text is taller than the box: 50 pixels of lines in a box of 20 start at -15
  // and lose 15 at each end. BOTTOM would start at -30 and show the last lines.
  if (vAlignment == TextVAlignment::CENTER) top = (H - textH) / 2;
  else if (vAlignment == TextVAlignment::BOTTOM) top = H - textH;

  uint8_t* pixels = out.pixels.data();
  const size_t stride = size_t(W) * size_t(bytesPerPixel);
  for (size_t li = 0; li < layout.lines.size(); ++li) {
    const Line& line = layout.lines[li];
    int lineTop = top + static_cast<int>(li) * layout.lineHeight;
    if (lineTop >= H || lineTop + layout.lineHeight <= 0) continue;
    int pen = 0;
    // This too can be negative, when the line is wider than the bitmap; the glyph clipping below
    // copes with it.
    if (hAlignment == TextHAlignment::CENTER) pen = (W - line.width) / 2;
    else if (hAlignment == TextHAlignment::RIGHT) pen = W - line.width;
    const int baseline = lineTop + layout.ascender;
    for (size_t i = line.begin; i < line.end; ++i) {
      const Glyph* g = layout.items[i].glyph;
      if (g->width > 0) {
        const int gx = pen + g->left;
        const int gy = baseline - g->top;
        // The part of the glyph inside the bitmap, in glyph coordinates. With gx = -3, width 10
        // and W = 100, columns 3 to 9 are drawn. A glyph wholly outside gets an empty range and
        // only moves the pen.
        const int x0 = std::max(0, -gx);
        const int x1 = std::min(g->width, W - gx);
        const int y0 = std::max(0, -gy);
        const int y1 = std::min(g->height, H - gy);
        for (int y = y0; y < y1; ++y) {
          const uint8_t* src = g->coverage.data() + size_t(y) * size_t(g->width);
          uint8_t* dst = pixels + size_t(gy + y) * stride + size_t(gx) * size_t(bytesPerPixel);
          for (int x = x0; x < x1; ++x) {
            uint8_t v = src[x];
            if (v == 0) continue;
            uint8_t* p = dst + size_t(x) * size_t(bytesPerPixel);
            // Overlapping glyphs keep the stronger coverage instead of adding up or erasing each
            // other. All bytes of a pixel are equal, so comparing the first one is enough.
            if (v > p[0]) std::memset(p, v, size_t(bytesPerPixel));
          }
        }
      }
      pen += g->advance;
    }
  }
  return true;
}

// Resolves the name as rendering does, loading the face if needed, then searches the file map
// backwards for its id. Each opened face has its own id, so at most one entry matches; the face
// index after the "\n" is cut from the key.
std::string Font::resolveFontFile(const std::string& fontName) {
  FontLibrary& lib = library();
  int id = lib.primaryFace(fontName);
  if (id < 0) return std::string();
  for (const auto& entry : lib.faceByFile) {
    if (entry.second == id) return entry.first.substr(0, entry.first.find('\n'));
  }
  return std::string();
}

// Invalidates all face ids and glyph pointers handed out before, so it must not run while a layout
// is in use. The next call that needs a font starts FreeType again.
void Font::purgeCache() { library().purge(); }

}  // namespace engine
