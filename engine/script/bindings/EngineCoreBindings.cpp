// The engine's core classes in the script namespace `engine`, and the delivery of node events,
// node updates, schedules and layer touches to scripts.
//
// Classes (parent): Node, NodeRGBA (Node), Scene (Node), Layer (NodeRGBA), Sprite (NodeRGBA),
// SpriteBatchNode (Node), AtlasNode (NodeRGBA), SpriteFrame, Texture, Touch, Event,
// Action, FiniteTimeAction (Action), ActionInterval (FiniteTimeAction) with Sequence, Spawn,
// Repeat, RepeatForever, DelayTime, MoveBy, MoveTo (MoveBy), ScaleTo, FadeTo, FadeIn, FadeOut,
// TintTo, RotateBy; ActionInstant (FiniteTimeAction) with CallFunc, Show, Hide, RemoveSelf,
// Place; Speed (Action), Follow (Action); Director, TextureCache, SpriteFrameCache.
// Plus the helpers engine.p(x, y), engine.size(w, h), engine.rect(x, y, w, h), engine.c3b(r, g, b).
//
// Node events: the engine calls ScriptHooks::nodeEvent after a node's own handling of onEnter,
// onExit, the two transition events and cleanup; the host then calls the script function of
// the same name when the node's script object defines one (a script subclass override). A super
// call to the native method from inside that function does nothing more (the native part has
// run); a script calling the native method directly runs the native part without re-entering
// its own override.
#include <jsapi.h>
#include <jsfriendapi.h>
#include <js/Array.h>
#include <js/Conversions.h>
#include <js/PropertyAndElement.h>

#include <string>
#include <vector>

#include "engine/2d/AtlasNode.h"
#include "engine/2d/Layer.h"
#include "engine/2d/Node.h"
#include "engine/2d/NodeRGBA.h"
#include "engine/2d/Scene.h"
#include "engine/2d/Sprite.h"
#include "engine/2d/SpriteBatchNode.h"
#include "engine/2d/SpriteFrame.h"
#include "engine/2d/SpriteFrameCache.h"
#include "engine/actions/Action.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/FollowAction.h"
#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/base/ScriptHooks.h"
#include "engine/base/Touch.h"
#include "engine/renderer/Texture.h"
#include "engine/renderer/TextureCache.h"
#include "engine/script/ClassBinding.h"
#include "engine/script/EngineBindings.h"
#include "engine/script/EngineEvents.h"
#include "engine/script/ScriptHost.h"

namespace engine::jsb {

namespace {

// Connects native engine objects and scripts in both directions. Outwards,
// registerEngineCoreClasses defines the classes, parents first, and then the value helpers.
// Inwards, the functions in `events` take a node event, frame update or touch, look for a script
// function on the object paired with the native one and call it. Both directions share
// g_eventGuards, which notes the events in progress so that a native call and a script override do
// not start each other again. Functions given to schedules and CallFunc are kept by roots and
// found by id at each call.
constexpr const char kFile[] = "engine/script/bindings/EngineCoreBindings";

// Each class here shares the label kFile; the remaining names are passed per class, as with
// "Texture2D", "engine::Texture" and "js_engine_Texture_", where the script name and the native
// name differ.
ClassSpec classNames(const char* scriptName, const char* nativeName, const char* prefix) {
  return ClassSpec{scriptName, nativeName, kFile, prefix};
}

// Shorthand for the host that supplies the global context, evaluates script text and reports
// exceptions that have no script caller to go to.
ScriptHost* host() { return ScriptHost::getInstance(); }

// ============================================================================================
// [SECTION] Node events, updates and schedules
// ============================================================================================

struct EventGuard {
  // Compared by address only. The guard does not retain the node.
  Node* node;
  NodeEvent event;
  bool inScript;  // true: the script function runs for this event; false: a native call runs
};
// The events in progress, innermost last. Events nest, for example when a script's onEnter adds a
// child whose own enter event then runs. The vector has no lock, so it relies on all event traffic
// staying on one thread.
std::vector<EventGuard> g_eventGuards;

// Searches the whole stack and not just its top, because events of other nodes may have been
// pushed above the one asked about. All three fields must match: a guard for onEnter does not
// affect onExit, nor the same event on another node.
bool isGuarded(Node* node, NodeEvent event, bool inScript) {
  for (const EventGuard& g : g_eventGuards)
    if (g.node == node && g.event == event && g.inScript == inScript) return true;
  return false;
}

// Holds one guard for the length of a C++ scope. The destructor removes the last entry, whichever
// it is, so this must be used as a local variable only; scopes then end in reverse order and each
// one removes its own entry. A copy would remove an entry it never added.
struct GuardScope {
  GuardScope(Node* node, NodeEvent event, bool inScript) {
    g_eventGuards.push_back({node, event, inScript});
  }
  ~GuardScope() { g_eventGuards.pop_back(); }
};

// The names must match those in kNodeMethods, since nodeEvent looks up the script override under
// the same property that holds the native method.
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

// The way from a script's direct call to the native handling. These calls lead on to the node
// event hook and so back to nodeEvent, which is why the caller must hold a guard with inScript
// false.
void runNativeEvent(Node* node, NodeEvent event) {
  switch (event) {
    case NodeEvent::Enter: node->onEnter(); break;
    case NodeEvent::Exit: node->onExit(); break;
    case NodeEvent::EnterTransitionDidFinish: node->onEnterTransitionDidFinish(); break;
    case NodeEvent::ExitTransitionDidStart: node->onExitTransitionDidStart(); break;
    case NodeEvent::Cleanup: node->cleanup(); break;
  }
}

// The native Node of a Node method's `this`; null with the error raised (or pending) when
// there is none.
Node* thisNode(const CallSite& site) {
  // computeThis can fail with its own exception pending, so that case returns null without raising
  // another. Only an object that has no native Node behind it gets an error raised here.
  JS::RootedObject self(site.cx);
  if (!site.args.computeThis(site.cx, &self)) return nullptr;
  Node* node = nativeAs<Node>(self);
  if (!node) site.fail(kInvalidNativeObject);
  return node;
}

// The native methods onEnter, onExit, ... of engine.Node.
template <NodeEvent E>
bool nodeEventNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  // Made once per event as a template, so each event has a function address of its own.
  // isNativeEventFunction depends on this to tell the binding's method from a script override.
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  CallSite site{cx, args, typeRecordOf<Node>(), 1};
  Node* node = thisNode(site);
  if (!node) return false;
  // Checked before the guard test, so a super call with arguments is refused as well.
  if (argc != 0) return raiseArgCount(cx, argc, 0);
  args.rval().setUndefined();
  // Inside the script override of this event the native part has already run.
  if (isGuarded(node, E, true)) return true;
  // Reached when the script calls the method from outside its override. The guard with false makes
  // nodeEvent return at once when the native part fires the hook, so the override is not run as a
  // side effect of the direct call.
  GuardScope guard(node, E, false);
  runNativeEvent(node, E);
  return true;
}

// Tells whether the function found under the event's name is merely the binding's own method,
// which a node object without an override inherits. nodeEvent then reports that no script handled
// the event. An event added to NodeEvent needs a case here, in eventFunctionName and in
// runNativeEvent.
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

// The script function `name` of `obj` when it is a function other than `native` (a script
// override); null otherwise.
bool findScriptOverride(JSContext* cx, JS::HandleObject obj, const char* name, JSNative native,
                        JS::MutableHandleValue fn) {
  // A failed lookup and a missing property are both treated as having no override. Any exception
  // is cleared because the callers are native event code, and a pending exception would show up in
  // the next unrelated script call.
  bool has = false;
  if (!JS_HasProperty(cx, obj, name, &has) || !has) {
    JS_ClearPendingException(cx);
    return false;
  }
  // Reading the property can run a getter. If that throws, the error is reported, since it comes
  // from script code, and the event goes on as if there were no override.
  if (!JS_GetProperty(cx, obj, name, fn)) {
    host()->reportPendingException();
    return false;
  }
  // A property of that name that holds something else, such as a number, is not an override.
  if (!fn.isObject() || !JS::IsCallable(&fn.toObject())) return false;
  // With a null `native` any callable counts. nodeEvent uses it that way and does its own
  // comparison afterwards, while nodeUpdate passes nodeUpdateNative to rule out the inherited
  // method.
  return !native || !JS_IsNativeFunction(&fn.toObject(), native);
}

bool nodeUpdateNative(JSContext* cx, unsigned argc, JS::Value* vp);

// Every schedule of a script function is named after the root that keeps the function.
std::string scheduleKey(RootId id) { return "jsb.schedule." + std::to_string(id); }
// The tag under which schedule roots are stored. findRoot needs it together with the node and the
// function, so the roots of schedules are kept apart from other roots with the same owner.
constexpr const char kScheduleRoot[] = "schedule";

// Runs one tick of a script schedule. It gets the root id and not the function itself, because the
// collector may move the object between ticks; the root always gives its present address.
void callScheduled(Node* node, RootId fnRoot, float dt) {
  JSContext* cx = host()->getGlobalContext();
  if (!cx) return;
  JS::RootedObject fn(cx, rootedObject(fnRoot));
  // Looks for an existing script object and does not create one. If the node has none, or the root
  // has been removed, the tick is dropped without an error.
  JS::RootedObject self(cx, findObjectFor(node));
  if (!fn || !self) return;
  JS::RootedValueArray<1> args(cx);
  // The float is widened to double, the number type of JS, so a step of 0.1f arrives in the script
  // as roughly 0.10000000149.
  args[0].set(double_to_jsval(dt));
  JS::RootedValue fnValue(cx, JS::ObjectValue(*fn));
  JS::RootedValue ignored(cx);
  // The node's script object is passed as `this`, so a scheduled method can use `this` without
  // being bound first. The result is ignored and an exception goes to the host.
  if (!JS_CallFunctionValue(cx, self, fnValue, args, &ignored)) host()->reportPendingException();
}

// Ends the schedule of the script function `fn` on `node`, if it has one, and drops its root.
void unscheduleScript(Node* node, JS::HandleObject fn) {
  // An id of 0 means that this function is not scheduled on this node, and nothing happens. The
  // match is by function object, so a script must pass the same function it scheduled; a new
  // closure with the same text is not found.
  if (RootId id = findRoot(node, kScheduleRoot, fn)) {
    // The timer is ended before the root is dropped, so no timer is left whose function is gone.
    // With id 7 the key is "jsb.schedule.7", the same one that was given to the node when
    // scheduling.
    node->unschedule(scheduleKey(id));
    removeRoot(id);
  }
}

// node.schedule(fn[, interval[, repeat[, delay]]]): repeat is the number of repeats after the
// first call (forever when absent).
bool nodeSchedule(JSContext* cx, unsigned argc, JS::Value* vp) {
  // Reads the JS arguments itself because the first is a function and the rest are optional. The
  // order below is check, convert, end the old schedule, root the function, start the new one.
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  CallSite site{cx, args, typeRecordOf<Node>(), 1};
  Node* node = thisNode(site);
  if (!node) return false;
  if (argc < 1 || argc > 4) return raiseArgCount(cx);
  // The checks come before any change, so a call with bad arguments leaves an existing schedule of
  // the node as it was.
  if (!args[0].isObject() || !JS::IsCallable(&args[0].toObject()))
    return site.fail(kErrorProcessingArguments);
  // Defaults for omitted arguments: no interval, no delay, and repetition without end.
  double interval = 0, delay = 0;
  uint32_t repeat = kRepeatForever;
  bool ok = true;
  // Each optional argument is converted only if it was passed. For example, schedule(f, 0.5, 2)
  // sets interval 0.5 and repeat 2 and leaves the delay at 0, so f runs three times in all: the
  // first call and two repeats.
  if (argc > 1) ok = jsval_to_double(cx, args[1], &interval) && ok;
  if (argc > 2) ok = jsval_to_uint32(cx, args[2], &repeat) && ok;
  if (argc > 3) ok = jsval_to_double(cx, args[3], &delay) && ok;
  if (!ok) return site.fail(kErrorProcessingArguments);
  JS::RootedObject fn(cx, &args[0].toObject());
  // Scheduling the same function again changes its timing.
  unscheduleScript(node, fn);
  // The root comes first because its id is needed twice below, in the callback and in the key. The
  // node is its owner, which is how unscheduleScript finds it again.
  RootId id = addRoot(cx, fn, kScheduleRoot, node);
  // The callback captures only the node pointer and the id, no JS object, since a JS pointer
  // stored in a C++ closure would be unknown to the collector.
  node->schedule([node, id](float dt) { callScheduled(node, id, dt); },
                 static_cast<float>(interval), repeat, static_cast<float>(delay), scheduleKey(id));
  args.rval().setUndefined();
  return true;
}

// Like nodeSchedule but for a single call, with the delay as the only option. It uses the same
// root tag and key form, so unschedule works for it too.
bool nodeScheduleOnce(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  CallSite site{cx, args, typeRecordOf<Node>(), 1};
  Node* node = thisNode(site);
  if (!node) return false;
  if (argc < 1 || argc > 2) return raiseArgCount(cx);
  if (!args[0].isObject() || !JS::IsCallable(&args[0].toObject()))
    return site.fail(kErrorProcessingArguments);
  double delay = 0;
  // An omitted delay stays 0; one that was passed but cannot be converted is an error.
  if (argc > 1 && !jsval_to_double(cx, args[1], &delay)) return site.fail(kErrorProcessingArguments);
  JS::RootedObject fn(cx, &args[0].toObject());
  // Ends a repeating schedule of the same function as well: after schedule(f, 1) and then
  // scheduleOnce(f, 3), only the single call remains.
  unscheduleScript(node, fn);
  RootId id = addRoot(cx, fn, kScheduleRoot, node);
  node->scheduleOnce([node, id](float dt) { callScheduled(node, id, dt); },
                     static_cast<float>(delay), scheduleKey(id));
  args.rval().setUndefined();
  return true;
}

// Takes exactly one argument, the function that was scheduled. A function without a schedule on
// this node is accepted and changes nothing.
bool nodeUnschedule(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  CallSite site{cx, args, typeRecordOf<Node>(), 1};
  Node* node = thisNode(site);
  if (!node) return false;
  if (argc != 1) return raiseArgCount(cx, argc, 1);
  args.rval().setUndefined();
  // A value that is not an object, such as undefined, cannot have been scheduled, so the call
  // succeeds without effect. This lets scripts unschedule a handler they may never have set.
  if (!args[0].isObject()) return true;
  JS::RootedObject fn(cx, &args[0].toObject());
  unscheduleScript(node, fn);
  return true;
}

// node.scheduleUpdate(): the script "update" (or the native one) every frame.
void scheduleScriptUpdate(Node* node, int priority) {
  // Without a scheduler the request is dropped silently and the script sees no error.
  Scheduler* scheduler = node->getScheduler();
  if (!scheduler) return;
  // The third argument is true while the node is not running. The callback goes through the host
  // on each frame, and nodeUpdate looks for the override at that moment, so an `update` function
  // that a script assigns after this call is still found.
  scheduler->scheduleUpdate(node, priority, !node->isRunning(),
                            [node](float dt) { host()->executeNodeUpdate(node, dt); });
}
// The plain form uses priority 0; the other form passes the script's priority on unchanged.
void nodeScheduleUpdate(Node* self) { scheduleScriptUpdate(self, 0); }
void nodeScheduleUpdateWithPriority(Node* self, int priority) {
  scheduleScriptUpdate(self, priority);
}

// A named function around the generic method wrapper. kNodeMethods installs it and nodeUpdate
// compares against it, so both must refer to this one; if the table used another wrapper, the
// inherited method would be taken for a script override.
bool nodeUpdateNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  return method<Node, &Node::update>(cx, argc, vp);
}

