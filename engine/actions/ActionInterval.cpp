/*
 * Turns elapsed time into progress and applies it to nodes, either directly or through actions
 * nested in other actions. The base step() keeps the clock and hands clamped progress to update(),
 * where the property actions blend from a value captured at start towards their goal. Sequence,
 * Spawn and Repeat drive their children through update(), so a child's own clock does not advance
 * there; RepeatForever calls its child's step() instead. An action must be started before it is
 * updated, because starting captures the target and resets the run. Containers retain their
 * children and release them on destruction.
 */
#include "engine/actions/ActionInterval.h"

#include "engine/2d/Node.h"
#include "engine/2d/NodeRGBA.h"
#include "engine/actions/ActionInstant.h"

#include <algorithm>
#include <cfloat>

namespace engine {

namespace {
// Finishes a create(): a successful object goes to the autorelease pool, so a caller that wants to
// keep it must retain it. A failed one is deleted directly, as nobody else holds it yet.
template <typename T>
T* autoreleased(T* action, bool ok) {
  if (ok) {
    action->autorelease();
    return action;
  }
  delete action;
  return nullptr;
}

// A list of actions as nested pairs of Pair (Sequence or Spawn) from the left: ((a, b), c) ...
// Null entries are skipped; a single action is paired with an empty interval, an empty list
// makes a pair of two.
template <typename Pair>
Pair* createFromList(const std::vector<FiniteTimeAction*>& actions) {
  std::vector<FiniteTimeAction*> list;
  for (FiniteTimeAction* a : actions)
    if (a) list.push_back(a);
  if (list.empty())
    return Pair::createWithTwoActions(ActionInterval::create(0.0f), ActionInterval::create(0.0f));
  if (list.size() == 1) return Pair::createWithTwoActions(list[0], ActionInterval::create(0.0f));
  FiniteTimeAction* prev = list[0];
  // Stops before the last entry, which the final pair takes. For a, b, c, d the loop builds ((a,
  // b), c) and the return adds d; for two entries it does not run.
  for (size_t i = 1; i + 1 < list.size(); ++i) prev = Pair::createWithTwoActions(prev, list[i]);
  return Pair::createWithTwoActions(prev, list.back());
}
}  // namespace

// [SECTION] ActionInterval
ActionInterval* ActionInterval::create(float duration) {
  auto* a = new ActionInterval();
  return autoreleased(a, a->initWithDuration(duration));
}

bool ActionInterval::initWithDuration(float duration) {
  // A zero duration would divide by zero in step().
  m_fDuration = duration == 0.0f ? FLT_EPSILON : duration;
  m_elapsed = 0.0f;
  m_bFirstTick = true;
  return true;
}

// Elapsed time is not clamped, so what lies past the duration stays readable; RepeatForever
// carries it into the next run.
bool ActionInterval::isDone() const { return m_elapsed >= m_fDuration; }

void ActionInterval::step(float dt) {
  if (m_bFirstTick) {
    m_bFirstTick = false;
    m_elapsed = 0.0f;
  } else {
    m_elapsed += dt;
  }
  // The divisor is guarded here too because setDuration() can store a zero without passing through
  // initWithDuration().
  float t = m_elapsed / std::max(m_fDuration, FLT_EPSILON);
  // A step past the end still reports exactly 1, so the final value is reached without
  // overshooting.
  update(std::max(0.0f, std::min(1.0f, t)));
}

void ActionInterval::startWithTarget(Node* target) {
  FiniteTimeAction::startWithTarget(target);
  m_elapsed = 0.0f;
  m_bFirstTick = true;
}

// [SECTION] Sequence
Sequence* Sequence::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
  auto* a = new Sequence();
  return autoreleased(a, a->initWithTwoActions(one, two));
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
  return createFromList<Sequence>(actions);
}

Sequence::~Sequence() {
  for (FiniteTimeAction* a : m_pActions)
    if (a) a->release();
}

