#include "engine-ext/richtext/RichTextLabel.h"

#include "engine-ext/richtext/RTUnderline.h"
#include "engine-ext/richtext/RichTextMarkup.h"
#include "engine-ext/richtext/StringExt.h"
#include "engine/2d/Menu.h"
#include "engine/2d/MenuItem.h"
#include "engine/2d/RenderTexture.h"
#include "engine/2d/Sprite.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/GLView.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/Texture.h"
#include "engine/script/ScriptConversions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Engine {

using engine::Color3B;
using engine::Size;
using engine::TextHAlignment;
using engine::TextVAlignment;

namespace {

float contentScale() {
  float s = engine::Director::getInstance()->getContentScaleFactor();
  return s > 0.0f ? s : 1.0f;
}

// A link's own copy of its address (the item keeps it as its user object).
class LinkAddress : public engine::Ref {
 public:
  explicit LinkAddress(std::string address) : m_strAddress(std::move(address)) {}
  const std::string& address() const { return m_strAddress; }

 private:
  std::string m_strAddress;
};

// The styled tags, told apart without a string compare per cell.
enum class Tag { Other, Image, Font, Link, Underline };
Tag tagOf(const std::string& t) {
  switch (t.size()) {
    case 1: return t[0] == 'a' ? Tag::Link : t[0] == 'u' ? Tag::Underline : Tag::Other;
    case 3: return t[0] == 'i' && t[1] == 'm' && t[2] == 'g' ? Tag::Image : Tag::Other;
    case 4: return t[0] == 'f' && t[1] == 'o' && t[2] == 'n' && t[3] == 't' ? Tag::Font : Tag::Other;
    default: return Tag::Other;
  }
}

std::string withoutQuotes(const std::string& v) {
  std::string r;
  r.reserve(v.size());
  for (char c : v) {
    if (c != '"') r += c;
  }
  return r;
}

template <typename T>
T clampValue(T v, T lo, T hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

// The largest picture side in points that still fits a texture.
float maxSideInPoints() {
  int maxSize = engine::gl::getMaxTextureSize();
  return (maxSize > 0 ? static_cast<float>(maxSize) : 16384.0f) / contentScale();
}

// Whether `bytes` are exactly one well-formed UTF-8 character, by the binding layer's rule (the
// one script strings are made with), so that a cell draws its character or one U+FFFD.
bool isOneCharacter(const char* bytes) {
  const size_t n = std::strlen(bytes);
  return n > 0 && engine::jsb::utf8CharacterLength(bytes, n) == n;
}

// What a cell shows: its character, or U+FFFD when its bytes are not one character.
std::string cellText(const RTMutableAttributedCell* cell) {
  const char* c = cell->m_szCharacter;
  if (c[0] > 0 && static_cast<unsigned char>(c[0]) < 0x80 && c[1] == 0) return std::string(1, c[0]);
  if (std::strcmp(cell->m_szCharacter, "\n") == 0 || isOneCharacter(cell->m_szCharacter)) return cell->m_szCharacter;
  return "\xEF\xBF\xBD";
}

engine::MarkupLabel* makeForTextLabel(const std::string& text, const Size& dimensions, TextHAlignment alignment,
                                      const std::string& fontName, float fontSize, const Color3B& color) {
  return RichTextLabel::create(text, dimensions, alignment, fontName, fontSize, color);
}

[[maybe_unused]] const bool kMarkupInstalled = (engine::TextLabel::setMarkupLabelMaker(&makeForTextLabel), true);

}  // namespace

// [SECTION] Creation and settings ------------------------------------------------------------------

RichTextLabel* RichTextLabel::create(const std::string& text, const std::string& fontName, float fontSize,
                                     const Color3B& color) {
  return create(text, Size::ZERO, TextHAlignment::LEFT, fontName, fontSize, color);
}

RichTextLabel* RichTextLabel::create(const std::string& text, const Size& dimensions, TextHAlignment alignment,
                                     const std::string& fontName, float fontSize, const Color3B& color) {
  auto* label = new RichTextLabel();
  if (!label->initWithString(text, dimensions, alignment, fontName, fontSize, color)) {
    label->release();
    return nullptr;
  }
  label->autorelease();
  return label;
}

RichTextLabel::~RichTextLabel() {
  if (m_pLinkAddress) m_pLinkAddress->release();
  for (GlyphPicture& g : m_vecGlyphs) {
    if (g.texture) g.texture->release();
  }
  if (m_pLinkMenu) m_pLinkMenu->release();
  if (m_pComponents) m_pComponents->release();
}

bool RichTextLabel::initWithString(const std::string& text, const std::string& fontName, float fontSize,
                                   const Color3B& color) {
  return initWithString(text, Size::ZERO, TextHAlignment::LEFT, fontName, fontSize, color);
}

bool RichTextLabel::initWithString(const std::string& text, const Size& dimensions, TextHAlignment alignment,
                                   const std::string& fontName, float fontSize, const Color3B& color) {
  if (!Layer::init()) return false;
  ignoreAnchorPointForPosition(false);
  setAnchorPoint(engine::Vec2(0.5f, 0.5f));
  m_tDimensions = Size(std::max(0.0f, dimensions.width), std::max(0.0f, dimensions.height));
  m_eHAlignment = alignment;
  m_eVAlignment = TextVAlignment::TOP;
  m_strFontName = fontName;
  // Kept in the range the "size" attribute is kept in, so that both draw alike.
  m_fFontSize = clampValue(fontSize, 1.0f, engine::kMaxFontPixelSize / contentScale());
  m_tTextColor = color;
  m_pDelegate = nullptr;
  m_strParagraph = "\n";
  setText(text);
  return true;
}

engine::Texture* RichTextLabel::getTexture() { return m_pSprite ? m_pSprite->getTexture() : nullptr; }

void RichTextLabel::setText(const std::string& text) {
  if (text.empty()) {
    m_strText.clear();
    renderEmpty();
    return;
  }
  // The same text again keeps its picture (it is not shown as written instead).
  if (text == m_strText) return;
  m_strText = text;
  extractTextStyle(text);
  render();
}

void RichTextLabel::setTextColor(const Color3B& color) {
  if (color == m_tTextColor) return;
  m_tTextColor = color;
  render();
}

void RichTextLabel::setTextAlignment(TextHAlignment alignment) {
  if (alignment == m_eHAlignment) return;
  m_eHAlignment = alignment;
  render();
}

void RichTextLabel::setTextVAlignment(TextVAlignment alignment) {
  if (alignment == m_eVAlignment) return;
  m_eVAlignment = alignment;
  render();
}

// [SECTION] Parse and cells ------------------------------------------------------------------------

void RichTextLabel::extractTextStyle(const std::string& text) {
  MarkupParse parse;
  parseMarkup(text, m_strParagraph, parse);
  m_strPlainText = std::move(parse.plainText);
  auto* components = new engine::ObjectArray();
  for (MarkupComponent& c : parse.components) {
    // The parse is dropped afterwards: its names and attributes move into the components.
    auto* component = new RTComponent();
    component->m_strTag = std::move(c.tag);
    component->m_vecAttributes = std::move(c.attributes);
    component->m_tRange = c.range;
    components->addObject(component);
    component->release();
  }
  if (m_pComponents) m_pComponents->release();
  m_pComponents = components;
}

void RichTextLabel::initMutableAttributedString(engine::ObjectArray* cells) {
  const std::string& plain = m_strPlainText;
  const int32_t size = static_cast<int32_t>(plain.size());
  std::vector<RTMutableAttributedCell*> made;
  made.reserve(plain.size());
  cells->reserve(cells->count() + plain.size());
  for (int32_t pos = 0; pos < size;) {
    char character[8] = {0};
    int32_t length = 0;
    const char lead = plain[size_t(pos)];
    const bool entity = lead == '&';
    if (static_cast<unsigned char>(lead) < 0x80 && !entity) {
      // One byte: the character itself.
      character[0] = lead;
      length = 1;
    } else if (entity && plain.compare(static_cast<size_t>(pos), 4, "&lt;") == 0) {
      character[0] = '<';
      length = 4;
    } else if (entity && plain.compare(static_cast<size_t>(pos), 4, "&gt;") == 0) {
      character[0] = '>';
      length = 4;
    } else {
      length = sizeof character;
      StringExt::StringGetUTF8Character(plain, pos, character, length);
      if (length <= 0) break;
    }
    auto* cell = new RTMutableAttributedCell();
    cell->setCharacter(character);
    cell->m_tRange = RTRange{pos, length};
    cells->addObject(cell);
    cell->release();
    made.push_back(cell);
    pos += length;
  }
  if (m_pComponents == nullptr || made.empty()) return;
  // Each cell gets the newest (innermost) kMaxComponentsPerCell of the components covering it, in
  // the order of the component list; outer ones past that are dropped for that cell. The
  // components are gone through from the newest, and cells that are full already are skipped
  // through "next cell not yet full" links (followed and shortened as in a disjoint-set forest),
  // so the work is bounded by the cells times the bound, however deep the nesting.
  const size_t cellCount = made.size();
  std::vector<uint32_t> nextOpen(cellCount + 1);
  for (size_t i = 0; i <= cellCount; ++i) nextOpen[i] = static_cast<uint32_t>(i);
  auto openFrom = [&nextOpen](uint32_t i) {
    while (nextOpen[i] != i) {
      nextOpen[i] = nextOpen[nextOpen[i]];
      i = nextOpen[i];
    }
    return i;
  };
  std::vector<uint8_t> held(cellCount, 0);
  std::vector<std::pair<uint32_t, RTComponent*>> given;  // (cell, component), newest components first
  const engine::ObjectArray& components = *m_pComponents;
  for (size_t k = components.count(); k-- > 0;) {
    auto* component = static_cast<RTComponent*>(components.objectAtIndex(k));
    const RTRange& cr = component->m_tRange;
    if (cr.length <= 0) continue;
    const int64_t end = int64_t(cr.location) + cr.length;
    // The cells follow each other in the text: those inside the component are one run of them.
    auto first = std::lower_bound(made.begin(), made.end(), cr.location,
                                  [](const RTMutableAttributedCell* cell, int32_t location) {
                                    return cell->m_tRange.location < location;
                                  });
    auto last = std::upper_bound(first, made.end(), end, [](int64_t e, const RTMutableAttributedCell* cell) {
      return e < int64_t(cell->m_tRange.location) + cell->m_tRange.length;
    });
    const auto lastIndex = static_cast<uint32_t>(last - made.begin());
    for (uint32_t i = openFrom(static_cast<uint32_t>(first - made.begin())); i < lastIndex; i = openFrom(i + 1)) {
      given.emplace_back(i, component);
      if (++held[i] == kMaxComponentsPerCell) nextOpen[i] = i + 1;
    }
  }
  if (given.empty()) return;
  // Oldest first within each cell.
  std::vector<uint32_t> start(cellCount + 1, 0);
  for (size_t i = 0; i < cellCount; ++i) start[i + 1] = start[i] + held[i];
  std::vector<RTComponent*> ordered(given.size());
  for (const auto& [cell, component] : given) ordered[start[cell] + --held[cell]] = component;
  for (size_t i = 0; i < cellCount; ++i) {
    for (uint32_t k = start[i]; k < start[i + 1]; ++k) made[i]->addComponent(ordered[k]);
  }
}

Color3B RichTextLabel::applyColor(const std::string& value) const {
  if (!value.empty() && value[0] == '#') {
    uint8_t parts[3] = {0, 0, 0};
    for (int p = 0; p < 3; ++p) {
      // Characters 2-3, 4-5, 6-7, read as hexadecimal digits for as long as they are; whatever the
      // value lacks counts as 0.
      unsigned v = 0;
      for (size_t i = 1 + 2 * size_t(p); i < 3 + 2 * size_t(p) && i < value.size(); ++i) {
        char c = value[i];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) break;
        v = v * 16 + unsigned(d);
      }
      parts[p] = static_cast<uint8_t>(v & 0xFF);
    }
    return Color3B(parts[0], parts[1], parts[2]);
  }
  static const struct {
    const char* name;
    Color3B color;
  } kNames[] = {{"white", {255, 255, 255}}, {"yellow", {255, 255, 0}}, {"blue", {0, 0, 255}},
                {"green", {0, 255, 0}},     {"red", {255, 0, 0}},      {"magenta", {255, 0, 255}},
                {"black", {0, 0, 0}},       {"orange", {255, 127, 0}}, {"gray", {166, 166, 166}}};
  for (const auto& n : kNames) {
    if (value == n.name) return n.color;
  }
  return m_tTextColor;
}

