// Node: the element of the scene graph.
//
// A node has children (retained) sorted by local z-order, then by order of arrival; the sort
// runs only when a child was added or re-ordered since the last one (sortAllChildren). Its
// placement relative to the parent is position, anchor point, scale, rotation (clockwise
// degrees) and skew; the resulting node-to-parent transform is cached and recomputed only after
// one of those changed (m_bTransformDirty / m_bInverseDirty).
//
// Running: a node is running while it is in the running scene (onEnter .. onExit). Its
// scheduled functions and actions run only while it is running.
//
// Drawing: visit(parentToWorld) concatenates the node's transform, visits the children with
// negative z-order, calls draw(nodeToWorld), then visits the other children. Node::draw draws
// nothing; drawing nodes override it.
//
// Thread safety: GL thread only.
#pragma once

#include "engine/base/BlockRecycler.h"
#include "engine/base/Ref.h"
#include "engine/base/Types.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

class Action;
class ActionRunner;
class GLProgram;  // engine/renderer/GLProgram.h, a Ref
class Scheduler;
class Touch;

constexpr int kNodeTagInvalid = -1;

class Node : public Ref {
 public:
  // Plain nodes come and go by the thousand (a scene file's tree, a table's rows): their blocks
  // are recycled (derived classes of another size use the heap unless they say otherwise).
  ENGINE_RECYCLED_BLOCKS(Node, 2048)

  static Node* create();  // autoreleased; null when init fails
  Node();
  ~Node() override;
  virtual bool init();

  // -- z-order and order of arrival ---------------------------------------------------------
  // Also re-orders the node in its parent.
  virtual void setLocalZOrder(int z);
  int getLocalZOrder() const { return m_nZOrder; }
  void setZOrder(int z) { setLocalZOrder(z); }
  int getZOrder() const { return m_nZOrder; }
  // Ties among siblings of equal z-order are drawn in ascending order of arrival. Setting it
  // does not mark the parent for re-sorting.
  virtual void setOrderOfArrival(unsigned int order) { m_uOrderOfArrival = order; }
  // Orders nodes of equal z-order by height, lower nodes in front: sets the order of arrival
  // to 1000000 - y * 1000 (single precision, truncated; negative or NaN gives 0, at least 2^32
  // gives 4294967295) from the position's y. The argument is not used. Like setOrderOfArrival
  // it does not mark the parent for re-sorting.
  virtual void setPosOrderOfArrival(int ignored);
  unsigned int getOrderOfArrival() const { return m_uOrderOfArrival; }
  virtual void setVertexZ(float z) { m_fVertexZ = z; }
  float getVertexZ() const { return m_fVertexZ; }

  // -- placement -----------------------------------------------------------------------------
  virtual void setScaleX(float scale);
  float getScaleX() const { return m_fScaleX; }
  virtual void setScaleY(float scale);
  float getScaleY() const { return m_fScaleY; }
  virtual void setScale(float scale);
  void setScale(float sx, float sy);
  // The x scale (the game sets both together).
  float getScale() const { return m_fScaleX; }

  virtual void setPosition(const Vec2& position);
  void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
  const Vec2& getPosition() const { return m_obPosition; }
  void getPosition(float* x, float* y) const { *x = m_obPosition.x; *y = m_obPosition.y; }
  void setPositionX(float x) { setPosition(Vec2(x, m_obPosition.y)); }
  float getPositionX() const { return m_obPosition.x; }
  void setPositionY(float y) { setPosition(Vec2(m_obPosition.x, y)); }
  float getPositionY() const { return m_obPosition.y; }

  virtual void setSkewX(float degrees);
  float getSkewX() const { return m_fSkewX; }
  virtual void setSkewY(float degrees);
  float getSkewY() const { return m_fSkewY; }

  // Anchor in fractions of the content size ((0,0) lower left, (1,1) upper right).
  virtual void setAnchorPoint(const Vec2& anchor);
  const Vec2& getAnchorPoint() const { return m_obAnchorPoint; }
  const Vec2& getAnchorPointInPoints() const { return m_obAnchorPointInPoints; }

