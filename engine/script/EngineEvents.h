// Delivery of engine events to scripts (implemented with the engine bindings). Used by the
// script host's ScriptEngineProtocol methods and the ScriptHooks it installs.
// Thread safety: GL thread only.
#pragma once

#include <vector>

#include "engine/base/ScriptHooks.h"
#include "engine/base/Touch.h"

namespace engine {
class Layer;
class Node;
}  // namespace engine

namespace engine::jsb::events {

// Calls the node's script override of the event's function; true when one ran.
bool nodeEvent(Node* node, NodeEvent event);
// Calls the node's script "update" when it overrides the native one, else Node::update.
bool nodeUpdate(Node* node, float dt);
// The layer's script touch functions ("onTouchBegan"(touch, event) ..., "onTouchesBegan"(touches,
// event) ...): -1 when the layer's script object has none, else 1 when the answer is truthy.
int layerTouch(Layer* layer, TouchPhase phase, Touch* touch, Event* event);
int layerTouches(Layer* layer, TouchPhase phase, const std::vector<Touch*>& touches, Event* event);

}  // namespace engine::jsb::events
