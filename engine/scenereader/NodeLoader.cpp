/*
 * Creates plain nodes and applies the properties shared by all kinds; the other loaders end their
 * own applyProperties here. An absent attribute leaves the node's current value alone. A malformed
 * one is skipped while the rest are still applied, and the final ok() turns any recorded error
 * into a false result.
 */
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
  Size size;
  if (attrs.size(SceneAttr::Size, &size)) node->setContentSize(size);
  if (auto v = attrs.boolean(SceneAttr::IgnoreAnchor)) node->ignoreAnchorPointForPosition(*v);
  Vec2 point;
  if (attrs.vec2(SceneAttr::Anchor, &point)) node->setAnchorPoint(point);
  if (attrs.vec2(SceneAttr::Position, &point)) node->setPosition(point);
  if (const char* s = attrs.text(SceneAttr::Scale)) {
    // One number scales both axes, a pair each axis.
    float both = 0;
    // The comma picks the parser: "2" scales both axes by 2, while "2,0.5" gives x 2 and y 0.5.
    if (std::strchr(s, ',')) {
      if (attrs.vec2(SceneAttr::Scale, &point)) node->setScale(point.x, point.y);
    } else if (attrs.number(SceneAttr::Scale, &both)) {
      node->setScale(both);
    }
  }
  float rotation = 0;
  if (attrs.number(SceneAttr::Rotation, &rotation)) node->setRotation(rotation);
  if (auto v = attrs.boolean(SceneAttr::Visible)) node->setVisible(*v);
  int whole = 0;
  if (attrs.integer(SceneAttr::Tag, &whole)) node->setTag(whole);
  if (attrs.integer(SceneAttr::Z, &whole)) node->setLocalZOrder(whole);

  // The cast happens only when one of the two is present, so nodes without a colour load normally
  // otherwise.
  if (attrs.has(SceneAttr::Color) || attrs.has(SceneAttr::Opacity)) {
    auto* rgba = dynamic_cast<RGBAProtocol*>(node);
    if (!rgba) {
      // When both attributes are present the message names the colour.
      attrs.fail(attrs.has(SceneAttr::Color) ? SceneAttr::Color : SceneAttr::Opacity, "is set on a node without a colour");
      return false;
    }
    if (auto v = attrs.color(SceneAttr::Color)) rgba->setColor(*v);
    if (auto v = attrs.byte(SceneAttr::Opacity)) rgba->setOpacity(*v);
  }
  return attrs.ok();
}

}  // namespace engine
