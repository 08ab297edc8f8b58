// Action: something a node does over time, run by the ActionManager.
//
// The manager calls startWithTarget(node) once, then step(dt) every frame until isDone(),
// then stop(). `update(t)` receives the progress (0..1) of finite actions.
// Thread safety: GL thread only.
#pragma once

#include "engine/base/Ref.h"

namespace engine {

class Node;

constexpr int kActionTagInvalid = -1;

class Action : public Ref {
 public:
  ~Action() override = default;

  virtual bool isDone() const;
  // Remembers the target; called by the action manager before the first step.
  virtual void startWithTarget(Node* target);
  // Called by the action manager when the action is done (not when it is removed); the target
  // is forgotten.
  virtual void stop();
  // Called every frame with the frame's delta time.
  virtual void step(float dt);
  // Called with the progress from 0 to 1 (finite actions).
  virtual void update(float t);

  Node* getTarget() const { return m_pTarget; }
  void setTarget(Node* target) { m_pTarget = target; }
  // The node the action was run on; unlike the target it stays after stop().
  Node* getOriginalTarget() const { return m_pOriginalTarget; }
  void setOriginalTarget(Node* target) { m_pOriginalTarget = target; }
  int getTag() const { return m_nTag; }
  void setTag(int tag) { m_nTag = tag; }

 protected:
  Action() = default;

  Node* m_pOriginalTarget = nullptr;
  Node* m_pTarget = nullptr;
  int m_nTag = kActionTagInvalid;
};

// An action with a duration (instant actions have duration 0).
class FiniteTimeAction : public Action {
 public:
  float getDuration() const { return m_fDuration; }
  void setDuration(float duration) { m_fDuration = duration; }
  // The action undoing this one, new and autoreleased; null when there is none.
  virtual FiniteTimeAction* reverse() { return nullptr; }

 protected:
  FiniteTimeAction() = default;
  float m_fDuration = 0.0f;
};

// Changes the speed of an inner interval action.
class ActionInterval;
class Speed : public Action {
 public:
  static Speed* create(ActionInterval* inner, float speed);
  ~Speed() override;
  bool initWithAction(ActionInterval* inner, float speed);

  float getSpeed() const { return m_fSpeed; }
  void setSpeed(float speed) { m_fSpeed = speed; }
  ActionInterval* getInnerAction() const { return m_pInnerAction; }

  void startWithTarget(Node* target) override;
  void stop() override;
  void step(float dt) override;
  bool isDone() const override;

 protected:
  float m_fSpeed = 1.0f;
  ActionInterval* m_pInnerAction = nullptr;
};

}  // namespace engine
