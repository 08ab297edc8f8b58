// Delivery of engine events to scripts: node events, node updates and layer touches.
//
// Node events: the engine tells the script engine after a node's own handling of onEnter,
// onExit, the two transition events and cleanup; the host then calls the script function of
// the same name when the node's script object defines one (a script subclass override). A super
// call to the native method from inside that function does nothing more (the native part has
// run); a script calling the native method directly runs the native part without re-entering
// its own override.
#include "engine/script/EngineEvents.h"

#include <jsapi.h>
#include <jsfriendapi.h>
#include <js/Array.h>
#include <js/Conversions.h>
#include <js/PropertyAndElement.h>

#include <vector>

#include "engine/2d/Layer.h"
#include "engine/2d/Node.h"
#include "engine/script/ClassBinding.h"
#include "engine/script/ScriptCall.h"
#include "engine/script/ScriptHost.h"

namespace engine::jsb {

namespace {

ScriptHost* host() { return ScriptHost::getInstance(); }

struct EventGuard {
  Node* node;
  NodeEvent event;
  bool inScript;  // true: the script function runs for this event; false: a native call runs
};
std::vector<EventGuard> g_eventGuards;

bool isGuarded(Node* node, NodeEvent event, bool inScript) {
  for (const EventGuard& g : g_eventGuards)
    if (g.node == node && g.event == event && g.inScript == inScript) return true;
  return false;
}

struct GuardScope {
  GuardScope(Node* node, NodeEvent event, bool inScript) {
    g_eventGuards.push_back({node, event, inScript});
  }
  ~GuardScope() { g_eventGuards.pop_back(); }
};

const char* eventFunctionName(NodeEvent event) {
  switch (event) {
    case NodeEvent::Enter: return "onEnter";
    case NodeEvent::Exit: return "onExit";
    case NodeEvent::EnterTransitionDidFinish: return "onEnterTransitionDidFinish";
    case NodeEvent::ExitTransitionDidStart: return "onExitTransitionDidStart";
    case NodeEvent::Cleanup: return "cleanup";
  }
  return "";
}

void runNativeEvent(Node* node, NodeEvent event) {
  switch (event) {
    case NodeEvent::Enter: node->onEnter(); break;
    case NodeEvent::Exit: node->onExit(); break;
    case NodeEvent::EnterTransitionDidFinish: node->onEnterTransitionDidFinish(); break;
    case NodeEvent::ExitTransitionDidStart: node->onExitTransitionDidStart(); break;
    case NodeEvent::Cleanup: node->cleanup(); break;
  }
}

// The script function `name` of `obj` when it is a function other than `native` (a script
// override); null otherwise.
bool findScriptOverride(JSContext* cx, JS::HandleObject obj, const char* name, JSNative native,
                        JS::MutableHandleValue fn) {
  if (!lookupDefinedFunction(cx, obj, name, fn, OnError::Report)) return false;
  if (!fn.isObject() || !JS::IsCallable(&fn.toObject())) return false;
  return !native || !JS_IsNativeFunction(&fn.toObject(), native);
}

}  // namespace

namespace events {

// The native methods onEnter, onExit, ... of engine.Node.
template <NodeEvent E>
bool nodeEventNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  CallSite site{cx, args, typeRecordOf<Node>(), 1};
  Node* node = thisNativeOf<Node>(site);
  if (!node) return false;
  if (argc != 0) return raiseArgCount(cx, argc, 0);
  args.rval().setUndefined();
  // Inside the script override of this event the native part has already run.
  if (isGuarded(node, E, true)) return true;
  GuardScope guard(node, E, false);
  runNativeEvent(node, E);
  return true;
}

template bool nodeEventNative<NodeEvent::Enter>(JSContext*, unsigned, JS::Value*);
template bool nodeEventNative<NodeEvent::Exit>(JSContext*, unsigned, JS::Value*);
template bool nodeEventNative<NodeEvent::EnterTransitionDidFinish>(JSContext*, unsigned, JS::Value*);
template bool nodeEventNative<NodeEvent::ExitTransitionDidStart>(JSContext*, unsigned, JS::Value*);
template bool nodeEventNative<NodeEvent::Cleanup>(JSContext*, unsigned, JS::Value*);

bool nodeUpdateNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  return method<Node, &Node::update>(cx, argc, vp);
}

