/*
 * Applies effects that take no time: a step goes straight to update(1), which acts on the current
 * target and ignores t, so another call of update() applies the effect again.
 */
#include "engine/actions/ActionInstant.h"

#include "engine/2d/Node.h"

namespace engine {

CallFunc* CallFunc::create(std::function<void()> fn) {
  auto* a = new CallFunc();
  a->m_fn = std::move(fn);
  a->autorelease();
  return a;
}

// Each overload fills its own member, and update() calls whichever is set; an empty function is
// skipped.
CallFunc* CallFunc::create(std::function<void(Node*)> fn) {
  auto* a = new CallFunc();
  a->m_fnNode = std::move(fn);
  a->autorelease();
  return a;
}

void CallFunc::update(float t) {
  // Hold this action: the function may stop it (and drop the manager's reference).
  retain();
  if (m_fn) m_fn();
  if (m_fnNode) m_fnNode(m_pTarget);
  release();
}

Show* Show::create() {
  auto* a = new Show();
  a->autorelease();
  return a;
}

void Show::update(float t) {
  // The target is null before a start and after stop(), and then nothing happens.
  if (m_pTarget) m_pTarget->setVisible(true);
}

Hide* Hide::create() {
  auto* a = new Hide();
  a->autorelease();
  return a;
}

void Hide::update(float t) {
  if (m_pTarget) m_pTarget->setVisible(false);
}

RemoveSelf* RemoveSelf::create() {
  auto* a = new RemoveSelf();
  a->autorelease();
  return a;
}

void RemoveSelf::update(float t) {
  if (m_pTarget) m_pTarget->removeFromParentAndCleanup(true);
}

Place* Place::create(float x, float y) {
  auto* a = new Place();
  a->m_fX = x;
  a->m_fY = y;
  a->autorelease();
  return a;
}

// The coordinates replace the node's position instead of adding to it.
void Place::update(float t) {
  if (m_pTarget) m_pTarget->setPosition(m_fX, m_fY);
}

}  // namespace engine
