#include "engine/actions/FollowAction.h"

#include "engine/2d/Node.h"
#include "engine/base/EngineContext.h"

namespace engine {

FollowAction* FollowAction::create(Node* followed, const Rect& rect) {
  auto* a = new FollowAction();
  if (followed && a->initWithTarget(followed, rect)) {
    a->autorelease();
    return a;
  }
  delete a;
  return nullptr;
}

FollowAction::FollowAction() = default;

FollowAction::~FollowAction() {
  if (m_pobFollowedNode) m_pobFollowedNode->release();
}

bool FollowAction::initWithTarget(Node* followed, const Rect& rect) {
  if (!followed) return false;
  followed->retain();
  if (m_pobFollowedNode) m_pobFollowedNode->release();
  m_pobFollowedNode = followed;

  m_bBoundarySet = rect != Rect::ZERO;
  m_bBoundaryFullyCovered = false;

  Size win = EngineContext::getWinSize();
  m_obFullScreenSize = Vec2(win.width, win.height);
  m_obHalfScreenSize = m_obFullScreenSize * 0.5f;

  if (m_bBoundarySet) {
    // The rectangle's x carries the follow ratio, never an offset: horizontal bounds as if x were 0.
    if (rect.origin.x > 0.001f) m_fFollowRatio = rect.origin.x;
    m_fLeftBoundary = m_obFullScreenSize.x - rect.size.width;
    m_fRightBoundary = 0.0f;
    m_fTopBoundary = -rect.origin.y;
    m_fBottomBoundary = -((rect.origin.y + rect.size.height) - m_obFullScreenSize.y);
    // A world smaller than the screen: centre it.
    if (m_fRightBoundary < m_fLeftBoundary) m_fRightBoundary = m_fLeftBoundary = (m_fLeftBoundary + m_fRightBoundary) / 2;
    if (m_fTopBoundary < m_fBottomBoundary) m_fTopBoundary = m_fBottomBoundary = (m_fTopBoundary + m_fBottomBoundary) / 2;
    if (m_fTopBoundary == m_fBottomBoundary && m_fLeftBoundary == m_fRightBoundary) m_bBoundaryFullyCovered = true;
  }
  return true;
}

void FollowAction::step(float dt) {
  if (!m_pTarget) return;
  Vec2 desired = m_obHalfScreenSize - m_pobFollowedNode->getPosition();
  if (m_bBoundarySet) {
    if (m_bBoundaryFullyCovered) return;
    const Vec2 current = m_pTarget->getPosition();
    float x = current.x + (desired.x * m_fFollowRatio - current.x) * m_fFollowSpeed * dt;
    m_pTarget->setPosition(Vec2(clampf(x, m_fLeftBoundary, m_fRightBoundary),
                                clampf(desired.y, m_fBottomBoundary, m_fTopBoundary)));
  } else {
    m_pTarget->setPosition(desired);
  }
}

bool FollowAction::isDone() const { return !m_pobFollowedNode->isRunning(); }

void FollowAction::stop() {
  m_pTarget = nullptr;
  Action::stop();
}

}  // namespace engine