// ============================================================================================
// [SECTION] Node
// ============================================================================================

JS::Value nodeGetChildren(Node* self, JSContext* cx) {
  // Builds a new JS array on each call. Scripts can change or sort it without touching the node's
  // own list, but they will not see children added later.
  const std::vector<Node*>& children = self->getChildren();
  JS::RootedObject arr(cx, JS::NewArrayObject(cx, children.size()));
  // Running out of memory gives null instead of an array, here and when an element cannot be
  // stored.
  if (!arr) return JS::NullValue();
  for (size_t i = 0; i < children.size(); ++i) {
    JS::RootedValue v(cx);
    toValue(cx, children[i], &v);
    if (!JS_SetElement(cx, arr, static_cast<uint32_t>(i), v)) return JS::NullValue();
  }
  // Element i is child i, so the array keeps the order of the native list.
  return JS::ObjectValue(*arr);
}

// From here on come thin functions that give each script form one exact C++ signature. Position,
// anchor, size and scale each have a form with separate numbers, such as setPosition(10, 20)
// beside setPosition({x: 10, y: 20}).
void nodeSetPositionXY(Node* self, float x, float y) { self->setPosition(x, y); }
void nodeSetPosition(Node* self, const Vec2& p) { self->setPosition(p); }
void nodeSetAnchorXY(Node* self, float x, float y) { self->setAnchorPoint(Vec2(x, y)); }
void nodeSetContentSizeWH(Node* self, float w, float h) { self->setContentSize(Size(w, h)); }
// One number scales both axes; the form below takes the two axes separately.
void nodeSetScale(Node* self, float s) { self->setScale(s); }
void nodeSetScaleXY(Node* self, float sx, float sy) { self->setScale(sx, sy); }
// The three forms pass on only what the script gave, so the z order and tag of a shorter call are
// chosen by the native addChild overload and not here.
void nodeAddChild1(Node* self, Node* child) { self->addChild(child); }
void nodeAddChild2(Node* self, Node* child, int z) { self->addChild(child, z); }
void nodeAddChild3(Node* self, Node* child, int z, int tag) { self->addChild(child, z, tag); }
// Leaving out the flag means cleanup is true. The same holds for removeChildByTag,
// removeFromParent and removeAllChildren below; a script that wants to keep the child's state has
// to pass false through a form that takes the flag.
void nodeRemoveChild1(Node* self, Node* child) { self->removeChild(child, true); }
void nodeRemoveChild2(Node* self, Node* child, bool cleanup) { self->removeChild(child, cleanup); }
void nodeRemoveChildByTag1(Node* self, int tag) { self->removeChildByTag(tag, true); }
void nodeRemoveChildByTag2(Node* self, int tag, bool cleanup) { self->removeChildByTag(tag, cleanup); }
void nodeRemoveFromParent(Node* self) { self->removeFromParentAndCleanup(true); }
void nodeRemoveAllChildren(Node* self) { self->removeAllChildrenWithCleanup(true); }
// Bound as both boundingBox and getBoundingBox.
Rect nodeBoundingBox(Node* self) { return self->boundingBox(); }
Vec2 nodeToNodeSpace(Node* self, const Vec2& p) { return self->convertToNodeSpace(p); }
Vec2 nodeToWorldSpace(Node* self, const Vec2& p) { return self->convertToWorldSpace(p); }
Vec2 nodeToNodeSpaceAR(Node* self, const Vec2& p) { return self->convertToNodeSpaceAR(p); }
Vec2 nodeToWorldSpaceAR(Node* self, const Vec2& p) { return self->convertToWorldSpaceAR(p); }
// Takes a Touch object where nodeToNodeSpace takes a point. They are separate script methods, so
// the argument type never has to decide between them.
Vec2 nodeTouchToNodeSpace(Node* self, Touch* t) { return self->convertTouchToNodeSpace(t); }
Vec2 nodeTouchToNodeSpaceAR(Node* self, Touch* t) { return self->convertTouchToNodeSpaceAR(t); }
// Returns the action that the native call returns, so a script can create, run and keep an action
// in one expression.
Action* nodeRunAction(Node* self, Action* action) { return self->runAction(action); }
Node* nodeCreate() { return Node::create(); }

