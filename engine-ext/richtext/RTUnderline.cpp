#include "engine-ext/richtext/RTUnderline.h"

#include "engine/director/Director.h"
#include "engine/renderer/DrawPrimitives.h"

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
  setLineNumber(1);
  setLength(1);
  setColor(engine::Color3B(255, 255, 255));
  return true;
}

void RTUnderline::setLineNumber(uint32_t n) {
  m_uLineNumber = n;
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
    m_tColor.r = static_cast<uint8_t>(static_cast<float>(color.r * m_cOpacity) / 255.0f);
    m_tColor.g = static_cast<uint8_t>(static_cast<float>(color.g * m_cOpacity) / 255.0f);
    m_tColor.b = static_cast<uint8_t>(static_cast<float>(color.b * m_cOpacity) / 255.0f);
  }
}

const engine::Color3B& RTUnderline::getColor() const { return m_bOpacityModifyRGB ? m_tColorUnmodified : m_tColor; }

void RTUnderline::setOpacity(uint8_t opacity) {
  m_cOpacity = opacity;
  if (m_bOpacityModifyRGB) setColor(m_tColorUnmodified);
}

const engine::Color3B& RTUnderline::getDisplayedColor() const {
  static const engine::Color3B kWhite(255, 255, 255);
  return kWhite;
}

void RTUnderline::draw(const engine::AffineTransform& nodeToWorld) {
  // The points are in the parent's space (they start from the node's position).
  engine::AffineTransform parentToWorld = parentToNodeTransform().concat(nodeToWorld);
  engine::drawSetTransform(parentToWorld);
  const engine::Size& size = getContentSize();
  engine::Vec2 start(getPosition().x - size.width * getAnchorPoint().x,
                     getPosition().y - size.height * getAnchorPoint().y + 1);
  engine::Vec2 end(start.x + size.width, start.y);
  const engine::Color3B& c = getColor();
  const engine::Color4B colour(c.r, c.g, c.b, getOpacity());
  float scale = engine::Director::getInstance()->getContentScaleFactor();
  const float width = scale > 0.0f ? scale : 1.0f;  // one point thick
  const uint32_t lines = m_uLineNumber < kMaxLines ? m_uLineNumber : kMaxLines;
  for (uint32_t i = 0; i < lines; ++i) {
    engine::drawLine(start, end, width, colour);
    start.y += 2;
    end.y += 2;
  }
}

}  // namespace Engine