namespace {
bool isNativeEventFunction(JSObject* fn, NodeEvent event) {
  switch (event) {
    case NodeEvent::Enter: return JS_IsNativeFunction(fn, nodeEventNative<NodeEvent::Enter>);
    case NodeEvent::Exit: return JS_IsNativeFunction(fn, nodeEventNative<NodeEvent::Exit>);
    case NodeEvent::EnterTransitionDidFinish:
      return JS_IsNativeFunction(fn, nodeEventNative<NodeEvent::EnterTransitionDidFinish>);
    case NodeEvent::ExitTransitionDidStart:
      return JS_IsNativeFunction(fn, nodeEventNative<NodeEvent::ExitTransitionDidStart>);
    case NodeEvent::Cleanup: return JS_IsNativeFunction(fn, nodeEventNative<NodeEvent::Cleanup>);
  }
  return false;
}
}  // namespace


bool nodeEvent(Node* node, NodeEvent event) {
  JSContext* cx = host()->getGlobalContext();
  if (!cx || !node) return false;
  if (isGuarded(node, event, false)) return false;  // a script's direct native call
  JS::RootedObject obj(cx, findObjectFor(node));
  if (!obj) return false;
  JS::RootedValue fn(cx);
  const char* name = eventFunctionName(event);
  if (!findScriptOverride(cx, obj, name, nullptr, &fn) || isNativeEventFunction(&fn.toObject(), event))
    return false;
  GuardScope guard(node, event, true);
  JS::RootedValue ignored(cx);
  callFunctionValue(cx, obj, fn, JS::HandleValueArray::empty(), &ignored);
  return true;
}

bool nodeUpdate(Node* node, float dt) {
  JSContext* cx = host()->getGlobalContext();
  if (cx) {
    JS::RootedObject obj(cx, findObjectFor(node));
    JS::RootedValue fn(cx);
    if (obj && findScriptOverride(cx, obj, "update", nodeUpdateNative, &fn)) {
      JS::RootedValueArray<1> args(cx);
      args[0].set(double_to_jsval(dt));
      JS::RootedValue ignored(cx);
      callFunctionValue(cx, obj, fn, args, &ignored);
      return true;
    }
  }
  node->update(dt);
  return false;
}

namespace {
const char* touchFunction(TouchPhase phase, bool many) {
  switch (phase) {
    case TouchPhase::Began: return many ? "onTouchesBegan" : "onTouchBegan";
    case TouchPhase::Moved: return many ? "onTouchesMoved" : "onTouchMoved";
    case TouchPhase::Ended: return many ? "onTouchesEnded" : "onTouchEnded";
    case TouchPhase::Cancelled: return many ? "onTouchesCancelled" : "onTouchCancelled";
  }
  return "";
}

int callTouchFunction(Layer* layer, const char* name, JS::HandleValue first, Event* event) {
  JSContext* cx = host()->getGlobalContext();
  if (!cx) return -1;
  JS::RootedObject obj(cx, findObjectFor(layer));
  JS::RootedValue fn(cx);
  if (!obj || !findScriptOverride(cx, obj, name, nullptr, &fn)) return -1;
  JS::RootedValueArray<2> args(cx);
  args[0].set(first);
  JSObject* eventObj = event ? getOrCreateObject(cx, event) : nullptr;
  args[1].set(eventObj ? JS::ObjectValue(*eventObj) : JS::NullValue());
  JS::RootedValue result(cx);
  if (callFunctionValue(cx, obj, fn, args, &result) != CallResult::Called) return 0;
  return JS::ToBoolean(result) ? 1 : 0;
}
}  // namespace

int layerTouch(Layer* layer, TouchPhase phase, Touch* touch, Event* event) {
  JSContext* cx = host()->getGlobalContext();
  if (!cx) return -1;
  JS::RootedValue touchValue(cx);
  toValue(cx, touch, &touchValue);
  return callTouchFunction(layer, touchFunction(phase, false), touchValue, event);
}

int layerTouches(Layer* layer, TouchPhase phase, const std::vector<Touch*>& touches, Event* event) {
  JSContext* cx = host()->getGlobalContext();
  if (!cx) return -1;
  JS::RootedObject arr(cx, JS::NewArrayObject(cx, touches.size()));
  if (!arr) return -1;
  for (size_t i = 0; i < touches.size(); ++i) {
    JS::RootedValue v(cx);
    toValue(cx, touches[i], &v);
    JS_SetElement(cx, arr, static_cast<uint32_t>(i), v);
  }
  JS::RootedValue arrValue(cx, JS::ObjectValue(*arr));
  return callTouchFunction(layer, touchFunction(phase, true), arrValue, event);
}

}  // namespace events
}  // namespace engine::jsb

