/*
 * Lays a string out as a row of equal quads, one per byte, with texture coordinates looked up in a
 * grid of character tiles. Setting the string rebuilds the quads and then the content size; the
 * inherited draw() tints and submits them.
 */
#include "engine/2d/LabelAtlas.h"

#include "engine/2d/TextureAtlas.h"
#include "engine/base/EngineContext.h"
#include "engine/renderer/Texture.h"

namespace engine {

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& charMapFile, unsigned itemWidth,
                               unsigned itemHeight, unsigned startChar) {
  auto* label = new LabelAtlas();
  if (!label->initWithString(text, charMapFile, itemWidth, itemHeight, startChar)) {
    label->release();
    return nullptr;
  }
  label->autorelease();
  return label;
}

bool LabelAtlas::initWithString(const std::string& text, const std::string& charMapFile, unsigned itemWidth,
                                unsigned itemHeight, unsigned startChar) {
  if (itemWidth == 0 || itemHeight == 0) return false;
  // Runs first because the layout in setString needs the atlas, item size and grid counts it sets
  // up.
  if (!initWithTileFile(charMapFile, itemWidth, itemHeight, static_cast<unsigned>(text.size()))) return false;
  // Must be set before setString, which turns bytes into tile indices with it.
  m_uMapStartChar = startChar;
  setString(text);
  return true;
}

void LabelAtlas::setString(const std::string& text) {
  m_strText = text;
  updateAtlasValues();
  setContentSize(Size(static_cast<float>(text.size() * m_uItemWidth), static_cast<float>(m_uItemHeight)));
}

void LabelAtlas::updateAtlasValues() {
  TextureAtlas* atlas = getTextureAtlas();
  Texture* texture = getTexture();
  if (!atlas || !texture) return;
  size_t n = m_strText.size();
  if (atlas->getCapacity() < n) atlas->resizeCapacity(n);
  atlas->setTotalQuads(n);
  float scale = EngineContext::getContentScale();
  float texW = static_cast<float>(texture->getPixelsWide());
  float texH = static_cast<float>(texture->getPixelsHigh());
  float itemW = static_cast<float>(m_uItemWidth), itemH = static_cast<float>(m_uItemHeight);
  unsigned tiles = m_uItemsPerRow * m_uItemsPerColumn;
  V2F_C4B_T2F_Quad* quads = atlas->getQuads();
  for (size_t i = 0; i < n; ++i) {
    V2F_C4B_T2F_Quad q{};
    // Through unsigned char, bytes above 127 stay in 128 to 255 instead of turning negative where
    // char is signed.
    unsigned c = static_cast<unsigned char>(m_strText[i]);
    float x0 = static_cast<float>(i) * itemW;
    // Testing the lower bound first keeps the unsigned subtraction from wrapping. An empty grid
    // has no tiles, so the divisions by m_uItemsPerRow below are never reached with zero.
    if (c >= m_uMapStartChar && c - m_uMapStartChar < tiles) {
      unsigned index = c - m_uMapStartChar;
      // With start 48 and 5 tiles per row, byte 55 has index 7: column 2, row 1. Items 10 wide at
      // scale 2 on a 100 pixel texture give left 0.4 and right 0.6.
      float left = static_cast<float>(index % m_uItemsPerRow) * itemW * scale / texW;
      float top = static_cast<float>(index / m_uItemsPerRow) * itemH * scale / texH;
      float right = left + itemW * scale / texW;
      float bottom = top + itemH * scale / texH;
      // Row 0 has the smallest vertical texture coordinate, so the lower corners take `bottom`,
      // the larger value. The white is a placeholder that draw() overwrites.
      q.bl = {Vec2(x0, 0), Color4B{255, 255, 255, 255}, {left, bottom}};
      q.br = {Vec2(x0 + itemW, 0), Color4B{255, 255, 255, 255}, {right, bottom}};
      q.tl = {Vec2(x0, itemH), Color4B{255, 255, 255, 255}, {left, top}};
      q.tr = {Vec2(x0 + itemW, itemH), Color4B{255, 255, 255, 255}, {right, top}};
    }
    quads[i] = q;  // a byte outside the map: an empty quad that covers nothing
  }
  m_uQuadsToDraw = static_cast<unsigned>(n);
}

}  // namespace engine
