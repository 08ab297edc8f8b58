/*
 * Fills one character's cell piece by piece: text, covering components, node and link item. The
 * cell holds a reference to each object it is given and drops them all in its destructor.
 */
#include "engine-ext/richtext/RTMutableAttributedCell.h"

#include "engine-ext/richtext/RTComponent.h"
#include "engine/2d/MenuItem.h"
#include "engine/2d/Node.h"

#include <cstring>

namespace Engine {

RTMutableAttributedCell* RTMutableAttributedCell::create() {
  auto* c = new RTMutableAttributedCell();
  c->autorelease();
  return c;
}

RTMutableAttributedCell::~RTMutableAttributedCell() {
  if (m_pComponents) m_pComponents->release();
  if (m_pNode) m_pNode->release();
  if (m_pLinkItem) m_pLinkItem->release();
}

void RTMutableAttributedCell::setCharacter(const char* character) {
  if (character == nullptr) return;
  // The cell's own buffer is cleared before the source is read, so the source must not point into
  // it.
  std::memset(m_szCharacter, 0, sizeof m_szCharacter);
  size_t n = strnlen(character, sizeof m_szCharacter - 1);
  std::memcpy(m_szCharacter, character, n);
}

void RTMutableAttributedCell::addComponent(RTComponent* component) {
  if (component == nullptr) return;
  if (m_pComponents == nullptr) {
    m_pComponents = new engine::ObjectArray();
  }
  m_pComponents->addObject(component);
}

void RTMutableAttributedCell::setNode(engine::Node* node) {
  if (node == m_pNode) return;
  // Setting the same node again returns earlier and keeps this index; a different node or null
  // resets it.
  m_nGlyphSprite = -1;
  // Retaining first keeps the new node alive if the old one held its last reference.
  if (node) node->retain();
  if (m_pNode) m_pNode->release();
  m_pNode = node;
}

void RTMutableAttributedCell::setLinkItem(engine::MenuItem* item) {
  if (item == m_pLinkItem) return;
  if (item) item->retain();
  if (m_pLinkItem) m_pLinkItem->release();
  m_pLinkItem = item;
}

}  // namespace Engine
