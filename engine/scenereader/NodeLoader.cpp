#include "engine/scenereader/NodeLoader.h"

#include "engine/2d/Node.h"
#include "engine/2d/NodeRGBA.h"
#include "engine/scenereader/SceneAttributes.h"

#include <cstring>

namespace engine {

NodeLoader* NodeLoader::loader() {
  auto* l = new NodeLoader();
  l->autorelease();
  return l;
}

Node* NodeLoader::createNode(Node* parent, SceneReader* reader) { return Node::create(); }

bool NodeLoader::applyProperties(Node* node, Node* parent, SceneAttributes& attrs, SceneReader* reader) {
  if (auto v = attrs.size(SceneAttr::Size)) node->setContentSize(*v);
  if (auto v = attrs.boolean(SceneAttr::IgnoreAnchor)) node->ignoreAnchorPointForPosition(*v);
  if (auto v = attrs.vec2(SceneAttr::Anchor)) node->setAnchorPoint(*v);
  if (auto v = attrs.vec2(SceneAttr::Position)) node->setPosition(*v);
  if (const char* s = attrs.text(SceneAttr::Scale)) {
    // One number scales both axes, a pair each axis.
    double plain = 0;
    const char* end = nullptr;
    if (scene_detail::parsePlainUntil(s, '\0', &plain, &end)) {
      node->setScale(static_cast<float>(plain));
    } else if (std::strchr(s, ',')) {
      if (auto v = attrs.vec2(SceneAttr::Scale)) node->setScale(v->x, v->y);
    } else if (auto v = attrs.number(SceneAttr::Scale)) {
      node->setScale(*v);
    }
  }
  if (auto v = attrs.number(SceneAttr::Rotation)) node->setRotation(*v);
  if (auto v = attrs.boolean(SceneAttr::Visible)) node->setVisible(*v);
  if (auto v = attrs.integer(SceneAttr::Tag)) node->setTag(*v);
  if (auto v = attrs.integer(SceneAttr::Z)) node->setLocalZOrder(*v);

  if (attrs.has(SceneAttr::Color) || attrs.has(SceneAttr::Opacity)) {
    auto* rgba = dynamic_cast<RGBAProtocol*>(node);
    if (!rgba) {
      attrs.fail(attrs.has(SceneAttr::Color) ? SceneAttr::Color : SceneAttr::Opacity, "is set on a node without a colour");
      return false;
    }
    if (auto v = attrs.color(SceneAttr::Color)) rgba->setColor(*v);
    if (auto v = attrs.byte(SceneAttr::Opacity)) rgba->setOpacity(*v);
  }
  return attrs.ok();
}

}  // namespace engine
