// TextField: a TTF text label that takes typed text from the keyboard (the IMEDispatcher).
//
// The field shows its input text, or its placeholder (in the placeholder colour) while the input
// is empty. attachWithIME() opens the keyboard for it; while attached, typed UTF-8 text is
// appended and the delete key removes the last whole character (never part of a multi-byte one).
// A line end in typed text ends the input: the text before it is inserted, then the field
// detaches.
//
// The field's TextFieldDelegate (owned; destroyed through its virtual destructor when replaced and
// with the field) is asked first at every step: attach, detach, insert (text and its length in
// bytes), delete backward (the character about to go and its length) and draw; an answer of true
// makes the field skip its default for that step. A delegate replaced from inside one of its own
// calls is destroyed when that call returns; the field is kept alive through each call.
// Thread safety: GL thread only.
#pragma once

#include "engine/2d/TextLabel.h"
#include "engine/base/DelegateOwner.h"
#include "engine/base/IMEDispatcher.h"

#include <string>
#include <vector>

namespace engine {

class TextField;

class TextFieldDelegate {
 public:
  // Virtual: the field destroys the delegate it owns through this interface.
  virtual ~TextFieldDelegate();
  virtual bool onTextFieldAttachWithIME(TextField* sender) { return false; }
  virtual bool onTextFieldDetachWithIME(TextField* sender) { return false; }
  virtual bool onTextFieldInsertText(TextField* sender, const char* text, int length) { return false; }
  virtual bool onTextFieldDeleteBackward(TextField* sender, const char* deletedText, int length) { return false; }
  virtual bool onDraw(TextField* sender) { return false; }
};

class TextField : public TextLabel, public IMEDelegate {
 public:
  // Autoreleased; null when the label cannot be initialised.
  static TextField* textFieldWithPlaceHolder(const std::string& placeholder, const std::string& fontName,
                                             float fontSize);
  static TextField* textFieldWithPlaceHolder(const std::string& placeholder, const Size& dimensions,
                                             TextHAlignment alignment, const std::string& fontName, float fontSize);
  TextField();
  ~TextField() override;
  bool initWithPlaceHolder(const std::string& placeholder, const Size& dimensions, TextHAlignment alignment,
                           const std::string& fontName, float fontSize);

  // The input text (not the placeholder).
  void setString(const std::string& text) override;
  const std::string& getString() const override { return m_strInputText; }
  void setPlaceHolder(const std::string& text);
  const std::string& getPlaceHolder() const { return m_strPlaceHolder; }
  void setColorSpaceHolder(const Color3B& color);
  const Color3B& getColorSpaceHolder() const { return m_tColorSpaceHolder; }
  // The colour of the input text.
  void setTextColor(const Color3B& color);
  // Characters (UTF-8 sequences) of the input text.
  int getCharCount() const;

  // Owned; null: none. See the header comment.
  void setDelegate(TextFieldDelegate* delegate);
  TextFieldDelegate* getDelegate() const { return m_pDelegate; }

  void draw(const AffineTransform& nodeToWorld) override;

  // The keyboard goes on with the field after asking its delegate: the field lives until the
  // keyboard is done with it, even when its last reference goes inside the delegate's answer.
  bool attachWithIME() override;
  bool detachWithIME() override;

 protected:
  bool canAttachWithIME() override;
  void didAttachWithIME() override {}
  bool canDetachWithIME() override;
  void didDetachWithIME() override {}
  void insertText(const char* text, size_t length) override;
  void deleteBackward() override;

  void showCurrentText();

  std::string m_strInputText;
  std::string m_strPlaceHolder;
  Color3B m_tColorSpaceHolder{127, 127, 127};
  Color3B m_tTextColor{255, 255, 255};
  TextFieldDelegate* m_pDelegate = nullptr;  // owned, through m_delegateOwner
  DelegateOwner m_delegateOwner;
};

// The byte length of the last whole UTF-8 character of `text` (0 when empty). Stray continuation
// bytes count with the character they follow, or alone at the start.
size_t lastUtf8CharLength(const std::string& text);
// The number of characters of UTF-8 `text`, counted as deletion takes them (a stray byte is one).
int utf8CharCount(const std::string& text);

}  // namespace engine
