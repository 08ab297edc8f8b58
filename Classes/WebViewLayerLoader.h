// WebViewLayerLoader: the scene-file reader's loader of the custom class "WebViewLayer" (a layer).
// Thread safety: GL thread only.
#pragma once

#include "engine/scenereader/LayerLoader.h"

class WebViewLayerLoader : public engine::LayerLoader {
 public:
  // A new loader, autoreleased.
  static WebViewLayerLoader* loader();
  engine::Node* createNode(engine::Node* parent, engine::SceneReader* reader) override;
};
