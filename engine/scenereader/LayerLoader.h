// LayerLoader: the kind "Layer" (element <Layer>), the usual base of a custom class's loader.
//
// Properties: those of every node (NodeLoader) and touchEnabled="true|false". A new layer has
// the full window's size, as Layer::init gives it, unless the file sets `size`.
// Thread safety: GL thread only.
#pragma once

#include "engine/scenereader/NodeLoader.h"

namespace engine {

class LayerLoader : public NodeLoader {
 public:
  static LayerLoader* loader();  // autoreleased

  const char* kind() const override { return "Layer"; }
  Node* createNode(Node* parent, SceneReader* reader) override;
  bool applyProperties(Node* node, Node* parent, SceneAttributes& attrs, SceneReader* reader) override;
};

}  // namespace engine
