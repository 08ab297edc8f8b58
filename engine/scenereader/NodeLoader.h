// NodeLoader: makes the nodes of one kind of a scene file and sets their properties.
//
// The reader picks a loader for each element: the loader of its `class` attribute when it has
// one (a custom class registered in the NodeLoaderLibrary), else the loader of the element's
// kind. A custom class's loader derives from the loader of its kind (a custom layer's loader is a
// LayerLoader) and overrides createNode to make its own class; the properties are then the
// kind's.
//
// NodeLoader itself is the kind "Node" (element <Node>) with the properties every kind has:
//   position="x,y"  anchor="x,y"  size="w,h"  scale="s" or "sx,sy"  rotation="degrees"
//   visible="true|false"  tag="int"  z="int"  ignoreAnchor="true|false"
//   color="r,g,b" and opacity="0..255" (only for nodes with a colour, RGBAProtocol)
// Thread safety: GL thread only.
#pragma once

#include "engine/base/Ref.h"
#include "engine/scenereader/SceneSelectors.h"

namespace engine {

class Node;
class SceneAttributes;
class SceneReader;

class NodeLoader : public Ref {
 public:
  // A new loader, autoreleased.
  static NodeLoader* loader();

  // The element name of this loader's kind.
  virtual const char* kind() const { return "Node"; }
  // A new node of this loader's class (autoreleased), or null, which fails the read.
  virtual Node* createNode(Node* parent, SceneReader* reader);
  // Sets the properties of `node` from `attrs`; false (with the error recorded in `attrs`) when a
  // value is malformed or the node is not of this kind. Subclasses set their own first when
  // they re-initialise the node (sprites), then call the base.
  virtual bool applyProperties(Node* node, Node* parent, SceneAttributes& attrs, SceneReader* reader);
  // A menu item selector for `node`; false when this kind takes none (the read then fails).
  virtual bool setMenuSelector(Node* node, Ref* target, MenuSelector selector) { return false; }
  // A control selector for `node` with its control events; false when this kind takes none.
  virtual bool setControlSelector(Node* node, Ref* target, ControlSelector selector, unsigned int events) {
    return false;
  }
  // Whether elements of this kind may hold child elements.
  virtual bool acceptsChildren() const { return true; }
};

}  // namespace engine