// [SECTION] Styles -----------------------------------------------------------------------------------

engine::Sprite* RichTextLabel::textSprite(const std::string& text, const std::string& fontName, float fontSize,
                                          const Color3B& color, int32_t* glyphSprite) {
  if (glyphSprite) *glyphSprite = -1;
  // A line break has no picture: an empty sprite, given the line's height by the callers.
  if (text.size() == 1 && text[0] == '\n') return engine::Sprite::create();
  const std::string& shown = text;
  const float pixels = fontSize * contentScale();
  if (!m_bRendering || shown.size() >= sizeof(GlyphKey::character)) {
    auto* texture = new engine::Texture();
    if (!texture->initWithString(shown, fontName, pixels, Size::ZERO, TextHAlignment::LEFT, TextVAlignment::TOP)) {
      texture->release();
      return nullptr;
    }
    texture->autorelease();
    engine::Sprite* sprite = engine::Sprite::createWithTexture(texture);
    if (sprite) sprite->setColor(color);
    return sprite;
  }
  // During a rendering: the character's picture is rendered once per font and size. The sprite
  // gets an atlas texture only when the cells are drawn with GL (packGlyphPictures); until then
  // it has the picture's size.
  size_t index;
  const bool asciiCharacter = shown.size() == 1 && static_cast<unsigned char>(shown[0]) < 128;
  // The same font object (the label's default, or the style of the component being styled) and
  // size as the previous character, and a character seen before: no key to build.
  if (asciiCharacter && &fontName == m_pLastFontName && pixels == m_fLastPixels &&
      m_nLastFace < m_vecGlyphFaces.size() && m_vecGlyphFaces[m_nLastFace].oneByte[size_t(shown[0])] > 0) {
    index = static_cast<size_t>(m_vecGlyphFaces[m_nLastFace].oneByte[size_t(shown[0])] - 1);
    return makeGlyphSprite(index, color, glyphSprite);
  }
  GlyphKey key;
  key.pixels = pixels;
  std::memcpy(key.character, shown.data(), std::min(shown.size(), sizeof key.character - 1));
  // A rendering uses few fonts: the one of the previous character first.
  if (m_nLastFont < m_vecGlyphFonts.size() && m_vecGlyphFonts[m_nLastFont] == fontName) {
    key.font = static_cast<uint32_t>(m_nLastFont);
  } else {
    auto font = std::find(m_vecGlyphFonts.begin(), m_vecGlyphFonts.end(), fontName);
    if (font == m_vecGlyphFonts.end()) font = m_vecGlyphFonts.insert(font, fontName);
    m_nLastFont = static_cast<size_t>(font - m_vecGlyphFonts.begin());
    key.font = static_cast<uint32_t>(m_nLastFont);
  }
  // One-byte characters of the font and size of the previous character: straight from a table.
  if (m_nLastFace >= m_vecGlyphFaces.size() || m_vecGlyphFaces[m_nLastFace].font != key.font ||
      m_vecGlyphFaces[m_nLastFace].pixels != pixels) {
    m_nLastFace = 0;
    while (m_nLastFace < m_vecGlyphFaces.size() &&
           (m_vecGlyphFaces[m_nLastFace].font != key.font || m_vecGlyphFaces[m_nLastFace].pixels != pixels)) {
      ++m_nLastFace;
    }
    if (m_nLastFace == m_vecGlyphFaces.size()) m_vecGlyphFaces.push_back(GlyphFace{key.font, pixels, {}});
  }
  m_pLastFontName = &fontName;
  m_fLastPixels = pixels;
  int32_t* oneByte = asciiCharacter ? &m_vecGlyphFaces[m_nLastFace].oneByte[static_cast<unsigned char>(shown[0])]
                                    : nullptr;
  auto it = oneByte && *oneByte > 0 ? m_mapGlyphIndex.end() : m_mapGlyphIndex.find(key);
  if (oneByte && *oneByte > 0) {
    index = static_cast<size_t>(*oneByte - 1);
  } else if (it != m_mapGlyphIndex.end()) {
    index = it->second;
  } else {
    // Only measured here: the picture is drawn once the layout shows the character inside the
    // rendering (drawGlyphsInView), so characters that fall outside it cost no picture.
    GlyphPicture glyph;
    std::string error;
    engine::TextMetrics metrics;
    const int maxSize = engine::gl::getMaxTextureSize();
    if (maxSize <= 0 || !engine::Font::measureText(shown, fontName, pixels, Size::ZERO, metrics, &error)) {
      engine::log("RichTextLabel: cannot render a character (%s)", maxSize <= 0 ? "no GL context" : error.c_str());
      return nullptr;
    }
    // As the drawing will make it: at least one pixel, at most the maximum texture size.
    glyph.bitmap.width = std::max(1, metrics.width);
    glyph.bitmap.height = std::max(1, metrics.height);
    glyph.bitmap.bytesPerPixel = 2;
    if (glyph.bitmap.width > maxSize || glyph.bitmap.height > maxSize) {
      engine::log("RichTextLabel: cannot render a character (text of %dx%d pixels exceeds the maximum texture size %d)",
                  glyph.bitmap.width, glyph.bitmap.height, maxSize);
      return nullptr;
    }
    glyph.text = shown;
    glyph.font = key.font;
    glyph.pixels = pixels;
    index = m_vecGlyphs.size();
    m_vecGlyphs.push_back(std::move(glyph));
    m_mapGlyphIndex.emplace(key, index);
  }
  if (oneByte) *oneByte = static_cast<int32_t>(index + 1);
  return makeGlyphSprite(index, color, glyphSprite);
}

