// Delivery of engine events to scripts (implemented with the engine bindings). Used by the
// script host's ScriptEngineProtocol methods.
// Thread safety: GL thread only.
#pragma once

#include <jsapi.h>

#include <vector>

#include "engine/base/ScriptEngineManager.h"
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

// The native functions of engine.Node's "onEnter", "onExit", "onEnterTransitionDidFinish",
// "onExitTransitionDidStart", "cleanup" and "update": the delivery tells a script override
// from them, and a super call from inside an override does not run the native part twice.
template <NodeEvent E>
bool nodeEventNative(JSContext* cx, unsigned argc, JS::Value* vp);
bool nodeUpdateNative(JSContext* cx, unsigned argc, JS::Value* vp);

}  // namespace engine::jsb::events
