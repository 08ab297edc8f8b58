// LabelAtlas: a text drawn from a character-map picture (a grid of equal tiles, the character
// `startChar` first, then the following byte values row by row), one quad per byte, one draw
// call. Bytes outside the map take their place in the line but draw nothing.
// Thread safety: GL thread only.
#pragma once

#include "engine/2d/AtlasNode.h"
#include "engine/2d/LabelProtocol.h"

#include <string>

namespace engine {

class LabelAtlas : public AtlasNode, public LabelProtocol {
 public:
  // Tiles of itemWidth x itemHeight points. Autoreleased; null when the map does not load.
  static LabelAtlas* create(const std::string& text, const std::string& charMapFile, unsigned itemWidth,
                            unsigned itemHeight, unsigned startChar);
  bool initWithString(const std::string& text, const std::string& charMapFile, unsigned itemWidth,
                      unsigned itemHeight, unsigned startChar);

  // The content size becomes (bytes x item width, item height).
  void setString(const std::string& text) override;
  const std::string& getString() const override { return m_strText; }
  void updateAtlasValues() override;

 private:
  std::string m_strText;
  unsigned m_uMapStartChar = 0;
};

}  // namespace engine