  virtual void setContentSize(const Size& size);
  const Size& getContentSize() const { return m_obContentSize; }

  // Clockwise, in degrees.
  virtual void setRotation(float degrees);
  float getRotation() const { return m_fRotation; }

  // When set, the position places the node's lower-left corner whatever its anchor point
  // (scenes and layers).
  virtual void ignoreAnchorPointForPosition(bool ignore);
  bool isIgnoreAnchorPointForPosition() const { return m_bIgnoreAnchorPointForPosition; }
  void setIgnoreAnchorPoint(bool ignore) { ignoreAnchorPointForPosition(ignore); }

  virtual void setVisible(bool visible);
  virtual bool isVisible() const { return m_bVisible; }
  // True when this node and every node above it are visible.
  virtual bool isAncestorVisible();

  // The content rectangle in the parent's space.
  Rect boundingBox();
  Rect getBoundingBox() { return boundingBox(); }

  // -- children ------------------------------------------------------------------------------
  // A child that already has a parent is refused (logged). The child's order of arrival is taken
  // from a global counter; if this node is running the child enters now.
  virtual void addChild(Node* child);
  virtual void addChild(Node* child, int zOrder);
  virtual void addChild(Node* child, int zOrder, int tag);
  const std::vector<Node*>& getChildren() const { return m_vecChildren; }
  unsigned int getChildrenCount() const { return static_cast<unsigned int>(m_vecChildren.size()); }
  // The first child with the tag, or null.
  Node* getChildByTag(int tag) const;
  Node* getParent() const { return m_pParent; }
  virtual void setParent(Node* parent) { m_pParent = parent; }

  void removeFromParent() { removeFromParentAndCleanup(true); }
  virtual void removeFromParentAndCleanup(bool cleanup);
  // `cleanup`: also stop the child's actions and scheduled functions (recursively).
  virtual void removeChild(Node* child, bool cleanup = true);
  virtual void removeChildByTag(int tag, bool cleanup = true);
  void removeAllChildren() { removeAllChildrenWithCleanup(true); }
  virtual void removeAllChildrenWithCleanup(bool cleanup);
  // Changes a child's z-order, gives it a new order of arrival and marks the children for sorting.
  virtual void reorderChild(Node* child, int zOrder);
  // Sorts the children by (z-order, order of arrival) when marked; a no-op otherwise.
  virtual void sortAllChildren();
  bool isReorderChildDirty() const { return m_bReorderChildDirty; }

  // -- identification and user data -----------------------------------------------------------
  int getTag() const { return m_nTag; }
  virtual void setTag(int tag) { m_nTag = tag; }
  void* getUserData() const { return m_pUserData; }
  void setUserData(void* data) { m_pUserData = data; }
  Ref* getUserObject() const { return m_pUserObject; }
  // Retained.
  void setUserObject(Ref* object);

  // -- shader program (retained; the rendering side sets and uses it) -------------------------
  void setShaderProgram(GLProgram* program);
  GLProgram* getShaderProgram() const { return m_pShaderProgram; }

  // -- life cycle ----------------------------------------------------------------------------
  bool isRunning() const { return m_bRunning; }
  // Children first, then this node starts running (scheduled functions and actions resume).
  virtual void onEnter();
  virtual void onEnterTransitionDidFinish();
  virtual void onExitTransitionDidStart();
  // This node stops running (scheduled functions and actions pause), then its children exit.
  virtual void onExit();
  // Stops actions and scheduled functions of this node and all its descendants.
  virtual void cleanup();

  // -- drawing -------------------------------------------------------------------------------
  virtual void draw(const AffineTransform& nodeToWorld) {}
  virtual void visit(const AffineTransform& parentToWorld);
  void visit() { visit(AffineTransform::IDENTITY); }

  // -- actions -------------------------------------------------------------------------------
  // Default: the director's (the shared runner when the node was made).
  void setActionManager(ActionRunner* manager);
  ActionRunner* getActionManager() const { return m_pActionManager; }
  // Returns the action (null in, null out).
  Action* runAction(Action* action);
  void stopAllActions();
  void stopAction(Action* action);
  void stopActionByTag(int tag);
  Action* getActionByTag(int tag) const;
  unsigned int numberOfRunningActions() const;