engine::Sprite* RichTextLabel::makeGlyphSprite(size_t index, const Color3B& color, int32_t* glyphSprite) {
  engine::Sprite* sprite = engine::Sprite::create();
  if (sprite == nullptr) return nullptr;
  const float scale = contentScale();
  const engine::TextBitmap& bitmap = m_vecGlyphs[index].bitmap;
  sprite->setContentSize(Size(static_cast<float>(bitmap.width) / scale, static_cast<float>(bitmap.height) / scale));
  // A new sprite is white already.
  if (!(color == engine::Color3B::WHITE)) sprite->setColor(color);
  if (glyphSprite) *glyphSprite = static_cast<int32_t>(m_vecGlyphSprites.size());
  m_vecGlyphSprites.emplace_back(sprite, index);
  return sprite;
}

void RichTextLabel::findInk(GlyphPicture& g) {
  g.blank = true;
  int ink[4] = {g.bitmap.width, g.bitmap.height, 0, 0};
  for (int row = 0; row < g.bitmap.height; ++row) {
    const uint8_t* px = g.bitmap.pixels.data() + size_t(row) * size_t(g.bitmap.width) * 2;
    for (int col = 0; col < g.bitmap.width; ++col) {
      if (px[col * 2] == 0 && px[col * 2 + 1] == 0) continue;
      g.blank = false;
      ink[0] = std::min(ink[0], col);
      ink[1] = std::min(ink[1], row);
      ink[2] = std::max(ink[2], col + 1);
      ink[3] = std::max(ink[3], row + 1);
    }
  }
  if (!g.blank) std::copy(ink, ink + 4, g.ink);
}

bool RichTextLabel::drawGlyphsInView(engine::ObjectArray* cells, float pointsWide, float pointsHigh) {
  size_t bytes = 0;
  for (const GlyphPicture& g : m_vecGlyphs) {
    if (g.rendered) bytes += g.bitmap.pixels.size();
  }
  const int maxSize = engine::gl::getMaxTextureSize();
  for (engine::Ref* r : *cells) {
    auto* cell = static_cast<RTMutableAttributedCell*>(r);
    const int32_t k = cell->m_nGlyphSprite;
    engine::Node* node = cell->m_pNode;
    if (k < 0 || static_cast<size_t>(k) >= m_vecGlyphSprites.size() || node == nullptr || !node->isVisible()) continue;
    const auto& [sprite, index] = m_vecGlyphSprites[size_t(k)];
    GlyphPicture& g = m_vecGlyphs[index];
    if (sprite != node || g.rendered) continue;
    // Outside the rendering: left undrawn (its sprite shows nothing).
    const engine::Rect box = node->getBoundingBox();
    if (box.getMaxX() <= 0 || box.getMinX() >= pointsWide || box.getMaxY() <= 0 || box.getMinY() >= pointsHigh) {
      continue;
    }
    const size_t needed = size_t(g.bitmap.width) * size_t(g.bitmap.height) * 2;
    if (bytes + needed > kMaxGlyphBytes) {
      engine::log("RichTextLabel: the characters of the rendering need more than %zu MiB of pictures",
                  kMaxGlyphBytes >> 20);
      return false;
    }
    std::string error;
    engine::TextBitmap bitmap;
    if (maxSize <= 0 || !engine::Font::renderText(g.text, m_vecGlyphFonts[g.font], g.pixels, Size::ZERO,
                                                  TextHAlignment::LEFT, TextVAlignment::TOP, 2, maxSize, bitmap,
                                                  &error) ||
        bitmap.width != g.bitmap.width || bitmap.height != g.bitmap.height) {
      // Drawn as nothing, at the size it was laid out with.
      engine::log("RichTextLabel: cannot render a character (%s)", error.empty() ? "size changed" : error.c_str());
      g.rendered = true;
      g.blank = true;
      continue;
    }
    g.bitmap = std::move(bitmap);
    g.rendered = true;
    bytes += g.bitmap.pixels.size();
    findInk(g);
  }
  return true;
}

