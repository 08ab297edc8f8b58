// RichTextLabelDelegate: told when a link of a label's rich text is tapped.
// The label that owns a delegate destroys it through the virtual destructor (a script delegate
// releases its script object there).
// Thread safety: GL thread only.
#pragma once

#include <string>

namespace engine {

class TextLabel;

class RichTextLabelDelegate {
 public:
  virtual ~RichTextLabelDelegate() = default;
  // `label` may be null (the rich-text label reports without one; the text label puts itself in).
  virtual void rtLabelDidSelectLinkWithURL(TextLabel* label, const std::string& url) {}
};

}  // namespace engine
