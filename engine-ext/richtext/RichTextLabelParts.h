// Helpers shared by the files of Engine::RichTextLabel (not part of its interface).
#pragma once

#include "engine/base/Ref.h"
#include "engine/base/EngineContext.h"

#include <string>
#include <utility>

namespace Engine::rich_text_detail {

inline float contentScale() { return engine::EngineContext::getContentScale(); }

// A link's own copy of its address (the item keeps it as its user object).
class LinkAddress : public engine::Ref {
 public:
  explicit LinkAddress(std::string address) : m_strAddress(std::move(address)) {}
  const std::string& address() const { return m_strAddress; }

 private:
  std::string m_strAddress;
};

template <typename T>
T clampValue(T v, T lo, T hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

}  // namespace Engine::rich_text_detail
