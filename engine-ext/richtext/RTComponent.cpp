/*
 * Builds autoreleased components that copy the tag text, so the caller's buffer may go afterwards,
 * and formats one as a single line of text.
 */
#include "engine-ext/richtext/RTComponent.h"

#include <cstdio>

namespace Engine {

RTComponent* RTComponent::componentWithTag(const char* tag, const RTRange& range, const RTAttributes& attributes) {
  auto* c = new RTComponent();
  c->initWithTag(tag, range, attributes);
  c->autorelease();
  return c;
}

bool RTComponent::initWithTag(const char* tag, const RTRange& range, const RTAttributes& attributes) {
  m_strTag = tag ? tag : "";
  m_tRange = range;
  m_vecAttributes = attributes;
  return true;
}

std::string RTComponent::description() const {
  // Two int32 values need at most 26 characters here, so 48 bytes cannot truncate them.
  char range[48];
  std::snprintf(range, sizeof range, "[%d, %d]", m_tRange.location, m_tRange.length);
  std::string s = "tag: " + m_strTag + ", range: " + range + ", attributes: ";
  for (const auto& a : m_vecAttributes) s += "[" + a.first + ", " + a.second + "], ";
  return s;
}

}  // namespace Engine
