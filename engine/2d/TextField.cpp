/*
 * Keeps the typed text apart from what the label shows: the label gets the typed text, or the
 * placeholder while nothing is typed, each in its own colour. Keyboard input arrives in insertText
 * and deleteBackward, which work only at the end of the text and ask the delegate first; a true
 * answer suppresses the default action. Every question to the delegate goes through askDelegate,
 * which keeps the field alive during the call. The UTF-8 helpers make deletion and counting work
 * on whole characters instead of bytes.
 */
#include "engine/2d/TextField.h"

#include "engine/base/ScriptEngineManager.h"

namespace engine {

TextFieldDelegate::~TextFieldDelegate() {
  ScriptEngineManager::plainObjectDestroyed(this);
}

// [SECTION] UTF-8
size_t lastUtf8CharLength(const std::string& text) {
  if (text.empty()) return 0;
  size_t i = text.size() - 1;
  size_t continuation = 0;
  // Steps back over at most three continuation bytes, as a UTF-8 sequence has at most four bytes.
  // For the bytes 61 E2 82 AC it stops at E2 with two continuation bytes counted; E2 announces
  // three bytes, which matches, so 3 is returned. For 61 82 it stops at 61, which announces one
  // byte where two were found, so only the stray byte goes.
  while (i > 0 && continuation < 3 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) {
    --i;
    ++continuation;
  }
  auto lead = static_cast<unsigned char>(text[i]);
  size_t expected = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
  // A well-formed tail goes whole; anything else one byte at a time.
  return expected == continuation + 1 ? expected : 1;
}

int utf8CharCount(const std::string& text) {
  // As deleteBackward takes them: a well-formed sequence is one character, a stray byte another.
  int n = 0;
  for (size_t i = 0; i < text.size(); ++n) {
    auto lead = static_cast<unsigned char>(text[i]);
    size_t len = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
    // Counts the bytes really present, stopping at the end of the text or at a byte that is no
    // continuation. E2 82 41 is a cut-off sequence: k reaches 2 of 3, so i moves on by one byte
    // only and the three bytes count as three characters.
    size_t k = 1;
    while (k < len && i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80) ++k;
    i += k == len ? len : 1;
  }
  return n;
}

// [SECTION] creation
TextField* TextField::textFieldWithPlaceHolder(const std::string& placeholder, const std::string& fontName,
                                               float fontSize) {
  return textFieldWithPlaceHolder(placeholder, Size(0, 0), TextHAlignment::LEFT, fontName, fontSize);
}

TextField* TextField::textFieldWithPlaceHolder(const std::string& placeholder, const Size& dimensions,
                                               TextHAlignment alignment, const std::string& fontName,
                                               float fontSize) {
  auto* field = new TextField();
  if (!field->initWithPlaceHolder(placeholder, dimensions, alignment, fontName, fontSize)) {
    delete field;
    return nullptr;
  }
  field->autorelease();
  return field;
}

TextField::TextField() = default;

// The keyboard lets go of the field in IMEDelegate's destructor, without asking anyone.
TextField::~TextField() { m_delegateOwner.release(m_pDelegate); }

bool TextField::initWithPlaceHolder(const std::string& placeholder, const Size& dimensions,
                                    TextHAlignment alignment, const std::string& fontName, float fontSize) {
  m_strPlaceHolder = placeholder;
  if (!TextLabel::initWithString(placeholder, fontName, fontSize, dimensions, alignment, TextVAlignment::TOP))
    return false;
  // The label already holds the placeholder; this gives it the placeholder's colour, or shows the
  // typed text if there is some.
  showCurrentText();
  return true;
}

// [SECTION] text
void TextField::showCurrentText() {
  // The setString calls must name TextLabel: the field's own setString would store the placeholder
  // as typed text and call back into this method without end.
  if (m_strInputText.empty()) {
    TextLabel::setColor(m_tColorSpaceHolder);
    TextLabel::setString(m_strPlaceHolder);
  } else {
    TextLabel::setColor(m_tTextColor);
    TextLabel::setString(m_strInputText);
  }
}

// Replaces the typed text without asking the delegate; an empty string brings the placeholder
// back.
void TextField::setString(const std::string& text) {
  m_strInputText = text;
  showCurrentText();
}

void TextField::setPlaceHolder(const std::string& text) {
  m_strPlaceHolder = text;
  showCurrentText();
}

void TextField::setColorSpaceHolder(const Color3B& color) {
  m_tColorSpaceHolder = color;
  showCurrentText();
}

void TextField::setTextColor(const Color3B& color) {
  m_tTextColor = color;
  showCurrentText();
}

// Counts typed text only, so the result is 0 while the placeholder shows.
int TextField::getCharCount() const { return utf8CharCount(m_strInputText); }

// [SECTION] delegate
void TextField::setDelegate(TextFieldDelegate* delegate) { m_delegateOwner.replace(m_pDelegate, delegate); }

namespace {
// Keeps the field alive and its delegate from being destroyed while one delegate call runs.
template <typename Ask>
bool askDelegate(TextField* field, TextFieldDelegate* delegate, DelegateOwner& owner, Ask&& ask) {
  // Without a delegate the answer is false, which lets the default action go ahead.
  if (!delegate) return false;
  // Declared before `call` so that it is destroyed after it: `owner` is a member of the field and
  // must still exist when `call` ends.
  RefPtr<TextField> keep(field);
  DelegateOwner::Call call(owner);
  return ask(delegate);
}
}  // namespace

// [SECTION] keyboard
bool TextField::attachWithIME() {
  // The hold inside askDelegate ends as soon as the delegate returns; this one lasts until the
  // base class has finished with the field.
  RefPtr<TextField> keep(this);
  return IMEDelegate::attachWithIME();
}

bool TextField::detachWithIME() {
  RefPtr<TextField> keep(this);
  return IMEDelegate::detachWithIME();
}

// The delegate's answer is inverted: true means it refuses the keyboard. With no delegate,
// attaching is allowed.
bool TextField::canAttachWithIME() {
  return !askDelegate(this, m_pDelegate, m_delegateOwner,
                      [this](TextFieldDelegate* d) { return d->onTextFieldAttachWithIME(this); });
}

bool TextField::canDetachWithIME() {
  return !askDelegate(this, m_pDelegate, m_delegateOwner,
                      [this](TextFieldDelegate* d) { return d->onTextFieldDetachWithIME(this); });
}

void TextField::insertText(const char* text, size_t length) {
  if (!text || length == 0) return;
  RefPtr<TextField> keep(this);
  std::string typed(text, length);
  // Only the part before the first line end is inserted: "ab\ncd" offers "ab", then "\n", and "cd"
  // is dropped. A lone "\n" skips the insertion step.
  size_t lineEnd = typed.find('\n');
  std::string inserted = lineEnd == std::string::npos ? typed : typed.substr(0, lineEnd);
  if (!inserted.empty()) {
    bool skip = askDelegate(this, m_pDelegate, m_delegateOwner, [&](TextFieldDelegate* d) {
      return d->onTextFieldInsertText(this, inserted.c_str(), static_cast<int>(inserted.size()));
    });
    if (!skip) {
      // Appends to the text as it stands after the delegate call, so a change the delegate made
      // through setString is kept.
      m_strInputText += inserted;
      showCurrentText();
    }
  }
  if (lineEnd == std::string::npos) return;
  // The line end itself is offered too: a delegate that takes it keeps the keyboard open.
  bool keepOpen = askDelegate(this, m_pDelegate, m_delegateOwner,
                              [this](TextFieldDelegate* d) { return d->onTextFieldInsertText(this, "\n", 1); });
  // The line end is never added to the text here, whatever the delegate answers. With no delegate
  // the keyboard is asked to close.
  if (!keepOpen) detachWithIME();
}

void TextField::deleteBackward() {
  if (m_strInputText.empty()) return;
  RefPtr<TextField> keep(this);
  // The delegate is shown the bytes of the whole last character, and n is their number, not a
  // count of characters.
  size_t n = lastUtf8CharLength(m_strInputText);
  std::string deleted = m_strInputText.substr(m_strInputText.size() - n);
  bool skip = askDelegate(this, m_pDelegate, m_delegateOwner, [&](TextFieldDelegate* d) {
    return d->onTextFieldDeleteBackward(this, deleted.c_str(), static_cast<int>(n));
  });
  if (skip) return;
  // The input may have changed inside the delegate: delete from what is there now.
  m_strInputText.erase(m_strInputText.size() - lastUtf8CharLength(m_strInputText));
  // Brings the placeholder back when the last character has gone. If the delegate emptied the text
  // itself, the length was 0 and nothing was erased.
  showCurrentText();
}

void TextField::draw(const AffineTransform& nodeToWorld) {
  // A delegate that returns true replaces the label's drawing for this call.
  if (askDelegate(this, m_pDelegate, m_delegateOwner,
                  [this](TextFieldDelegate* d) { return d->onDraw(this); }))
    return;
  TextLabel::draw(nodeToWorld);
}

}  // namespace engine