// The instance methods of Node, on which the tables of the derived node classes build. JSB_METHOD
// entries are typed and get their arguments converted; JSB_NATIVE entries read the raw call
// themselves. The JSB_NATIVE entries for the five events and for update must stay the same
// functions that isNativeEventFunction and nodeUpdate compare with.
const JSFunctionSpec kNodeMethods[] = {
    JSB_METHOD("init", Node, &Node::init, 0),
    JSB_METHOD_OVERLOADS("addChild", Node, 1, &nodeAddChild1, &nodeAddChild2, &nodeAddChild3),
    JSB_METHOD_OVERLOADS("removeChild", Node, 1, &nodeRemoveChild1, &nodeRemoveChild2),
    JSB_METHOD_OVERLOADS("removeChildByTag", Node, 1, &nodeRemoveChildByTag1,
                         &nodeRemoveChildByTag2),
    JSB_METHOD("removeFromParent", Node, &nodeRemoveFromParent, 0),
    JSB_METHOD("removeFromParentAndCleanup", Node, &Node::removeFromParentAndCleanup, 1),
    JSB_METHOD("removeAllChildren", Node, &nodeRemoveAllChildren, 0),
    JSB_METHOD("removeAllChildrenWithCleanup", Node, &Node::removeAllChildrenWithCleanup, 1),
    JSB_METHOD("reorderChild", Node, &Node::reorderChild, 2),
    JSB_METHOD("getChildByTag", Node, &Node::getChildByTag, 1),
    JSB_METHOD("getChildren", Node, &nodeGetChildren, 0),
    JSB_METHOD("getChildrenCount", Node, &Node::getChildrenCount, 0),
    JSB_METHOD("getParent", Node, &Node::getParent, 0),
    JSB_METHOD_OVERLOADS("setPosition", Node, 1, &nodeSetPosition, &nodeSetPositionXY),
    JSB_METHOD("getPosition", Node, static_cast<const Vec2& (Node::*)() const>(&Node::getPosition), 0),
    JSB_METHOD("setPositionX", Node, &Node::setPositionX, 1),
    JSB_METHOD("getPositionX", Node, &Node::getPositionX, 0),
    JSB_METHOD("setPositionY", Node, &Node::setPositionY, 1),
    JSB_METHOD("getPositionY", Node, &Node::getPositionY, 0),
    JSB_METHOD_OVERLOADS("setAnchorPoint", Node, 1, &Node::setAnchorPoint, &nodeSetAnchorXY),
    JSB_METHOD("getAnchorPoint", Node, &Node::getAnchorPoint, 0),
    JSB_METHOD("getAnchorPointInPoints", Node, &Node::getAnchorPointInPoints, 0),
    JSB_METHOD_OVERLOADS("setContentSize", Node, 1, &Node::setContentSize, &nodeSetContentSizeWH),
    JSB_METHOD("getContentSize", Node, &Node::getContentSize, 0),
    JSB_METHOD_OVERLOADS("setScale", Node, 1, &nodeSetScale, &nodeSetScaleXY),
    JSB_METHOD("getScale", Node, &Node::getScale, 0),
    JSB_METHOD("setScaleX", Node, &Node::setScaleX, 1),
    JSB_METHOD("getScaleX", Node, &Node::getScaleX, 0),
    JSB_METHOD("setScaleY", Node, &Node::setScaleY, 1),
    JSB_METHOD("getScaleY", Node, &Node::getScaleY, 0),
    JSB_METHOD("setRotation", Node, &Node::setRotation, 1),
    JSB_METHOD("getRotation", Node, &Node::getRotation, 0),
    JSB_METHOD("setSkewX", Node, &Node::setSkewX, 1),
    JSB_METHOD("getSkewX", Node, &Node::getSkewX, 0),
    JSB_METHOD("setSkewY", Node, &Node::setSkewY, 1),
    JSB_METHOD("getSkewY", Node, &Node::getSkewY, 0),
    JSB_METHOD("setVisible", Node, &Node::setVisible, 1),
    JSB_METHOD("isVisible", Node, &Node::isVisible, 0),
    JSB_METHOD("setTag", Node, &Node::setTag, 1),
    JSB_METHOD("getTag", Node, &Node::getTag, 0),
    JSB_METHOD("setZOrder", Node, &Node::setZOrder, 1),
    JSB_METHOD("getZOrder", Node, &Node::getZOrder, 0),
    JSB_METHOD("setLocalZOrder", Node, &Node::setLocalZOrder, 1),
    JSB_METHOD("getLocalZOrder", Node, &Node::getLocalZOrder, 0),
    JSB_METHOD("setOrderOfArrival", Node, &Node::setOrderOfArrival, 1),
    JSB_METHOD("getOrderOfArrival", Node, &Node::getOrderOfArrival, 0),
    JSB_METHOD("setVertexZ", Node, &Node::setVertexZ, 1),
    JSB_METHOD("getVertexZ", Node, &Node::getVertexZ, 0),
    JSB_METHOD("ignoreAnchorPointForPosition", Node, &Node::ignoreAnchorPointForPosition, 1),
    JSB_METHOD("isIgnoreAnchorPointForPosition", Node, &Node::isIgnoreAnchorPointForPosition, 0),
    JSB_METHOD("boundingBox", Node, &nodeBoundingBox, 0),
    JSB_METHOD("getBoundingBox", Node, &nodeBoundingBox, 0),
    JSB_METHOD("convertToNodeSpace", Node, &nodeToNodeSpace, 1),
    JSB_METHOD("convertToWorldSpace", Node, &nodeToWorldSpace, 1),
    JSB_METHOD("convertToNodeSpaceAR", Node, &nodeToNodeSpaceAR, 1),
    JSB_METHOD("convertToWorldSpaceAR", Node, &nodeToWorldSpaceAR, 1),
    JSB_METHOD("convertTouchToNodeSpace", Node, &nodeTouchToNodeSpace, 1),
    JSB_METHOD("convertTouchToNodeSpaceAR", Node, &nodeTouchToNodeSpaceAR, 1),
    JSB_METHOD("isRunning", Node, &Node::isRunning, 0),
    JSB_METHOD("runAction", Node, &nodeRunAction, 1),
    JSB_METHOD("stopAllActions", Node, &Node::stopAllActions, 0),
    JSB_METHOD("stopAction", Node, &Node::stopAction, 1),
    JSB_METHOD("stopActionByTag", Node, &Node::stopActionByTag, 1),
    JSB_METHOD("getActionByTag", Node, &Node::getActionByTag, 1),
    JSB_METHOD("numberOfRunningActions", Node, &Node::numberOfRunningActions, 0),
    JSB_METHOD("scheduleUpdate", Node, &nodeScheduleUpdate, 0),
    JSB_METHOD("scheduleUpdateWithPriority", Node, &nodeScheduleUpdateWithPriority, 1),
    JSB_METHOD("unscheduleUpdate", Node, &Node::unscheduleUpdate, 0),
    JSB_NATIVE("update", nodeUpdateNative, 1),
    JSB_NATIVE("schedule", nodeSchedule, 1),
    JSB_NATIVE("scheduleOnce", nodeScheduleOnce, 1),
    JSB_NATIVE("unschedule", nodeUnschedule, 1),
    JSB_METHOD("unscheduleAllSelectors", Node, &Node::unscheduleAllSelectors, 0),
    JSB_METHOD("pauseSchedulerAndActions", Node, &Node::pauseSchedulerAndActions, 0),
    JSB_METHOD("resumeSchedulerAndActions", Node, &Node::resumeSchedulerAndActions, 0),
    JSB_NATIVE("onEnter", nodeEventNative<NodeEvent::Enter>, 0),
    JSB_NATIVE("onExit", nodeEventNative<NodeEvent::Exit>, 0),
    JSB_NATIVE("onEnterTransitionDidFinish", nodeEventNative<NodeEvent::EnterTransitionDidFinish>, 0),
    JSB_NATIVE("onExitTransitionDidStart", nodeEventNative<NodeEvent::ExitTransitionDidStart>, 0),
    JSB_NATIVE("cleanup", nodeEventNative<NodeEvent::Cleanup>, 0),
    JSB_CTOR_HOOK(Node),
    JS_FS_END};
const JSFunctionSpec kNodeStatics[] = {JSB_STATIC("create", Node, &nodeCreate, 0), JS_FS_END};

// ============================================================================================
// [SECTION] NodeRGBA, Scene, Layer
// ============================================================================================

NodeRGBA* nodeRGBACreate() { return NodeRGBA::create(); }
// The colour and opacity functions each forward to one native method, fixing the parameter types
// that the binding converts. The "displayed" getters are separate from the plain ones, and scripts
// have no setter for them.
void rgbaSetColor(NodeRGBA* self, const Color3B& c) { self->setColor(c); }
Color3B rgbaGetColor(NodeRGBA* self) { return self->getColor(); }
Color3B rgbaGetDisplayedColor(NodeRGBA* self) { return self->getDisplayedColor(); }
// The parameter is a uint8_t, so opacity runs from 0 to 255 on the native side.
void rgbaSetOpacity(NodeRGBA* self, uint8_t o) { self->setOpacity(o); }
// Returned as int32_t although the setter takes uint8_t, so the script receives an ordinary
// integer, for example 255. The displayed opacity below is treated the same way.
int32_t rgbaGetOpacity(NodeRGBA* self) { return self->getOpacity(); }
int32_t rgbaGetDisplayedOpacity(NodeRGBA* self) { return self->getDisplayedOpacity(); }
void rgbaSetCascadeColor(NodeRGBA* self, bool e) { self->setCascadeColorEnabled(e); }
bool rgbaIsCascadeColor(NodeRGBA* self) { return self->isCascadeColorEnabled(); }
void rgbaSetCascadeOpacity(NodeRGBA* self, bool e) { self->setCascadeOpacityEnabled(e); }
bool rgbaIsCascadeOpacity(NodeRGBA* self) { return self->isCascadeOpacityEnabled(); }
void rgbaSetOpacityModifyRGB(NodeRGBA* self, bool v) { self->setOpacityModifyRGB(v); }
bool rgbaIsOpacityModifyRGB(NodeRGBA* self) { return self->isOpacityModifyRGB(); }

// Adds colour and opacity to what Node offers. Layer, Sprite and AtlasNode are registered with
// NodeRGBA as parent and so do not list these methods again.
const JSFunctionSpec kNodeRGBAMethods[] = {
    JSB_METHOD("setColor", NodeRGBA, &rgbaSetColor, 1),
    JSB_METHOD("getColor", NodeRGBA, &rgbaGetColor, 0),
    JSB_METHOD("getDisplayedColor", NodeRGBA, &rgbaGetDisplayedColor, 0),
    JSB_METHOD("setOpacity", NodeRGBA, &rgbaSetOpacity, 1),
    JSB_METHOD("getOpacity", NodeRGBA, &rgbaGetOpacity, 0),
    JSB_METHOD("getDisplayedOpacity", NodeRGBA, &rgbaGetDisplayedOpacity, 0),
    JSB_METHOD("setCascadeColorEnabled", NodeRGBA, &rgbaSetCascadeColor, 1),
    JSB_METHOD("isCascadeColorEnabled", NodeRGBA, &rgbaIsCascadeColor, 0),
    JSB_METHOD("setCascadeOpacityEnabled", NodeRGBA, &rgbaSetCascadeOpacity, 1),
    JSB_METHOD("isCascadeOpacityEnabled", NodeRGBA, &rgbaIsCascadeOpacity, 0),
    JSB_METHOD("setOpacityModifyRGB", NodeRGBA, &rgbaSetOpacityModifyRGB, 1),
    JSB_METHOD("isOpacityModifyRGB", NodeRGBA, &rgbaIsOpacityModifyRGB, 0),
    JSB_CTOR_HOOK(NodeRGBA),
    JS_FS_END};
const JSFunctionSpec kNodeRGBAStatics[] = {JSB_STATIC("create", NodeRGBA, &nodeRGBACreate, 0),
                                           JS_FS_END};

Scene* sceneCreate() { return Scene::create(); }
// Scene adds no methods of its own. The table exists for the constructor hook, which the classes
// registered with countedConstructor carry.
const JSFunctionSpec kSceneMethods[] = {JSB_CTOR_HOOK(Scene), JS_FS_END};
const JSFunctionSpec kSceneStatics[] = {JSB_STATIC("create", Scene, &sceneCreate, 0), JS_FS_END};

