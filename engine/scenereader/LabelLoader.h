// LabelLoader: the kind "Label" (element <Label>), the engine's TTF label (TextLabel).
//
// Properties, set before the common ones (the text sets the label's size):
//   text="..."  font="font name"  fontSize="points" (positive)  dimensions="w,h"
//   hAlign="left|center|right"  vAlign="top|center|bottom"
// then flipX, flipY and the properties of every node.
// Thread safety: GL thread only.
#pragma once

#include "engine/scenereader/NodeLoader.h"

namespace engine {

class TextLabel;

class LabelLoader : public NodeLoader {
 public:
  static LabelLoader* loader();  // autoreleased

  const char* kind() const override { return "Label"; }
  Node* createNode(Node* parent, SceneReader* reader) override;
  bool applyProperties(Node* node, Node* parent, SceneAttributes& attrs, SceneReader* reader) override;

  // The label properties alone (also for the labels of menu items). False on a malformed value.
  static bool applyLabelProperties(TextLabel* label, SceneAttributes& attrs);
};

}  // namespace engine