bool Sequence::initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
  if (!one || !two) return false;
  // Instant children add 0, so two of them give a sum of 0, which is stored as FLT_EPSILON and
  // keeps the division in startWithTarget() valid.
  ActionInterval::initWithDuration(one->getDuration() + two->getDuration());
  one->retain();
  two->retain();
  m_pActions[0] = one;
  m_pActions[1] = two;
  return true;
}

void Sequence::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // The share of the total time that belongs to the first action: 1 second followed by 3 gives
  // 0.25. A last index of -1 means that neither child has been started in this run.
  m_split = m_pActions[0]->getDuration() / m_fDuration;
  m_last = -1;
}

void Sequence::stop() {
  // One child at most is still running, since update() stops the other when it hands over.
  if (m_last != -1) m_pActions[m_last]->stop();
  ActionInterval::stop();
}

// Picks the child that owns progress t, closes the one being left, then starts the new one if
// needed and forwards the rescaled progress. An interval child's clock stays at 0 here, so its
// isDone() stays false and it keeps getting updates. An instant child is done from the outset, so
// the early return stops it from running again while it remains the current child.
void Sequence::update(float t) {
  int found;
  float newT;
  if (t < m_split) {
    found = 0;
    newT = m_split != 0.0f ? t / m_split : 1.0f;
  } else {
    found = 1;
    // With a split of 0.25, t = 0.5 becomes 0.25 / 0.75, about 0.33, for the second action. A
    // split of 1 means the second has no share of the time, so it goes directly to its end.
    newT = m_split == 1.0f ? 1.0f : (t - m_split) / (1.0f - m_split);
  }

  if (found == 1) {
    if (m_last == -1) {
      // The first action was skipped in one big step: run it through to its end first.
      m_pActions[0]->startWithTarget(m_pTarget);
      m_pActions[0]->update(1.0f);
      m_pActions[0]->stop();
    } else if (m_last == 0) {
      // The last update of the first action usually fell short of its end, so it is completed
      // before the second one starts from the resulting state.
      m_pActions[0]->update(1.0f);
      m_pActions[0]->stop();
    }
  } else if (m_last == 1) {
    // Going backwards (a reversed time line): undo the second action.
    m_pActions[1]->update(0.0f);
    m_pActions[1]->stop();
  }

  // The last action already finished: nothing more to do.
  if (found == m_last && m_pActions[found]->isDone()) return;
  if (found != m_last) m_pActions[found]->startWithTarget(m_pTarget);
  m_pActions[found]->update(newT);
  m_last = found;
}

ActionInterval* Sequence::reverse() {
  FiniteTimeAction* r1 = m_pActions[1]->reverse();
  FiniteTimeAction* r0 = m_pActions[0]->reverse();
  // Both halves need a reverse. The instant actions and the plain ActionInterval have none, which
  // includes the interval used to pad a list of one.
  if (!r0 || !r1) return nullptr;
  return createWithTwoActions(r1, r0);
}

// [SECTION] Spawn
Spawn* Spawn::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
  auto* a = new Spawn();
  return autoreleased(a, a->initWithTwoActions(one, two));
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
  return createFromList<Spawn>(actions);
}

Spawn::~Spawn() {
  if (m_pOne) m_pOne->release();
  if (m_pTwo) m_pTwo->release();
}

bool Spawn::initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
  if (!one || !two) return false;
  float d1 = one->getDuration(), d2 = two->getDuration();
  // Durations of 2 and 5 give a total of 5, and the first action is followed by a delay of 3.
  ActionInterval::initWithDuration(std::max(d1, d2));
  // The shorter one is padded with a delay so both end together.
  m_pOne = one;
  m_pTwo = two;
  if (d1 > d2)
    m_pTwo = Sequence::createWithTwoActions(two, DelayTime::create(d1 - d2));
  else if (d1 < d2)
    m_pOne = Sequence::createWithTwoActions(one, DelayTime::create(d2 - d1));
  // Retained after the padding, because the member may now be the wrapping Sequence, which holds
  // the original action itself.
  m_pOne->retain();
  m_pTwo->retain();
  return true;
}

