// SpriteLoader: the kind "Sprite" (element <Sprite>).
//
// The picture, set before the other properties (it re-initialises the sprite), is one of:
//   file="path"                    a picture file (root path + path, through the search paths);
//                                  a missing file shows the white replacement and is reported
//                                  ("Not Find Png"), as for every sprite
//   sheet="path.plist" frame="name"  a frame of a sprite sheet, the sheet loaded into the
//                                  sprite-frame cache once per reader; a frame the sheet lacks is
//                                  reported through the director's error hook with the tag
//                                  "load lyt" and leaves the sprite without a picture
//   frame="name"                   a frame already in the sprite-frame cache (reported likewise)
// An empty frame name gives no picture and no report. Then: flipX, flipY ("true|false") and the
// properties of every node.
// Thread safety: GL thread only.
#pragma once

#include "engine/scenereader/NodeLoader.h"

namespace engine {

class SpriteLoader : public NodeLoader {
 public:
  static SpriteLoader* loader();  // autoreleased

  const char* kind() const override { return "Sprite"; }
  Node* createNode(Node* parent, SceneReader* reader) override;
  bool applyProperties(Node* node, Node* parent, SceneAttributes& attrs, SceneReader* reader) override;
  bool acceptsChildren() const override { return true; }
};

}  // namespace engine
