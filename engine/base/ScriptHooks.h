// ScriptHooks: the points where engine objects tell the script layer about their life and input.
//
// The engine does not depend on the script host; the script layer installs these function
// pointers when it starts (all null by default: nothing is forwarded).
// Thread safety: GL thread only.
#pragma once

#include "engine/base/Touch.h"

#include <vector>

namespace engine {

class Layer;
class Node;

enum class NodeEvent { Enter, Exit, EnterTransitionDidFinish, ExitTransitionDidStart, Cleanup };

struct ScriptHooks {
  // After the node's own handling of the event.
  static void (*nodeEvent)(Node* node, NodeEvent event);
  // A layer's default one-touch handler asks the script handler of the layer.
  // Returns -1 when the layer has no script touch handler, else 0 or 1 (began: refuse/claim).
  static int (*layerTouch)(Layer* layer, TouchPhase phase, Touch* touch, Event* event);
  // The same for the all-at-once mode; -1 when the layer has no script touch handler.
  static int (*layerTouches)(Layer* layer, TouchPhase phase, const std::vector<Touch*>& touches, Event* event);
  // A native object that is not a Ref (a widget's delegate) is being destroyed, by its own
  // address as the script layer links it: a script object made for it must forget it.
  static void (*plainObjectDestroyed)(const void* native);
};

}  // namespace engine
