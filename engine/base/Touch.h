// Touch and Event: one finger on the screen, and the (empty) event that accompanies touch calls.
//
// Locations "in view" are in design points with the origin at the top left (as the platform
// reports them); the plain locations are converted to the engine's y-up space.
// Thread safety: GL thread only.
#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

#include <vector>

namespace engine {

class Touch : public Ref {
 public:
  Touch() = default;

  int getID() const { return m_nId; }
  Vec2 getLocationInView() const { return m_point; }
  Vec2 getPreviousLocationInView() const { return m_prevPoint; }
  Vec2 getStartLocationInView() const { return m_startPoint; }
  Vec2 getLocation() const;
  Vec2 getPreviousLocation() const;
  Vec2 getStartLocation() const;
  Vec2 getDelta() const { return getLocation() - getPreviousLocation(); }

  // The first call also sets the start location.
  void setTouchInfo(int id, float x, float y);

  // The conversion of view points to the engine's y-up points behind getLocation() and its
  // kin. The director installs its own when it is made; until then the plain locations are the
  // view locations.
  using ViewToEngine = Vec2 (*)(const Vec2& viewPoint);
  static void setViewToEngine(ViewToEngine convert);

 private:
  int m_nId = 0;
  bool m_bStartSet = false;
  Vec2 m_point;
  Vec2 m_prevPoint;
  Vec2 m_startPoint;
};

class Event : public Ref {
 public:
  Event() = default;
};

using TouchSet = std::vector<Touch*>;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

}  // namespace engine