  // -- scheduling ----------------------------------------------------------------------------
  // Default: the director's.
  void setScheduler(Scheduler* scheduler);
  Scheduler* getScheduler() const { return m_pScheduler; }
  // Calls update(dt) every frame (priority 0).
  void scheduleUpdate() { scheduleUpdateWithPriority(0); }
  void scheduleUpdateWithPriority(int priority);
  void unscheduleUpdate();
  virtual void update(float dt) {}
  // An interval function of this node under `key`.
  void schedule(std::function<void(float)> fn, float interval, unsigned int repeat, float delay,
                const std::string& key);
  void schedule(std::function<void(float)> fn, float interval, const std::string& key);
  void schedule(std::function<void(float)> fn, const std::string& key);  // every frame
  void scheduleOnce(std::function<void(float)> fn, float delay, const std::string& key);
  void unschedule(const std::string& key);
  bool isScheduled(const std::string& key) const;
  // Every interval function and the update of this node.
  void unscheduleAllSelectors();
  void resumeSchedulerAndActions();
  void pauseSchedulerAndActions();

  // -- transforms ----------------------------------------------------------------------------
  // Maps this node's space to the parent's; cached until a placement setter marks it dirty.
  virtual AffineTransform nodeToParentTransform();
  virtual AffineTransform parentToNodeTransform();
  AffineTransform nodeToWorldTransform();
  AffineTransform worldToNodeTransform();
  Vec2 convertToNodeSpace(const Vec2& worldPoint);
  Vec2 convertToWorldSpace(const Vec2& nodePoint);
  // As above, relative to the anchor point.
  Vec2 convertToNodeSpaceAR(const Vec2& worldPoint);
  Vec2 convertToWorldSpaceAR(const Vec2& nodePoint);
  Vec2 convertTouchToNodeSpace(Touch* touch);
  Vec2 convertTouchToNodeSpaceAR(Touch* touch);
  // Marks the cached transforms dirty (subclasses with their own transform inputs call it).
  void setTransformDirty() { m_bTransformDirty = m_bInverseDirty = true; }

 protected:
  void insertChild(Node* child, int z);
  void detachChild(Node* child, bool cleanup);

  // Calls fn(child) for the live list of children by index, holding each child while fn runs:
  // for walks whose callees (overrides in subclasses, scripts) may change the tree. A child
  // removed before the current index makes the walk skip one child; one removed later is not
  // visited; nothing is visited after it was freed.
  template <typename Fn>
  void forEachChildByIndex(Fn&& fn) {
    for (size_t i = 0; i < m_vecChildren.size(); ++i) {
      Node* child = m_vecChildren[i];
      child->retain();
      fn(child);
      child->release();
    }
  }

  float m_fRotation = 0.0f;
  float m_fScaleX = 1.0f;
  float m_fScaleY = 1.0f;
  float m_fVertexZ = 0.0f;
  Vec2 m_obPosition;
  float m_fSkewX = 0.0f;
  float m_fSkewY = 0.0f;
  Vec2 m_obAnchorPointInPoints;
  Vec2 m_obAnchorPoint;
  Size m_obContentSize;

  AffineTransform m_sTransform;
  AffineTransform m_sInverse;
  bool m_bTransformDirty = true;
  bool m_bInverseDirty = true;

  std::vector<Node*> m_vecChildren;
  Node* m_pParent = nullptr;
  int m_nTag = kNodeTagInvalid;
  int m_nZOrder = 0;
  unsigned int m_uOrderOfArrival = 0;
  void* m_pUserData = nullptr;
  Ref* m_pUserObject = nullptr;
  GLProgram* m_pShaderProgram = nullptr;

  Scheduler* m_pScheduler = nullptr;
  ActionRunner* m_pActionManager = nullptr;

  bool m_bRunning = false;
  bool m_bVisible = true;
  bool m_bIgnoreAnchorPointForPosition = false;
  bool m_bReorderChildDirty = false;

  static unsigned int s_globalOrderOfArrival;
};

}  // namespace engine
