// JSB_RichTextLabelDelegate: a text label's link delegate implemented by a script object. A link
// tap calls the object's "rtLabelDidSelectLinkWithURL"(label, url) with the label's script object
// and the address, when the object defines it and the label has a script object. The label owns
// the delegate; destroying it releases the script object's root.
// Thread safety: GL thread only.
#pragma once

#include "engine-ext/script/ScriptDelegate.h"
#include "engine/2d/RichTextLabelDelegate.h"

class JSB_RichTextLabelDelegate : public engine::RichTextLabelDelegate, public engine::jsb::ScriptDelegate {
 public:
  using ScriptDelegate::ScriptDelegate;
  void rtLabelDidSelectLinkWithURL(engine::TextLabel* label, const std::string& url) override;
};
