// NodeLoaderListener: told when a node of a scene file has been read whole (its properties, its
// children and their members and selectors).
//
// A node that implements it is told about itself; the owner-side listener given to the reader
// is told about the root, last of all.
// Thread safety: GL thread only.
#pragma once

namespace engine {

class Node;
class NodeLoader;

class NodeLoaderListener {
 public:
  virtual ~NodeLoaderListener() = default;
  virtual void onNodeLoaded(Node* node, NodeLoader* loader) = 0;
};

}  // namespace engine
