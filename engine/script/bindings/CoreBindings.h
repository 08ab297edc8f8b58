// The engine's own classes of its first binding set, one registration per family, called by
// register_all_engine in this order (a class's parent is registered before it).
// Thread safety: GL thread only.
#pragma once

#include <jsapi.h>

namespace engine::jsb {

// Node, NodeRGBA, Scene, Layer, Sprite, SpriteBatchNode, AtlasNode, SpriteFrame, Texture2D,
// Touch, Event (NodeBindings.cpp).
void registerNodeClasses(JSContext* cx, JS::HandleObject ns);
// The actions (ActionBindings.cpp).
void registerActionClasses(JSContext* cx, JS::HandleObject ns);
// Director, TextureCache, SpriteFrameCache (DirectorBindings.cpp).
void registerDirectorClasses(JSContext* cx, JS::HandleObject ns);
// engine.p, engine.size, engine.rect, engine.c3b and the touch modes (NodeBindings.cpp).
void defineEngineHelpers(JSContext* cx, JS::HandleObject ns);

}  // namespace engine::jsb