void Spawn::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  m_pOne->startWithTarget(target);
  m_pTwo->startWithTarget(target);
}

void Spawn::stop() {
  m_pOne->stop();
  m_pTwo->stop();
  ActionInterval::stop();
}

// The padding gives both children the same length, so t needs no rescaling.
void Spawn::update(float t) {
  m_pOne->update(t);
  m_pTwo->update(t);
}

// [SECTION] Repeat
Repeat* Repeat::create(FiniteTimeAction* action, unsigned int times) {
  auto* a = new Repeat();
  return autoreleased(a, a->initWithAction(action, times));
}

Repeat::~Repeat() {
  if (m_pInnerAction) m_pInnerAction->release();
}

bool Repeat::initWithAction(FiniteTimeAction* action, unsigned int times) {
  if (!action) return false;
  // An instant action repeated any number of times has length 0, stored as FLT_EPSILON, so its
  // runs all happen in the update that reaches t = 1.
  ActionInterval::initWithDuration(action->getDuration() * static_cast<float>(times));
  m_uTimes = times;
  action->retain();
  m_pInnerAction = action;
  m_uTotal = 0;
  return true;
}

void Repeat::startWithTarget(Node* target) {
  // Without this reset a second run would count as done from the start.
  m_uTotal = 0;
  ActionInterval::startWithTarget(target);
  m_pInnerAction->startWithTarget(target);
}

void Repeat::stop() {
  // After a full run the inner action was already stopped by update(), so its stop() must tolerate
  // a second call.
  m_pInnerAction->stop();
  ActionInterval::stop();
}

// For 3 repetitions, t = 0.5 gives 1.5: one pass is completed and the next receives 0.5. The loop
// catches up when one big step spans several passes, and progress 1 maps straight to the full
// count so that rounding cannot lose the last pass.
void Repeat::update(float t) {
  if (m_uTimes == 0) return;
  // Repetitions completed by progress t; each completed one gets its end and a stop.
  unsigned int completed = t >= 1.0f ? m_uTimes : static_cast<unsigned int>(t * static_cast<float>(m_uTimes));
  while (m_uTotal < completed) {
    m_pInnerAction->update(1.0f);
    m_pInnerAction->stop();
    ++m_uTotal;
    // Restarting lets the inner action capture fresh start values, so a repeated MoveBy continues
    // from where the previous pass ended. There is no restart after the last pass.
    if (m_uTotal < m_uTimes) m_pInnerAction->startWithTarget(m_pTarget);
  }
  // An instant action has no in-between states (a partial update would run it again).
  if (m_uTotal < m_uTimes && !dynamic_cast<ActionInstant*>(m_pInnerAction))
    m_pInnerAction->update(t * static_cast<float>(m_uTimes) - static_cast<float>(m_uTotal));
}

// Counts passes instead of reading the clock, so it also holds when a container drives this action
// through update(). Zero repetitions are done at once.
bool Repeat::isDone() const { return m_uTotal == m_uTimes; }

// [SECTION] RepeatForever
RepeatForever* RepeatForever::create(ActionInterval* action) {
  auto* a = new RepeatForever();
  return autoreleased(a, a->initWithAction(action));
}

RepeatForever::~RepeatForever() {
  if (m_pInnerAction) m_pInnerAction->release();
}

// No duration is set, so it stays 0. The work happens in step(), so this action needs an owner
// that steps it, such as the manager or Speed, not a container that calls update().
bool RepeatForever::initWithAction(ActionInterval* action) {
  if (!action) return false;
  action->retain();
  m_pInnerAction = action;
  return true;
}

void RepeatForever::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  m_pInnerAction->startWithTarget(target);
}

