// Loaders of the menu item kinds. Every item takes a selector (selector="name", resolved on its
// target: the item's handler) and enabled="true|false", then the properties of every node.
//
//   <MenuItem>       a plain item (its size is the file's `size`; child nodes show it)
//   <MenuItemImage>  pictures: normal="file" selected="file" disabled="file" (files through
//                    the search paths; selected and disabled may be left out), or frames of a
//                    sheet: sheet="path.plist" normalFrame="name" selectedFrame="name"
//                    disabledFrame="name"; a missing frame is reported with the tag "load lyt"
//   <MenuItemLabel>  a TTF label made from text="..." font fontSize dimensions hAlign vAlign
// Thread safety: GL thread only.
#pragma once

#include "engine/scenereader/NodeLoader.h"

namespace engine {

class MenuItemLoader : public NodeLoader {
 public:
  static MenuItemLoader* loader();  // autoreleased

  const char* kind() const override { return "MenuItem"; }
  Node* createNode(Node* parent, SceneReader* reader) override;
  bool applyProperties(Node* node, Node* parent, SceneAttributes& attrs, SceneReader* reader) override;
  bool setMenuSelector(Node* node, Ref* target, MenuSelector selector) override;
};

class MenuItemImageLoader : public MenuItemLoader {
 public:
  static MenuItemImageLoader* loader();  // autoreleased

  const char* kind() const override { return "MenuItemImage"; }
  Node* createNode(Node* parent, SceneReader* reader) override;
  bool applyProperties(Node* node, Node* parent, SceneAttributes& attrs, SceneReader* reader) override;
};

class MenuItemLabelLoader : public MenuItemLoader {
 public:
  static MenuItemLabelLoader* loader();  // autoreleased

  const char* kind() const override { return "MenuItemLabel"; }
  Node* createNode(Node* parent, SceneReader* reader) override;
  bool applyProperties(Node* node, Node* parent, SceneAttributes& attrs, SceneReader* reader) override;
};

}  // namespace engine
