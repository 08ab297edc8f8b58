/*
 * Makes sprites for a scene file and gives them their picture. applyProperties settles which
 * picture source applies, refuses contradictory ones, then sets the flips and hands over to
 * NodeLoader for the common properties.
 */
#include "engine/scenereader/SpriteLoader.h"

#include "engine/2d/Sprite.h"
#include "engine/scenereader/SceneAttributes.h"
#include "engine/scenereader/SceneReader.h"

namespace engine {

SpriteLoader* SpriteLoader::loader() {
  auto* l = new SpriteLoader();
  l->autorelease();
  return l;
}

Node* SpriteLoader::createNode(Node* parent, SceneReader* reader) { return Sprite::create(); }

bool SpriteLoader::applyProperties(Node* node, Node* parent, SceneAttributes& attrs, SceneReader* reader) {
  auto* sprite = dynamic_cast<Sprite*>(node);
  if (!sprite) {
    // Reached when a custom class registered for this kind creates some other node, hence the
    // blame on the class attribute.
    attrs.fail(SceneAttr::Class, "makes a node that is not a sprite");
    return false;
  }
  auto file = attrs.string(SceneAttr::File);
  auto sheet = attrs.string(SceneAttr::Sheet);
  auto frameName = attrs.string(SceneAttr::Frame);
  if (file && (sheet || frameName)) {
    attrs.fail(SceneAttr::File, "is given together with a sprite frame");
    return false;
  }
  if (sheet && !frameName) {
    attrs.fail(SceneAttr::Sheet, "is given without a frame");
    return false;
  }
  if (file) {
    if (!sprite->initWithFile(reader->resolvePath(*file))) {
      attrs.fail(SceneAttr::File, "could not be shown (nor its replacement)");
      return false;
    }
  } else if (frameName) {
    // Without a sheet, an empty string limits the search to frames already cached. A null frame is
    // no failure: the sprite stays as created.
    if (SpriteFrame* frame = reader->spriteFrame(sheet ? *sheet : std::string(), *frameName))
      sprite->initWithSpriteFrame(frame);
  }
  if (auto v = attrs.boolean(SceneAttr::FlipX)) sprite->setFlipX(*v);
  if (auto v = attrs.boolean(SceneAttr::FlipY)) sprite->setFlipY(*v);
  return NodeLoader::applyProperties(node, parent, attrs, reader);
}

}  // namespace engine
