// ZynGradeState: one state of the update-screen state machine (ZynUpgradeFSM). A state owns a
// layer that the machine shows in its scene while the state is current.
// Nothing in the game's start-up uses it; it is part of the library's interface.
// Thread safety: GL thread only.
#pragma once

#include "engine/base/Ref.h"

namespace engine {
class Layer;
}

class ZynGradeState : public engine::Ref {
 public:
  // A new autoreleased state with its layer (InitData), or null when InitData fails.
  static ZynGradeState* Create();

  ZynGradeState() = default;
  // Drops the state layer.
  ~ZynGradeState() override;

  // Makes the state layer: a new layer with the sprite "upgrade/startbg.jpg" at (240, 160).
  virtual bool InitData();
  virtual bool OnEnterState();
  virtual void OnLeaveState();
  virtual engine::Layer* getStateLayer() const { return m_pStateLayer; }
  // Retains the new layer, releases the old one (nothing when unchanged).
  virtual void setStateLayer(engine::Layer* layer);

  bool EnterState() { return OnEnterState(); }
  void LeaveState() { OnLeaveState(); }

 private:
  engine::Layer* m_pStateLayer = nullptr;  // retained
};
