// FollowAction: keeps a node (the camera layer) placed so that a followed node stays centred,
// optionally within a boundary rectangle of the world.
//
// With a boundary the horizontal follow is smoothed: each step closes the gap to the desired x
// (scaled by the follow ratio) by speed x dt, so at 30 frames a second and the default speed 1.8
// the camera closes 6 % of the horizontal gap per frame; the vertical follow stays immediate.
// A boundary rectangle whose x is above 0.001 carries the follow ratio in its x instead of an
// offset (the horizontal bounds are then computed as if x were 0).
// Thread safety: GL thread only.
#pragma once

#include "engine/actions/Action.h"
#include "engine/base/Types.h"

namespace engine {

class FollowAction : public Action {
 public:
  // `rect` Rect::ZERO: no boundary. Returns null when `followed` is null.
  static FollowAction* create(Node* followed, const Rect& rect = Rect::ZERO);
  FollowAction();
  ~FollowAction() override;
  bool initWithTarget(Node* followed, const Rect& rect = Rect::ZERO);

  Node* getFollowedNode() const { return m_pobFollowedNode; }
  bool isBoundarySet() const { return m_bBoundarySet; }
  void setBoudarySet(bool value) { m_bBoundarySet = value; }

  // The speed of the smoothed horizontal follow (1.8 by default; 0 freezes it).
  void SetSpeedData(float speed) { m_fFollowSpeed = speed; }
  float getFollowSpeed() const { return m_fFollowSpeed; }
  float getFollowRatio() const { return m_fFollowRatio; }

  void step(float dt) override;
  // Done when the followed node leaves the running scene.
  bool isDone() const override;
  void stop() override;

 protected:
  Node* m_pobFollowedNode = nullptr;
  bool m_bBoundarySet = false;
  bool m_bBoundaryFullyCovered = false;
  Vec2 m_obHalfScreenSize;
  Vec2 m_obFullScreenSize;
  float m_fLeftBoundary = 0.0f;
  float m_fRightBoundary = 0.0f;
  float m_fTopBoundary = 0.0f;
  float m_fBottomBoundary = 0.0f;
  float m_fFollowRatio = 1.0f;
  float m_fFollowSpeed = 1.8f;
};

using Follow = FollowAction;

}  // namespace engine