void RichTextLabel::showEmptyPicture() {
  auto* texture = new engine::Texture();
  const uint8_t clear[4] = {0, 0, 0, 0};
  if (!texture->initWithData(clear, sizeof clear, engine::PixelFormat::RGBA8888, 1, 1, Size(1, 1), true)) {
    texture->release();
    return;
  }
  engine::Sprite* sprite = engine::Sprite::createWithTexture(texture);
  texture->release();
  if (sprite == nullptr) return;
  sprite->setAnchorPoint(engine::Vec2(0, 0));
  sprite->setBlendFunc(engine::BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
  if (m_pSprite) removeChild(m_pSprite, true);
  m_pSprite = sprite;
  addChild(sprite);
  setContentSize(sprite->getContentSize());
}

// Packs the character pictures of the rendering into atlas textures in rows, each picture with a
// border repeating its edge pixels so that filtering at its edges reads what a texture of its own
// (clamped to its edge) would; a picture too large for an atlas gets a texture of its own. Then
// every character sprite gets its texture and rectangle.
void RichTextLabel::packGlyphPictures() {
  m_bGlyphsPacked = true;
  if (m_vecGlyphs.empty()) return;
  const int maxSize = std::max(1, engine::gl::getMaxTextureSize());
  const int atlasWidth = std::min(maxSize, 1024);
  struct Page {
    int width = 0, height = 0;
    std::vector<size_t> glyphs;
  };
  std::vector<Page> pages;
  Page current;
  int x = 0, y = 0, rowHeight = 0;
  auto closePage = [&] {
    if (current.glyphs.empty()) return;
    current.height = y + rowHeight;
    pages.push_back(std::move(current));
    current = Page();
    x = y = rowHeight = 0;
  };
  for (size_t i = 0; i < m_vecGlyphs.size(); ++i) {
    GlyphPicture& g = m_vecGlyphs[i];
    // Not drawn (outside the rendering, or drawn as nothing): no room in an atlas.
    if (!g.rendered || g.blank) continue;
    const int w = g.bitmap.width + 2, h = g.bitmap.height + 2;
    if (w > atlasWidth || h > maxSize) {
      // Alone in a texture of exactly its size, as a character texture of its own.
      Page alone;
      alone.width = g.bitmap.width;
      alone.height = g.bitmap.height;
      alone.glyphs.push_back(i);
      g.rectInPixels = engine::Rect(0, 0, static_cast<float>(g.bitmap.width), static_cast<float>(g.bitmap.height));
      pages.push_back(std::move(alone));
      continue;
    }
    if (x + w > atlasWidth) {
      x = 0;
      y += rowHeight;
      rowHeight = 0;
    }
    if (y + h > maxSize) {
      closePage();
    }
    g.rectInPixels = engine::Rect(static_cast<float>(x + 1), static_cast<float>(y + 1),
                                  static_cast<float>(g.bitmap.width), static_cast<float>(g.bitmap.height));
    current.glyphs.push_back(i);
    current.width = std::max(current.width, x + w);
    x += w;
    rowHeight = std::max(rowHeight, h);
  }
  closePage();

  for (Page& page : pages) {
    if (page.width <= 0 || page.height <= 0) continue;
    const size_t stride = size_t(page.width) * 2;
    std::vector<uint8_t> pixels(stride * size_t(page.height), 0);
    for (size_t i : page.glyphs) {
      const GlyphPicture& g = m_vecGlyphs[i];
      const int gw = g.bitmap.width, gh = g.bitmap.height;
      if (gw <= 0 || gh <= 0) continue;
      const int ox = static_cast<int>(g.rectInPixels.origin.x), oy = static_cast<int>(g.rectInPixels.origin.y);
      const bool bordered = page.glyphs.size() > 1 || ox > 0;
      // Rows -1 .. gh (clamped to the picture's own rows) when bordered.
      for (int ry = bordered ? -1 : 0; ry < (bordered ? gh + 1 : gh); ++ry) {
        const int sy = std::clamp(ry, 0, gh - 1);
        const uint8_t* src = g.bitmap.pixels.data() + size_t(sy) * size_t(gw) * 2;
        uint8_t* dst = pixels.data() + size_t(oy + ry) * stride + size_t(ox) * 2;
        std::memcpy(dst, src, size_t(gw) * 2);
        if (bordered) {
          dst[-2] = src[0];
          dst[-1] = src[1];
          dst[size_t(gw) * 2] = src[size_t(gw - 1) * 2];
          dst[size_t(gw) * 2 + 1] = src[size_t(gw - 1) * 2 + 1];
        }
      }
    }
    auto* texture = new engine::Texture();
    if (!texture->initWithData(pixels.data(), pixels.size(), engine::PixelFormat::AI88, page.width, page.height,
                               Size(static_cast<float>(page.width), static_cast<float>(page.height)), true)) {
      texture->release();
      continue;
    }
    for (size_t i : page.glyphs) m_vecGlyphs[i].texture = texture;
    // Each glyph of the page holds one reference, released when the rendering ends.
    for (size_t k = 1; k < page.glyphs.size(); ++k) texture->retain();
  }

  const float scale = contentScale();
  for (auto& [sprite, index] : m_vecGlyphSprites) {
    const GlyphPicture& g = m_vecGlyphs[index];
    // A picture without any coverage (a space) would draw nothing: its sprite keeps only its size.
    if (g.texture == nullptr || g.blank) continue;
    const Size size = sprite->getContentSize();
    sprite->setTexture(g.texture);
    sprite->setTextureRect(engine::Rect(g.rectInPixels.origin.x / scale, g.rectInPixels.origin.y / scale,
                                        g.rectInPixels.size.width / scale, g.rectInPixels.size.height / scale));
    sprite->setContentSize(size);
  }
}

void RichTextLabel::applyStyle(engine::ObjectArray* cells) {
  for (engine::Ref* r : *cells) {
    auto* cell = static_cast<RTMutableAttributedCell*>(r);
    if (cell->m_pComponents == nullptr || cell->m_pComponents->empty()) {
      applyDefaultStyle(cell);
      continue;
    }
    RTComponent* image = nullptr;
    for (engine::Ref* c : *cell->m_pComponents) {
      auto* component = static_cast<RTComponent*>(c);
      if (tagOf(component->m_strTag) == Tag::Image) {
        image = component;
        break;
      }
    }
    if (image) {
      applyImageStyle(image->m_vecAttributes, cell);
    } else {
      for (engine::Ref* c : *cell->m_pComponents) {
        auto* component = static_cast<RTComponent*>(c);
        switch (tagOf(component->m_strTag)) {
          case Tag::Font: applyFontStyle(component->m_vecAttributes, cell); break;
          case Tag::Link: applyLinkStyle(component->m_vecAttributes, cell); break;
          case Tag::Underline:
            applyFontStyle(component->m_vecAttributes, cell);
            applyUnderlineStyle(component->m_vecAttributes, cell);
            break;
          default: break;
        }
      }
    }
    // Only tags without a style, or a picture without a file: the default style, so every
    // character is drawn.
    if (cell->m_pNode == nullptr) applyDefaultStyle(cell);
  }
}

void RichTextLabel::applyDefaultStyle(RTMutableAttributedCell* cell) {
  int32_t glyphSprite = -1;
  engine::Sprite* sprite = textSprite(cellText(cell), m_strFontName, m_fFontSize, m_tTextColor, &glyphSprite);
  if (sprite == nullptr) sprite = engine::Sprite::create();
  sprite->setAnchorPoint(engine::Vec2(0, 0));
  if (sprite->getContentSize().height == 0) sprite->setContentSize(Size(sprite->getContentSize().width, m_fFontSize));
  cell->setNode(sprite);
  cell->m_nGlyphSprite = glyphSprite;
}

void RichTextLabel::applyFontStyle(const RTAttributes& attributes, RTMutableAttributedCell* cell) {
  // The cells of one component follow each other: its attributes are read once for all of them
  // (while rendering; the label's defaults do not change meanwhile).
  FontStyle& style = m_tFontStyle;
  if (!m_bRendering || style.attributes != &attributes) {
    // The font name changes in place: the previous character's font is no longer known by it.
    m_pLastFontName = nullptr;
    style.font = m_strFontName;
    style.size = m_fFontSize;
    style.color = m_tTextColor;
    const float maxSize = engine::kMaxFontPixelSize / contentScale();
    for (const auto& a : attributes) {
      if (a.first == "color") {
        style.color = applyColor(withoutQuotes(a.second));
      } else if (a.first == "size") {
        style.size = clampValue(static_cast<float>(std::atoi(withoutQuotes(a.second).c_str())), 1.0f, maxSize);
      } else if (a.first == "face") {
        style.font = withoutQuotes(a.second);
      }
    }
    style.attributes = m_bRendering ? &attributes : nullptr;
  }
  int32_t glyphSprite = -1;
  engine::Sprite* sprite = textSprite(cellText(cell), style.font, style.size, style.color, &glyphSprite);
  if (sprite == nullptr) sprite = engine::Sprite::create();
  sprite->setAnchorPoint(engine::Vec2(0, 0));
  if (sprite->getContentSize().height == 0) sprite->setContentSize(Size(sprite->getContentSize().width, m_fFontSize));
  cell->setNode(sprite);
  cell->m_nGlyphSprite = glyphSprite;
}

void RichTextLabel::applyLinkStyle(const RTAttributes& attributes, RTMutableAttributedCell* cell) {
  // The address belongs to the component: the items of its cells share one copy of it.
  if (!m_bRendering || m_pLinkAttributes != &attributes || m_pLinkAddress == nullptr) {
    std::string address;
    for (const auto& a : attributes) {
      if (a.first == "href") address = a.second;
    }
    if (m_pLinkAddress) m_pLinkAddress->release();
    m_pLinkAddress = new LinkAddress(std::move(address));
    m_pLinkAttributes = m_bRendering ? &attributes : nullptr;
  }
  if (cell->m_pNode == nullptr) applyDefaultStyle(cell);
  engine::MenuItem* item = engine::MenuItem::create(this, menu_selector(RichTextLabel::handleLinkTouch));
  item->setUserObject(m_pLinkAddress);
  if (!m_bRendering) {
    m_pLinkAddress->release();
    m_pLinkAddress = nullptr;
  }
  cell->setLinkItem(item);
}

void RichTextLabel::applyUnderlineStyle(const RTAttributes& attributes, RTMutableAttributedCell* cell) {
  if (cell->m_pNode == nullptr) return;
  UnderlineStyle& style = m_tUnderlineStyle;
  if (!m_bRendering || style.attributes != &attributes) {
    style.color = m_tTextColor;
    style.lines = 1;
    for (const auto& a : attributes) {
      if (a.first == "line") {
        style.lines =
            clampValue(std::atoi(withoutQuotes(a.second).c_str()), 0, static_cast<int>(RTUnderline::kMaxLines));
      } else if (a.first == "color") {
        style.color = applyColor(withoutQuotes(a.second));
      }
    }
    style.attributes = m_bRendering ? &attributes : nullptr;
  }
  const Color3B color = style.color;
  const int lines = style.lines;
  auto* underline = new RTUnderline();
  underline->setAnchorPoint(engine::Vec2(0, 0));
  underline->setPosition(0, 0);
  underline->setLength(static_cast<uint32_t>(std::max(0.0f, cell->m_pNode->getContentSize().width)));
  underline->setLineNumber(static_cast<uint32_t>(lines));
  underline->setColor(color);
  cell->m_pNode->addChild(underline);
  underline->release();
}

void RichTextLabel::applyImageStyle(const RTAttributes& attributes, RTMutableAttributedCell* cell) {
  std::string file;
  float width = 0, height = 0;
  const float maxSide = maxSideInPoints();
  for (const auto& a : attributes) {
    if (a.first == "src") {
      file = withoutQuotes(a.second);
    } else if (a.first == "width") {
      width = clampValue(static_cast<float>(std::atoi(withoutQuotes(a.second).c_str())), 0.0f, maxSide);
    } else if (a.first == "height") {
      height = clampValue(static_cast<float>(std::atoi(withoutQuotes(a.second).c_str())), 0.0f, maxSide);
    }
  }
  if (file.empty()) return;
  engine::Sprite* sprite = engine::Sprite::create(file);
  if (sprite == nullptr) return;
  sprite->setAnchorPoint(engine::Vec2(0, 0));
  const Size s = sprite->getContentSize();
  sprite->setScaleX(width == 0 || s.width == 0 ? 1.0f : width / s.width);
  sprite->setScaleY(height == 0 || s.height == 0 ? 1.0f : height / s.height);
  if (s.height == 0) sprite->setContentSize(Size(s.width, m_fFontSize));
  cell->setNode(sprite);
}

// [SECTION] Layout -----------------------------------------------------------------------------------

Size RichTextLabel::updateFrame(engine::ObjectArray* cells) {
  struct LineSize {
    float width, height;
  };
  std::vector<LineSize> lines;
  const float maxWidth = m_tDimensions.width > 0 ? m_tDimensions.width : FLT_MAX;
  float lineWidth = 0, lineHeight = 0, widest = 0, total = 0;
  auto cellSize = [](RTMutableAttributedCell* cell) {
    engine::Node* n = cell->m_pNode;
    return Size(n->getContentSize().width * n->getScaleX(), n->getContentSize().height * n->getScaleY());
  };
  for (engine::Ref* r : *cells) {
    auto* cell = static_cast<RTMutableAttributedCell*>(r);
    if (cell->m_pNode == nullptr) continue;
    Size s = cellSize(cell);
    if (std::strcmp(cell->m_szCharacter, "\n") == 0 || lineWidth + s.width > maxWidth) {
      lines.push_back({lineWidth, lineHeight});
      widest = std::max(widest, lineWidth);
      total += lineHeight;
      lineWidth = s.width;
      lineHeight = s.height;
    } else {
      lineWidth += s.width;
      lineHeight = std::max(lineHeight, s.height);
    }
  }
  if (lineHeight > 0) {
    lines.push_back({lineWidth, lineHeight});
    widest = std::max(widest, lineWidth);
    total += lineHeight;
  }
  const float W = m_tDimensions.width > 0 ? m_tDimensions.width : widest;
  const float H = m_tDimensions.height > 0 ? m_tDimensions.height : total;
  if (lines.empty()) return Size(W, H);

  auto xStart = [&](const LineSize& l) {
    switch (m_eHAlignment) {
      case TextHAlignment::CENTER: return (W - l.width) * 0.5f;
      case TextHAlignment::RIGHT: return W - l.width;
      default: return 0.0f;
    }
  };
  size_t index = 0;
  float y = 0;
  if (m_eVAlignment == TextVAlignment::CENTER) y = (total - H) * 0.5f;
  else if (m_eVAlignment == TextVAlignment::BOTTOM) y = total - H;
  float x = xStart(lines[0]);
  for (engine::Ref* r : *cells) {
    auto* cell = static_cast<RTMutableAttributedCell*>(r);
    engine::Node* node = cell->m_pNode;
    if (node == nullptr) continue;
    if (H + y < 0) {
      node->setVisible(false);
      continue;
    }
    Size s = cellSize(cell);
    if (std::strcmp(cell->m_szCharacter, "\n") != 0 && x + s.width <= W) {
      node->setPosition(x, H + y - lines[index].height);
    } else {
      // The next recorded line; rounding may break where the measuring did not, but never past
      // the lines it recorded.
      y -= lines[index].height;
      if (index + 1 < lines.size()) ++index;
      x = xStart(lines[index]);
      node->setPosition(x, H + y - lines[index].height);
    }
    x += s.width;
    if (engine::MenuItem* item = cell->m_pLinkItem) {
      item->setPosition(node->getPosition());
      item->setAnchorPoint(node->getAnchorPoint());
      item->setContentSize(node->getContentSize());
    }
  }
  return Size(W, H);
}

// [SECTION] Rendering --------------------------------------------------------------------------------

namespace {

// A picture made on the CPU as a render texture of its size would hold it.
struct Canvas {
  // A canvas of wide x high pixels for a picture of pointsWide x pointsHigh points; its pixels
  // (rgba) are the caller's to provide.
  Canvas(int pixelsWide, int pixelsHigh, float pointsWide, float pointsHigh)
      : wide(pixelsWide), high(pixelsHigh), perPointX(pixelsWide / pointsWide), perPointY(pixelsHigh / pointsHigh),
        rowEnd(size_t(pixelsHigh), 0) {}

  std::vector<uint8_t> rgba;  // premultiplied, rows from the top
  int wide, high;             // pixels
  float perPointX, perPointY;
  // The tinted coverage of each colour used so far, as premultiplied RGBA pixels.
  struct Tint {
    engine::Color4B colour;
    uint32_t pixel[256];
  };
  std::vector<Tint> tints;
  size_t lastTint = 0;
  const uint32_t* tinted(const engine::Color4B& c) {
    if (lastTint < tints.size() && tints[lastTint].colour == c) return tints[lastTint].pixel;
    for (size_t i = 0; i < tints.size(); ++i) {
      if (tints[i].colour == c) {
        lastTint = i;
        return tints[i].pixel;
      }
    }
    Tint& t = tints.emplace_back();
    t.colour = c;
    for (uint32_t v = 0; v < 256; ++v) {
      const uint8_t px[4] = {static_cast<uint8_t>((v * c.r + 127) / 255), static_cast<uint8_t>((v * c.g + 127) / 255),
                             static_cast<uint8_t>((v * c.b + 127) / 255), static_cast<uint8_t>((v * c.a + 127) / 255)};
      std::memcpy(&t.pixel[v], px, 4);
    }
    lastTint = tints.size() - 1;
    return t.pixel;
  }
  // For each row (from the top), the column after the last pixel written so far: pixels from
  // there on are still clear.
  std::vector<int> rowEnd;
};

bool wholePixel(float v, int& out) {
  // Far outside any picture, or not a number: never on a pixel of it.
  if (!(std::fabs(v) < 1e7f)) return false;
  const int r = static_cast<int>(v < 0 ? v - 0.5f : v + 0.5f);
  if (std::fabs(v - static_cast<float>(r)) > 1e-3f) return false;
  out = r;
  return true;
}

// Blends a character sprite (its coverage picture tinted by its vertex colour, premultiplied, as
// GL_ONE, GL_ONE_MINUS_SRC_ALPHA) into the canvas when it shows its picture pixel for pixel;
// false, with nothing written, when it needs GL.
bool composeGlyph(Canvas& canvas, engine::Sprite* sprite, const engine::TextBitmap& bitmap, const int ink[4],
                  bool packed) {
  if (sprite->getScaleX() != 1.0f || sprite->getScaleY() != 1.0f || sprite->getRotation() != 0.0f ||
      sprite->getParent() != nullptr) {
    return false;
  }
  const engine::AffineTransform t = sprite->nodeToParentTransform();
  // A sprite that shows its atlas picture draws its quad in its colour. One that has none yet
  // draws what it would once it had: the picture over its content size, in its colour
  // premultiplied by its opacity (the atlas is premultiplied).
  engine::Vec2 bl, tr;
  engine::Color4B c;
  if (packed) {
    const engine::V2F_C4B_T2F_Quad& q = sprite->getQuad();
    bl = t.applyToPoint(q.bl.vertices);
    tr = t.applyToPoint(q.tr.vertices);
    c = q.bl.colors;
    if (!(c == q.br.colors) || !(c == q.tl.colors) || !(c == q.tr.colors)) return false;
  } else {
    const Size& size = sprite->getContentSize();
    bl = t.applyToPoint(engine::Vec2(0, 0));
    tr = t.applyToPoint(engine::Vec2(size.width, size.height));
    const engine::Color3B& rgb = sprite->getDisplayedColor();
    const uint8_t a = sprite->getDisplayedOpacity();
    c = engine::Color4B(static_cast<uint8_t>(rgb.r * a / 255), static_cast<uint8_t>(rgb.g * a / 255),
                        static_cast<uint8_t>(rgb.b * a / 255), a);
  }
  int x0, y0, x1, y1;
  if (!wholePixel(bl.x * canvas.perPointX, x0) || !wholePixel(bl.y * canvas.perPointY, y0) ||
      !wholePixel(tr.x * canvas.perPointX, x1) || !wholePixel(tr.y * canvas.perPointY, y1)) {
    return false;
  }
  const int gw = bitmap.width, gh = bitmap.height;
  if (x1 - x0 != gw || y1 - y0 != gh || x0 < 0 || y0 < 0 || x1 > canvas.wide || y1 > canvas.high) return false;
  const uint32_t* tinted = canvas.tinted(c);
  // Only where the picture has coverage (nothing blended over the rest leaves it as it is).
  const int top = canvas.high - y1;  // canvas rows run from the top
  const int left = ink[0], right = ink[2];
  // The picture is cleared as far down as it is drawn, just before (while it stays in the cache).
  const size_t needed = size_t(top + ink[3]) * size_t(canvas.wide) * 4;
  if (canvas.rgba.size() < needed) canvas.rgba.resize(needed);
  for (int row = ink[1]; row < ink[3]; ++row) {
    const uint8_t* src = bitmap.pixels.data() + size_t(row) * size_t(gw) * 2 + 1;  // the coverage bytes
    uint8_t* dst = canvas.rgba.data() + (size_t(top + row) * size_t(canvas.wide) + size_t(x0 + left)) * 4;
    int& end = canvas.rowEnd[size_t(top + row)];
    if (x0 + left >= end) {
      // Clear pixels: the tinted coverage as it is.
      for (int x = left; x < right; ++x, dst += 4) std::memcpy(dst, &tinted[src[size_t(x) * 2]], 4);
      end = x0 + right;
      continue;
    }
    end = std::max(end, x0 + right);
    for (int x = left; x < right; ++x, dst += 4) {
      uint32_t out = tinted[src[size_t(x) * 2]];
      uint32_t under;
      std::memcpy(&under, dst, 4);
      if (under != 0) {
        // Over what is there already (cells do not overlap, but a picture never loses a pixel).
        uint8_t o[4], u[4];
        std::memcpy(o, &out, 4);
        std::memcpy(u, &under, 4);
        const unsigned keep = 255u - o[3];
        for (int k = 0; k < 4; ++k) o[k] = static_cast<uint8_t>(std::min(255u, o[k] + (u[k] * keep + 127) / 255));
        std::memcpy(&out, o, 4);
      }
      std::memcpy(dst, &out, 4);
    }
  }
  return true;
}

}  // namespace

const RichTextLabel::GlyphPicture* RichTextLabel::glyphOf(const RTMutableAttributedCell* cell) const {
  const int32_t k = cell->m_nGlyphSprite;
  if (k < 0 || static_cast<size_t>(k) >= m_vecGlyphSprites.size()) return nullptr;
  const auto& [sprite, index] = m_vecGlyphSprites[size_t(k)];
  const GlyphPicture& g = m_vecGlyphs[index];
  // Only a sprite that still shows its picture: its atlas one once packed, none before.
  if (sprite != cell->m_pNode || !g.rendered || g.blank || sprite->getTexture() != (m_bGlyphsPacked ? g.texture : nullptr) ||
      (m_bGlyphsPacked && g.texture == nullptr)) {
    return nullptr;
  }
  return &g;
}

bool RichTextLabel::composeCells(engine::ObjectArray* cells, std::vector<uint8_t>& rgba, int pixelsWide,
                                 int pixelsHigh, float pointsWide, float pointsHigh) {
  const float scale = contentScale();
  Canvas canvas(pixelsWide, pixelsHigh, pointsWide, pointsHigh);
  if (std::fabs(canvas.perPointX - scale) > 1e-4f || std::fabs(canvas.perPointY - scale) > 1e-4f) return false;
  canvas.rgba = std::move(rgba);
  struct Restore {
    Canvas& c;
    std::vector<uint8_t>& out;
    ~Restore() { out = std::move(c.rgba); }
  } restore{canvas, rgba};
  // The characters, then every underline (as the GL drawing orders them); everything else must be
  // a sprite with nothing to draw.
  std::vector<std::pair<const RTUnderline*, engine::AffineTransform>> underlines;
  for (engine::Ref* r : *cells) {
    auto* cell = static_cast<RTMutableAttributedCell*>(r);
    engine::Node* node = cell->m_pNode;
    if (node == nullptr || !node->isVisible()) continue;
    engine::Sprite* sprite;
    if (const GlyphPicture* glyph = glyphOf(cell)) {
      sprite = m_vecGlyphSprites[size_t(cell->m_nGlyphSprite)].first;  // the cell's node
      if (!composeGlyph(canvas, sprite, glyph->bitmap, glyph->ink, m_bGlyphsPacked)) return false;
    } else {
      sprite = dynamic_cast<engine::Sprite*>(node);
      if (sprite == nullptr || sprite->getTexture()) return false;
    }
    if (sprite->getChildren().empty()) continue;
    const engine::AffineTransform t = sprite->nodeToParentTransform();
    for (engine::Node* child : sprite->getChildren()) {
      if (!child->isVisible()) continue;
      auto* underline = dynamic_cast<RTUnderline*>(child);
      if (underline == nullptr || !underline->getChildren().empty()) return false;
      underlines.emplace_back(underline, t);
    }
  }
  canvas.rgba.resize(size_t(pixelsWide) * size_t(pixelsHigh) * 4);
  for (auto& [underline, t] : underlines) {
    if (!underline->composeInto(canvas.rgba.data(), pixelsWide, pixelsHigh, scale, t)) return false;
  }
  return true;
}

// Draws every cell's node as a visit would: the characters on whole pixels composed on the CPU
// into one picture drawn first, the other sprites of one texture in one draw call each; cells do
// not overlap, so only the children (underlines) must come after the characters.
void RichTextLabel::drawCells(engine::ObjectArray* cells, int pixelsWide, int pixelsHigh, float pointsWide,
                              float pointsHigh) {
  std::vector<bool> composed(cells->count(), false);
  if (pixelsWide > 0 && pixelsHigh > 0 && pointsWide > 0 && pointsHigh > 0) {
    Canvas canvas(pixelsWide, pixelsHigh, pointsWide, pointsHigh);
    canvas.rgba.assign(size_t(pixelsWide) * size_t(pixelsHigh) * 4, 0);
    bool any = false;
    size_t i = 0;
    for (engine::Ref* r : *cells) {
      auto* cell = static_cast<RTMutableAttributedCell*>(r);
      const GlyphPicture* glyph = cell->m_pNode && cell->m_pNode->isVisible() ? glyphOf(cell) : nullptr;
      if (glyph &&
          composeGlyph(canvas, static_cast<engine::Sprite*>(cell->m_pNode), glyph->bitmap, glyph->ink, m_bGlyphsPacked)) {
        composed[i] = true;
        any = true;
      }
      ++i;
    }
    if (any) {
      auto* texture = new engine::Texture();
      if (texture->initWithData(std::move(canvas.rgba), engine::PixelFormat::RGBA8888, pixelsWide, pixelsHigh,
                                Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh)), true)) {
        engine::Sprite* picture = engine::Sprite::createWithTexture(texture);
        if (picture) {
          picture->setAnchorPoint(engine::Vec2(0, 0));
          picture->setPosition(0, 0);
          picture->setScaleX(pointsWide / picture->getContentSize().width);
          picture->setScaleY(pointsHigh / picture->getContentSize().height);
          picture->setBlendFunc(engine::BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
          picture->visit();
        } else {
          composed.assign(composed.size(), false);
        }
      } else {
        composed.assign(composed.size(), false);
      }
      texture->release();
    }
  }
  struct Group {
    engine::Texture* texture;
    engine::BlendFunc blend;
    engine::GLProgram* program;
    std::vector<engine::V2F_C4B_T2F> vertices;
  };
  std::vector<Group> groups;
  std::vector<std::pair<engine::Node*, engine::AffineTransform>> after;
  size_t i = 0;
  for (engine::Ref* r : *cells) {
    const bool done = composed[i++];
    engine::Node* node = static_cast<RTMutableAttributedCell*>(r)->m_pNode;
    if (node == nullptr || !node->isVisible()) continue;
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    if (sprite == nullptr) {
      node->visit();
      continue;
    }
    const engine::AffineTransform t = sprite->nodeToParentTransform();
    if (!done && sprite->getTexture() && sprite->getShaderProgram()) {
      Group* group = nullptr;
      for (Group& g : groups) {
        if (g.texture == sprite->getTexture() && g.blend == sprite->getBlendFunc() &&
            g.program == sprite->getShaderProgram()) {
          group = &g;
          break;
        }
      }
      if (group == nullptr) {
        groups.push_back(Group{sprite->getTexture(), sprite->getBlendFunc(), sprite->getShaderProgram(), {}});
        group = &groups.back();
      }
      engine::V2F_C4B_T2F q[4] = {sprite->getQuad().bl, sprite->getQuad().br, sprite->getQuad().tl,
                                  sprite->getQuad().tr};
      for (auto& v : q) v.vertices = t.applyToPoint(v.vertices);
      group->vertices.insert(group->vertices.end(), {q[0], q[1], q[2], q[1], q[3], q[2]});
    }
    for (engine::Node* child : sprite->getChildren()) after.emplace_back(child, t);
  }
  for (Group& g : groups) {
    g.program->use();
    g.program->setUniformsForBuiltins(engine::AffineTransform::IDENTITY);
    engine::gl::blendFunc(g.blend.src, g.blend.dst);
    engine::gl::bindTexture2D(g.texture->getName());
    engine::gl::enableVertexAttribs(engine::kVertexAttribFlagPosColorTex);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const auto* base = reinterpret_cast<const char*>(g.vertices.data());
    const GLsizei stride = sizeof(engine::V2F_C4B_T2F);
    glVertexAttribPointer(engine::kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(engine::V2F_C4B_T2F, vertices));
    glVertexAttribPointer(engine::kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(engine::V2F_C4B_T2F, colors));
    glVertexAttribPointer(engine::kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(engine::V2F_C4B_T2F, texCoords));
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(g.vertices.size()));
    engine::gl::addDrawCalls(1);
  }
  for (auto& [child, parentToWorld] : after) child->visit(parentToWorld);
}

