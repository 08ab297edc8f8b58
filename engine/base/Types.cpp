/*
 * Defines the shared constants of the value types and computes the upright box that encloses a
 * transformed rectangle.
 */
#include "engine/base/Types.h"

#include <algorithm>

namespace engine {

const Vec2 Vec2::ZERO(0.0f, 0.0f);
const Size Size::ZERO(0.0f, 0.0f);
const Rect Rect::ZERO(0.0f, 0.0f, 0.0f, 0.0f);
const AffineTransform AffineTransform::IDENTITY(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);

const Color3B Color3B::WHITE(255, 255, 255);
const Color3B Color3B::BLACK(0, 0, 0);
const Color3B Color3B::RED(255, 0, 0);
const Color3B Color3B::GREEN(0, 255, 0);
const Color3B Color3B::BLUE(0, 0, 255);
const Color4B Color4B::WHITE(255, 255, 255, 255);

// All four corners are mapped because a rotation or skew can make any of them the extreme. A 2 by
// 1 rectangle at the origin, turned a quarter counterclockwise, gives Rect(-1, 0, 1, 2).
Rect AffineTransform::applyToRect(const Rect& r) const {
  Vec2 p[4] = {applyToPoint(Vec2(r.getMinX(), r.getMinY())), applyToPoint(Vec2(r.getMaxX(), r.getMinY())),
               applyToPoint(Vec2(r.getMinX(), r.getMaxY())), applyToPoint(Vec2(r.getMaxX(), r.getMaxY()))};
  // Starting from a real corner, not zero, keeps the origin out of a box that lies away from it.
  float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
  for (const Vec2& q : p) {
    minX = std::min(minX, q.x);
    maxX = std::max(maxX, q.x);
    minY = std::min(minY, q.y);
    maxY = std::max(maxY, q.y);
  }
  return Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace engine
