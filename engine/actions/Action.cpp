/*
 * Supplies the default action lifecycle, where starting records the target and stopping clears it,
 * and an adapter that scales the time given to an inner interval action, which keeps the clock and
 * decides when the run is done.
 */
#include "engine/actions/Action.h"

#include "engine/actions/ActionInterval.h"

namespace engine {

bool Action::isDone() const { return true; }

void Action::startWithTarget(Node* target) {
  m_pOriginalTarget = m_pTarget = target;
}

void Action::stop() { m_pTarget = nullptr; }

void Action::step(float dt) {}

void Action::update(float t) {}

// [SECTION] Speed
Speed* Speed::create(ActionInterval* inner, float speed) {
  auto* action = new Speed();
  if (action->initWithAction(inner, speed)) {
    action->autorelease();
    return action;
  }
  delete action;
  return nullptr;
}

Speed::~Speed() {
  if (m_pInnerAction) m_pInnerAction->release();
}

bool Speed::initWithAction(ActionInterval* inner, float speed) {
  if (!inner) return false;
  // Retaining before releasing keeps the action alive when the same one is set again.
  inner->retain();
  if (m_pInnerAction) m_pInnerAction->release();
  m_pInnerAction = inner;
  m_fSpeed = speed;
  return true;
}

void Speed::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  m_pInnerAction->startWithTarget(target);
}

void Speed::stop() {
  m_pInnerAction->stop();
  Action::stop();
}

// With a speed of 2, a dt of 0.5 advances the inner action by 1.0.
void Speed::step(float dt) { m_pInnerAction->step(dt * m_fSpeed); }

bool Speed::isDone() const { return m_pInnerAction->isDone(); }

}  // namespace engine
