// MenuLoader: the kind "Menu" (element <Menu>), a layer of menu items.
//
// A new menu covers the window with its origin at the window's centre (Menu::init); scene files
// usually set position="0,0". Properties: those of a layer (LayerLoader) and enabled="true|false".
// Its child elements are usually menu items (only they take touches), other nodes are drawn.
// Thread safety: GL thread only.
#pragma once

#include "engine/scenereader/LayerLoader.h"

namespace engine {

class MenuLoader : public LayerLoader {
 public:
  static MenuLoader* loader();  // autoreleased

  const char* kind() const override { return "Menu"; }
  Node* createNode(Node* parent, SceneReader* reader) override;
  bool applyProperties(Node* node, Node* parent, SceneAttributes& attrs, SceneReader* reader) override;
};

}  // namespace engine
