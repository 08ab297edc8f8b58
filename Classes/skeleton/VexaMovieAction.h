// VexaMovieAction: the interval action that plays one named action of a movie clip.
//
// Its duration is the clip's seconds per frame times the frame count, fixed when it is made.
// Started on a clip it switches the clip to the action (SetAction with its resetFrame); every
// tick passes the time since the previous tick (progress difference x duration) to the clip's
// UpdateMovieClip. The first tick after a start only records the progress, as does a tick whose
// progress went back (a repeating wrapper restarted it). Run on a node that is not a clip, it
// only takes its time.
//
// Thread safety: GL thread only.
#pragma once

#include "engine/actions/ActionInterval.h"

#include <string>

class VexaMovieClip;

class VexaMovieAction : public engine::ActionInterval {
 public:
  // All autoreleased. The clip only serves to compute the duration.
  static VexaMovieAction* create(VexaMovieClip* clip, std::string name, bool resetFrame, unsigned int frameCount);
  // Frame count from the clip's getTotalFrameOf(name).
  static VexaMovieAction* create(VexaMovieClip* clip, std::string name, bool resetFrame);
  // resetFrame true.
  static VexaMovieAction* create(VexaMovieClip* clip, std::string name);

  VexaMovieAction() = default;
  ~VexaMovieAction() override;

  // Always true.
  bool initWithActionName(VexaMovieClip* clip, std::string name, bool resetFrame, unsigned short frameCount);

  void update(float t) override;
  void startWithTarget(engine::Node* target) override;
  void stop() override;
  // There is no reversed clip action.
  engine::ActionInterval* reverse() override { return nullptr; }

  const std::string& getActionName() const { return m_strActionName; }
  bool getResetFrame() const { return m_bResetFrame; }
  unsigned short getFrameCount() const { return m_uFrameCount; }
  float getLastProgress() const { return m_fLastProgress; }

 private:
  // The target as a clip, or null; the cast is made once per target (at the start), not on
  // every tick.
  VexaMovieClip* targetClip();

  std::string m_strActionName;
  float m_fLastProgress = -1.0f;
  bool m_bResetFrame = false;
  unsigned short m_uFrameCount = 0;
  engine::Node* m_pCastTarget = nullptr;  // the target m_pTargetClip was cast from
  VexaMovieClip* m_pTargetClip = nullptr;
};
