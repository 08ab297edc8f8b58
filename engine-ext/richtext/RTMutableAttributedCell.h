// Engine::RTMutableAttributedCell: one character of a rich text's plain text, the components that
// cover it, and (during a rendering) the node that draws it and its link item.
// Thread safety: GL thread only (an engine object).
#pragma once

#include "engine-ext/richtext/RTRange.h"
#include "engine/base/BlockRecycler.h"
#include "engine/base/ObjectArray.h"
#include "engine/base/Ref.h"

namespace engine {
class MenuItem;
class Node;
}  // namespace engine

namespace Engine {

class RTComponent;

class RTMutableAttributedCell : public engine::Ref {
 public:
  // A rendering makes one cell a character and drops them all at its end: their blocks are recycled.
  ENGINE_RECYCLED_BLOCKS(RTMutableAttributedCell, 4096)

  static RTMutableAttributedCell* create();  // autoreleased
  ~RTMutableAttributedCell() override;

  // At most 7 bytes of the character, up to its NUL; an absent character changes nothing.
  void setCharacter(const char* character);
  // Makes the component array on first use; the array retains the component.
  void addComponent(RTComponent* component);
  // Retained; null allowed.
  void setNode(engine::Node* node);
  // Retained, replacing (and releasing) an earlier one; null allowed.
  void setLinkItem(engine::MenuItem* item);

  char m_szCharacter[8] = {0};
  RTRange m_tRange;
  engine::ObjectArray* m_pComponents = nullptr;  // retained
  engine::Node* m_pNode = nullptr;               // retained
  engine::MenuItem* m_pLinkItem = nullptr;       // retained
  // While a label renders: which of its character pictures the node shows (-1: none, or not
  // known); setNode forgets it.
  int32_t m_nGlyphSprite = -1;
};

}  // namespace Engine
