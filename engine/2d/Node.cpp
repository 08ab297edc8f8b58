#include "engine/2d/Node.h"

#include "engine/2d/ActionRunner.h"
#include "engine/base/EngineContext.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/base/ScriptEngineManager.h"
#include "engine/base/Touch.h"

#include "engine/renderer/GLProgram.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeinfo>

namespace engine {

unsigned int Node::s_globalOrderOfArrival = 1;

// [SECTION] construction
Node* Node::create() {
  auto* node = new Node();
  if (node->init()) {
    node->autorelease();
    return node;
  }
  delete node;
  return nullptr;
}

Node::Node() {
  m_pScheduler = EngineContext::getScheduler();
  if (m_pScheduler) m_pScheduler->retain();
  m_pActionManager = ActionRunner::getShared();
  if (m_pActionManager) m_pActionManager->retain();
}

Node::~Node() {
  // Stop everything that still points at this node before the members go.
  if (m_pActionManager) {
    m_pActionManager->removeAllActionsFromTarget(this);
    m_pActionManager->release();
  }
  if (m_pScheduler) {
    m_pScheduler->unscheduleAllForTarget(this);
    m_pScheduler->release();
  }
  setShaderProgram(nullptr);
  if (m_pUserObject) m_pUserObject->release();
  for (Node* child : m_vecChildren) {
    child->setParent(nullptr);
    child->release();
  }
  m_vecChildren.clear();
}

bool Node::init() { return true; }

// [SECTION] z-order
void Node::setLocalZOrder(int z) {
  if (m_pParent)
    m_pParent->reorderChild(this, z);
  else
    m_nZOrder = z;
}

// [SECTION] placement
void Node::setScaleX(float scale) {
  if (m_fScaleX == scale) return;
  m_fScaleX = scale;
  setTransformDirty();
}

void Node::setScaleY(float scale) {
  if (m_fScaleY == scale) return;
  m_fScaleY = scale;
  setTransformDirty();
}

void Node::setScale(float scale) {
  m_fScaleX = m_fScaleY = scale;
  setTransformDirty();
}

void Node::setScale(float sx, float sy) {
  setScaleX(sx);
  setScaleY(sy);
}

void Node::setPosition(const Vec2& position) {
  if (m_obPosition == position) return;
  m_obPosition = position;
  setTransformDirty();
}

void Node::setSkewX(float degrees) {
  if (m_fSkewX == degrees) return;
  m_fSkewX = degrees;
  setTransformDirty();
}

void Node::setSkewY(float degrees) {
  if (m_fSkewY == degrees) return;
  m_fSkewY = degrees;
  setTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchor) {
  if (m_obAnchorPoint == anchor) return;
  m_obAnchorPoint = anchor;
  m_obAnchorPointInPoints = Vec2(m_obContentSize.width * anchor.x, m_obContentSize.height * anchor.y);
  setTransformDirty();
}

void Node::setContentSize(const Size& size) {
  if (m_obContentSize == size) return;
  m_obContentSize = size;
  m_obAnchorPointInPoints = Vec2(size.width * m_obAnchorPoint.x, size.height * m_obAnchorPoint.y);
  setTransformDirty();
}

void Node::setRotation(float degrees) {
  if (m_fRotation == degrees) return;
  m_fRotation = degrees;
  setTransformDirty();
}

void Node::ignoreAnchorPointForPosition(bool ignore) {
  if (ignore == m_bIgnoreAnchorPointForPosition) return;
  m_bIgnoreAnchorPointForPosition = ignore;
  setTransformDirty();
}

void Node::setVisible(bool visible) { m_bVisible = visible; }

bool Node::isAncestorVisible() {
  if (!isVisible()) return false;
  return m_pParent == nullptr || m_pParent->isAncestorVisible();
}

void Node::setPosOrderOfArrival(int /*ignored*/) {
  float value = 1000000.0f - m_obPosition.y * 1000.0f;
  unsigned int order = 0;
  if (value >= 4294967296.0f) {
    order = 4294967295u;
  } else if (value > 0.0f) {  // false for NaN
    order = static_cast<unsigned int>(value);
  }
  setOrderOfArrival(order);
}

Rect Node::boundingBox() {
  Rect local(0, 0, m_obContentSize.width, m_obContentSize.height);
  return nodeToParentTransform().applyToRect(local);
}

// [SECTION] children
void Node::addChild(Node* child) { addChild(child, child ? child->m_nZOrder : 0, child ? child->m_nTag : kNodeTagInvalid); }

void Node::addChild(Node* child, int zOrder) { addChild(child, zOrder, child ? child->m_nTag : kNodeTagInvalid); }

namespace {

// "Sprite 0x5555..." for log lines: the node's class (without the namespace) and address.
std::string nodeName(const Node* node) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(typeid(*node).name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : typeid(*node).name();
  std::free(demangled);
  if (name.rfind("engine::", 0) == 0) name.erase(0, 8);
  char address[32];
  std::snprintf(address, sizeof address, " %p", static_cast<const void*>(node));
  return name + address;
}

}  // namespace

void Node::addChild(Node* child, int zOrder, int tag) {
  if (!child) {
    log("Node::addChild: child is null");
    return;
  }
  // A node under itself or under one of its descendants would close a loop in the tree, and
  // every walk over it would run until the stack ends.
  for (const Node* n = this; n; n = n->m_pParent) {
    if (n != child) continue;
    log("Node::addChild: %s is %s or one of its ancestors; it can't be its child", nodeName(child).c_str(),
        nodeName(this).c_str());
    return;
  }
  if (child->m_pParent) {
    log("Node::addChild: %s already has a parent (%s); it can't be added to %s", nodeName(child).c_str(),
        nodeName(child->m_pParent).c_str(), nodeName(this).c_str());
    return;
  }
  insertChild(child, zOrder);
  child->m_nTag = tag;
  child->setParent(this);
  child->setOrderOfArrival(s_globalOrderOfArrival++);
  if (m_bRunning) {
    child->onEnter();
    child->onEnterTransitionDidFinish();
  }
}

void Node::insertChild(Node* child, int z) {
  m_bReorderChildDirty = true;
  child->retain();
  m_vecChildren.push_back(child);
  child->m_nZOrder = z;
}

Node* Node::getChildByTag(int tag) const {
  for (Node* child : m_vecChildren)
    if (child->m_nTag == tag) return child;
  return nullptr;
}

void Node::removeFromParentAndCleanup(bool cleanup) {
  if (m_pParent) m_pParent->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
  if (!child) return;
  if (std::find(m_vecChildren.begin(), m_vecChildren.end(), child) == m_vecChildren.end()) return;
  detachChild(child, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
  Node* child = getChildByTag(tag);
  if (!child)
    log("Node::removeChildByTag: child not found (tag %d)", tag);
  else
    removeChild(child, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
  // Take the list first: exits and cleanups run script code that may touch this node's
  // children. The taken list keeps its references until every child is done.
  std::vector<Node*> children;
  children.swap(m_vecChildren);
  for (Node* child : children) {
    // Its running state, not this node's: during this node's own exit the children are still
    // running.
    if (child->isRunning()) {
      child->onExitTransitionDidStart();
      child->onExit();
    }
    if (cleanup) child->cleanup();
    child->setParent(nullptr);
  }
  for (Node* child : children) child->release();
}

void Node::detachChild(Node* child, bool cleanup) {
  // The child leaves the running scene before it leaves the list, as the engine always did:
  // its onExit may still look up its parent. The exit runs script code, which may remove the
  // child again, re-parent it or drop every other reference to it: hold one until done, and
  // finish only what the script left to do.
  child->retain();
  if (child->isRunning()) {
    child->onExitTransitionDidStart();
    if (child->isRunning()) child->onExit();
  }
  if (cleanup && child->getParent() == this) child->cleanup();
  if (child->getParent() == this) {
    child->setParent(nullptr);
    auto it = std::find(m_vecChildren.begin(), m_vecChildren.end(), child);
    if (it != m_vecChildren.end()) {
      m_vecChildren.erase(it);
      child->release();
    }
  }
  child->release();
}

void Node::reorderChild(Node* child, int zOrder) {
  if (!child) return;
  m_bReorderChildDirty = true;
  child->setOrderOfArrival(s_globalOrderOfArrival++);
  child->m_nZOrder = zOrder;
}

void Node::sortAllChildren() {
  if (!m_bReorderChildDirty) return;
  auto before = [](const Node* a, const Node* b) {
    if (a->m_nZOrder != b->m_nZOrder) return a->m_nZOrder < b->m_nZOrder;
    return a->m_uOrderOfArrival < b->m_uOrderOfArrival;
  };
  // Children are nearly always nearly sorted (one new child at the end): a stable insertion
  // sort is linear then and needs no buffer, so adding a child in a steady frame allocates
  // nothing. Long, scrambled lists take the library's sort.
  constexpr size_t kInsertionSortMax = 64;
  if (m_vecChildren.size() <= kInsertionSortMax) {
    for (size_t i = 1; i < m_vecChildren.size(); ++i) {
      Node* n = m_vecChildren[i];
      size_t j = i;
      for (; j > 0 && before(n, m_vecChildren[j - 1]); --j) m_vecChildren[j] = m_vecChildren[j - 1];
      m_vecChildren[j] = n;
    }
  } else {
    std::stable_sort(m_vecChildren.begin(), m_vecChildren.end(), before);
  }
  m_bReorderChildDirty = false;
}

// [SECTION] user data, program
void Node::setUserObject(Ref* object) {
  if (object == m_pUserObject) return;
  if (object) object->retain();
  if (m_pUserObject) m_pUserObject->release();
  m_pUserObject = object;
}

void Node::setShaderProgram(GLProgram* program) {
  if (program == m_pShaderProgram) return;
  if (program) program->retain();
  if (m_pShaderProgram) m_pShaderProgram->release();
  m_pShaderProgram = program;
}

// [SECTION] life cycle
namespace {

// Runs `fn` on each child that `parent` has when the walk starts and still has when its turn
// comes. The callees run script code (node events), which may remove any node of the tree: the
// snapshot holds a reference to every child, so a removed sibling stays valid until the walk
// is over, and the walk skips it. (Each event also holds the parent itself while it runs.)
// Small lists are copied on the stack, so cells and sprites entering and leaving the scene
// allocate nothing.
template <typename Fn>
void forEachChildStillThere(Node* parent, const std::vector<Node*>& children, Fn&& fn) {
  const size_t n = children.size();
  if (n == 0) return;
  constexpr size_t kInline = 16;
  Node* inlineCopy[kInline];
  std::vector<Node*> heapCopy;
  Node** snapshot = inlineCopy;
  if (n > kInline) {
    heapCopy = children;
    snapshot = heapCopy.data();
  } else {
    std::copy(children.begin(), children.end(), inlineCopy);
  }
  for (size_t i = 0; i < n; ++i) snapshot[i]->retain();
  for (size_t i = 0; i < n; ++i)
    if (snapshot[i]->getParent() == parent) fn(snapshot[i]);
  for (size_t i = 0; i < n; ++i) snapshot[i]->release();
}

}  // namespace

void Node::onEnter() {
  retain();  // a script may remove this node from its parent while its children enter
  forEachChildStillThere(this, m_vecChildren, [](Node* child) { child->onEnter(); });
  resumeSchedulerAndActions();
  m_bRunning = true;
  if (ScriptEngineProtocol* script = ScriptEngineManager::scriptEngine()) script->executeNodeEvent(this, NodeEvent::Enter);
  release();
}

void Node::onEnterTransitionDidFinish() {
  retain();
  forEachChildStillThere(this, m_vecChildren, [](Node* child) { child->onEnterTransitionDidFinish(); });
  if (ScriptEngineProtocol* script = ScriptEngineManager::scriptEngine()) script->executeNodeEvent(this, NodeEvent::EnterTransitionDidFinish);
  release();
}

void Node::onExitTransitionDidStart() {
  retain();
  forEachChildStillThere(this, m_vecChildren, [](Node* child) { child->onExitTransitionDidStart(); });
  if (ScriptEngineProtocol* script = ScriptEngineManager::scriptEngine()) script->executeNodeEvent(this, NodeEvent::ExitTransitionDidStart);
  release();
}

void Node::onExit() {
  retain();
  pauseSchedulerAndActions();
  m_bRunning = false;
  if (ScriptEngineProtocol* script = ScriptEngineManager::scriptEngine()) script->executeNodeEvent(this, NodeEvent::Exit);
  // A child that a script removed meanwhile was exited by its removal.
  forEachChildStillThere(this, m_vecChildren, [](Node* child) {
    if (child->isRunning()) child->onExit();
  });
  release();
}

void Node::cleanup() {
  retain();
  stopAllActions();
  unscheduleAllSelectors();
  if (ScriptEngineProtocol* script = ScriptEngineManager::scriptEngine()) script->executeNodeEvent(this, NodeEvent::Cleanup);
  forEachChildStillThere(this, m_vecChildren, [](Node* child) { child->cleanup(); });
  release();
}

// [SECTION] drawing
void Node::visit(const AffineTransform& parentToWorld) {
  if (!m_bVisible) return;
  AffineTransform toWorld = nodeToParentTransform().concat(parentToWorld);
  sortAllChildren();
  // Keep this node alive while children run their draw code (a draw may not remove its parent,
  // but scripts can do unexpected things).
  retain();
  // The live list by index, each child held while it is visited.
  size_t i = 0;
  for (; i < m_vecChildren.size(); ++i) {
    Node* child = m_vecChildren[i];
    if (child->m_nZOrder >= 0) break;
    child->retain();
    child->visit(toWorld);
    child->release();
  }
  draw(toWorld);
  for (; i < m_vecChildren.size(); ++i) {
    Node* child = m_vecChildren[i];
    child->retain();
    child->visit(toWorld);
    child->release();
  }
  release();
}

// [SECTION] actions
void Node::setActionManager(ActionRunner* manager) {
  if (manager == m_pActionManager) return;
  stopAllActions();
  if (manager) manager->retain();
  if (m_pActionManager) m_pActionManager->release();
  m_pActionManager = manager;
}

Action* Node::runAction(Action* action) {
  if (!action) {
    log("Node::runAction: action is null");
    return nullptr;
  }
  if (m_pActionManager) m_pActionManager->addAction(action, this, !m_bRunning);
  return action;
}

void Node::stopAllActions() {
  if (m_pActionManager) m_pActionManager->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
  if (m_pActionManager) m_pActionManager->removeAction(action);
}

void Node::stopActionByTag(int tag) {
  if (m_pActionManager) m_pActionManager->removeActionByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
  return m_pActionManager ? m_pActionManager->getActionByTag(tag, const_cast<Node*>(this)) : nullptr;
}

unsigned int Node::numberOfRunningActions() const {
  return m_pActionManager ? m_pActionManager->numberOfRunningActionsInTarget(const_cast<Node*>(this)) : 0;
}

// [SECTION] scheduling
void Node::setScheduler(Scheduler* scheduler) {
  if (scheduler == m_pScheduler) return;
  unscheduleAllSelectors();
  if (scheduler) scheduler->retain();
  if (m_pScheduler) m_pScheduler->release();
  m_pScheduler = scheduler;
}

void Node::scheduleUpdateWithPriority(int priority) {
  if (!m_pScheduler) return;
  m_pScheduler->scheduleUpdate(this, priority, !m_bRunning, [this](float dt) { update(dt); });
}

void Node::unscheduleUpdate() {
  if (m_pScheduler) m_pScheduler->unscheduleUpdate(this);
}

void Node::schedule(std::function<void(float)> fn, float interval, unsigned int repeat, float delay,
                    const std::string& key) {
  if (!m_pScheduler) return;
  m_pScheduler->schedule(std::move(fn), this, interval, repeat, delay, !m_bRunning, key);
}

void Node::schedule(std::function<void(float)> fn, float interval, const std::string& key) {
  schedule(std::move(fn), interval, kRepeatForever, 0.0f, key);
}

void Node::schedule(std::function<void(float)> fn, const std::string& key) {
  schedule(std::move(fn), 0.0f, kRepeatForever, 0.0f, key);
}

void Node::scheduleOnce(std::function<void(float)> fn, float delay, const std::string& key) {
  schedule(std::move(fn), 0.0f, 0, delay, key);
}

void Node::unschedule(const std::string& key) {
  if (m_pScheduler) m_pScheduler->unschedule(key, this);
}

bool Node::isScheduled(const std::string& key) const {
  return m_pScheduler && m_pScheduler->isScheduled(key, const_cast<Node*>(this));
}

void Node::unscheduleAllSelectors() {
  if (m_pScheduler) m_pScheduler->unscheduleAllForTarget(this);
}

void Node::resumeSchedulerAndActions() {
  if (m_pScheduler) m_pScheduler->resumeTarget(this);
  if (m_pActionManager) m_pActionManager->resumeTarget(this);
}

void Node::pauseSchedulerAndActions() {
  if (m_pScheduler) m_pScheduler->pauseTarget(this);
  if (m_pActionManager) m_pActionManager->pauseTarget(this);
}

// [SECTION] transforms
AffineTransform Node::nodeToParentTransform() {
  if (!m_bTransformDirty) return m_sTransform;

  Vec2 position = m_obPosition;
  if (m_bIgnoreAnchorPointForPosition) position += m_obAnchorPointInPoints;

  // Rotation is clockwise in degrees: the counter-clockwise angle is its negative.
  float cosR = 1.0f, sinR = 0.0f;
  if (m_fRotation != 0.0f) {
    float radians = -degreesToRadians(m_fRotation);
    cosR = std::cos(radians);
    sinR = std::sin(radians);
  }
  // Rotation * scale.
  AffineTransform t(cosR * m_fScaleX, sinR * m_fScaleX, -sinR * m_fScaleY, cosR * m_fScaleY, 0.0f, 0.0f);
  if (m_fSkewX != 0.0f || m_fSkewY != 0.0f) {
    AffineTransform skew(1.0f, std::tan(degreesToRadians(m_fSkewY)), std::tan(degreesToRadians(m_fSkewX)), 1.0f,
                         0.0f, 0.0f);
    t = skew.concat(t);
  }
  // The anchor point lands on the position.
  Vec2 anchor = t.applyToPoint(m_obAnchorPointInPoints);
  t.tx = position.x - anchor.x;
  t.ty = position.y - anchor.y;

  m_sTransform = t;
  m_bTransformDirty = false;
  return m_sTransform;
}

AffineTransform Node::parentToNodeTransform() {
  if (m_bInverseDirty || m_bTransformDirty) {
    m_sInverse = nodeToParentTransform().invert();
    m_bInverseDirty = false;
  }
  return m_sInverse;
}

AffineTransform Node::nodeToWorldTransform() {
  AffineTransform t = nodeToParentTransform();
  for (Node* p = m_pParent; p; p = p->m_pParent) t = t.concat(p->nodeToParentTransform());
  return t;
}

AffineTransform Node::worldToNodeTransform() { return nodeToWorldTransform().invert(); }

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) { return worldToNodeTransform().applyToPoint(worldPoint); }

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) { return nodeToWorldTransform().applyToPoint(nodePoint); }

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) {
  return convertToNodeSpace(worldPoint) - m_obAnchorPointInPoints;
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) {
  return convertToWorldSpace(nodePoint + m_obAnchorPointInPoints);
}

Vec2 Node::convertTouchToNodeSpace(Touch* touch) { return convertToNodeSpace(touch->getLocation()); }

Vec2 Node::convertTouchToNodeSpaceAR(Touch* touch) { return convertToNodeSpaceAR(touch->getLocation()); }

}  // namespace engine
