// Interval actions: actions with a duration whose step turns elapsed time into progress.
//
// Step semantics (the engine's classic ones, relied on by the game's clip action):
// - the first step after startWithTarget ignores its dt and sets the elapsed time to 0;
// - every later step adds dt to the elapsed time;
// - each step calls update(t) with t = elapsed / duration clamped to [0, 1];
// - the action is done once elapsed >= duration.
// A duration of 0 is stored as FLT_EPSILON: the first step reports progress 0, the next 1.
// Thread safety: GL thread only.
#pragma once

#include "engine/actions/Action.h"
#include "engine/base/Types.h"

#include <functional>
#include <vector>

namespace engine {

class ActionInterval : public FiniteTimeAction {
 public:
  static ActionInterval* create(float duration);  // does nothing but take time
  bool initWithDuration(float duration);

  float getElapsed() const { return m_elapsed; }
  bool isDone() const override;
  void step(float dt) override;
  void startWithTarget(Node* target) override;
  ActionInterval* reverse() override { return nullptr; }

 protected:
  ActionInterval() = default;
  float m_elapsed = 0.0f;
  bool m_bFirstTick = true;
};

// Runs its actions one after the other.
class Sequence : public ActionInterval {
 public:
  // Null entries are skipped; an empty list makes an instant no-op sequence.
  static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
  static Sequence* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
  ~Sequence() override;
  bool initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);

  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;
  ActionInterval* reverse() override;

 protected:
  FiniteTimeAction* m_pActions[2] = {nullptr, nullptr};
  float m_split = 0.0f;
  int m_last = -1;
};

// Runs its actions at the same time; lasts as long as the longest.
class Spawn : public ActionInterval {
 public:
  static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
  static Spawn* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
  ~Spawn() override;
  bool initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);

  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;

 protected:
  FiniteTimeAction* m_pOne = nullptr;
  FiniteTimeAction* m_pTwo = nullptr;
};

// Repeats an action a number of times.
class Repeat : public ActionInterval {
 public:
  static Repeat* create(FiniteTimeAction* action, unsigned int times);
  ~Repeat() override;
  bool initWithAction(FiniteTimeAction* action, unsigned int times);

  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;
  bool isDone() const override;

 protected:
  FiniteTimeAction* m_pInnerAction = nullptr;
  unsigned int m_uTimes = 0;
  unsigned int m_uTotal = 0;
};

// Repeats an interval action until stopped; never done. When the inner action completes it is
// started again without a stop, and the time past its end carries into the new run.
class RepeatForever : public ActionInterval {
 public:
  static RepeatForever* create(ActionInterval* action);
  ~RepeatForever() override;
  bool initWithAction(ActionInterval* action);

  ActionInterval* getInnerAction() const { return m_pInnerAction; }
  void startWithTarget(Node* target) override;
  void step(float dt) override;
  bool isDone() const override { return false; }

 protected:
  ActionInterval* m_pInnerAction = nullptr;
};

// Waits.
class DelayTime : public ActionInterval {
 public:
  static DelayTime* create(float duration);
  void update(float t) override {}
  ActionInterval* reverse() override;
};

class MoveBy : public ActionInterval {
 public:
  static MoveBy* create(float duration, const Vec2& delta);
  bool initWithDuration(float duration, const Vec2& delta);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  ActionInterval* reverse() override;

 protected:
  Vec2 m_delta;
  Vec2 m_start;
  Vec2 m_previous;
};

class MoveTo : public MoveBy {
 public:
  static MoveTo* create(float duration, const Vec2& position);
  bool initWithDuration(float duration, const Vec2& position);
  void startWithTarget(Node* target) override;
  ActionInterval* reverse() override { return nullptr; }

 protected:
  Vec2 m_end;
};

class ScaleTo : public ActionInterval {
 public:
  static ScaleTo* create(float duration, float scale);
  static ScaleTo* create(float duration, float sx, float sy);
  bool initWithDuration(float duration, float sx, float sy);
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  float m_fStartX = 1, m_fStartY = 1, m_fEndX = 1, m_fEndY = 1;
};

// Opacity actions act on targets with the colour and opacity protocol; other targets are left alone.
class FadeTo : public ActionInterval {
 public:
  static FadeTo* create(float duration, uint8_t opacity);
  bool initWithDuration(float duration, uint8_t opacity);
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  uint8_t m_toOpacity = 255;
  uint8_t m_fromOpacity = 255;
};

class FadeIn : public ActionInterval {
 public:
  static FadeIn* create(float duration);
  void update(float t) override;
  ActionInterval* reverse() override;
};

class FadeOut : public ActionInterval {
 public:
  static FadeOut* create(float duration);
  void update(float t) override;
  ActionInterval* reverse() override;
};

class TintTo : public ActionInterval {
 public:
  static TintTo* create(float duration, uint8_t r, uint8_t g, uint8_t b);
  bool initWithDuration(float duration, uint8_t r, uint8_t g, uint8_t b);
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  Color3B m_to;
  Color3B m_from;
};

class RotateBy : public ActionInterval {
 public:
  static RotateBy* create(float duration, float deltaAngle);
  bool initWithDuration(float duration, float deltaAngle);
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  float m_fAngle = 0.0f;
  float m_fStartAngle = 0.0f;
};

}  // namespace engine
