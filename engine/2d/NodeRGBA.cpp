/*
 * Works out the colour and opacity a node shows from its own values and its parent's, and passes
 * changes down the tree. A setter stores the real value; if the node cascades, it also multiplies
 * in the parent's displayed value and hands the product to the children. Each child repeats this
 * with its own real value, and the walk stops at a node whose cascade flag is off.
 */
#include "engine/2d/NodeRGBA.h"

namespace engine {

NodeRGBA* NodeRGBA::create() {
  auto* node = new NodeRGBA();
  if (node->init()) {
    node->autorelease();
    return node;
  }
  delete node;
  return nullptr;
}

bool NodeRGBA::init() {
  if (!Node::init()) return false;
  m_displayedOpacity = m_realOpacity = 255;
  m_displayedColor = m_realColor = Color3B::WHITE;
  m_cascadeOpacityEnabled = m_cascadeColorEnabled = false;
  return true;
}

Color3B NodeRGBA::parentCascadedColor() const {
  // The cast gives null both for a missing parent and for one without RGBAProtocol, so either
  // yields neutral white.
  auto* parent = dynamic_cast<RGBAProtocol*>(m_pParent);
  if (parent && parent->isCascadeColorEnabled()) return parent->getDisplayedColor();
  return Color3B::WHITE;
}

uint8_t NodeRGBA::parentCascadedOpacity() const {
  auto* parent = dynamic_cast<RGBAProtocol*>(m_pParent);
  if (parent && parent->isCascadeOpacityEnabled()) return parent->getDisplayedOpacity();
  return 255;
}

void NodeRGBA::setOpacity(uint8_t opacity) {
  m_displayedOpacity = m_realOpacity = opacity;
  if (m_cascadeOpacityEnabled) updateDisplayedOpacity(parentCascadedOpacity());
}

void NodeRGBA::updateDisplayedOpacity(uint8_t parentOpacity) {
  // Truncated, not rounded: real 200 under parent 128 gives 100.39, stored as 100. Starting from
  // the real value keeps repeated updates from compounding.
  m_displayedOpacity = static_cast<uint8_t>(m_realOpacity * parentOpacity / 255.0f);
  if (!m_cascadeOpacityEnabled) return;
  forEachChildByIndex([this](Node* child) {
    if (auto* rgba = dynamic_cast<RGBAProtocol*>(child)) rgba->updateDisplayedOpacity(m_displayedOpacity);
  });
}

void NodeRGBA::setColor(const Color3B& color) {
  m_displayedColor = m_realColor = color;
  if (m_cascadeColorEnabled) updateDisplayedColor(parentCascadedColor());
}

void NodeRGBA::updateDisplayedColor(const Color3B& parentColor) {
  m_displayedColor.r = static_cast<uint8_t>(m_realColor.r * parentColor.r / 255.0f);
  m_displayedColor.g = static_cast<uint8_t>(m_realColor.g * parentColor.g / 255.0f);
  m_displayedColor.b = static_cast<uint8_t>(m_realColor.b * parentColor.b / 255.0f);
  if (!m_cascadeColorEnabled) return;
  forEachChildByIndex([this](Node* child) {
    if (auto* rgba = dynamic_cast<RGBAProtocol*>(child)) rgba->updateDisplayedColor(m_displayedColor);
  });
}

}  // namespace engine
