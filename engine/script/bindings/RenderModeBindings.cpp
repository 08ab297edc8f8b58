// Script methods of the gray render mode and the node additions, defined on the engine's Node,
// Sprite and AtlasNode prototypes after the core classes are registered:
//   node.isAncestorVisible()          -> boolean
//   node.setPosOrderOfArrival(int)    -> undefined (the integer is converted, then not used)
//   sprite.SetRenderMode(int)         -> undefined
//   atlasNode.SetRenderMode(int)      -> undefined
// SpriteBatchNode::SetRenderMode has no script method (native callers use it).
#include "engine/2d/AtlasNode.h"
#include "engine/2d/Node.h"
#include "engine/2d/Sprite.h"
#include "engine/base/Log.h"
#include "engine/script/ClassBinding.h"
#include "engine/script/EngineBindings.h"

namespace {

namespace jsb = engine::jsb;

const JSFunctionSpec kNodeAdditions[] = {
    JSB_METHOD("isAncestorVisible", engine::Node, &engine::Node::isAncestorVisible, 0),
    JSB_METHOD("setPosOrderOfArrival", engine::Node, &engine::Node::setPosOrderOfArrival, 1),
    JS_FS_END};

const JSFunctionSpec kSpriteAdditions[] = {
    JSB_METHOD("SetRenderMode", engine::Sprite, &engine::Sprite::SetRenderMode, 1), JS_FS_END};

const JSFunctionSpec kAtlasNodeAdditions[] = {
    JSB_METHOD("SetRenderMode", engine::AtlasNode, &engine::AtlasNode::SetRenderMode, 1), JS_FS_END};

// Defines on the prototype of the registered class T those of `specs` that the class's own
// table does not define already; logs when T is not registered.
template <typename T>
void defineOn(JSContext* cx, const JSFunctionSpec* specs, const char* className) {
  JS::RootedObject proto(cx, jsb::prototypeOf<T>());
  if (!proto) {
    engine::log("jsb: %s is not registered; its render-mode methods are missing", className);
    return;
  }
  for (const JSFunctionSpec* s = specs; s->name; ++s) {
    const char* name = s->name.string();
    bool has = false;
    if (!JS_HasOwnProperty(cx, proto, name, &has)) return;
    if (has) continue;
    const JSFunctionSpec one[] = {*s, JS_FS_END};
    if (!JS_DefineFunctions(cx, proto, one)) engine::log("jsb: cannot define %s.%s", className, name);
  }
}

void registerRenderModeMethods(JSContext* cx, JS::HandleObject /*global*/) {
  defineOn<engine::Node>(cx, kNodeAdditions, "Node");
  defineOn<engine::Sprite>(cx, kSpriteAdditions, "Sprite");
  defineOn<engine::AtlasNode>(cx, kAtlasNodeAdditions, "AtlasNode");
}

const bool kRegistered =
    (jsb::addToBindingSet(jsb::BindingSet::Core, registerRenderModeMethods), true);

}  // namespace
