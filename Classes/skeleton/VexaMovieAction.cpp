/*
 * Drives a movie clip from an interval action's progress: starting selects the clip's action, and
 * each later tick hands over elapsed seconds, from which the clip picks its own frame. The last
 * progress and the cached cast carry state between ticks, and stop clears both.
 */
#include "Classes/skeleton/VexaMovieAction.h"

#include "Classes/skeleton/VexaMovieClip.h"

#include <utility>

VexaMovieAction* VexaMovieAction::create(VexaMovieClip* clip, std::string name, bool resetFrame,
                                         unsigned int frameCount) {
  auto* action = new VexaMovieAction();
  action->initWithActionName(clip, std::move(name), resetFrame, static_cast<unsigned short>(frameCount));
  action->autorelease();
  return action;
}

VexaMovieAction* VexaMovieAction::create(VexaMovieClip* clip, std::string name, bool resetFrame) {
  // Looked up before the name is moved away below; a null clip or unknown name gives 0 frames and
  // so a zero duration.
  const unsigned int frames = clip ? clip->getTotalFrameOf(name) : 0;
  return create(clip, std::move(name), resetFrame, frames);
}

VexaMovieAction* VexaMovieAction::create(VexaMovieClip* clip, std::string name) {
  return create(clip, std::move(name), true);
}

VexaMovieAction::~VexaMovieAction() = default;

bool VexaMovieAction::initWithActionName(VexaMovieClip* clip, std::string name, bool resetFrame,
                                         unsigned short frameCount) {
  m_strActionName = std::move(name);
  m_fLastProgress = -1.0f;
  m_bResetFrame = resetFrame;
  m_uFrameCount = frameCount;
  const float secondPerFrame = clip ? clip->getSecondPerFrame() : 0.0f;
  initWithDuration(secondPerFrame * static_cast<float>(frameCount));
  return true;
}

VexaMovieClip* VexaMovieAction::targetClip() {
  // Compares the node, not the cast result, so a failed cast is remembered too and not retried.
  if (m_pTarget != m_pCastTarget) {
    m_pCastTarget = m_pTarget;
    m_pTargetClip = dynamic_cast<VexaMovieClip*>(m_pTarget);
  }
  return m_pTargetClip;
}

void VexaMovieAction::startWithTarget(engine::Node* target) {
  engine::ActionInterval::startWithTarget(target);
  // Cast anew: another node may since sit where an earlier target was.
  m_pCastTarget = m_pTarget;
  m_pTargetClip = dynamic_cast<VexaMovieClip*>(m_pTarget);
  if (VexaMovieClip* clip = targetClip()) clip->SetAction(m_strActionName, m_bResetFrame);
}

void VexaMovieAction::update(float t) {
  // Negative means no tick yet. With a 2 s duration, going from 0.25 to 0.5 passes 0.5 s.
  if (m_fLastProgress >= 0.0f && t >= m_fLastProgress) {
    if (VexaMovieClip* clip = targetClip()) clip->UpdateMovieClip((t - m_fLastProgress) * m_fDuration);
  }
  // Stored even when nothing was passed on, so the next tick measures from here.
  m_fLastProgress = t;
}

void VexaMovieAction::stop() {
  engine::ActionInterval::stop();
  m_fLastProgress = -1.0f;
  m_pCastTarget = nullptr;
  m_pTargetClip = nullptr;
}
