// Engine::RichTextLabel: link taps and the touches passed to the link menu.
#include "engine-ext/richtext/RichTextLabel.h"
#include "engine-ext/richtext/RichTextLabelParts.h"

#include "engine/2d/Menu.h"
#include "engine/2d/MenuItem.h"

namespace Engine {

using engine::Color3B;
using engine::Size;
using engine::TextHAlignment;
using engine::TextVAlignment;

using rich_text_detail::LinkAddress;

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
