// The engine's script engine manager: the one place where the engine finds the script engine
// that receives engine events. Header-only and free of script-engine types, so engine code can
// include it without linking or including the script layer.
//
// The script host (ScriptHost) implements ScriptEngineProtocol; the start-up makes it the engine's
// script engine with ScriptEngineManager::getInstance()->setScriptEngine(ScriptHost::getInstance()).
// Before that (and after removeScriptEngine) events are dropped: callers test getScriptEngine()
// for null.
//
// Thread safety: GL thread only.
#pragma once

#include <vector>

#include "engine/base/Touch.h"

namespace engine {

class Layer;
class Ref;
class Node;

enum class NodeEvent { Enter, Exit, EnterTransitionDidFinish, ExitTransitionDidStart, Cleanup };

class ScriptEngineProtocol {
 public:
  virtual ~ScriptEngineProtocol() = default;

  // A native engine object is being destroyed (or retired for good before its last release):
  // its script object loses its native object and its roots are dropped.
  virtual void onNativeObjectDestroyed(Ref* native) = 0;

  // A native object that is not a Ref (a widget's delegate) is being destroyed, by its own
  // address as the script layer links it: a script object made for it must forget it.
  virtual void onPlainObjectDestroyed(const void* native) {}

  // A node event, after the node's own handling (Node::onEnter ...): calls the script
  // function of the event ("onEnter", "onExit", "onEnterTransitionDidFinish",
  // "onExitTransitionDidStart", "cleanup") that the node's script object defines. Returns true
  // when such a function ran.
  virtual bool executeNodeEvent(Node* node, NodeEvent event) = 0;
  // The per-frame update of a node that scheduled its update; true when a script "update" ran.
  virtual bool executeNodeUpdate(Node* node, float dt) = 0;

  // A layer's default one-touch handlers ask the layer's script object ("onTouchBegan"(touch,
  // event) ...): -1 when it has no such function, else 0 or 1 (began: refuse / claim).
  virtual int executeLayerTouch(Layer* layer, TouchPhase phase, Touch* touch, Event* event) { return -1; }
  // The same for the all-at-once mode ("onTouchesBegan"(touches, event) ...).
  virtual int executeLayerTouches(Layer* layer, TouchPhase phase, const std::vector<Touch*>& touches, Event* event) {
    return -1;
  }

  // Forces a full garbage collection of the script engine.
  virtual void garbageCollect() = 0;
};

class ScriptEngineManager {
 public:
  // The script engine, or null (engine code tests for it before every notice).
  static ScriptEngineProtocol* scriptEngine() { return getInstance()->getScriptEngine(); }
  static ScriptEngineManager* getInstance() {
    static ScriptEngineManager manager;
    return &manager;
  }
  // Makes `engine` the script engine (nullptr clears it). The manager does not own it.
  void setScriptEngine(ScriptEngineProtocol* engine) { m_pScriptEngine = engine; }
  ScriptEngineProtocol* getScriptEngine() const { return m_pScriptEngine; }
  void removeScriptEngine() { m_pScriptEngine = nullptr; }

  // Who hears of dying native objects that scripts may hold: the script host while it runs, also
  // before the start-up makes it the script engine. This is the one way deaths reach scripts:
  // every Ref's destructor calls nativeObjectDestroyed, objects that are no Refs (widgets'
  // delegates, the game's managers) call plainObjectDestroyed from theirs.
  void setLifetimeListener(ScriptEngineProtocol* listener) { m_pLifetimeListener = listener; }
  ScriptEngineProtocol* getLifetimeListener() const { return m_pLifetimeListener; }
  // Called from every Ref's destructor, and for a Ref retired for good while someone still holds
  // it (its script object must let go at once).
  static void nativeObjectDestroyed(Ref* native) {
    if (ScriptEngineProtocol* listener = getInstance()->m_pLifetimeListener) listener->onNativeObjectDestroyed(native);
  }
  // Called from the destructor of a native object that is no Ref but may have a script object
  // (a widget's delegate, a manager), with its own address.
  static void plainObjectDestroyed(const void* native) {
    if (ScriptEngineProtocol* listener = getInstance()->m_pLifetimeListener) listener->onPlainObjectDestroyed(native);
  }

 private:
  ScriptEngineProtocol* m_pScriptEngine = nullptr;
  ScriptEngineProtocol* m_pLifetimeListener = nullptr;
};

}  // namespace engine
