// LabelProtocol: the text interface every kind of label shares (TTF labels, label menu items),
// so code that only shows a text does not need to know which label it has.
// Thread safety: GL thread only.
#pragma once

#include <string>

namespace engine {

class LabelProtocol {
 public:
  virtual ~LabelProtocol() = default;
  virtual void setString(const std::string& text) = 0;
  virtual const std::string& getString() const = 0;
};

}  // namespace engine