void RepeatForever::step(float dt) {
  m_pInnerAction->step(dt);
  if (m_pInnerAction->isDone()) {
    // Must be read before the restart, which resets the elapsed time. With a duration of 1 and
    // 1.25 elapsed, the new run begins at 0.25. An overshoot longer than a whole run causes one
    // restart per step, and the rest carries over to the next step.
    float diff = m_pInnerAction->getElapsed() - m_pInnerAction->getDuration();
    m_pInnerAction->startWithTarget(m_pTarget);
    // The restart's first step only resets the clock; the second carries the overshoot.
    m_pInnerAction->step(0.0f);
    m_pInnerAction->step(diff);
  }
}

// [SECTION] DelayTime
DelayTime* DelayTime::create(float duration) {
  auto* a = new DelayTime();
  return autoreleased(a, a->initWithDuration(duration));
}

// A wait is its own reverse, which keeps sequences containing delays reversible.
ActionInterval* DelayTime::reverse() { return DelayTime::create(m_fDuration); }

// [SECTION] MoveBy / MoveTo
MoveBy* MoveBy::create(float duration, const Vec2& delta) {
  auto* a = new MoveBy();
  return autoreleased(a, a->initWithDuration(duration, delta));
}

bool MoveBy::initWithDuration(float duration, const Vec2& delta) {
  ActionInterval::initWithDuration(duration);
  m_delta = delta;
  return true;
}

void MoveBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // The target must not be null here, unlike in update().
  m_previous = m_start = target->getPosition();
}

void MoveBy::update(float t) {
  if (!m_pTarget) return;
  // Moves made by others meanwhile are kept (actions on one node add up).
  Vec2 current = m_pTarget->getPosition();
  // Whatever moved the node since the last update shifts the start as well. Going from 0 by 100,
  // the node is at 50 at t = 0.5; if something else adds 10, the start becomes 10 and t = 0.6
  // gives 70.
  Vec2 diff = current - m_previous;
  m_start = m_start + diff;
  Vec2 next = m_start + m_delta * t;
  m_pTarget->setPosition(next);
  m_previous = next;
}

ActionInterval* MoveBy::reverse() { return MoveBy::create(m_fDuration, -m_delta); }

MoveTo* MoveTo::create(float duration, const Vec2& position) {
  auto* a = new MoveTo();
  return autoreleased(a, a->initWithDuration(duration, position));
}

bool MoveTo::initWithDuration(float duration, const Vec2& position) {
  ActionInterval::initWithDuration(duration);
  m_end = position;
  return true;
}

// The distance is worked out at start, because it depends on where the node is then: from x = 30
// to 100 it is 70. MoveBy::update() does the rest, so a move made by others meanwhile also shifts
// the final position by that amount.
void MoveTo::startWithTarget(Node* target) {
  MoveBy::startWithTarget(target);
  m_delta = m_end - target->getPosition();
}

// [SECTION] ScaleTo
ScaleTo* ScaleTo::create(float duration, float scale) { return create(duration, scale, scale); }

ScaleTo* ScaleTo::create(float duration, float sx, float sy) {
  auto* a = new ScaleTo();
  return autoreleased(a, a->initWithDuration(duration, sx, sy));
}

bool ScaleTo::initWithDuration(float duration, float sx, float sy) {
  ActionInterval::initWithDuration(duration);
  m_fEndX = sx;
  m_fEndY = sy;
  return true;
}

void ScaleTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  m_fStartX = target->getScaleX();
  m_fStartY = target->getScaleY();
}

// Writes values computed from the captured start, so scale changes made by others during the run
// are overwritten. From 1 to 3, t = 0.25 gives 1.5.
void ScaleTo::update(float t) {
  if (!m_pTarget) return;
  m_pTarget->setScaleX(m_fStartX + (m_fEndX - m_fStartX) * t);
  m_pTarget->setScaleY(m_fStartY + (m_fEndY - m_fStartY) * t);
}

// [SECTION] Fades
FadeTo* FadeTo::create(float duration, uint8_t opacity) {
  auto* a = new FadeTo();
  return autoreleased(a, a->initWithDuration(duration, opacity));
}

