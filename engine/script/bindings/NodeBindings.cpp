// The engine's node classes in the script namespace `engine`, with the touches they receive.
//
// Classes (parent): Node, NodeRGBA (Node), Scene (Node), Layer (NodeRGBA), Sprite (NodeRGBA),
// SpriteBatchNode (Node), AtlasNode (NodeRGBA), SpriteFrame, Texture2D, Touch, Event.
// Plus the helpers engine.p(x, y), engine.size(w, h), engine.rect(x, y, w, h), engine.c3b(r, g, b)
// and the touch modes engine.TOUCH_ALL_AT_ONCE and engine.TOUCH_ONE_BY_ONE.
#include <jsapi.h>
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
#include "engine/actions/Action.h"
#include "engine/base/Scheduler.h"
#include "engine/base/Touch.h"
#include "engine/renderer/Texture.h"
#include "engine/script/ClassBinding.h"
#include "engine/script/EngineBindings.h"
#include "engine/script/ScriptCall.h"
#include "engine/script/EngineEvents.h"
#include "engine/script/ScriptHost.h"
#include "engine/script/bindings/CoreBindings.h"

namespace engine::jsb {

namespace {

// Goes into each ClassSpec built below, through classNames(), so every class registered by
// registerNodeClasses() reports the same source path.
constexpr const char kFile[] = "engine/script/bindings/NodeBindings";

// Fills in kFile so that registrations differ just in their names. The script name and the native
// name need not match: engine::Texture is registered for scripts as "Texture2D".
ClassSpec classNames(const char* scriptName, const char* nativeName, const char* prefix) {
  return ClassSpec{scriptName, nativeName, kFile, prefix};
}

// Asks for the instance at each use instead of keeping a pointer, so the scheduled callbacks,
// which run long after registration, work with the host that is current at that moment.
ScriptHost* host() { return ScriptHost::getInstance(); }

using events::nodeEventNative;
using events::nodeUpdateNative;

// ============================================================================================
// [SECTION] Schedules of script functions
// ============================================================================================


// Every schedule of a script function is named after the root that keeps the function.
std::string scheduleKey(RootId id) { return "jsb.schedule." + std::to_string(id); }
// Label under which schedule functions are rooted. nodeSchedule() and nodeScheduleOnce() add roots
// with it and unscheduleScript() searches with it, so all three must use this constant or an
// existing schedule would not be found. The root's id then gives the scheduler key: id 7 becomes
// "jsb.schedule.7".
constexpr const char kScheduleRoot[] = "schedule";

// Runs when the native scheduler fires a script schedule. The callback carries just the node
// pointer and the root id, and both script objects are looked up anew on each tick. That way no
// raw JSObject pointer sits inside a native closure, where the garbage collector could neither see
// nor update it.
void callScheduled(Node* node, RootId fnRoot, float dt) {
  JSContext* cx = host()->getGlobalContext();
  // Without a global context there is nothing to run the function in, so the tick is dropped
  // quietly.
  if (!cx) return;
  // Both objects are held in Rooted variables because the call below runs script, which can
  // trigger a collection that frees or moves unrooted objects.
  JS::RootedObject fn(cx, rootedObject(fnRoot));
  JS::RootedObject self(cx, findObjectFor(node));
  // A missing function or a node without a script object makes this tick a no-op; the schedule
  // itself is left as it is.
  if (!fn || !self) return;
  JS::RootedValueArray<1> args(cx);
  // The script function gets the elapsed time as its one argument, widened from float to a script
  // number.
  args[0].set(double_to_jsval(dt));
  JS::RootedValue fnValue(cx, JS::ObjectValue(*fn));
  JS::RootedValue ignored(cx);
  // The node's script object is `this` inside the function. What the function returns is
  // discarded, so a script cannot end its schedule by returning false; it has to call
  // unschedule().
  callFunctionValue(cx, self, fnValue, args, &ignored);
}

// Ends the schedule of the script function `fn` on `node`, if it has one, and drops its root.
void unscheduleScript(Node* node, JS::HandleObject fn) {
  // The lookup needs the node, the label and the function together, so the same function scheduled
  // on two nodes has two separate entries. An id of 0 means there is none, and the whole body is
  // skipped; callers can therefore call this without checking first.
  if (RootId id = findRoot(node, kScheduleRoot, fn)) {
    // The native schedule goes first and the root second. The scheduler knows the entry by the key
    // derived from the id, and in this order no live schedule is left pointing at a root that has
    // been dropped.
    node->unschedule(scheduleKey(id));
    removeRoot(id);
  }
}

// node.schedule(fn[, interval[, repeat[, delay]]]): repeat is the number of repeats after the
// first call (forever when absent).
bool nodeSchedule(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // Bundles what error reporting needs, so that the failures below can be raised through
  // site.fail().
  CallSite site{cx, args, typeRecordOf<Node>(), 1};
  // Finds the native node behind `this`. On failure the function returns false, which in
  // SpiderMonkey tells the caller that the native call did not succeed.
  Node* node = thisNativeOf<Node>(site);
  if (!node) return false;
  // The count is checked before args[0] is touched, because reading past the passed arguments
  // through CallArgs is not allowed.
  if (argc < 1 || argc > 4) return raiseArgCount(cx);
  // isObject() has to come first: toObject() is valid just for object values. A number, string,
  // null or plain non-callable object ends in the error.
  if (!args[0].isObject() || !JS::IsCallable(&args[0].toObject()))
    return site.fail(kErrorProcessingArguments);
  // These values stand when the script leaves the arguments out: no interval, no initial delay and
  // endless repeats. schedule(fn) alone therefore passes 0, kRepeatForever and 0.
  double interval = 0, delay = 0;
  uint32_t repeat = kRepeatForever;
  bool ok = true;
  // The conversion stands to the left of &&, so it runs even if an earlier one failed, while a
  // later success cannot hide that failure: with ok already false, a good conversion gives true &&
  // false, which is false. Swapping the operands would skip the remaining conversions.
  if (argc > 1) ok = jsval_to_double(cx, args[1], &interval) && ok;
  if (argc > 2) ok = jsval_to_uint32(cx, args[2], &repeat) && ok;
  if (argc > 3) ok = jsval_to_double(cx, args[3], &delay) && ok;
  // Bad arguments are rejected before anything is changed, so a failed call leaves an earlier
  // schedule of the same function running with its old timing.
  if (!ok) return site.fail(kErrorProcessingArguments);
  // Rooted before unscheduleScript() and addRoot(), which both take the function as a handle.
  JS::RootedObject fn(cx, &args[0].toObject());
  // Scheduling the same function again changes its timing.
  unscheduleScript(node, fn);
  // The new root must exist before schedule() is called, because its id goes both into the
  // callback and into the key. The root belongs to this node, which is how unscheduleScript()
  // finds it again.
  RootId id = addRoot(cx, fn, kScheduleRoot, node);
  // The closure copies the node pointer and the id. For schedule(fn, 0.5, 3, 2) the native call
  // gets interval 0.5, repeat 3 and delay 2, which makes four calls in total: the first one and
  // three repeats. Interval and delay are parsed as double and narrowed to float here.
  node->schedule([node, id](float dt) { callScheduled(node, id, dt); },
                 static_cast<float>(interval), repeat, static_cast<float>(delay), scheduleKey(id));
  args.rval().setUndefined();
  return true;
}

// One-shot variant of nodeSchedule(). It uses the same root label and key scheme, so the two
// replace each other: after schedule(fn, 1) followed by scheduleOnce(fn, 2) on one node, just the
// single delayed call remains.
bool nodeScheduleOnce(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  CallSite site{cx, args, typeRecordOf<Node>(), 1};
  Node* node = thisNativeOf<Node>(site);
  if (!node) return false;
  // The delay is the one optional argument; interval and repeat have no meaning for a single call.
  if (argc < 1 || argc > 2) return raiseArgCount(cx);
  // Same order of tests as in nodeSchedule(): the value must be known to be an object before it
  // can be asked whether it is callable.
  if (!args[0].isObject() || !JS::IsCallable(&args[0].toObject()))
    return site.fail(kErrorProcessingArguments);
  double delay = 0;
  // The conversion runs just when a second argument was passed; otherwise the delay stays 0. As in
  // nodeSchedule(), a failure returns before the existing schedule is touched.
  if (argc > 1 && !jsval_to_double(cx, args[1], &delay)) return site.fail(kErrorProcessingArguments);
  JS::RootedObject fn(cx, &args[0].toObject());
  // Drops an earlier schedule of this function together with its root. Without this step the
  // function would hold two roots on the node and both schedules would fire.
  unscheduleScript(node, fn);
  // Comes after the removal above, so that the lookup there cannot pick up the root created here
  // and cancel the new schedule.
  RootId id = addRoot(cx, fn, kScheduleRoot, node);
  node->scheduleOnce([node, id](float dt) { callScheduled(node, id, dt); },
                     static_cast<float>(delay), scheduleKey(id));
  args.rval().setUndefined();
  return true;
}

// Ends a schedule made by either schedule() or scheduleOnce(), since both store their function
// under the same label. The function object is what the lookup goes by, so a script must pass the
// one it scheduled and not a new closure with the same body.
bool nodeUnschedule(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  CallSite site{cx, args, typeRecordOf<Node>(), 1};
  Node* node = thisNativeOf<Node>(site);
  if (!node) return false;
  if (argc != 1) return raiseArgCount(cx, argc, 1);
  // Set before the early return below, so that the ignored and the handled case both give
  // undefined.
  args.rval().setUndefined();
  // Unlike schedule(), which raises an error for a bad function, this accepts null, undefined or a
  // number and does nothing. A script can thus unschedule a variable that was never filled.
  if (!args[0].isObject()) return true;
  JS::RootedObject fn(cx, &args[0].toObject());
  unscheduleScript(node, fn);
  return true;
}

// node.scheduleUpdate(): the script "update" (or the native one) every frame.
void scheduleScriptUpdate(Node* node, int priority) {
  // A node without a scheduler is left alone, with no error reported to the script.
  Scheduler* scheduler = node->getScheduler();
  if (!scheduler) return;
  // The third argument is worked out once, at the time of the call: it is true for a node that is
  // not running yet and false for a running one. The callback names no script function and needs
  // no root; executeNodeUpdate() receives the node and decides what to run on each frame.
  scheduler->scheduleUpdate(node, priority, !node->isRunning(),
                            [node](float dt) { host()->executeNodeUpdate(node, dt); });
}
// scheduleUpdate() is the priority 0 case of scheduleUpdateWithPriority(); both go through
// scheduleScriptUpdate(), so a change to the callback belongs there.
void nodeScheduleUpdate(Node* self) { scheduleScriptUpdate(self, 0); }
void nodeScheduleUpdateWithPriority(Node* self, int priority) {
  scheduleScriptUpdate(self, priority);
}

// ============================================================================================
// [SECTION] Node
// ============================================================================================

JS::Value nodeGetChildren(Node* self, JSContext* cx) {
  // Builds a new script array on each call, in the order of the native vector. Adding to or
  // removing from that array in script does not change the node's children; addChild() and
  // removeChild() do that.
  const std::vector<Node*>& children = self->getChildren();
  JS::RootedObject arr(cx, JS::NewArrayObject(cx, children.size()));
  // An array that cannot be created, or an element that cannot be stored in the loop below, gives
  // null instead of a partly filled array. A node without children gives an empty array, not null.
  if (!arr) return JS::NullValue();
  for (size_t i = 0; i < children.size(); ++i) {
    // The value is rooted because storing an element can start a garbage collection while this
    // variable still refers to the child's script object.
    JS::RootedValue v(cx);
    toValue(cx, children[i], &v);
    if (!JS_SetElement(cx, arr, static_cast<uint32_t>(i), v)) return JS::NullValue();
  }
  return JS::ObjectValue(*arr);
}

// Small functions like this one give each argument form an address and signature of its own. Where
// a native name is overloaded, its bare address would be ambiguous in the method table, and the
// binding macros read the script argument types from the function they are given.
void nodeSetPositionXY(Node* self, float x, float y) { self->setPosition(x, y); }
void nodeSetPosition(Node* self, const Vec2& p) { self->setPosition(p); }
// Packs two loose numbers into a Vec2, so that setAnchorPoint(0.5, 0.5) works like
// setAnchorPoint({x: 0.5, y: 0.5}). The one-argument form needs no wrapper and is bound straight
// to Node::setAnchorPoint.
void nodeSetAnchorXY(Node* self, float x, float y) { self->setAnchorPoint(Vec2(x, y)); }
// Two-number form of setContentSize(), so setContentSize(100, 50) sets the same size as passing an
// object with width 100 and height 50.
void nodeSetContentSizeWH(Node* self, float w, float h) { self->setContentSize(Size(w, h)); }
// One number scales both axes alike, while the two-number form below sets them separately.
void nodeSetScale(Node* self, float s) { self->setScale(s); }
void nodeSetScaleXY(Node* self, float sx, float sy) { self->setScale(sx, sy); }
// The three addChild forms differ in argument count, which is what tells them apart. Where z or
// tag is left out, the native overload chooses the value, not this binding.
void nodeAddChild1(Node* self, Node* child) { self->addChild(child); }
void nodeAddChild2(Node* self, Node* child, int z) { self->addChild(child, z); }
void nodeAddChild3(Node* self, Node* child, int z, int tag) { self->addChild(child, z, tag); }
// A script call without the flag cleans up: removeChild(c) equals removeChild(c, true). The same
// holds for removeChildByTag(tag), removeFromParent() and removeAllChildren() below. A script that
// wants to remove a node without cleanup has to pass false explicitly, for the last two through
// the ...AndCleanup and ...WithCleanup names.
void nodeRemoveChild1(Node* self, Node* child) { self->removeChild(child, true); }
void nodeRemoveChild2(Node* self, Node* child, bool cleanup) { self->removeChild(child, cleanup); }
void nodeRemoveChildByTag1(Node* self, int tag) { self->removeChildByTag(tag, true); }
void nodeRemoveChildByTag2(Node* self, int tag, bool cleanup) { self->removeChildByTag(tag, cleanup); }
void nodeRemoveFromParent(Node* self) { self->removeFromParentAndCleanup(true); }
void nodeRemoveAllChildren(Node* self) { self->removeAllChildrenWithCleanup(true); }
// Returned by value, so the script gets a snapshot that does not follow later moves of the node.
// The table offers it under two names, boundingBox and getBoundingBox.
Rect nodeBoundingBox(Node* self) { return self->boundingBox(); }
Vec2 nodeToNodeSpace(Node* self, const Vec2& p) { return self->convertToNodeSpace(p); }
Vec2 nodeToWorldSpace(Node* self, const Vec2& p) { return self->convertToWorldSpace(p); }
Vec2 nodeToNodeSpaceAR(Node* self, const Vec2& p) { return self->convertToNodeSpaceAR(p); }
Vec2 nodeToWorldSpaceAR(Node* self, const Vec2& p) { return self->convertToWorldSpaceAR(p); }
Vec2 nodeTouchToNodeSpace(Node* self, Touch* t) { return self->convertTouchToNodeSpace(t); }
Vec2 nodeTouchToNodeSpaceAR(Node* self, Touch* t) { return self->convertTouchToNodeSpaceAR(t); }
// Hands back what the native runAction() returns, so a script can start an action and keep it for
// a later stopAction() in one expression.
Action* nodeRunAction(Node* self, Action* action) { return self->runAction(action); }
Node* nodeCreate() { return Node::create(); }

// Instance methods of Node, which the classes derived from it also offer. Typed functions go
// through JSB_METHOD, which converts arguments and results; JSB_NATIVE entries such as
// nodeSchedule take the raw call and do their own checking. The cast at getPosition selects one of
// several native overloads. JS_FS_END must stay last, because the engine reads the array until it
// meets that marker.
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
// Functions called on the class itself, as in engine.Node.create(), not on an instance.
const JSFunctionSpec kNodeStatics[] = {JSB_STATIC("create", Node, &nodeCreate, 0), JS_FS_END};

// ============================================================================================
// [SECTION] NodeRGBA, Scene, Layer
// ============================================================================================

NodeRGBA* nodeRGBACreate() { return NodeRGBA::create(); }
void rgbaSetColor(NodeRGBA* self, const Color3B& c) { self->setColor(c); }
// The color is copied out, so changing a field of the object a script receives leaves the node as
// it was; the script has to pass the color back through setColor().
Color3B rgbaGetColor(NodeRGBA* self) { return self->getColor(); }
Color3B rgbaGetDisplayedColor(NodeRGBA* self) { return self->getDisplayedColor(); }
// The parameter type limits what reaches the node to 0 through 255. The getters below widen to
// int32_t, so the value goes back to script as an ordinary integer rather than as a character
// type.
void rgbaSetOpacity(NodeRGBA* self, uint8_t o) { self->setOpacity(o); }
int32_t rgbaGetOpacity(NodeRGBA* self) { return self->getOpacity(); }
int32_t rgbaGetDisplayedOpacity(NodeRGBA* self) { return self->getDisplayedOpacity(); }
void rgbaSetCascadeColor(NodeRGBA* self, bool e) { self->setCascadeColorEnabled(e); }
bool rgbaIsCascadeColor(NodeRGBA* self) { return self->isCascadeColorEnabled(); }
void rgbaSetCascadeOpacity(NodeRGBA* self, bool e) { self->setCascadeOpacityEnabled(e); }
bool rgbaIsCascadeOpacity(NodeRGBA* self) { return self->isCascadeOpacityEnabled(); }
void rgbaSetOpacityModifyRGB(NodeRGBA* self, bool v) { self->setOpacityModifyRGB(v); }
bool rgbaIsOpacityModifyRGB(NodeRGBA* self) { return self->isOpacityModifyRGB(); }

// Color and opacity methods reach Layer, Sprite and AtlasNode through their parent. Scene and
// SpriteBatchNode are registered directly under Node, so a script finds no setColor() or
// setOpacity() on them unless it adds its own.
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
// Scene has no methods of its own in script beyond the constructor hook; adding children, running
// actions and scheduling all come from Node's table.
const JSFunctionSpec kSceneMethods[] = {JSB_CTOR_HOOK(Scene), JS_FS_END};
const JSFunctionSpec kSceneStatics[] = {JSB_STATIC("create", Scene, &sceneCreate, 0), JS_FS_END};

Layer* layerCreate() { return Layer::create(); }
// The number 1 selects OneByOne and any other number falls back to AllAtOnce. After
// setTouchMode(2), for example, getTouchMode() gives 0, not 2. The numbers must agree with
// TOUCH_ALL_AT_ONCE and TOUCH_ONE_BY_ONE in kHelpers, which scripts pass here.
void layerSetTouchMode(Layer* self, int mode) {
  self->setTouchMode(mode == 1 ? TouchMode::OneByOne : TouchMode::AllAtOnce);
}
// Reverse of the mapping in layerSetTouchMode(): 1 for OneByOne and 0 otherwise. If a further mode
// were added, both functions and the script constants would have to change together.
int layerGetTouchMode(Layer* self) { return self->getTouchMode() == TouchMode::OneByOne ? 1 : 0; }
// Touch and keypad settings that Layer adds to the methods it gets from NodeRGBA and Node. The
// touch mode alone goes through wrappers, because scripts handle it as a number while the native
// side uses an enum.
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
// Each create form has its own function, and the number of arguments selects it: none, a file, or
// a file with a rectangle.
Sprite* spriteCreate1(std::string file) { return Sprite::create(file); }
Sprite* spriteCreate2(std::string file, Rect rect) { return Sprite::create(file, rect); }
Sprite* spriteWithTexture1(Texture* t) { return Sprite::createWithTexture(t); }
Sprite* spriteWithTexture2(Texture* t, Rect rect) { return Sprite::createWithTexture(t, rect); }
Sprite* spriteWithFrame(SpriteFrame* f) { return Sprite::createWithSpriteFrame(f); }
Sprite* spriteWithFrameName(std::string name) { return Sprite::createWithSpriteFrameName(name); }
// The init functions work on an existing sprite and report success as a boolean, whereas the
// create functions above return the sprite itself.
bool spriteInitWithFile1(Sprite* self, std::string file) { return self->initWithFile(file); }
bool spriteInitWithFile2(Sprite* self, std::string file, Rect r) { return self->initWithFile(file, r); }
bool spriteInitWithTexture1(Sprite* self, Texture* t) { return self->initWithTexture(t); }
bool spriteInitWithTexture2(Sprite* self, Texture* t, Rect r) { return self->initWithTexture(t, r); }
// Exposes setTextureRect() with the rectangle as its one argument.
void spriteSetTextureRect(Sprite* self, Rect r) { self->setTextureRect(r); }
// Bound twice, as setDisplayFrame and as setSpriteFrame, so a change here affects both script
// names.
void spriteSetDisplayFrame(Sprite* self, SpriteFrame* f) { self->setDisplayFrame(f); }
void spriteSetTexture(Sprite* self, Texture* t) { self->setTexture(t); }

// Script names are case sensitive and are taken as written here, so SetRenderMode has to be called
// with its capital S, unlike its neighbors.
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
    JSB_CTOR_HOOK(Sprite),
    JS_FS_END};
// Overloaded entries list one function per argument form. A new form has to be added to the list
// here as well as written above, or scripts cannot reach it.
const JSFunctionSpec kSpriteStatics[] = {
    JSB_STATIC_OVERLOADS("create", Sprite, 1, &spriteCreate0, &spriteCreate1, &spriteCreate2),
    JSB_STATIC_OVERLOADS("createWithTexture", Sprite, 1, &spriteWithTexture1, &spriteWithTexture2),
    JSB_STATIC("createWithSpriteFrame", Sprite, &spriteWithFrame, 1),
    JSB_STATIC("createWithSpriteFrameName", Sprite, &spriteWithFrameName, 1),
    JS_FS_END};

SpriteBatchNode* batchCreate1(std::string file) { return SpriteBatchNode::create(file); }
// Without a capacity the one-argument form above leaves the choice to the native default; this
// form passes the script's number on.
SpriteBatchNode* batchCreate2(std::string file, uint32_t capacity) {
  return SpriteBatchNode::create(file, capacity);
}
SpriteBatchNode* batchWithTexture1(Texture* t) { return SpriteBatchNode::createWithTexture(t); }
SpriteBatchNode* batchWithTexture2(Texture* t, uint32_t capacity) {
  return SpriteBatchNode::createWithTexture(t, capacity);
}
// There is no constructor hook in this table, in line with noConstructor in the registration:
// scripts obtain a batch node from the create functions below.
const JSFunctionSpec kBatchMethods[] = {
    JSB_METHOD("getTexture", SpriteBatchNode, &SpriteBatchNode::getTexture, 0),
    JSB_METHOD("setTexture", SpriteBatchNode, &SpriteBatchNode::setTexture, 1),
    JS_FS_END};
const JSFunctionSpec kBatchStatics[] = {
    JSB_STATIC_OVERLOADS("create", SpriteBatchNode, 1, &batchCreate1, &batchCreate2),
    JSB_STATIC_OVERLOADS("createWithTexture", SpriteBatchNode, 1, &batchWithTexture1,
                         &batchWithTexture2),
    JS_FS_END};

// All four arguments go straight to the native create(), in the order tile file, w, h, items.
// There is no shorter form.
AtlasNode* atlasCreate(std::string tile, uint32_t w, uint32_t h, uint32_t items) {
  return AtlasNode::create(tile, w, h, items);
}
// Color and opacity are not repeated here, since AtlasNode gets them from NodeRGBA.
const JSFunctionSpec kAtlasMethods[] = {
    JSB_METHOD("getTexture", AtlasNode, &AtlasNode::getTexture, 0),
    JSB_METHOD("setTexture", AtlasNode, &AtlasNode::setTexture, 1),
    JSB_METHOD("getQuadsToDraw", AtlasNode, &AtlasNode::getQuadsToDraw, 0),
    JSB_METHOD("setQuadsToDraw", AtlasNode, &AtlasNode::setQuadsToDraw, 1),
    JSB_METHOD("updateAtlasValues", AtlasNode, &AtlasNode::updateAtlasValues, 0),
    JSB_METHOD("SetRenderMode", AtlasNode, &AtlasNode::SetRenderMode, 1),
    JS_FS_END};
const JSFunctionSpec kAtlasStatics[] = {JSB_STATIC("create", AtlasNode, &atlasCreate, 4),
                                        JS_FS_END};

SpriteFrame* frameCreate(std::string file, Rect rect) { return SpriteFrame::create(file, rect); }
SpriteFrame* frameWithTexture(Texture* t, Rect rect) { return SpriteFrame::createWithTexture(t, rect); }
// autorelease() passes the reference obtained from clone() to the engine's release pool, so
// neither the script nor this function has to release it. Without that call the reference would be
// left with no owner. A null clone is returned as it is, and the check keeps autorelease() from
// being called on it.
SpriteFrame* frameClone(SpriteFrame* self) {
  SpriteFrame* copy = self->clone();
  if (copy) copy->autorelease();
  return copy;
}
const JSFunctionSpec kFrameMethods[] = {
    JSB_METHOD("getRect", SpriteFrame, &SpriteFrame::getRect, 0),
    JSB_METHOD("setRect", SpriteFrame, &SpriteFrame::setRect, 1),
    JSB_METHOD("isRotated", SpriteFrame, &SpriteFrame::isRotated, 0),
    JSB_METHOD("getOffset", SpriteFrame, &SpriteFrame::getOffset, 0),
    JSB_METHOD("getOriginalSize", SpriteFrame, &SpriteFrame::getOriginalSize, 0),
    JSB_METHOD("getTexture", SpriteFrame, &SpriteFrame::getTexture, 0),
    JSB_METHOD("clone", SpriteFrame, &frameClone, 0),
    JS_FS_END};
// A frame needs its rectangle in both forms, so each function takes two arguments: the source,
// which is a file or a texture, and the area within it.
const JSFunctionSpec kFrameStatics[] = {
    JSB_STATIC("create", SpriteFrame, &frameCreate, 2),
    JSB_STATIC("createWithTexture", SpriteFrame, &frameWithTexture, 2),
    JS_FS_END};

// All entries are getters, and the registration passes no static functions. A script therefore
// gets its texture objects from other calls, such as getTexture() on a sprite, and cannot change
// them through these methods.
const JSFunctionSpec kTextureMethods[] = {
    JSB_METHOD("getContentSize", Texture, &Texture::getContentSize, 0),
    JSB_METHOD("getContentSizeInPixels", Texture, &Texture::getContentSizeInPixels, 0),
    JSB_METHOD("getPixelsWide", Texture, &Texture::getPixelsWide, 0),
    JSB_METHOD("getPixelsHigh", Texture, &Texture::getPixelsHigh, 0),
    JSB_METHOD("hasPremultipliedAlpha", Texture, &Texture::hasPremultipliedAlpha, 0),
    JS_FS_END};

// Touches are read-only for scripts. getID and getId lead to the same native function, so both
// spellings give the same number.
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

// Script helpers of the namespace (plain value objects of the conversions).
constexpr const char kHelpers[] = R"JS((function (ns) {
  ns.p = function (x, y) { return {x: x, y: y}; };
  ns.size = function (w, h) { return {width: w, height: h}; };
  ns.rect = function (x, y, w, h) { return {x: x, y: y, width: w, height: h}; };
  ns.c3b = function (r, g, b) { return {r: r, g: g, b: b}; };
  ns.TOUCH_ALL_AT_ONCE = 0;
  ns.TOUCH_ONE_BY_ONE = 1;
}))JS";