Layer* layerCreate() { return Layer::create(); }
// Only the value 1 selects one-by-one delivery; any other number means all at once. The numbers
// are those of engine.TOUCH_ONE_BY_ONE and engine.TOUCH_ALL_AT_ONCE in kHelpers, and the three
// places must agree.
void layerSetTouchMode(Layer* self, int mode) {
  self->setTouchMode(mode == 1 ? TouchMode::OneByOne : TouchMode::AllAtOnce);
}
// The reverse of the mapping above. After setTouchMode(5) this gives 0, since 5 was stored as
// AllAtOnce.
int layerGetTouchMode(Layer* self) { return self->getTouchMode() == TouchMode::OneByOne ? 1 : 0; }
// Settings only. The touch handlers are not listed because they have no native method here: a
// script defines functions such as onTouchBegan on its layer, and callTouchFunction finds them by
// name.
const JSFunctionSpec kLayerMethods[] = {
    JSB_METHOD("setTouchEnabled", Layer, &Layer::setTouchEnabled, 1),
    JSB_METHOD("isTouchEnabled", Layer, &Layer::isTouchEnabled, 0),
    JSB_METHOD("setTouchMode", Layer, &layerSetTouchMode, 1),
    JSB_METHOD("getTouchMode", Layer, &layerGetTouchMode, 0),
    JSB_METHOD("setTouchPriority", Layer, &Layer::setTouchPriority, 1),
    JSB_METHOD("getTouchPriority", Layer, &Layer::getTouchPriority, 0),
    JSB_METHOD("setSwallowsTouches", Layer, &Layer::setSwallowsTouches, 1),
    JSB_METHOD("isSwallowsTouches", Layer, &Layer::isSwallowsTouches, 0),
    JSB_METHOD("setKeypadEnabled", Layer, &Layer::setKeypadEnabled, 1),
    JSB_METHOD("isKeypadEnabled", Layer, &Layer::isKeypadEnabled, 0),
    JSB_CTOR_HOOK(Layer),
    JS_FS_END};
const JSFunctionSpec kLayerStatics[] = {JSB_STATIC("create", Layer, &layerCreate, 0), JS_FS_END};

// ============================================================================================
// [SECTION] Sprite, SpriteBatchNode, AtlasNode, SpriteFrame, Texture
// ============================================================================================

Sprite* spriteCreate0() { return Sprite::create(); }
// The string parameter is a file, here and in spriteCreate2. Frame names go through
// createWithSpriteFrameName, so a string never has to be tested for which of the two it is.
Sprite* spriteCreate1(std::string file) { return Sprite::create(file); }
Sprite* spriteCreate2(std::string file, Rect rect) { return Sprite::create(file, rect); }
// Kept apart from create under the name createWithTexture, because the first argument is an object
// and not a file name.
Sprite* spriteWithTexture1(Texture* t) { return Sprite::createWithTexture(t); }
Sprite* spriteWithTexture2(Texture* t, Rect rect) { return Sprite::createWithTexture(t, rect); }
Sprite* spriteWithFrame(SpriteFrame* f) { return Sprite::createWithSpriteFrame(f); }
Sprite* spriteWithFrameName(std::string name) { return Sprite::createWithSpriteFrameName(name); }
// The init functions return the native bool to the script, so a sprite made with the constructor
// can be checked after it has been initialised.
bool spriteInitWithFile1(Sprite* self, std::string file) { return self->initWithFile(file); }
bool spriteInitWithFile2(Sprite* self, std::string file, Rect r) { return self->initWithFile(file, r); }
bool spriteInitWithTexture1(Sprite* self, Texture* t) { return self->initWithTexture(t); }
bool spriteInitWithTexture2(Sprite* self, Texture* t, Rect r) { return self->initWithTexture(t, r); }
void spriteSetTextureRect(Sprite* self, Rect r) { self->setTextureRect(r); }
// Bound as both setDisplayFrame and setSpriteFrame.
void spriteSetDisplayFrame(Sprite* self, SpriteFrame* f) { self->setDisplayFrame(f); }
void spriteSetTexture(Sprite* self, Texture* t) { self->setTexture(t); }

// The overloads of initWithFile and initWithTexture take one or two arguments, the second being
// the rectangle. Methods with a single form are bound to the member directly or through one of the
// functions above.
const JSFunctionSpec kSpriteMethods[] = {
    JSB_METHOD_OVERLOADS("initWithFile", Sprite, 1, &spriteInitWithFile1, &spriteInitWithFile2),
    JSB_METHOD_OVERLOADS("initWithTexture", Sprite, 1, &spriteInitWithTexture1,
                         &spriteInitWithTexture2),
    JSB_METHOD("initWithSpriteFrame", Sprite, &Sprite::initWithSpriteFrame, 1),
    JSB_METHOD("initWithSpriteFrameName", Sprite, &Sprite::initWithSpriteFrameName, 1),
    JSB_METHOD("setTexture", Sprite, &spriteSetTexture, 1),
    JSB_METHOD("getTexture", Sprite, &Sprite::getTexture, 0),
    JSB_METHOD("setTextureRect", Sprite, &spriteSetTextureRect, 1),
    JSB_METHOD("getTextureRect", Sprite, &Sprite::getTextureRect, 0),
    JSB_METHOD("isTextureRectRotated", Sprite, &Sprite::isTextureRectRotated, 0),
    JSB_METHOD("getOffsetPosition", Sprite, &Sprite::getOffsetPosition, 0),
    JSB_METHOD("setDisplayFrame", Sprite, &spriteSetDisplayFrame, 1),
    JSB_METHOD("setSpriteFrame", Sprite, &spriteSetDisplayFrame, 1),
    JSB_METHOD("displayFrame", Sprite, &Sprite::displayFrame, 0),
    JSB_METHOD("isFrameDisplayed", Sprite, &Sprite::isFrameDisplayed, 1),
    JSB_METHOD("setFlipX", Sprite, &Sprite::setFlipX, 1),
    JSB_METHOD("isFlipX", Sprite, &Sprite::isFlipX, 0),
    JSB_METHOD("setFlipY", Sprite, &Sprite::setFlipY, 1),
    JSB_METHOD("isFlipY", Sprite, &Sprite::isFlipY, 0),
    JSB_METHOD("getBatchNode", Sprite, &Sprite::getBatchNode, 0),
    JSB_METHOD("isBatched", Sprite, &Sprite::isBatched, 0),
    JSB_METHOD("SetRenderMode", Sprite, &Sprite::SetRenderMode, 1),
    JSB_METHOD("getRenderMode", Sprite, &Sprite::getRenderMode, 0),
    JSB_CTOR_HOOK(Sprite),
    JS_FS_END};
// create has forms with zero, one and two arguments. The two frame creators have one form each and
// are bound with JSB_STATIC.
const JSFunctionSpec kSpriteStatics[] = {
    JSB_STATIC_OVERLOADS("create", Sprite, 1, &spriteCreate0, &spriteCreate1, &spriteCreate2),
    JSB_STATIC_OVERLOADS("createWithTexture", Sprite, 1, &spriteWithTexture1, &spriteWithTexture2),
    JSB_STATIC("createWithSpriteFrame", Sprite, &spriteWithFrame, 1),
    JSB_STATIC("createWithSpriteFrameName", Sprite, &spriteWithFrameName, 1),
    JS_FS_END};

// As with Sprite, a file name goes to create and a Texture to createWithTexture. The capacity is
// optional in both; without it the native overload decides.
SpriteBatchNode* batchCreate1(std::string file) { return SpriteBatchNode::create(file); }
SpriteBatchNode* batchCreate2(std::string file, uint32_t capacity) {
  return SpriteBatchNode::create(file, capacity);
}
SpriteBatchNode* batchWithTexture1(Texture* t) { return SpriteBatchNode::createWithTexture(t); }
SpriteBatchNode* batchWithTexture2(Texture* t, uint32_t capacity) {
  return SpriteBatchNode::createWithTexture(t, capacity);
}
// The class is registered with noConstructor, so its table has no constructor hook; scripts make
// batch nodes with the statics below.
const JSFunctionSpec kBatchMethods[] = {
    JSB_METHOD("getTexture", SpriteBatchNode, &SpriteBatchNode::getTexture, 0),
    JSB_METHOD("setTexture", SpriteBatchNode, &SpriteBatchNode::setTexture, 1),
    JSB_METHOD("SetRenderMode", SpriteBatchNode, &SpriteBatchNode::SetRenderMode, 1),
    JSB_METHOD("getRenderMode", SpriteBatchNode, &SpriteBatchNode::getRenderMode, 0),
    JS_FS_END};
const JSFunctionSpec kBatchStatics[] = {
    JSB_STATIC_OVERLOADS("create", SpriteBatchNode, 1, &batchCreate1, &batchCreate2),
    JSB_STATIC_OVERLOADS("createWithTexture", SpriteBatchNode, 1, &batchWithTexture1,
                         &batchWithTexture2),
    JS_FS_END};

// Takes all four values and has no shorter form: the tile file, the width and height of a tile,
// and the number of items. The three numbers are unsigned.
AtlasNode* atlasCreate(std::string tile, uint32_t w, uint32_t h, uint32_t items) {
  return AtlasNode::create(tile, w, h, items);
}
const JSFunctionSpec kAtlasMethods[] = {
    JSB_METHOD("getTexture", AtlasNode, &AtlasNode::getTexture, 0),
    JSB_METHOD("setTexture", AtlasNode, &AtlasNode::setTexture, 1),
    JSB_METHOD("getQuadsToDraw", AtlasNode, &AtlasNode::getQuadsToDraw, 0),
    JSB_METHOD("setQuadsToDraw", AtlasNode, &AtlasNode::setQuadsToDraw, 1),
    JSB_METHOD("updateAtlasValues", AtlasNode, &AtlasNode::updateAtlasValues, 0),
    JSB_METHOD("SetRenderMode", AtlasNode, &AtlasNode::SetRenderMode, 1),
    JSB_METHOD("getRenderMode", AtlasNode, &AtlasNode::getRenderMode, 0),
    JS_FS_END};
const JSFunctionSpec kAtlasStatics[] = {JSB_STATIC("create", AtlasNode, &atlasCreate, 4),
                                        JS_FS_END};

SpriteFrame* frameCreate(std::string file, Rect rect) { return SpriteFrame::create(file, rect); }
SpriteFrame* frameWithTexture(Texture* t, Rect rect) { return SpriteFrame::createWithTexture(t, rect); }
// Gives scripts a copy that can be changed without affecting the original, for example before
// setRect on a frame that came from the cache.
SpriteFrame* frameClone(SpriteFrame* self) {
  SpriteFrame* copy = self->clone();
  // The copy belongs to the caller, and autorelease passes that reference to the pool; without it
  // nobody would release the reference. A null copy is returned as it is.
  if (copy) copy->autorelease();
  return copy;
}
// The clone entry must point at frameClone and not at SpriteFrame::clone, or the ownership step
// described there would be missed.
const JSFunctionSpec kFrameMethods[] = {
    JSB_METHOD("getRect", SpriteFrame, &SpriteFrame::getRect, 0),
    JSB_METHOD("setRect", SpriteFrame, &SpriteFrame::setRect, 1),
    JSB_METHOD("isRotated", SpriteFrame, &SpriteFrame::isRotated, 0),
    JSB_METHOD("getOffset", SpriteFrame, &SpriteFrame::getOffset, 0),
    JSB_METHOD("getOriginalSize", SpriteFrame, &SpriteFrame::getOriginalSize, 0),
    JSB_METHOD("getTexture", SpriteFrame, &SpriteFrame::getTexture, 0),
    JSB_METHOD("clone", SpriteFrame, &frameClone, 0),
    JS_FS_END};
