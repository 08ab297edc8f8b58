/*
 * Creates plain layers and applies touchEnabled before NodeLoader sets the common properties. A
 * custom layer's loader can inherit applyProperties and replace only createNode, so the node's
 * type is checked at run time.
 */
#include "engine/scenereader/LayerLoader.h"

#include "engine/2d/Layer.h"
#include "engine/scenereader/SceneAttributes.h"

namespace engine {

LayerLoader* LayerLoader::loader() {
  auto* l = new LayerLoader();
  l->autorelease();
  return l;
}

Node* LayerLoader::createNode(Node* parent, SceneReader* reader) { return Layer::create(); }

bool LayerLoader::applyProperties(Node* node, Node* parent, SceneAttributes& attrs, SceneReader* reader) {
  auto* layer = dynamic_cast<Layer*>(node);
  if (!layer) {
    attrs.fail(SceneAttr::Class, "makes a node that is not a layer");
    return false;
  }
  if (auto v = attrs.boolean(SceneAttr::TouchEnabled)) layer->setTouchEnabled(*v);
  return NodeLoader::applyProperties(node, parent, attrs, reader);
}

}  // namespace engine
