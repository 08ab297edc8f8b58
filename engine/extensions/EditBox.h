// EditBox: a one-line input box. The box is the node the game places; the editing itself is done
// by its platform implementation (EditBoxImpl), which on this machine is the host's keyboard
// stand-in (the IMEDispatcher): a tap on the box (a touch that begins and ends on it) opens the
// keyboard, typed UTF-8 text is appended, the delete key removes the last whole character, and a
// line end (the return key) closes it. The text, or the placeholder while it is empty, is shown
// in a TextLabel inside the box.
//
// The box owns its EditBoxDelegate: a new one destroys the old through its virtual destructor
// (not when it is the same object) and is handed to the implementation; the box's destruction
// destroys it too. The delegate hears editing begin and end, each text change and the return
// key. A delegate replaced from inside one of its own calls is destroyed when that call returns.
// Thread safety: GL thread only.
#pragma once

#include "engine/2d/Layer.h"
#include "engine/2d/TextLabel.h"
#include "engine/base/DelegateOwner.h"
#include "engine/base/IMEDispatcher.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class EditBox;

class EditBoxDelegate {
 public:
  virtual ~EditBoxDelegate();
  virtual void editBoxEditingDidBegin(EditBox* editBox) {}
  virtual void editBoxEditingDidEnd(EditBox* editBox) {}
  virtual void editBoxTextChanged(EditBox* editBox, const std::string& text) {}
  virtual void editBoxReturn(EditBox* editBox) = 0;
};

// The platform side of an edit box.
class EditBoxImpl {
 public:
  explicit EditBoxImpl(EditBox* box) : m_pEditBox(box) {}
  virtual ~EditBoxImpl() = default;
  virtual bool initWithSize(const Size& size) = 0;
  virtual void setFont(const std::string& name, float size) = 0;
  virtual void setFontColor(const Color3B& color) = 0;
  virtual void setPlaceHolder(const std::string& text) = 0;
  virtual void setPlaceholderFontColor(const Color3B& color) = 0;
  virtual void setMaxLength(int maxLength) = 0;
  virtual int getMaxLength() const = 0;
  virtual void setText(const std::string& text) = 0;
  virtual const std::string& getText() const = 0;
  virtual void setTextAlignment(TextHAlignment alignment) = 0;
  virtual void setContentSize(const Size& size) = 0;
  virtual void openKeyboard() = 0;
  virtual void closeKeyboard() = 0;
  virtual bool isEditing() const = 0;
  // Not owned: the box owns the delegate and hands it over at each change.
  virtual void setDelegate(EditBoxDelegate* delegate) { m_pDelegate = delegate; }
  EditBoxDelegate* getDelegate() const { return m_pDelegate; }

 protected:
  EditBox* m_pEditBox;
  EditBoxDelegate* m_pDelegate = nullptr;
};

class EditBox : public Layer {
 public:
  // Autoreleased; `background` (may be null) is stretched over the box.
  static EditBox* create(const Size& size, Node* background = nullptr);
  EditBox();
  ~EditBox() override;
  bool initWithSizeAndBackground(const Size& size, Node* background);

  void setText(const std::string& text);
  const std::string& getText() const;
  void setPlaceHolder(const std::string& text);
  void setFont(const std::string& name, float size);
  void setFontColor(const Color3B& color);
  void setPlaceholderFontColor(const Color3B& color);
  // In characters; 0 or less: no limit.
  void setMaxLength(int maxLength);
  int getMaxLength() const;
  // Hands the alignment to the implementation, when there is one.
  void setTextAlignment(TextHAlignment alignment);

  // Owned; null: none. See the header comment.
  void setDelegate(EditBoxDelegate* delegate);
  EditBoxDelegate* getDelegate() const { return m_pDelegate; }
  EditBoxImpl* getImpl() const { return m_pImpl.get(); }

  void openKeyboard();
  void closeKeyboard();
  bool isEditing() const;

  void setContentSize(const Size& size) override;
  bool ccTouchBegan(Touch* touch, Event* event) override;
  void ccTouchEnded(Touch* touch, Event* event) override;
  void ccTouchCancelled(Touch* touch, Event* event) override {}
  void onExit() override;

  // Runs a delegate call with the box kept alive and the delegate kept until the call returns.
  template <typename Call>
  void callDelegate(Call&& call) {
    EditBoxDelegate* d = m_pDelegate;
    if (!d) return;
    RefPtr<EditBox> keep(this);
    DelegateOwner::Call running(m_owner);
    call(d);
  }

 protected:
  bool isTouchInside(Touch* touch);

  std::unique_ptr<EditBoxImpl> m_pImpl;
  EditBoxDelegate* m_pDelegate = nullptr;  // owned, through m_owner
  Node* m_pBackground = nullptr;
  DelegateOwner m_owner;
};

// The host's implementation: the keyboard stand-in and a TextLabel.
class EditBoxImplHost : public EditBoxImpl, public IMEDelegate {
 public:
  explicit EditBoxImplHost(EditBox* box) : EditBoxImpl(box) {}
  ~EditBoxImplHost() override;
  bool initWithSize(const Size& size) override;
  void setFont(const std::string& name, float size) override;
  void setFontColor(const Color3B& color) override;
  void setPlaceHolder(const std::string& text) override;
  void setPlaceholderFontColor(const Color3B& color) override;
  void setMaxLength(int maxLength) override { m_nMaxLength = maxLength; }
  int getMaxLength() const override { return m_nMaxLength; }
  void setText(const std::string& text) override;
  const std::string& getText() const override { return m_strText; }
  void setTextAlignment(TextHAlignment alignment) override;
  TextHAlignment getTextAlignment() const { return m_eAlignment; }
  void setContentSize(const Size& size) override;
  void openKeyboard() override { attachWithIME(); }
  void closeKeyboard() override { detachWithIME(); }
  bool isEditing() const override { return isAttachedWithIME(); }
  TextLabel* getLabel() const { return m_pLabel; }

 protected:
  bool canAttachWithIME() override { return true; }
  void didAttachWithIME() override;
  bool canDetachWithIME() override { return true; }
  void didDetachWithIME() override;
  void insertText(const char* text, size_t length) override;
  void deleteBackward() override;
  void refreshLabel();

  TextLabel* m_pLabel = nullptr;  // a child of the box
  std::string m_strText;
  std::string m_strPlaceHolder;
  Color3B m_tFontColor{255, 255, 255};
  Color3B m_tPlaceholderColor{127, 127, 127};
  TextHAlignment m_eAlignment = TextHAlignment::LEFT;
  int m_nMaxLength = 0;
};

}  // namespace engine
