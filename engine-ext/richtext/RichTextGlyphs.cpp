// Engine::RichTextLabel: the pictures of the characters of a rendering (each distinct character in
// one font and size measured once, drawn once when it shows) and their atlas textures.
#include "engine-ext/richtext/RichTextLabel.h"
#include "engine-ext/richtext/RichTextLabelParts.h"

#include "engine/2d/Sprite.h"
#include "engine/base/Log.h"
#include "engine/renderer/Font.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Engine {

using engine::Color3B;
using engine::Size;
using engine::TextHAlignment;
using engine::TextVAlignment;

using rich_text_detail::contentScale;

float RichTextLabel::scaleNow() const { return m_bRendering ? m_fRenderScale : contentScale(); }

engine::Sprite* RichTextLabel::textSprite(const std::string& text, const std::string& fontName, float fontSize,
                                          const Color3B& color, int32_t* glyphSprite) {
  if (glyphSprite) *glyphSprite = -1;
  // A line break has no picture: an empty sprite, given the line's height by the callers.
  if (text.size() == 1 && text[0] == '\n') return engine::Sprite::create();
  const std::string& shown = text;
  const float pixels = fontSize * scaleNow();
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
  const float scale = scaleNow();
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
  size_t undrawn = 0;  // once every picture is drawn, the remaining cells have nothing to add
  for (const GlyphPicture& g : m_vecGlyphs) {
    if (g.rendered) bytes += g.bitmap.pixels.size();
    else ++undrawn;
  }
  const int maxSize = engine::gl::getMaxTextureSize();
  for (engine::Ref* r : *cells) {
    if (undrawn == 0) break;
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
      --undrawn;
      continue;
    }
    g.bitmap = std::move(bitmap);
    g.rendered = true;
    --undrawn;
    bytes += g.bitmap.pixels.size();
    findInk(g);
  }
  return true;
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

}  // namespace Engine