bool FadeTo::initWithDuration(float duration, uint8_t opacity) {
  ActionInterval::initWithDuration(duration);
  m_toOpacity = opacity;
  return true;
}

void FadeTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // A target without the protocol leaves the old start value in place, which does no harm as
  // update() skips such targets.
  if (auto* rgba = dynamic_cast<RGBAProtocol*>(target)) m_fromOpacity = rgba->getOpacity();
}

// The cast also yields null for a null target, so a stopped action does nothing. The difference is
// computed as int and may be negative: from 200 to 50, t = 0.5 gives 125.
void FadeTo::update(float t) {
  if (auto* rgba = dynamic_cast<RGBAProtocol*>(m_pTarget))
    rgba->setOpacity(static_cast<uint8_t>(m_fromOpacity + (m_toOpacity - m_fromOpacity) * t));
}

FadeIn* FadeIn::create(float duration) {
  auto* a = new FadeIn();
  return autoreleased(a, a->initWithDuration(duration));
}

// Ignores the node's current opacity: progress 0 sets it to 0, and t = 0.5 gives 127 after
// truncation. FadeTo is the one that begins at the current value.
void FadeIn::update(float t) {
  if (auto* rgba = dynamic_cast<RGBAProtocol*>(m_pTarget)) rgba->setOpacity(static_cast<uint8_t>(255 * t));
}

ActionInterval* FadeIn::reverse() { return FadeOut::create(m_fDuration); }

FadeOut* FadeOut::create(float duration) {
  auto* a = new FadeOut();
  return autoreleased(a, a->initWithDuration(duration));
}

// The mirror of FadeIn: progress 0 makes the node fully opaque, whatever its opacity was before.
void FadeOut::update(float t) {
  if (auto* rgba = dynamic_cast<RGBAProtocol*>(m_pTarget)) rgba->setOpacity(static_cast<uint8_t>(255 * (1 - t)));
}

ActionInterval* FadeOut::reverse() { return FadeIn::create(m_fDuration); }

// [SECTION] TintTo
TintTo* TintTo::create(float duration, uint8_t r, uint8_t g, uint8_t b) {
  auto* a = new TintTo();
  return autoreleased(a, a->initWithDuration(duration, r, g, b));
}

bool TintTo::initWithDuration(float duration, uint8_t r, uint8_t g, uint8_t b) {
  ActionInterval::initWithDuration(duration);
  m_to = Color3B(r, g, b);
  return true;
}

void TintTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  if (auto* rgba = dynamic_cast<RGBAProtocol*>(target)) m_from = rgba->getColor();
}

void TintTo::update(float t) {
  auto* rgba = dynamic_cast<RGBAProtocol*>(m_pTarget);
  // Covers both a stopped action and a target without colour support.
  if (!rgba) return;
  // The bytes are promoted to int before subtracting, so a falling channel works: from 200 to 100,
  // t = 0.25 gives 175.
  auto mix = [t](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a + (b - a) * t); };
  rgba->setColor(Color3B(mix(m_from.r, m_to.r), mix(m_from.g, m_to.g), mix(m_from.b, m_to.b)));
}

// [SECTION] RotateBy
RotateBy* RotateBy::create(float duration, float deltaAngle) {
  auto* a = new RotateBy();
  return autoreleased(a, a->initWithDuration(duration, deltaAngle));
}

bool RotateBy::initWithDuration(float duration, float deltaAngle) {
  ActionInterval::initWithDuration(duration);
  m_fAngle = deltaAngle;
  return true;
}

void RotateBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  m_fStartAngle = target->getRotation();
}

// Each angle is computed from the captured start, so rounding does not build up over frames, but
// rotation set by others is overwritten. From 30 with a delta of 90, t = 0.5 gives 75.
void RotateBy::update(float t) {
  if (m_pTarget) m_pTarget->setRotation(m_fStartAngle + m_fAngle * t);
}

}  // namespace engine
