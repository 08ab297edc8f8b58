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
#include "engine/script/ClassBinding.h"
#include "engine/script/EngineBindings.h"
#include "engine/script/bindings/CoreBindings.h"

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

}  // namespace

namespace engine::jsb {

void registerRenderModeMethods(JSContext* cx, JS::HandleObject /*global*/) {
  // Only where the class's own table does not define the method already.
  constexpr jsb::AddedAs kHow = jsb::AddedAs::TableEntryUnlessDefined;
  jsb::addMethods<engine::Node>(cx, "Node", kNodeAdditions, nullptr, kHow);
  jsb::addMethods<engine::Sprite>(cx, "Sprite", kSpriteAdditions, nullptr, kHow);
  jsb::addMethods<engine::AtlasNode>(cx, "AtlasNode", kAtlasNodeAdditions, nullptr, kHow);
}

}  // namespace engine::jsb