const JSFunctionSpec kFrameStatics[] = {
    JSB_STATIC("create", SpriteFrame, &frameCreate, 2),
    JSB_STATIC("createWithTexture", SpriteFrame, &frameWithTexture, 2),
    JS_FS_END};

// Getters only, and the class is registered without statics. Scripts obtain textures from other
// objects, such as TextureCache.addImage or a sprite's getTexture.
const JSFunctionSpec kTextureMethods[] = {
    JSB_METHOD("getContentSize", Texture, &Texture::getContentSize, 0),
    JSB_METHOD("getContentSizeInPixels", Texture, &Texture::getContentSizeInPixels, 0),
    JSB_METHOD("getPixelsWide", Texture, &Texture::getPixelsWide, 0),
    JSB_METHOD("getPixelsHigh", Texture, &Texture::getPixelsHigh, 0),
    JSB_METHOD("hasPremultipliedAlpha", Texture, &Texture::hasPremultipliedAlpha, 0),
    JS_FS_END};

// getID and getId are the same method. Scripts do not create touches; they receive them as
// arguments of the layer's touch functions.
const JSFunctionSpec kTouchMethods[] = {
    JSB_METHOD("getID", Touch, &Touch::getID, 0),
    JSB_METHOD("getId", Touch, &Touch::getID, 0),
    JSB_METHOD("getLocation", Touch, &Touch::getLocation, 0),
    JSB_METHOD("getPreviousLocation", Touch, &Touch::getPreviousLocation, 0),
    JSB_METHOD("getStartLocation", Touch, &Touch::getStartLocation, 0),
    JSB_METHOD("getLocationInView", Touch, &Touch::getLocationInView, 0),
    JSB_METHOD("getPreviousLocationInView", Touch, &Touch::getPreviousLocationInView, 0),
    JSB_METHOD("getStartLocationInView", Touch, &Touch::getStartLocationInView, 0),
    JSB_METHOD("getDelta", Touch, &Touch::getDelta, 0),
    JS_FS_END};

// ============================================================================================
// [SECTION] Actions
// ============================================================================================

const JSFunctionSpec kActionMethods[] = {
    JSB_METHOD("isDone", Action, &Action::isDone, 0),
    JSB_METHOD("startWithTarget", Action, &Action::startWithTarget, 1),
    JSB_METHOD("stop", Action, &Action::stop, 0),
    JSB_METHOD("step", Action, &Action::step, 1),
    JSB_METHOD("update", Action, &Action::update, 1),
    JSB_METHOD("getTarget", Action, &Action::getTarget, 0),
    JSB_METHOD("getOriginalTarget", Action, &Action::getOriginalTarget, 0),
    JSB_METHOD("getTag", Action, &Action::getTag, 0),
    JSB_METHOD("setTag", Action, &Action::setTag, 1),
    JS_FS_END};

// Declared with the FiniteTimeAction return type, so the entry works for the derived actions
// without each of them listing its own reverse.
FiniteTimeAction* finiteReverse(FiniteTimeAction* self) { return self->reverse(); }
const JSFunctionSpec kFiniteMethods[] = {
    JSB_METHOD("getDuration", FiniteTimeAction, &FiniteTimeAction::getDuration, 0),
    JSB_METHOD("setDuration", FiniteTimeAction, &FiniteTimeAction::setDuration, 1),
    JSB_METHOD("reverse", FiniteTimeAction, &finiteReverse, 0),
    JS_FS_END};

ActionInterval* intervalCreate(float d) { return ActionInterval::create(d); }
// Scripts that construct an ActionInterval set its duration through this and can test the bool it
// returns.
bool intervalInit(ActionInterval* self, float d) { return self->initWithDuration(d); }
// Of the action tables, this one alone carries the constructor hook, matching the
// countedConstructor in the registration of ActionInterval.
const JSFunctionSpec kIntervalMethods[] = {
    JSB_METHOD("initWithDuration", ActionInterval, &intervalInit, 1),
    JSB_METHOD("getElapsed", ActionInterval, &ActionInterval::getElapsed, 0),
    JSB_CTOR_HOOK(ActionInterval),
    JS_FS_END};
const JSFunctionSpec kIntervalStatics[] = {
    JSB_STATIC("create", ActionInterval, &intervalCreate, 1), JS_FS_END};

// Sequence.create(a, b, ...) and Sequence.create([a, b, ...]); null entries are skipped.
bool collectActions(JSContext* cx, const JS::CallArgs& args, const CallSite& site,
                    std::vector<FiniteTimeAction*>* out) {
  // The values stay rooted from the first read to the last conversion. Both steps call into the JS
  // engine, which may collect and move objects in between.
  JS::RootedValueVector values(cx);
  bool isArray = false;
  // Two arguments are never unpacked, even if they are arrays: create([a], [b]) treats each array
  // as an action, and the conversion below then rejects it.
  if (args.length() == 1 && args[0].isObject() && JS::IsArrayObject(cx, args[0], &isArray) &&
      isArray) {
    JS::RootedObject arr(cx, &args[0].toObject());
    uint32_t n = 0;
    if (!JS::GetArrayLength(cx, arr, &n)) return false;
    for (uint32_t i = 0; i < n; ++i) {
      JS::RootedValue v(cx);
      // Reading a hole in the array gives undefined, which the second loop skips like null. [a, ,
      // b] therefore results in two actions.
      if (!JS_GetElement(cx, arr, i, &v) || !values.append(v)) return false;
    }
  } else {
    for (unsigned i = 0; i < args.length(); ++i)
      if (!values.append(args[i])) return false;
  }
  for (size_t i = 0; i < values.length(); ++i) {
    if (values[i].isNullOrUndefined()) continue;
    void* c = nullptr;
    // The conversion fails for an object of another class, such as a Node, and stops the whole
    // call. No partly filled action is created.
    if (convertObjectArg(site, values[i], typeRecordOf<FiniteTimeAction>(), false, &c) !=
        ArgStatus::Ok)
      return false;
    // The void* is in canonical form, and fromCanonical turns it into the pointer type that the
    // list holds.
    out->push_back(fromCanonical<FiniteTimeAction>(c));
  }
  return true;
}

// One body for Sequence.create and Spawn.create, which take the same arguments. The list arrives
// in script order, which for a Sequence is the order of running.
template <typename T>
bool listActionCreate(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  CallSite site{cx, args, typeRecordOf<T>(), 1};
  if (argc == 0) return raiseArgCount(cx);
  std::vector<FiniteTimeAction*> actions;
  if (!collectActions(cx, args, site, &actions)) return false;
  // Catches a list that had arguments but no actions, as in create(null, null). T::create is thus
  // never called with an empty list.
  if (actions.empty()) return site.fail(kErrorProcessingArguments);
  return toValue(cx, T::create(actions), args.rval());
}

// Bound parameter types act as the check on what a script may nest: Repeat takes any
// FiniteTimeAction, while RepeatForever and Speed require an ActionInterval.
Repeat* repeatCreate(FiniteTimeAction* a, uint32_t times) { return Repeat::create(a, times); }
RepeatForever* repeatForeverCreate(ActionInterval* a) { return RepeatForever::create(a); }
DelayTime* delayCreate(float d) { return DelayTime::create(d); }
// MoveBy and MoveTo have a form with a point and one with two numbers. engine.p(30, 40) returns
// {x: 30, y: 40}, so create(2, engine.p(30, 40)) and create(2, 30, 40) give the same Vec2.
MoveBy* moveByCreate(float d, Vec2 p) { return MoveBy::create(d, p); }
MoveBy* moveByCreateXY(float d, float x, float y) { return MoveBy::create(d, Vec2(x, y)); }
MoveTo* moveToCreate(float d, Vec2 p) { return MoveTo::create(d, p); }
MoveTo* moveToCreateXY(float d, float x, float y) { return MoveTo::create(d, Vec2(x, y)); }
// One factor or one per axis; the choice is handed to the matching native overload.
ScaleTo* scaleToCreate(float d, float s) { return ScaleTo::create(d, s); }
ScaleTo* scaleToCreateXY(float d, float sx, float sy) { return ScaleTo::create(d, sx, sy); }
FadeTo* fadeToCreate(float d, uint8_t o) { return FadeTo::create(d, o); }
FadeIn* fadeInCreate(float d) { return FadeIn::create(d); }
FadeOut* fadeOutCreate(float d) { return FadeOut::create(d); }
TintTo* tintToCreate(float d, uint8_t r, uint8_t g, uint8_t b) { return TintTo::create(d, r, g, b); }
RotateBy* rotateByCreate(float d, float angle) { return RotateBy::create(d, angle); }
Show* showCreate() { return Show::create(); }
Hide* hideCreate() { return Hide::create(); }
RemoveSelf* removeSelfCreate() { return RemoveSelf::create(); }
// Both forms of Place end in the call with two floats, so the point is split here.
Place* placeCreate(Vec2 p) { return Place::create(p.x, p.y); }
Place* placeCreateXY(float x, float y) { return Place::create(x, y); }
Speed* speedCreate(ActionInterval* a, float s) { return Speed::create(a, s); }
FollowAction* followCreate1(Node* n) { return FollowAction::create(n); }
FollowAction* followCreate2(Node* n, Rect r) { return FollowAction::create(n, r); }

// The create entries of Sequence and Spawn name instances of the same template, and JSB_NATIVE
// passes them the raw call so that the number of arguments stays open.
const JSFunctionSpec kSequenceStatics[] = {JSB_NATIVE("create", listActionCreate<Sequence>, 1),
                                           JS_FS_END};
const JSFunctionSpec kSpawnStatics[] = {JSB_NATIVE("create", listActionCreate<Spawn>, 1),
                                        JS_FS_END};
const JSFunctionSpec kRepeatStatics[] = {JSB_STATIC("create", Repeat, &repeatCreate, 2), JS_FS_END};
const JSFunctionSpec kRepeatForeverStatics[] = {
    JSB_STATIC("create", RepeatForever, &repeatForeverCreate, 1), JS_FS_END};
const JSFunctionSpec kDelayStatics[] = {JSB_STATIC("create", DelayTime, &delayCreate, 1),
                                        JS_FS_END};
// Lists the shorter form first, with two arguments, then the one with three. The 2 before the
// functions equals the argument count of the shorter form.
const JSFunctionSpec kMoveByStatics[] = {
    JSB_STATIC_OVERLOADS("create", MoveBy, 2, &moveByCreate, &moveByCreateXY), JS_FS_END};
