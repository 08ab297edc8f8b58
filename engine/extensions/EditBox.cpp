/*
 * Joins a touchable layer to a keyboard-driven text field: EditBox forwards its setters to the
 * implementation it creates during init, and EditBoxImplHost holds the text and redraws a label
 * child after changes to text, placeholder or colours. Typed input reaches insertText and
 * deleteBackward, which update the text first and then report through the box's callDelegate. Both
 * classes keep a delegate pointer, but the box's own one is used for these calls and is the one
 * released. Until init has made the implementation, the forwarding calls do nothing and the
 * getters return empty or zero values.
 */
#include "engine/extensions/EditBox.h"

#include "engine/2d/TextField.h"
#include "engine/base/ScriptEngineManager.h"

namespace engine {

EditBoxDelegate::~EditBoxDelegate() {
  // Derived destructors have already run here, so just the address is still meaningful to the
  // receiver.
  ScriptEngineManager::plainObjectDestroyed(this);
}

// [SECTION] EditBox
EditBox* EditBox::create(const Size& size, Node* background) {
  auto* box = new EditBox();
  if (!box->initWithSizeAndBackground(size, background)) {
    // Plain delete fits here because the box has not been handed to the autorelease pool yet.
    delete box;
    return nullptr;
  }
  box->autorelease();
  return box;
}

EditBox::EditBox() = default;

EditBox::~EditBox() {
  // The implementation goes first: it may still tell the delegate that editing ended.
  if (m_pImpl) m_pImpl->setDelegate(nullptr);
  m_pImpl.reset();
  m_owner.release(m_pDelegate);
}

bool EditBox::initWithSizeAndBackground(const Size& size, Node* background) {
  if (!Layer::init()) return false;
  ignoreAnchorPointForPosition(false);
  setAnchorPoint(Vec2(0.5f, 0.5f));
  m_eTouchMode = TouchMode::OneByOne;
  m_bTouchEnabled = true;
  m_nTouchPriority = 0;
  if (background) {
    m_pBackground = background;
    background->setAnchorPoint(Vec2(0, 0));
    // Order -1 puts the background behind the label, which is added at the default order.
    addChild(background, -1);
  }
  m_pImpl = std::make_unique<EditBoxImplHost>(this);
  if (!m_pImpl->initWithSize(size)) return false;
  // Runs after the background and implementation are stored, so this one call sizes the layer, the
  // stretch and the label.
  setContentSize(size);
  return true;
}

void EditBox::setContentSize(const Size& size) {
  Layer::setContentSize(size);
  if (m_pBackground) {
    const Size& s = m_pBackground->getContentSize();
    // An empty background keeps its scale, which avoids a division by zero. A 100 x 20 background
    // in a 200 x 40 box gets scale 2 on both axes.
    if (s.width > 0 && s.height > 0) {
      m_pBackground->setScaleX(size.width / s.width);
      m_pBackground->setScaleY(size.height / s.height);
    }
  }
  if (m_pImpl) m_pImpl->setContentSize(size);
}

void EditBox::setText(const std::string& text) {
  if (m_pImpl) m_pImpl->setText(text);
}

const std::string& EditBox::getText() const {
  // Static because the getter returns a reference, which must outlive the call.
  static const std::string kNone;
  return m_pImpl ? m_pImpl->getText() : kNone;
}

void EditBox::setPlaceHolder(const std::string& text) {
  if (m_pImpl) m_pImpl->setPlaceHolder(text);
}

void EditBox::setFont(const std::string& name, float size) {
  if (m_pImpl) m_pImpl->setFont(name, size);
}

void EditBox::setFontColor(const Color3B& color) {
  if (m_pImpl) m_pImpl->setFontColor(color);
}

void EditBox::setPlaceholderFontColor(const Color3B& color) {
  if (m_pImpl) m_pImpl->setPlaceholderFontColor(color);
}

void EditBox::setMaxLength(int maxLength) {
  if (m_pImpl) m_pImpl->setMaxLength(maxLength);
}

int EditBox::getMaxLength() const { return m_pImpl ? m_pImpl->getMaxLength() : 0; }

void EditBox::setTextAlignment(TextHAlignment alignment) {
  if (m_pImpl) m_pImpl->setTextAlignment(alignment);
}

void EditBox::setDelegate(EditBoxDelegate* delegate) {
  if (delegate == m_pDelegate) return;
  // The implementation hears of the new one before the old one can go.
  if (m_pImpl) m_pImpl->setDelegate(delegate);
  m_owner.replace(m_pDelegate, delegate);
}

void EditBox::openKeyboard() {
  if (m_pImpl) m_pImpl->openKeyboard();
}

void EditBox::closeKeyboard() {
  if (m_pImpl) m_pImpl->closeKeyboard();
}

bool EditBox::isEditing() const { return m_pImpl && m_pImpl->isEditing(); }

bool EditBox::isTouchInside(Touch* touch) {
  if (!touch) return false;
  // In node space the box's rectangle starts at 0, 0 whatever its position or anchor.
  Vec2 local = convertToNodeSpace(touch->getLocation());
  const Size& s = getContentSize();
  return Rect(0, 0, s.width, s.height).containsPoint(local);
}

bool EditBox::ccTouchBegan(Touch* touch, Event*) {
  if (!isAncestorVisible() || !isVisible()) return false;
  return isTouchInside(touch);
}

void EditBox::ccTouchEnded(Touch* touch, Event*) {
  // The end point is tested again, so a finger that slid off the box opens nothing.
  if (isTouchInside(touch)) openKeyboard();
}

void EditBox::onExit() {
  // A box that leaves the screen stops editing.
  if (isEditing()) closeKeyboard();
  Layer::onExit();
}

// [SECTION] the host's implementation
EditBoxImplHost::~EditBoxImplHost() = default;

bool EditBoxImplHost::initWithSize(const Size& size) {
  // The font takes two thirds of the height: a box 30 high gets size 20.
  m_pLabel = TextLabel::create("", TextLabel::kDefaultFontName, size.height * 2.0f / 3.0f);
  if (!m_pLabel) return false;
  m_pLabel->setAnchorPoint(Vec2(0, 0.5f));
  m_pEditBox->addChild(m_pLabel);
  setContentSize(size);
  return true;
}

void EditBoxImplHost::setContentSize(const Size& size) {
  if (!m_pLabel) return;
  m_pLabel->setDimensions(Size(size.width, 0));
  // With the label's anchor at its left middle, half the height centres it vertically.
  m_pLabel->setPosition(Vec2(0, size.height / 2));
}

void EditBoxImplHost::setFont(const std::string& name, float size) {
  if (!m_pLabel) return;
  m_pLabel->setFontName(name);
  // A size of 0 or less changes the font name and keeps the current size.
  if (size > 0) m_pLabel->setFontSize(size);
}

void EditBoxImplHost::setFontColor(const Color3B& color) {
  m_tFontColor = color;
  refreshLabel();
}

void EditBoxImplHost::setPlaceHolder(const std::string& text) {
  m_strPlaceHolder = text;
  refreshLabel();
}

void EditBoxImplHost::setPlaceholderFontColor(const Color3B& color) {
  m_tPlaceholderColor = color;
  refreshLabel();
}

// Stores the text uncounted; the maximum length is applied in insertText.
void EditBoxImplHost::setText(const std::string& text) {
  m_strText = text;
  refreshLabel();
}

void EditBoxImplHost::setTextAlignment(TextHAlignment alignment) {
  m_eAlignment = alignment;
  if (m_pLabel) m_pLabel->setHorizontalAlignment(alignment);
}

void EditBoxImplHost::refreshLabel() {
  if (!m_pLabel) return;
  // One test picks both colour and string, so the placeholder never appears in the text colour.
  bool empty = m_strText.empty();
  m_pLabel->setColor(empty ? m_tPlaceholderColor : m_tFontColor);
  m_pLabel->setString(empty ? m_strPlaceHolder : m_strText);
}

void EditBoxImplHost::didAttachWithIME() {
  m_pEditBox->callDelegate([this](EditBoxDelegate* d) { d->editBoxEditingDidBegin(m_pEditBox); });
}

void EditBoxImplHost::didDetachWithIME() {
  m_pEditBox->callDelegate([this](EditBoxDelegate* d) { d->editBoxEditingDidEnd(m_pEditBox); });
}

void EditBoxImplHost::insertText(const char* text, size_t length) {
  std::string typed(text, length);
  // Whatever follows the first line end is dropped, and the position is kept to report the return
  // key below.
  size_t lineEnd = typed.find('\n');
  if (lineEnd != std::string::npos) typed.resize(lineEnd);
  // At most the maximum length in characters: whole characters only.
  if (m_nMaxLength > 0) {
    // With a maximum of 5 and "abc" stored, room is 2: typing "déf" keeps "dé", which is 3 bytes.
    // Room is negative when the stored text already exceeds the limit, and then nothing is kept.
    int room = m_nMaxLength - utf8CharCount(m_strText);
    size_t keep = 0;
    for (int n = 0; keep < typed.size(); ++n) {
      // Bytes of the form 10xxxxxx continue a UTF-8 character, so next moves past them to the
      // following character's start.
      size_t next = keep + 1;
      while (next < typed.size() && (static_cast<unsigned char>(typed[next]) & 0xC0) == 0x80) ++next;
      if (n >= room) break;
      keep = next;
    }
    typed.resize(room > 0 ? keep : 0);
  }
  EditBox* box = m_pEditBox;
  // A delegate may drop the last outside reference to the box; this one holds it, and with it this
  // implementation, across both callbacks.
  RefPtr<EditBox> keepBox(box);
  if (!typed.empty()) {
    m_strText += typed;
    refreshLabel();
    // The delegate gets a copy, so a setText made inside the callback cannot change the string it
    // is reading.
    std::string now = m_strText;
    box->callDelegate([box, &now](EditBoxDelegate* d) { d->editBoxTextChanged(box, now); });
  }
  if (lineEnd != std::string::npos) {
    // Sent after the text change, and also when the line end came alone or the limit left nothing
    // to add.
    box->callDelegate([box](EditBoxDelegate* d) { d->editBoxReturn(box); });
    if (box->getImpl() == this) detachWithIME();
  }
}

void EditBoxImplHost::deleteBackward() {
  // With nothing to delete, no text change is reported.
  if (m_strText.empty()) return;
  // Removes all bytes of the last character: "né" is 3 bytes, loses 2 and becomes "n".
  m_strText.erase(m_strText.size() - lastUtf8CharLength(m_strText));
  refreshLabel();
  EditBox* box = m_pEditBox;
  RefPtr<EditBox> keepBox(box);
  std::string now = m_strText;
  box->callDelegate([box, &now](EditBoxDelegate* d) { d->editBoxTextChanged(box, now); });
}

}  // namespace engine
