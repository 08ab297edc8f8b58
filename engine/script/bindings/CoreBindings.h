// The engine's own classes, one registration per family, called by the binding sets' callbacks
// (EngineBindings.cpp) in the order listed there (a class's parent is registered before it).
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

// The other families, each registered by its set's callback from the list in EngineBindings.cpp
// (`global` is the script global object; each finds the namespace `engine` itself).
// Set 1, after the four above: menus and menu items (MenuBindings.cpp), the render mode of
// nodes, sprites and atlas nodes (RenderModeBindings.cpp), render textures
// (RenderTextureBindings.cpp), text labels (TextLabelBindings.cpp).
void registerMenuClasses(JSContext* cx, JS::HandleObject global);
void registerRenderModeMethods(JSContext* cx, JS::HandleObject global);
void registerRenderTexture(JSContext* cx, JS::HandleObject global);
void registerTextLabel(JSContext* cx, JS::HandleObject global);
// Set 2: scroll and table views (ScrollViewBindings.cpp), text fields and edit boxes
// (TextInputBindings.cpp).
void registerScrollViewClasses(JSContext* cx, JS::HandleObject global);
void registerTextInputClasses(JSContext* cx, JS::HandleObject global);
// Set 8: the scene-file reader (SceneReaderBindings.cpp).
void registerSceneReader(JSContext* cx, JS::HandleObject global);

}  // namespace engine::jsb