const JSFunctionSpec kMoveToStatics[] = {
    JSB_STATIC_OVERLOADS("create", MoveTo, 2, &moveToCreate, &moveToCreateXY), JS_FS_END};
const JSFunctionSpec kScaleToStatics[] = {
    JSB_STATIC_OVERLOADS("create", ScaleTo, 2, &scaleToCreate, &scaleToCreateXY), JS_FS_END};
const JSFunctionSpec kFadeToStatics[] = {JSB_STATIC("create", FadeTo, &fadeToCreate, 2), JS_FS_END};
const JSFunctionSpec kFadeInStatics[] = {JSB_STATIC("create", FadeIn, &fadeInCreate, 1), JS_FS_END};
const JSFunctionSpec kFadeOutStatics[] = {JSB_STATIC("create", FadeOut, &fadeOutCreate, 1),
                                          JS_FS_END};
const JSFunctionSpec kTintToStatics[] = {JSB_STATIC("create", TintTo, &tintToCreate, 4), JS_FS_END};
const JSFunctionSpec kRotateByStatics[] = {JSB_STATIC("create", RotateBy, &rotateByCreate, 2),
                                           JS_FS_END};
const JSFunctionSpec kShowStatics[] = {JSB_STATIC("create", Show, &showCreate, 0), JS_FS_END};
const JSFunctionSpec kHideStatics[] = {JSB_STATIC("create", Hide, &hideCreate, 0), JS_FS_END};
const JSFunctionSpec kRemoveSelfStatics[] = {JSB_STATIC("create", RemoveSelf, &removeSelfCreate, 0),
                                             JS_FS_END};
const JSFunctionSpec kPlaceStatics[] = {
    JSB_STATIC_OVERLOADS("create", Place, 1, &placeCreate, &placeCreateXY), JS_FS_END};
// Speed derives from Action and not from FiniteTimeAction, so getDuration and reverse are not
// available on it; the two methods here are what it adds.
const JSFunctionSpec kSpeedMethods[] = {
    JSB_METHOD("getSpeed", Speed, &Speed::getSpeed, 0),
    JSB_METHOD("setSpeed", Speed, &Speed::setSpeed, 1),
    JS_FS_END};
const JSFunctionSpec kSpeedStatics[] = {JSB_STATIC("create", Speed, &speedCreate, 2), JS_FS_END};
const JSFunctionSpec kFollowMethods[] = {
    JSB_METHOD("SetSpeedData", FollowAction, &FollowAction::SetSpeedData, 1), JS_FS_END};
const JSFunctionSpec kFollowStatics[] = {
    JSB_STATIC_OVERLOADS("create", FollowAction, 1, &followCreate1, &followCreate2), JS_FS_END};

// CallFunc.create(fn[, target[, data]]): fn.call(target, node, data) when the action runs. The
// function, target and data stay rooted while the action lives.
constexpr const char kCallFuncRoot[] = "CallFunc";

// Works in three steps: collect the script values in a holder object, create the action with a
// callback that knows only a shared id, then root the holder with the action as owner and store
// the id. create(f, obj, 5) results in f.call(obj, node, 5).
bool callFuncCreate(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  CallSite site{cx, args, typeRecordOf<CallFunc>(), 1};
  if (argc < 1 || argc > 3) return raiseArgCount(cx);
  // Anything that cannot be called is refused now. The callback relies on this and does not test
  // `fn` again.
  if (!args[0].isObject() || !JS::IsCallable(&args[0].toObject()))
    return site.fail(kErrorProcessingArguments);
  // The data argument is kept in a holder object so any value can be rooted.
  JS::RootedObject holder(cx, JS_NewPlainObject(cx));
  if (!holder) return false;
  // Only the arguments that were passed are stored. A missing target or data reads back as
  // undefined later, which is what the script function then sees.
  if (!JS_SetProperty(cx, holder, "fn", args[0]) ||
      (argc > 1 && !JS_SetProperty(cx, holder, "target", args[1])) ||
      (argc > 2 && !JS_SetProperty(cx, holder, "data", args[2])))
    return false;
  // Shared between this function and the callback, because the id is known only after the action
  // exists while the callback is made before it. The value 0 stands for "not rooted yet".
  auto call = std::make_shared<RootId>(0);
  CallFunc* action = CallFunc::create([call](Node* node) {
    // Takes the host's context at the time of the call; the creating call's context is
    // deliberately not captured. If the context or the root is gone by then, the action finishes
    // without calling the script.
    JSContext* cx = host()->getGlobalContext();
    if (!cx || !*call) return;
    JS::RootedObject h(cx, rootedObject(*call));
    if (!h) return;
    JS::RootedValue fn(cx), target(cx), data(cx);
    // All three reads must succeed before the call is made, so the function never runs with half
    // of its arguments.
    if (!JS_GetProperty(cx, h, "fn", &fn) || !JS_GetProperty(cx, h, "target", &target) ||
        !JS_GetProperty(cx, h, "data", &data)) {
      host()->reportPendingException();
      return;
    }
    JS::RootedValueArray<2> callArgs(cx);
    // Makes a script object for the node if it has none yet, unlike the event functions, which do
    // without a call in that case. The pointer goes into the rooted array at once, before another
    // allocation.
    JSObject* nodeObj = getOrCreateObject(cx, node);
    callArgs[0].set(nodeObj ? JS::ObjectValue(*nodeObj) : JS::NullValue());
    callArgs[1].set(data);
    JS::RootedValue ignored(cx);
    // `target` is passed as the `this` value. What the function returns is ignored, and an error
    // it throws is reported without disturbing the native action.
    if (!JS::Call(cx, target, fn, callArgs, &ignored)) host()->reportPendingException();
  });
  // Returns before the root is made, so a failed creation leaves nothing rooted.
  if (!action) return toValue(cx, static_cast<CallFunc*>(nullptr), args.rval());
  *call = addRoot(cx, holder, kCallFuncRoot, canonicalPointer(action));
  // By this point the id has been stored, so the action is complete when the script first gets
  // hold of it and can run it.
  return toValue(cx, action, args.rval());
}
const JSFunctionSpec kCallFuncStatics[] = {JSB_NATIVE("create", callFuncCreate, 1), JS_FS_END};

// ============================================================================================
// [SECTION] Director, TextureCache, SpriteFrameCache
// ============================================================================================

Director* directorGetInstance() { return Director::getInstance(); }
// Gives the script its own Size value.
Size directorWinSize(Director* self) { return self->getWinSize(); }
// These act on the director that the script object stands for. The cache tables below work
// differently and go through getInstance() on every call.
const JSFunctionSpec kDirectorMethods[] = {
    JSB_METHOD("runWithScene", Director, &Director::runWithScene, 1),
    JSB_METHOD("replaceScene", Director, &Director::replaceScene, 1),
    JSB_METHOD("pushScene", Director, &Director::pushScene, 1),
    JSB_METHOD("popScene", Director, &Director::popScene, 0),
    JSB_METHOD("popToRootScene", Director, &Director::popToRootScene, 0),
    JSB_METHOD("getRunningScene", Director, &Director::getRunningScene, 0),
    JSB_METHOD("getWinSize", Director, &directorWinSize, 0),
    JSB_METHOD("getWinSizeInPixels", Director, &Director::getWinSizeInPixels, 0),
    JSB_METHOD("getVisibleSize", Director, &Director::getVisibleSize, 0),
    JSB_METHOD("getVisibleOrigin", Director, &Director::getVisibleOrigin, 0),
    JSB_METHOD("getContentScaleFactor", Director, &Director::getContentScaleFactor, 0),
    JSB_METHOD("getAnimationInterval", Director, &Director::getAnimationInterval, 0),
    JSB_METHOD("setAnimationInterval", Director, &Director::setAnimationInterval, 1),
    JSB_METHOD("setDisplayStats", Director, &Director::setDisplayStats, 1),
    JSB_METHOD("isDisplayStats", Director, &Director::isDisplayStats, 0),
    JSB_METHOD("getTotalFrames", Director, &Director::getTotalFrames, 0),
    JSB_METHOD("getDeltaTime", Director, &Director::getDeltaTime, 0),
    JSB_METHOD("pause", Director, &Director::pause, 0),
    JSB_METHOD("resume", Director, &Director::resume, 0),
    JSB_METHOD("isPaused", Director, &Director::isPaused, 0),
    JSB_METHOD("purgeCachedData", Director, &Director::purgeCachedData, 0),
    JSB_METHOD("end", Director, &Director::end, 0),
    JSB_METHOD("convertToGL", Director, &Director::convertToGL, 1),
    JSB_METHOD("convertToUI", Director, &Director::convertToUI, 1),
    JS_FS_END};
const JSFunctionSpec kDirectorStatics[] = {
    JSB_STATIC("getInstance", Director, &directorGetInstance, 0),
    JSB_STATIC("sharedDirector", Director, &directorGetInstance, 0),
    JS_FS_END};

// The caches are process-wide and may be destroyed and made again (tests): their script
// methods always act on the current instance, never on a stored pointer.
TextureCache* textureCacheInstance() { return TextureCache::getInstance(); }
// The unnamed parameter takes up the script's `this`, which the binding passes first. It is
// ignored on purpose, so an old cache object still reaches the cache in use now.
Texture* tcAddImage(TextureCache*, std::string path) {
  return TextureCache::getInstance()->addImage(path);
}
// Looks a texture up by its key without a load request, in contrast to tcAddImage. It is bound
// under two names.
Texture* tcTextureForKey(TextureCache*, std::string key) {
  return TextureCache::getInstance()->textureForKey(key);
}
void tcRemoveTextureForKey(TextureCache*, std::string key) {
  TextureCache::getInstance()->removeTextureForKey(key);
}
// Takes the texture object itself; with a key, scripts use removeTextureForKey.
void tcRemoveTexture(TextureCache*, Texture* t) { TextureCache::getInstance()->removeTexture(t); }
void tcRemoveUnused(TextureCache*) { TextureCache::getInstance()->removeUnusedTextures(); }
void tcRemoveAll(TextureCache*) { TextureCache::getInstance()->removeAllTextures(); }
uint32_t tcDumpCachedTextureSize(TextureCache*) { return TextureCache::getInstance()->DumpCachedTextureSize(); }
// New entries should point at functions like those above and not at TextureCache members, so that
// they too act on the current cache.
const JSFunctionSpec kTextureCacheMethods[] = {
    JSB_METHOD("addImage", TextureCache, &tcAddImage, 1),
    JSB_METHOD("textureForKey", TextureCache, &tcTextureForKey, 1),
    JSB_METHOD("getTextureForKey", TextureCache, &tcTextureForKey, 1),
    JSB_METHOD("removeTextureForKey", TextureCache, &tcRemoveTextureForKey, 1),
    JSB_METHOD("removeTexture", TextureCache, &tcRemoveTexture, 1),
    JSB_METHOD("removeUnusedTextures", TextureCache, &tcRemoveUnused, 0),
    JSB_METHOD("removeAllTextures", TextureCache, &tcRemoveAll, 0),
    JSB_METHOD("DumpCachedTextureSize", TextureCache, &tcDumpCachedTextureSize, 0),
    JS_FS_END};
