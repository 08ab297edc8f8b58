// JSEditBoxDelegate: an edit box's delegate served by a script object: "editBoxEditingDidBegin"
// (box), "editBoxEditingDidEnd"(box), "editBoxTextChanged"(box, text) and "editBoxReturn"(box),
// each when the object defines it and the box has a script object; answers are not used. Made
// by the script method `setDelegate` of edit boxes, then owned by the box.
// Thread safety: GL thread only.
#pragma once

#include "engine-ext/script/ScriptDelegate.h"
#include "engine/extensions/EditBox.h"

namespace engine::jsb {

class JSEditBoxDelegate : public EditBoxDelegate, public ScriptDelegate {
 public:
  JSEditBoxDelegate(JSContext* cx, JS::HandleObject object) : ScriptDelegate(cx, object) {}
  void editBoxEditingDidBegin(EditBox* box) override;
  void editBoxEditingDidEnd(EditBox* box) override;
  void editBoxTextChanged(EditBox* box, const std::string& text) override;
  void editBoxReturn(EditBox* box) override;

 private:
  void forward(EditBox* box, const char* name, const std::string* text);
};

// Defines `setDelegate` on the edit box's script prototype (read-only, permanent).
void registerEditBoxDelegateMethods(JSContext* cx, JS::HandleObject global);

}  // namespace engine::jsb
