// Scene: the root of a node tree the director runs. Its content size is the window size and
// its position places its lower-left corner.
// Thread safety: GL thread only.
#pragma once

#include "engine/2d/Node.h"

namespace engine {

class Scene : public Node {
 public:
  static Scene* create();  // autoreleased; null when init fails
  Scene();
  bool init() override;
};

}  // namespace engine
