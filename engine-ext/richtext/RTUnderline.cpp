/*
 * Draws a stack of horizontal lines, either through GL or straight into an RGBA pixel buffer. The
 * line count and length set the node's content size, and both drawing paths start from the same
 * point, computed from position, size and anchor in the parent's space. Colour is kept twice, as
 * given and scaled by opacity; drawing uses getColor and passes opacity separately as alpha.
 */
#include "engine-ext/richtext/RTUnderline.h"

#include "engine/base/EngineContext.h"
#include "engine/renderer/DrawPrimitives.h"

#include <algorithm>
#include <cmath>

namespace Engine {

RTUnderline* RTUnderline::create() {
  auto* u = new RTUnderline();
  u->init();
  u->autorelease();
  return u;
}

bool RTUnderline::init() {
  if (!Node::init()) return false;
  m_cOpacity = 255;
  m_bOpacityModifyRGB = true;
  // Opacity and its flag are set before this point because setColor reads both.
  setLineNumber(1);
  setLength(1);
  setColor(engine::Color3B(255, 255, 255));
  return true;
}

void RTUnderline::setLineNumber(uint32_t n) {
  m_uLineNumber = n;
  // Lines are one point thick with one-point gaps, so 3 lines give a height of 5. The width is
  // kept.
  setContentSize(engine::Size(getContentSize().width, static_cast<float>(static_cast<int32_t>(2 * n - 1))));
}

void RTUnderline::setLength(uint32_t n) {
  m_uLength = n;
  setContentSize(engine::Size(static_cast<float>(n), getContentSize().height));
}

void RTUnderline::setColor(const engine::Color3B& color) {
  m_tColorUnmodified = color;
  m_tColor = color;
  if (m_bOpacityModifyRGB) {
    // Truncates: 200 at opacity 128 becomes 100.
    m_tColor.r = static_cast<uint8_t>(static_cast<float>(color.r * m_cOpacity) / 255.0f);
    m_tColor.g = static_cast<uint8_t>(static_cast<float>(color.g * m_cOpacity) / 255.0f);
    m_tColor.b = static_cast<uint8_t>(static_cast<float>(color.b * m_cOpacity) / 255.0f);
  }
}

const engine::Color3B& RTUnderline::getColor() const { return m_bOpacityModifyRGB ? m_tColorUnmodified : m_tColor; }

void RTUnderline::setOpacity(uint8_t opacity) {
  m_cOpacity = opacity;
  // Recomputes from the unscaled colour, so repeated opacity changes don't accumulate rounding
  // loss.
  if (m_bOpacityModifyRGB) setColor(m_tColorUnmodified);
}

// Stays white whatever setColor stored.
const engine::Color3B& RTUnderline::getDisplayedColor() const {
  static const engine::Color3B kWhite(255, 255, 255);
  return kWhite;
}

engine::Vec2 RTUnderline::lineStart() const {
  const engine::Size& size = getContentSize();
  return engine::Vec2(getPosition().x - size.width * getAnchorPoint().x,
                      getPosition().y - size.height * getAnchorPoint().y + 1);
}

// Every check comes before the first write, so a false result leaves the buffer untouched. Only a
// pure translation is accepted.
bool RTUnderline::composeInto(uint8_t* rgba, int pixelsWide, int pixelsHigh, float scale,
                              const engine::AffineTransform& parentToPicture) const {
  const engine::AffineTransform& t = parentToPicture;
  if (t.a != 1.0f || t.b != 0.0f || t.c != 0.0f || t.d != 1.0f) return false;
  // Lines one point thick: a whole number of pixels.
  const float width = scale > 0.0f ? scale : 1.0f;
  const int thickness = static_cast<int>(std::lround(width));
  // A scale of 1.5 rounds to 2, is off by 0.5 and is refused.
  if (std::fabs(width - static_cast<float>(thickness)) > 1e-3f || thickness < 1) return false;
  auto whole = [](float v, int& out) {
    const float r = std::round(v);
    if (std::fabs(v - r) > 1e-3f) return false;
    out = static_cast<int>(r);
    return true;
  };
  const engine::Vec2 start = t.applyToPoint(lineStart());
  int x0, x1, y;
  if (!whole(start.x * width, x0) || !whole((start.x + getContentSize().width) * width, x1) ||
      !whole(start.y * width, y)) {
    return false;
  }
  const engine::Color3B& c = getColor();
  const unsigned alpha = getOpacity();
  // The source colour over what is there, with the line's alpha (GL_SRC_ALPHA,
  // GL_ONE_MINUS_SRC_ALPHA on every channel, alpha included).
  const unsigned src[4] = {c.r, c.g, c.b, alpha};
  auto blend = [&](uint8_t* p) {
    // Adding 127 rounds to nearest. Alpha is weighted by itself too: 128 over 0 gives 64.
    for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>((src[k] * alpha + p[k] * (255 - alpha) + 127) / 255);
  };
  const int left = std::max(x0, 0), right = std::min(x1, pixelsWide);
  // The cap limits the lines drawn, not the content height.
  const uint32_t lines = m_uLineNumber < kMaxLines ? m_uLineNumber : kMaxLines;
  for (uint32_t i = 0; i < lines; ++i) {
    // A line along a pixel edge covers the `thickness` rows centred on it (rows from the bottom
    // in GL, the row above the edge first for a one-pixel line).
    const int lineY = y + static_cast<int>(i) * 2 * thickness;
    // With lineY 10, thickness 1 fills row 9, thickness 2 rows 9 and 10, thickness 3 rows 8 to 10.
    const int bottomRow = lineY - (thickness + 1) / 2;
    for (int row = bottomRow; row < bottomRow + thickness; ++row) {
      if (row < 0 || row >= pixelsHigh) continue;
      // The buffer stores the top row first, so row 0 is its last row.
      uint8_t* line = rgba + size_t(pixelsHigh - 1 - row) * size_t(pixelsWide) * 4;
      for (int x = left; x < right; ++x) blend(line + size_t(x) * 4);
    }
  }
  return true;
}

void RTUnderline::draw(const engine::AffineTransform& nodeToWorld) {
  // The points are in the parent's space (they start from the node's position).
  engine::AffineTransform parentToWorld = parentToNodeTransform().concat(nodeToWorld);
  engine::drawSetTransform(parentToWorld);
  engine::Vec2 start = lineStart();
  engine::Vec2 end(start.x + getContentSize().width, start.y);
  const engine::Color3B& c = getColor();
  const engine::Color4B colour(c.r, c.g, c.b, getOpacity());
  const float width = engine::EngineContext::getContentScale();  // one point thick
  const uint32_t lines = m_uLineNumber < kMaxLines ? m_uLineNumber : kMaxLines;
  for (uint32_t i = 0; i < lines; ++i) {
    engine::drawLine(start, end, width, colour);
    // Two points per line matches the spacing behind setLineNumber's height.
    start.y += 2;
    end.y += 2;
  }
}

}  // namespace Engine