// Works in two steps. kHelpers is a function expression in parentheses, so evaluating it yields a
// function and defines nothing yet; calling that function with the namespace object then attaches
// the helpers. The source needs no global name for the namespace, as it receives it as the
// parameter ns.
void defineHelpers(JSContext* cx, JS::HandleObject ns) {
  JS::RootedValue fn(cx);
  // If the source cannot be evaluated or does not yield an object, the namespace is left without
  // helpers and the caller is not told, since this function returns nothing.
  if (!host()->evalString(kHelpers, &fn, "engine_helpers.js", 1) || !fn.isObject()) return;
  JS::RootedValueArray<1> args(cx);
  args[0].setObject(*ns);
  JS::RootedValue ignored(cx);
  // The global object serves as `this` for the call. The helper function does not use `this`; the
  // namespace reaches it as the argument.
  JS::RootedObject global(cx, host()->getGlobalObject());
  callFunctionValue(cx, global, fn, args, &ignored);
}

}  // namespace

// Ties each native class to its script name, constructor, tables and parent. Parents are
// registered before their children, Node first, then NodeRGBA, then the classes below them, and a
// new class should keep to that order because its registration builds on the parent's. Classes
// with countedConstructor can be created with `new` and have a JSB_CTOR_HOOK entry in their method
// table; those with noConstructor have no such entry. Keep the two in step.
void registerNodeClasses(JSContext* cx, JS::HandleObject ns) {
  // One set of property attributes for all classes, so their members behave alike in script.
  constexpr unsigned kAttrs = kClassPropertyAttrs;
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
  // First of the classes registered with noConstructor. Scripts get batch nodes, atlas nodes and
  // sprite frames from the static functions in their tables.
  registerClass<SpriteBatchNode, Node>(
      cx, ns, classNames("SpriteBatchNode", "engine::SpriteBatchNode", "js_engine_SpriteBatchNode_"),
      noConstructor, kBatchMethods, kBatchStatics, kAttrs);
  registerClass<AtlasNode, NodeRGBA>(cx, ns,
                                     classNames("AtlasNode", "engine::AtlasNode", "js_engine_AtlasNode_"),
                                     noConstructor, kAtlasMethods, kAtlasStatics, kAttrs);
  registerClass<SpriteFrame>(cx, ns,
                             classNames("SpriteFrame", "engine::SpriteFrame", "js_engine_SpriteFrame_"),
                             noConstructor, kFrameMethods, kFrameStatics, kAttrs);
  // The one class here whose script name differs from the native name. The prefix follows the
  // native name, and nullptr stands for the absent static functions.
  registerClass<Texture>(cx, ns, classNames("Texture2D", "engine::Texture", "js_engine_Texture_"),
                         noConstructor, kTextureMethods, nullptr, kAttrs);
  registerClass<Touch>(cx, ns, classNames("Touch", "engine::Touch", "js_engine_Touch_"),
                       noConstructor, kTouchMethods, nullptr, kAttrs);
  // Event has neither methods nor static functions, hence the two nullptr tables. Scripts can
  // receive such an object and pass it on, but this registration gives it nothing to call.
  registerClass<Event>(cx, ns, classNames("Event", "engine::Event", "js_engine_Event_"), noConstructor,
                       nullptr, nullptr, kAttrs);
}

// Entry point for code outside this namespace block, since defineHelpers() has internal linkage.
// It does not depend on registerNodeClasses() having run: the helpers build plain objects and
// touch nothing but the namespace object. It does need a script host that can already evaluate
// source.
void defineEngineHelpers(JSContext* cx, JS::HandleObject ns) { defineHelpers(cx, ns); }

}  // namespace engine::jsb
