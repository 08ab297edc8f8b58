#include "engine/2d/Layer.h"

#include "engine/base/EngineContext.h"
#include "engine/base/ScriptEngineManager.h"

namespace engine {

Layer* Layer::create() {
  auto* layer = new Layer();
  // A failed layer was never autoreleased, so it is deleted directly.
  if (layer->init()) {
    layer->autorelease();
    return layer;
  }
  delete layer;
  return nullptr;
}

Layer::Layer() {
  // The anchor stays at the centre, but the position is not measured from it.
  m_bIgnoreAnchorPointForPosition = true;
  setAnchorPoint(Vec2(0.5f, 0.5f));
}

// A registered layer is retained by the touch dispatcher, so it is never destroyed registered.
Layer::~Layer() = default;

bool Layer::init() {
  if (!NodeRGBA::init()) return false;
  setContentSize(EngineContext::getWinSize());
  m_bTouchEnabled = false;
  m_bKeypadEnabled = false;
  return true;
}

// [SECTION] registration
void Layer::registerWithTouchDispatcher() {
  TouchDispatcher* dispatcher = EngineContext::getTouchDispatcher();
  if (!dispatcher) return;
  if (m_eTouchMode == TouchMode::AllAtOnce)
    dispatcher->addStandardDelegate(this, m_nTouchPriority);
  else
    dispatcher->addTargetedDelegate(this, m_nTouchPriority, m_bSwallowsTouches);
  m_bRegistered = true;
}

void Layer::unregisterWithTouchDispatcher() {
  TouchDispatcher* dispatcher = EngineContext::getTouchDispatcher();
  if (dispatcher) dispatcher->removeDelegate(this);
  m_bRegistered = false;
}

void Layer::setTouchEnabled(bool enabled) {
  // Returning on an unchanged value keeps a running layer from registering a second time.
  if (m_bTouchEnabled == enabled) return;
  m_bTouchEnabled = enabled;
  // Outside the running tree only the flag changes; onEnter() registers when the layer starts
  // running.
  if (!m_bRunning) return;
  if (enabled)
    registerWithTouchDispatcher();
  else
    unregisterWithTouchDispatcher();
}

// A registration made with the old mode, priority or swallowing is made again with the new.
void Layer::refreshTouchRegistration() {
  if (m_bTouchEnabled && m_bRunning) {
    // The old entry has to go first, since it was made with the previous settings. The virtual
    // call then lets a subclass register in its own way.
    unregisterWithTouchDispatcher();
    registerWithTouchDispatcher();
  }
}

void Layer::setTouchMode(TouchMode mode) {
  if (m_eTouchMode == mode) return;
  m_eTouchMode = mode;
  refreshTouchRegistration();
}

void Layer::setTouchPriority(int priority) {
  if (m_nTouchPriority == priority) return;
  m_nTouchPriority = priority;
  // A registered layer only moves: it keeps the touches it follows (re-registering would cancel
  // them, the dispatcher cancelling what a handler taken out still holds).
  TouchDispatcher* dispatcher = EngineContext::getTouchDispatcher();
  if (m_bRegistered && dispatcher && dispatcher->findHandler(this)) {
    dispatcher->setPriority(priority, this);
    return;
  }
  refreshTouchRegistration();
}

void Layer::setSwallowsTouches(bool swallows) {
  if (m_bSwallowsTouches == swallows) return;
  m_bSwallowsTouches = swallows;
  refreshTouchRegistration();
}

// [SECTION] life cycle
void Layer::onEnter() {
  // Registered before the children enter: a child layer of the same priority registers after
  // it and so is offered touches first.
  if (m_bTouchEnabled) registerWithTouchDispatcher();
  NodeRGBA::onEnter();
}

void Layer::onExit() {
  // Mirrors onEnter(): a layer whose touch was disabled while running has already been
  // unregistered by setTouchEnabled().
  if (m_bTouchEnabled) unregisterWithTouchDispatcher();
  NodeRGBA::onExit();
}

void Layer::onEnterTransitionDidFinish() { NodeRGBA::onEnterTransitionDidFinish(); }

// [SECTION] default touch handlers
bool Layer::ccTouchBegan(Touch* touch, Event* event) {
  if (ScriptEngineProtocol* script = ScriptEngineManager::scriptEngine()) {
    int r = script->executeLayerTouch(this, TouchPhase::Began, touch, event);
    // A negative answer means no decision by the script and falls through to the claim below; 0
    // declines the touch, and a positive value such as 1 claims it.
    if (r >= 0) return r != 0;
  }
  return true;
}

void Layer::ccTouchMoved(Touch* touch, Event* event) {
  if (ScriptEngineProtocol* script = ScriptEngineManager::scriptEngine()) script->executeLayerTouch(this, TouchPhase::Moved, touch, event);
}

void Layer::ccTouchEnded(Touch* touch, Event* event) {
  if (ScriptEngineProtocol* script = ScriptEngineManager::scriptEngine()) script->executeLayerTouch(this, TouchPhase::Ended, touch, event);
}

void Layer::ccTouchCancelled(Touch* touch, Event* event) {
  if (ScriptEngineProtocol* script = ScriptEngineManager::scriptEngine()) script->executeLayerTouch(this, TouchPhase::Cancelled, touch, event);
}

// The set handlers serve the all-at-once mode. They return nothing, so a script's answer cannot
// claim these touches.
void Layer::ccTouchesBegan(const TouchSet& touches, Event* event) {
  if (ScriptEngineProtocol* script = ScriptEngineManager::scriptEngine()) script->executeLayerTouches(this, TouchPhase::Began, touches, event);
}

void Layer::ccTouchesMoved(const TouchSet& touches, Event* event) {
  if (ScriptEngineProtocol* script = ScriptEngineManager::scriptEngine()) script->executeLayerTouches(this, TouchPhase::Moved, touches, event);
}

void Layer::ccTouchesEnded(const TouchSet& touches, Event* event) {
  if (ScriptEngineProtocol* script = ScriptEngineManager::scriptEngine()) script->executeLayerTouches(this, TouchPhase::Ended, touches, event);
}

void Layer::ccTouchesCancelled(const TouchSet& touches, Event* event) {
  if (ScriptEngineProtocol* script = ScriptEngineManager::scriptEngine()) script->executeLayerTouches(this, TouchPhase::Cancelled, touches, event);
}

}  // namespace engine