void RichTextLabel::render() {
  if (m_strPlainText.empty()) {
    renderEmpty();
    return;
  }
  auto* cells = new engine::ObjectArray();
  m_bRendering = true;
  m_pLastFontName = nullptr;
  m_tFontStyle.attributes = nullptr;
  m_tUnderlineStyle.attributes = nullptr;
  initMutableAttributedString(cells);
  m_vecGlyphSprites.reserve(cells->count());
  applyStyle(cells);
  Size size = updateFrame(cells);
  size.width += 1;

  auto finish = [&] {
    m_bRendering = false;
    for (GlyphPicture& g : m_vecGlyphs) {
      if (g.texture) g.texture->release();
    }
    m_vecGlyphs.clear();
    m_mapGlyphIndex.clear();
    m_vecGlyphSprites.clear();
    m_vecGlyphFonts.clear();
    m_nLastFont = 0;
    m_vecGlyphFaces.clear();
    m_nLastFace = 0;
    m_pLastFontName = nullptr;
    m_tFontStyle.attributes = nullptr;
    m_tUnderlineStyle.attributes = nullptr;
    m_pLinkAttributes = nullptr;
    if (m_pLinkAddress) m_pLinkAddress->release();
    m_pLinkAddress = nullptr;
    m_bGlyphsPacked = false;
    cells->release();
  };
  if (engine::GLView* view = engine::Director::getInstance()->getOpenGLView()) {
    size.height = std::min(size.height, view->getFrameSize().height);
  }
  int pointsWide = static_cast<int>(size.width), pointsHigh = static_cast<int>(size.height);
  // A rendering larger than the maximum texture is cut to it (what lies beyond is not drawn).
  if (const int maxSize = engine::gl::getMaxTextureSize(); maxSize > 0) {
    const int maxPoints = static_cast<int>(std::floor(static_cast<float>(maxSize) / contentScale()));
    pointsWide = std::min(pointsWide, maxPoints);
    pointsHigh = std::min(pointsHigh, maxPoints);
  }
  // When the first rendering cannot be made the label still gets a picture, an empty one.
  auto fail = [&] {
    if (m_pSprite == nullptr) showEmptyPicture();
    finish();
  };
  if (!drawGlyphsInView(cells, static_cast<float>(pointsWide), static_cast<float>(pointsHigh))) {
    engine::log("RichTextLabel: the rendering of %gx%g points cannot be made; the previous picture stays",
                static_cast<double>(size.width), static_cast<double>(size.height));
    fail();
    return;
  }
  // The picture is what a render texture of that size would hold. When every cell can be put into
  // it on the CPU (characters and underlines on whole pixels), it is made there and uploaded
  // once; otherwise the cells are drawn into a render texture and read back.
  int pixelsWide = 0, pixelsHigh = 0;
  std::vector<uint8_t> canvas;
  engine::RenderTexture* rt = nullptr;
  bool onCpu = false;
  if (engine::RenderTexture::pixelSizeFor(pointsWide, pointsHigh, pixelsWide, pixelsHigh)) {
    canvas.reserve(size_t(pixelsWide) * size_t(pixelsHigh) * 4);
    onCpu = composeCells(cells, canvas, pixelsWide, pixelsHigh, static_cast<float>(pointsWide),
                         static_cast<float>(pointsHigh));
    if (!onCpu) {
      std::vector<uint8_t>().swap(canvas);
      rt = engine::RenderTexture::create(pointsWide, pointsHigh);
      // The characters drawn with GL need their atlas textures.
      if (rt) packGlyphPictures();
    }
  }
  // Made before anything else changes: when it cannot be made the previous picture and links stay.
  if (!onCpu && rt == nullptr) {
    engine::log("RichTextLabel: no render texture of %gx%g points; the previous picture stays",
                static_cast<double>(size.width), static_cast<double>(size.height));
    fail();
    return;
  }
  if (m_pLinkMenu == nullptr) {
    m_pLinkMenu = engine::Menu::create();
    m_pLinkMenu->ignoreAnchorPointForPosition(false);
    m_pLinkMenu->setAnchorPoint(engine::Vec2(0, 0));
    m_pLinkMenu->setPosition(0, 0);
    m_pLinkMenu->setContentSize(size);
    m_pLinkMenu->retain();
  }
  m_pLinkMenu->removeAllChildrenWithCleanup(true);
  auto addLinkItems = [&] {
    for (engine::Ref* r : *cells) {
      auto* cell = static_cast<RTMutableAttributedCell*>(r);
      if (cell->m_pLinkItem && cell->m_pNode && cell->m_pNode->isVisible()) m_pLinkMenu->addChild(cell->m_pLinkItem);
    }
  };

  auto* texture = new engine::Texture();
  bool made = false;
  if (onCpu) {
    addLinkItems();
    made = texture->initWithData(std::move(canvas), engine::PixelFormat::RGBA8888, pixelsWide, pixelsHigh,
                                 Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh)), true);
  } else {
    rt->begin();
    drawCells(cells, rt->getPixelsWide(), rt->getPixelsHigh(), static_cast<float>(pointsWide),
              static_cast<float>(pointsHigh));
    addLinkItems();
    rt->end();
    engine::Image* image = rt->getImage(true);
    made = image != nullptr && texture->initWithImage(image);
  }
  if (!made) {
    engine::log("RichTextLabel: the picture cannot be made; the previous picture stays");
    texture->release();
    fail();
    return;
  }
  texture->setHasPremultipliedAlpha(true);
  engine::Sprite* sprite = engine::Sprite::createWithTexture(texture);
  texture->release();
  if (sprite == nullptr) {
    fail();
    return;
  }
  sprite->setAnchorPoint(engine::Vec2(0, 0));
  sprite->setBlendFunc(engine::BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
  if (m_pSprite) removeChild(m_pSprite, true);
  m_pSprite = sprite;
  addChild(sprite);
  setContentSize(sprite->getContentSize());
  finish();
}