const JSFunctionSpec kTextureCacheStatics[] = {
    JSB_STATIC("getInstance", TextureCache, &textureCacheInstance, 0),
    JSB_STATIC("sharedTextureCache", TextureCache, &textureCacheInstance, 0),
    JS_FS_END};

SpriteFrameCache* frameCacheInstance() { return SpriteFrameCache::getInstance(); }
// The two forms of loading share two script names in the table below. The bool result lets a
// script notice a load that the native side reports as failed.
bool sfcAdd1(SpriteFrameCache*, std::string plist) {
  return SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plist);
}
bool sfcAdd2(SpriteFrameCache*, std::string plist, std::string texture) {
  return SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plist, texture);
}
// Reached as getSpriteFrame and as spriteFrameByName.
SpriteFrame* sfcGet(SpriteFrameCache*, std::string name) {
  return SpriteFrameCache::getInstance()->spriteFrameByName(name);
}
// The script passes the frame first and its name second.
void sfcAddFrame(SpriteFrameCache*, SpriteFrame* frame, std::string name) {
  SpriteFrameCache::getInstance()->addSpriteFrame(frame, name);
}
void sfcRemoveAll(SpriteFrameCache*) { SpriteFrameCache::getInstance()->removeSpriteFrames(); }
void sfcRemoveUnused(SpriteFrameCache*) {
  SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
}
void sfcRemoveByName(SpriteFrameCache*, std::string name) {
  SpriteFrameCache::getInstance()->removeSpriteFrameByName(name);
}
// Removes by frame file, where sfcRemoveByName removes by frame name.
void sfcRemoveFromFile(SpriteFrameCache*, std::string plist) {
  SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(plist);
}
bool sfcIsLoaded(SpriteFrameCache*, std::string plist) {
  return SpriteFrameCache::getInstance()->isSpriteFramesFileLoaded(plist);
}
// The sfc functions are listed for the same reason as the tc functions: they find the current
// cache themselves.
const JSFunctionSpec kFrameCacheMethods[] = {
    JSB_METHOD_OVERLOADS("addSpriteFrames", SpriteFrameCache, 1, &sfcAdd1, &sfcAdd2),
    JSB_METHOD_OVERLOADS("addSpriteFramesWithFile", SpriteFrameCache, 1, &sfcAdd1, &sfcAdd2),
    JSB_METHOD("addSpriteFrame", SpriteFrameCache, &sfcAddFrame, 2),
    JSB_METHOD("getSpriteFrame", SpriteFrameCache, &sfcGet, 1),
    JSB_METHOD("spriteFrameByName", SpriteFrameCache, &sfcGet, 1),
    JSB_METHOD("removeSpriteFrames", SpriteFrameCache, &sfcRemoveAll, 0),
    JSB_METHOD("removeUnusedSpriteFrames", SpriteFrameCache, &sfcRemoveUnused, 0),
    JSB_METHOD("removeSpriteFrameByName", SpriteFrameCache, &sfcRemoveByName, 1),
    JSB_METHOD("removeSpriteFramesFromFile", SpriteFrameCache, &sfcRemoveFromFile, 1),
    JSB_METHOD("isSpriteFramesFileLoaded", SpriteFrameCache, &sfcIsLoaded, 1),
    JS_FS_END};
const JSFunctionSpec kFrameCacheStatics[] = {
    JSB_STATIC("getInstance", SpriteFrameCache, &frameCacheInstance, 0),
    JSB_STATIC("sharedSpriteFrameCache", SpriteFrameCache, &frameCacheInstance, 0),
    JS_FS_END};

// Script helpers of the namespace (plain value objects of the conversions).
constexpr const char kHelpers[] = R"JS((function (ns) {
  ns.p = function (x, y) { return {x: x, y: y}; };
  ns.size = function (w, h) { return {width: w, height: h}; };
  ns.rect = function (x, y, w, h) { return {x: x, y: y, width: w, height: h}; };
  ns.c3b = function (r, g, b) { return {r: r, g: g, b: b}; };
  ns.TOUCH_ALL_AT_ONCE = 0;
  ns.TOUCH_ONE_BY_ONE = 1;
}))JS";

// Evaluates kHelpers, whose text is a function in parentheses, so the result is that function and
// nothing has been defined yet. It is then called with ns as its argument and adds the helpers to
// it. For instance, engine.rect(1, 2, 30, 40) then gives {x: 1, y: 2, width: 30, height: 40}.
void defineHelpers(JSContext* cx, JS::HandleObject ns) {
  JS::RootedValue fn(cx);
  // If the text cannot be evaluated, the function returns and ns simply lacks the helpers; the
  // classes are already defined at that point.
  if (!host()->evalString(kHelpers, &fn, "engine_helpers.js", 1) || !fn.isObject()) return;
  JS::RootedValueArray<1> args(cx);
  args[0].setObject(*ns);
  JS::RootedValue ignored(cx);
  // The global object serves as `this`. The helper function does not use it and works only through
  // its ns parameter.
  JS::RootedObject global(cx, host()->getGlobalObject());
  if (!JS_CallFunctionValue(cx, global, fn, args, &ignored)) host()->reportPendingException();
}

}  // namespace

// ============================================================================================
// [SECTION] Registration
// ============================================================================================

void registerEngineCoreClasses(JSContext* cx, JS::HandleObject ns) {
  // One attribute set is used for each class property, so the classes look alike to scripts.
  // Below, a class may be moved only if its parent still comes first.
  constexpr unsigned kAttrs = kClassPropertyAttrs;
  // countedConstructor marks the classes that scripts can construct: Node, NodeRGBA, Scene, Layer,
  // Sprite and ActionInterval. The rest use noConstructor and come from static functions or from
  // native calls.
  registerClass<Node>(cx, ns, classNames("Node", "engine::Node", "js_engine_Node_"),
                      countedConstructor<Node, 0>, kNodeMethods, kNodeStatics, kAttrs);
  registerClass<NodeRGBA, Node>(cx, ns, classNames("NodeRGBA", "engine::NodeRGBA", "js_engine_NodeRGBA_"),
                                countedConstructor<NodeRGBA, 0>, kNodeRGBAMethods,
                                kNodeRGBAStatics, kAttrs);
  registerClass<Scene, Node>(cx, ns, classNames("Scene", "engine::Scene", "js_engine_Scene_"),
                             countedConstructor<Scene, 0>, kSceneMethods, kSceneStatics, kAttrs);
  registerClass<Layer, NodeRGBA>(cx, ns, classNames("Layer", "engine::Layer", "js_engine_Layer_"),
                                 countedConstructor<Layer, 0>, kLayerMethods, kLayerStatics,
                                 kAttrs);
  registerClass<Sprite, NodeRGBA>(cx, ns, classNames("Sprite", "engine::Sprite", "js_engine_Sprite_"),
                                  countedConstructor<Sprite, 0>, kSpriteMethods, kSpriteStatics,
                                  kAttrs);
  // Derives from Node and not from NodeRGBA, so batch nodes have no setColor or setOpacity in
  // script. AtlasNode below does have them.
  registerClass<SpriteBatchNode, Node>(
      cx, ns, classNames("SpriteBatchNode", "engine::SpriteBatchNode", "js_engine_SpriteBatchNode_"),
      noConstructor, kBatchMethods, kBatchStatics, kAttrs);
  registerClass<AtlasNode, NodeRGBA>(cx, ns,
                                     classNames("AtlasNode", "engine::AtlasNode", "js_engine_AtlasNode_"),
                                     noConstructor, kAtlasMethods, kAtlasStatics, kAttrs);
  registerClass<SpriteFrame>(cx, ns,
                             classNames("SpriteFrame", "engine::SpriteFrame", "js_engine_SpriteFrame_"),
                             noConstructor, kFrameMethods, kFrameStatics, kAttrs);
  // Scripts know this class as Texture2D, although the native class is Texture.
  registerClass<Texture>(cx, ns, classNames("Texture2D", "engine::Texture", "js_engine_Texture_"),
                         noConstructor, kTextureMethods, nullptr, kAttrs);
  registerClass<Touch>(cx, ns, classNames("Touch", "engine::Touch", "js_engine_Touch_"),
                       noConstructor, kTouchMethods, nullptr, kAttrs);
  // Has neither methods nor statics. It is registered so that an event can be given to touch
  // handlers as an object with a class.
  registerClass<Event>(cx, ns, classNames("Event", "engine::Event", "js_engine_Event_"), noConstructor,
                       nullptr, nullptr, kAttrs);

  // The action tree starts here, again from the root down: Action, FiniteTimeAction, then
  // ActionInterval and ActionInstant, each before the classes derived from it.
  registerClass<Action>(cx, ns, classNames("Action", "engine::Action", "js_engine_Action_"),
                        noConstructor, kActionMethods, nullptr, kAttrs);
  registerClass<FiniteTimeAction, Action>(
      cx, ns, classNames("FiniteTimeAction", "engine::FiniteTimeAction", "js_engine_FiniteTimeAction_"),
      noConstructor, kFiniteMethods, nullptr, kAttrs);
  registerClass<ActionInterval, FiniteTimeAction>(
      cx, ns, classNames("ActionInterval", "engine::ActionInterval", "js_engine_ActionInterval_"),
      countedConstructor<ActionInterval, 0>, kIntervalMethods, kIntervalStatics, kAttrs);
  registerClass<Sequence, ActionInterval>(cx, ns,
                                          classNames("Sequence", "engine::Sequence", "js_engine_Sequence_"),
                                          noConstructor, nullptr, kSequenceStatics, kAttrs);
  registerClass<Spawn, ActionInterval>(cx, ns, classNames("Spawn", "engine::Spawn", "js_engine_Spawn_"),
                                       noConstructor, nullptr, kSpawnStatics, kAttrs);
  registerClass<Repeat, ActionInterval>(cx, ns, classNames("Repeat", "engine::Repeat", "js_engine_Repeat_"),
                                        noConstructor, nullptr, kRepeatStatics, kAttrs);
  registerClass<RepeatForever, ActionInterval>(
      cx, ns, classNames("RepeatForever", "engine::RepeatForever", "js_engine_RepeatForever_"),
      noConstructor, nullptr, kRepeatForeverStatics, kAttrs);
  registerClass<DelayTime, ActionInterval>(
      cx, ns, classNames("DelayTime", "engine::DelayTime", "js_engine_DelayTime_"), noConstructor,
      nullptr, kDelayStatics, kAttrs);
  registerClass<MoveBy, ActionInterval>(cx, ns, classNames("MoveBy", "engine::MoveBy", "js_engine_MoveBy_"),
                                        noConstructor, nullptr, kMoveByStatics, kAttrs);
  // Depends on MoveBy having been registered just before, since that is its parent and not
  // ActionInterval.
  registerClass<MoveTo, MoveBy>(cx, ns, classNames("MoveTo", "engine::MoveTo", "js_engine_MoveTo_"),
                                noConstructor, nullptr, kMoveToStatics, kAttrs);
  registerClass<ScaleTo, ActionInterval>(cx, ns,
                                         classNames("ScaleTo", "engine::ScaleTo", "js_engine_ScaleTo_"),
                                         noConstructor, nullptr, kScaleToStatics, kAttrs);
  registerClass<FadeTo, ActionInterval>(cx, ns, classNames("FadeTo", "engine::FadeTo", "js_engine_FadeTo_"),
                                        noConstructor, nullptr, kFadeToStatics, kAttrs);
  registerClass<FadeIn, ActionInterval>(cx, ns, classNames("FadeIn", "engine::FadeIn", "js_engine_FadeIn_"),
                                        noConstructor, nullptr, kFadeInStatics, kAttrs);
  registerClass<FadeOut, ActionInterval>(cx, ns,
                                         classNames("FadeOut", "engine::FadeOut", "js_engine_FadeOut_"),
                                         noConstructor, nullptr, kFadeOutStatics, kAttrs);
  registerClass<TintTo, ActionInterval>(cx, ns, classNames("TintTo", "engine::TintTo", "js_engine_TintTo_"),
                                        noConstructor, nullptr, kTintToStatics, kAttrs);
  registerClass<RotateBy, ActionInterval>(cx, ns,
                                          classNames("RotateBy", "engine::RotateBy", "js_engine_RotateBy_"),
                                          noConstructor, nullptr, kRotateByStatics, kAttrs);
  // Adds nothing itself but must exist before the five instant actions that name it as parent.
  registerClass<ActionInstant, FiniteTimeAction>(
      cx, ns, classNames("ActionInstant", "engine::ActionInstant", "js_engine_ActionInstant_"),
      noConstructor, nullptr, nullptr, kAttrs);
  registerClass<CallFunc, ActionInstant>(cx, ns,
                                         classNames("CallFunc", "engine::CallFunc", "js_engine_CallFunc_"),
                                         noConstructor, nullptr, kCallFuncStatics, kAttrs);
  registerClass<Show, ActionInstant>(cx, ns, classNames("Show", "engine::Show", "js_engine_Show_"),
                                     noConstructor, nullptr, kShowStatics, kAttrs);
  registerClass<Hide, ActionInstant>(cx, ns, classNames("Hide", "engine::Hide", "js_engine_Hide_"),
                                     noConstructor, nullptr, kHideStatics, kAttrs);
  registerClass<RemoveSelf, ActionInstant>(
      cx, ns, classNames("RemoveSelf", "engine::RemoveSelf", "js_engine_RemoveSelf_"), noConstructor,
      nullptr, kRemoveSelfStatics, kAttrs);
  registerClass<Place, ActionInstant>(cx, ns, classNames("Place", "engine::Place", "js_engine_Place_"),
                                      noConstructor, nullptr, kPlaceStatics, kAttrs);
  registerClass<Speed, Action>(cx, ns, classNames("Speed", "engine::Speed", "js_engine_Speed_"),
                               noConstructor, kSpeedMethods, kSpeedStatics, kAttrs);
  // Appears in scripts as engine.Follow.
  registerClass<FollowAction, Action>(cx, ns,
                                      classNames("Follow", "engine::FollowAction", "js_engine_Follow_"),
                                      noConstructor, kFollowMethods, kFollowStatics, kAttrs);

  registerClass<Director>(cx, ns, classNames("Director", "engine::Director", "js_engine_Director_"),
                          noConstructor, kDirectorMethods, kDirectorStatics, kAttrs);
  registerClass<TextureCache>(cx, ns,
                              classNames("TextureCache", "engine::TextureCache", "js_engine_TextureCache_"),
                              noConstructor, kTextureCacheMethods, kTextureCacheStatics, kAttrs);
  registerClass<SpriteFrameCache>(
      cx, ns, classNames("SpriteFrameCache", "engine::SpriteFrameCache", "js_engine_SpriteFrameCache_"),
      noConstructor, kFrameCacheMethods, kFrameCacheStatics, kAttrs);

  // Runs last, after the native classes are in place, since it executes script code that writes
  // into the same ns object.
  defineHelpers(cx, ns);
}

