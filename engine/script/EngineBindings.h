// The engine's eight binding sets: registration callbacks for the script host, added in this
// order by the start-up before the game's own namespaces (`Zyn`, `qx`):
//   1 register_all_engine                   core classes in the namespace `engine` (Node, Scene,
//                                           Layer, Sprite, SpriteBatchNode, AtlasNode, actions,
//                                           Director, TextureCache, SpriteFrameCache, Follow)
//   2 register_all_engine_extension         the engine's extension classes
//   3 register_all_engine_manual            hand-written additions (menu-item, text-field delegates)
//   4 register_all_engine_extension_manual  hand-written extension additions (table-view delegates
//                                           and data sources, label delegate, carousel create)
//   5 register_all_engine_physics           physics: nothing in this game uses it; registers nothing
//   6 register_all_engine_opengl            OpenGL: nothing in this game uses it; registers nothing
//   7 register_all_engine_system            system helpers
//   8 register_all_engine_scenereader       the scene-file reader
//
// Each set's own classes register from the list in EngineBindings.cpp, in that order. Classes of
// higher folders join a set with addToBindingSet: the function then runs inside that set's
// callback, after the set's own classes, in the order added. They are joined from one explicit
// list of their folder before the host starts (engine-ext/script/ExtensionBindings.h), never
// from static initialisers, whose order is the linker's:
//
//   engine::jsb::addToBindingSet(engine::jsb::BindingSet::ExtensionManual, registerTableViewManual);
//
// Thread safety: GL thread only.
#pragma once

#include <jsapi.h>

#include "engine/2d/Layer.h"
#include "engine/2d/Node.h"
#include "engine/2d/NodeRGBA.h"
#include "engine/2d/Scene.h"
#include "engine/2d/Sprite.h"
#include "engine/actions/ActionInterval.h"
#include "engine/script/ClassBinding.h"

namespace engine {
class ScriptHost;
}

void register_all_engine(JSContext* cx, JS::HandleObject global);
void register_all_engine_extension(JSContext* cx, JS::HandleObject global);
void register_all_engine_manual(JSContext* cx, JS::HandleObject global);
void register_all_engine_extension_manual(JSContext* cx, JS::HandleObject global);
void register_all_engine_physics(JSContext* cx, JS::HandleObject global);
void register_all_engine_opengl(JSContext* cx, JS::HandleObject global);
void register_all_engine_system(JSContext* cx, JS::HandleObject global);
void register_all_engine_scenereader(JSContext* cx, JS::HandleObject global);

namespace engine::jsb {

enum class BindingSet {
  Core,
  Extension,
  Manual,
  ExtensionManual,
  Physics,
  OpenGL,
  System,
  SceneReader,
  Count
};

using SetRegistration = void (*)(JSContext* cx, JS::HandleObject global);
void addToBindingSet(BindingSet set, SetRegistration fn);

// Adds the eight set callbacks to `host` in their order.
void addEngineBindingSets(ScriptHost* host);

// The engine's script namespace object (`engine` on the global), made on first use.
JSObject* engineNamespace(JSContext* cx, JS::HandleObject global);

// Engine nodes made by a "ctor" hook or a script constructor are initialised like their
// create() does (classes deriving from them name their own factory when they need one).
template <>
struct NativeFactory<Node> {
  static Node* create() { auto* n = new Node(); n->init(); return n; }
};
template <>
struct NativeFactory<NodeRGBA> {
  static NodeRGBA* create() { auto* n = new NodeRGBA(); n->init(); return n; }
};
template <>
struct NativeFactory<Scene> {
  static Scene* create() { auto* n = new Scene(); n->init(); return n; }
};
template <>
struct NativeFactory<Layer> {
  static Layer* create() { auto* n = new Layer(); n->init(); return n; }
};
template <>
struct NativeFactory<Sprite> {
  static Sprite* create() { auto* n = new Sprite(); n->init(); return n; }
};
// An interval action of duration 0 (its constructor is protected; create() autoreleases, the
// extra reference is the one the factory hands over).
template <>
struct NativeFactory<ActionInterval> {
  static ActionInterval* create() {
    ActionInterval* a = ActionInterval::create(0.0f);
    if (a) a->retain();
    return a;
  }
};

}  // namespace engine::jsb
