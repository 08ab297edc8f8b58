// JSTextFieldDelegate: a text field's delegate served by a script object. Each of the five
// callbacks calls the object's function of the same name when the object defines it and the
// field has a script object: "onTextFieldAttachWithIME", "onTextFieldDetachWithIME" and
// "onDraw" with (field); "onTextFieldInsertText" and "onTextFieldDeleteBackward" with (field,
// text, length), the text made from exactly `length` bytes of UTF-8 (a malformed sequence
// becomes U+FFFD). The callback answers true, so the field skips its default, when the function
// was called and its answer converts to a non-zero unsigned 32-bit integer; anything else
// (no function, no script object, a zero or unconvertible answer, a thrown error, which goes
// to the script host's error reporter) answers false. Made by the script method `setDelegate`
// of text fields, then owned by the field.
// Thread safety: GL thread only.
#pragma once

#include "engine-ext/script/ScriptDelegate.h"
#include "engine/2d/TextField.h"

namespace engine::jsb {

class JSTextFieldDelegate : public TextFieldDelegate, public ScriptDelegate {
 public:
  JSTextFieldDelegate(JSContext* cx, JS::HandleObject object) : ScriptDelegate(cx, object) {}
  bool onTextFieldAttachWithIME(TextField* sender) override;
  bool onTextFieldDetachWithIME(TextField* sender) override;
  bool onTextFieldInsertText(TextField* sender, const char* text, int length) override;
  bool onTextFieldDeleteBackward(TextField* sender, const char* text, int length) override;
  bool onDraw(TextField* sender) override;

 private:
  // Whether the function was called; `answer` is what the callback answers.
  bool JSDelegate(TextField* field, const char* name, bool* answer);
  bool JSDelegate(TextField* field, const char* name, const char* text, int length, bool* answer);
  bool answerOf(CallResult result, JS::HandleValue rval, bool* answer);
};

// Defines `setDelegate` on the text field's script prototype (read-only, permanent).
void registerTextFieldDelegateMethods(JSContext* cx, JS::HandleObject global);

}  // namespace engine::jsb