// ============================================================================================
// [SECTION] Event delivery (called by the script host)
// ============================================================================================

namespace events {

// Called after the native part of the event has run. Returns true if a script override was called
// and false if there was none, if no script object exists or if a direct native call is in
// progress.
bool nodeEvent(Node* node, NodeEvent event) {
  JSContext* cx = host()->getGlobalContext();
  if (!cx || !node) return false;
  if (isGuarded(node, event, false)) return false;  // a script's direct native call
  // A node that no script has touched has no object, so the event costs one lookup and creates
  // nothing.
  JS::RootedObject obj(cx, findObjectFor(node));
  if (!obj) return false;
  JS::RootedValue fn(cx);
  const char* name = eventFunctionName(event);
  // The inherited native method is found under the same name. Treating it as an override would
  // make this function return true for nodes whose script does nothing.
  if (!findScriptOverride(cx, obj, name, nullptr, &fn) || isNativeEventFunction(&fn.toObject(), event))
    return false;
  // While the override runs, a super call such as Node.prototype.onEnter.call(this) meets this
  // guard in nodeEventNative and returns without running the native part a second time. The guard
  // is set only around the script call, so the next event is not affected.
  GuardScope guard(node, event, true);
  JS::RootedValue ignored(cx);
  // Event functions get no arguments, and their result is ignored.
  if (!JS_CallFunctionValue(cx, obj, fn, JS::HandleValueArray::empty(), &ignored))
    host()->reportPendingException();
  // True even if the override threw, because the script did take the event and the error has
  // already been reported.
  return true;
}

// Here the script override replaces the native update, unlike node events, where it runs in
// addition. If the override wants the native behaviour it calls the inherited update itself.
// Returns true if the script ran.
bool nodeUpdate(Node* node, float dt) {
  JSContext* cx = host()->getGlobalContext();
  if (cx) {
    JS::RootedObject obj(cx, findObjectFor(node));
    JS::RootedValue fn(cx);
    // Passing nodeUpdateNative excludes the inherited method, so a node without an override takes
    // the direct native call below and avoids the detour through JS.
    if (obj && findScriptOverride(cx, obj, "update", nodeUpdateNative, &fn)) {
      JS::RootedValueArray<1> args(cx);
      args[0].set(double_to_jsval(dt));
      JS::RootedValue ignored(cx);
      if (!JS_CallFunctionValue(cx, obj, fn, args, &ignored)) host()->reportPendingException();
      return true;
    }
  }
  // Also reached when there is no script context, so native nodes keep updating without one.
  node->update(dt);
  return false;
}

namespace {
// Gives the name under which a script layer defines its handler: the singular form with one touch,
// the plural form with an array. Began maps to "onTouchBegan" or "onTouchesBegan", depending on
// `many`.
const char* touchFunction(TouchPhase phase, bool many) {
  switch (phase) {
    case TouchPhase::Began: return many ? "onTouchesBegan" : "onTouchBegan";
    case TouchPhase::Moved: return many ? "onTouchesMoved" : "onTouchMoved";
    case TouchPhase::Ended: return many ? "onTouchesEnded" : "onTouchEnded";
    case TouchPhase::Cancelled: return many ? "onTouchesCancelled" : "onTouchCancelled";
  }
  return "";
}

// Common end of both touch paths. The result has three values: -1 if no script function could be
// called, 0 if it returned a false value or threw, and 1 if it returned a true value. The caller
// can thus tell a missing handler from one that declined the touch.
int callTouchFunction(Layer* layer, const char* name, JS::HandleValue first, Event* event) {
  JSContext* cx = host()->getGlobalContext();
  if (!cx) return -1;
  JS::RootedObject obj(cx, findObjectFor(layer));
  JS::RootedValue fn(cx);
  // No native function is passed for comparison, since kLayerMethods binds no touch handlers and
  // any callable found is therefore the script's own.
  if (!obj || !findScriptOverride(cx, obj, name, nullptr, &fn)) return -1;
  JS::RootedValueArray<2> args(cx);
  args[0].set(first);
  // A missing event becomes JS null, so the handler always gets two arguments. The raw pointer is
  // stored in a rooted slot on the next line, before any further allocation.
  JSObject* eventObj = event ? getOrCreateObject(cx, event) : nullptr;
  args[1].set(eventObj ? JS::ObjectValue(*eventObj) : JS::NullValue());
  JS::RootedValue result(cx);
  // A handler that throws counts as one that declined, giving 0 and not -1, because a handler does
  // exist.
  if (!JS_CallFunctionValue(cx, obj, fn, args, &result)) {
    host()->reportPendingException();
    return 0;
  }
  // JS truth rules apply: a handler without a return statement yields undefined and so 0, while
  // returning true, a non-zero number or an object yields 1.
  return JS::ToBoolean(result) ? 1 : 0;
}
}  // namespace

// Delivers one touch with the singular handler names. The touch is converted first, and the shared
// function does the rest.
int layerTouch(Layer* layer, TouchPhase phase, Touch* touch, Event* event) {
  JSContext* cx = host()->getGlobalContext();
  if (!cx) return -1;
  // Rooted because callTouchFunction looks up properties and may create the event object before it
  // uses this value.
  JS::RootedValue touchValue(cx);
  toValue(cx, touch, &touchValue);
  return callTouchFunction(layer, touchFunction(phase, false), touchValue, event);
}

// Delivers several touches in one call: the handler gets a JS array in the order of the vector,
// for example three touches as an array of length 3, and the event as its second argument.
int layerTouches(Layer* layer, TouchPhase phase, const std::vector<Touch*>& touches, Event* event) {
  JSContext* cx = host()->getGlobalContext();
  if (!cx) return -1;
  JS::RootedObject arr(cx, JS::NewArrayObject(cx, touches.size()));
  // If the array cannot be made, the answer is the same as for a missing handler.
  if (!arr) return -1;
  for (size_t i = 0; i < touches.size(); ++i) {
    JS::RootedValue v(cx);
    toValue(cx, touches[i], &v);
    JS_SetElement(cx, arr, static_cast<uint32_t>(i), v);
  }
  // The array is passed as a single value, so the plural and singular handlers share one calling
  // path and differ only in their name and first argument.
  JS::RootedValue arrValue(cx, JS::ObjectValue(*arr));
  return callTouchFunction(layer, touchFunction(phase, true), arrValue, event);
}

}  // namespace events
}  // namespace engine::jsb
