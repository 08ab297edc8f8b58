// Engine::RTComponent: one tag of a rich text: its name, its attributes as written and the plain
// text it covers. Thread safety: GL thread only (an engine object).
#pragma once

#include "engine-ext/richtext/RTRange.h"
#include "engine-ext/richtext/RichTextMarkup.h"
#include "engine/base/BlockRecycler.h"
#include "engine/base/Ref.h"

#include <string>

namespace Engine {

class RTComponent : public engine::Ref {
 public:
  // A label makes one a tag each time its text is set and drops the previous ones: their blocks
  // are recycled.
  ENGINE_RECYCLED_BLOCKS(RTComponent, 1024)

  // Autoreleased. An absent tag is the empty text.
  static RTComponent* componentWithTag(const char* tag, const RTRange& range, const RTAttributes& attributes);
  bool initWithTag(const char* tag, const RTRange& range, const RTAttributes& attributes);
  // "tag: font, range: [1, 2], attributes: [color, red], " (for logs).
  std::string description() const;

  std::string m_strTag;
  RTAttributes m_vecAttributes;
  RTRange m_tRange;
};

}  // namespace Engine