void RichTextLabel::renderEmpty() {
  if (m_pSprite) removeChild(m_pSprite, true);
  m_pSprite = nullptr;
  engine::Sprite* sprite = m_strText.empty() ? nullptr : textSprite(m_strText, m_strFontName, m_fFontSize, m_tTextColor);
  if (sprite == nullptr) {
    // A text that cannot be drawn still gives a picture, an empty one.
    if (!m_strText.empty()) showEmptyPicture();
    return;
  }
  sprite->setPosition(0, 0);
  m_pSprite = sprite;
  addChild(sprite);
}

// [SECTION] Links and touches ------------------------------------------------------------------------

void RichTextLabel::handleLinkTouch(engine::Ref* sender) {
  auto* item = dynamic_cast<engine::MenuItem*>(sender);
  if (item == nullptr || m_pDelegate == nullptr) return;
  auto* link = dynamic_cast<LinkAddress*>(item->getUserObject());
  std::string address = link ? link->address() : std::string();
  if (!address.empty() && address[0] == '"') {
    address.pop_back();
    if (!address.empty()) address.erase(0, 1);
  }
  // The delegate may set the owner's text again, which drops this label and its links: both stay
  // alive until the call returns.
  retain();
  item->retain();
  m_pDelegate->rtLabelDidSelectLinkWithURL(nullptr, address);
  item->release();
  release();
}

bool RichTextLabel::ccTouchBegan(engine::Touch* touch, engine::Event* event) {
  return m_pLinkMenu ? m_pLinkMenu->ccTouchBegan(touch, event) : false;
}
void RichTextLabel::ccTouchMoved(engine::Touch* touch, engine::Event* event) {
  if (m_pLinkMenu) m_pLinkMenu->ccTouchMoved(touch, event);
}
void RichTextLabel::ccTouchEnded(engine::Touch* touch, engine::Event* event) {
  if (m_pLinkMenu) m_pLinkMenu->ccTouchEnded(touch, event);
}
void RichTextLabel::ccTouchCancelled(engine::Touch* touch, engine::Event* event) {
  if (m_pLinkMenu) m_pLinkMenu->ccTouchCancelled(touch, event);
}

}  // namespace Engine
