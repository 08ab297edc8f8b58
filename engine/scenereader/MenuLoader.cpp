/*
 * Creates menus and sets their enabled flag, then continues through LayerLoader for touchEnabled
 * and NodeLoader for the common properties. A node that is not a Menu is refused before anything
 * is set on it.
 */
#include "engine/scenereader/MenuLoader.h"

#include "engine/2d/Menu.h"
#include "engine/scenereader/SceneAttributes.h"

namespace engine {

MenuLoader* MenuLoader::loader() {
  auto* l = new MenuLoader();
  l->autorelease();
  return l;
}

Node* MenuLoader::createNode(Node* parent, SceneReader* reader) { return Menu::create(); }

bool MenuLoader::applyProperties(Node* node, Node* parent, SceneAttributes& attrs, SceneReader* reader) {
  auto* menu = dynamic_cast<Menu*>(node);
  if (!menu) {
    attrs.fail(SceneAttr::Class, "makes a node that is not a menu");
    return false;
  }
  if (auto v = attrs.boolean(SceneAttr::Enabled)) menu->setEnabled(*v);
  return LayerLoader::applyProperties(node, parent, attrs, reader);
}

}  // namespace engine
