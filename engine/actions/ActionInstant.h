// Instant actions: done after one step, which calls update(1).
// Thread safety: GL thread only.
#pragma once

#include "engine/actions/Action.h"

#include <functional>

namespace engine {

class ActionInstant : public FiniteTimeAction {
 public:
  bool isDone() const override { return true; }
  void step(float dt) override { update(1.0f); }
  void update(float t) override {}
};

// Calls a function once. The function gets the node the action runs on.
class CallFunc : public ActionInstant {
 public:
  static CallFunc* create(std::function<void()> fn);
  static CallFunc* create(std::function<void(Node*)> fn);
  void update(float t) override;

 protected:
  std::function<void()> m_fn;
  std::function<void(Node*)> m_fnNode;
};

class Show : public ActionInstant {
 public:
  static Show* create();
  void update(float t) override;
};

class Hide : public ActionInstant {
 public:
  static Hide* create();
  void update(float t) override;
};

// Removes the target from its parent (with cleanup).
class RemoveSelf : public ActionInstant {
 public:
  static RemoveSelf* create();
  void update(float t) override;
};

class Place : public ActionInstant {
 public:
  static Place* create(float x, float y);
  void update(float t) override;

 protected:
  float m_fX = 0, m_fY = 0;
};

}  // namespace engine
