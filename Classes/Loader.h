// Loader: reads the game's scene files with the game's custom classes registered.
// Thread safety: GL thread only.
#pragma once

#include <string>

namespace engine {
class Node;
}

class Loader {
 public:
  // The root node of the scene file (autoreleased), read with the engine's node kinds and the
  // class "WebViewLayer"; null when the file cannot be read (logged with the file and the place).
  static engine::Node* load(const std::string& path);
};
