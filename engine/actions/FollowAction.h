// FollowAction: keeps a node (the camera layer) placed so that a followed node stays centred,
// optionally within a boundary rectangle of the world.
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
};

using Follow = FollowAction;

}  // namespace engine
