/*
 * Computes a carousel cell's place, look and index in floating point, and narrows to int through
 * one saturating conversion.
 */
#include "engine-ext/carousel/CarouselLayout.h"

#include <limits>

namespace engine::carousel {

int32_t saturatingTrunc(double v) {
  // NaN fails both limit comparisons below, so it has to be caught before the cast, which is
  // undefined for it.
  if (std::isnan(v)) return 0;
  constexpr double kMin = static_cast<double>(std::numeric_limits<int32_t>::min());
  constexpr double kMax = static_cast<double>(std::numeric_limits<int32_t>::max());
  if (v <= kMin) return std::numeric_limits<int32_t>::min();
  if (v >= kMax) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

double centreDistance(float viewWidth, float cellX, float offsetX) {
  // Single precision like the positions themselves; only the truncation leaves float.
  float signedDistance = viewWidth * 0.5f - (cellX + offsetX);
  return std::fabs(std::trunc(static_cast<double>(signedDistance)));
}

CellLook cellLook(double d, float distance, float scale) {
  // For example, d 150, distance 300 and scale 0.2 give scale 0.9 and z-order 985.
  float s = 1.0f - static_cast<float>(d) / distance * scale;
  if (!(s >= 0.0f)) s = 0.0f;  // negative, or NaN from an infinite distance to the centre
  return CellLook{s, saturatingTrunc(kCentreZOrder - d * 0.1)};
}

int32_t centredIndex(float viewWidth, float firstX, float containerX, float distance) {
  // With firstX at mid-view, containerX -299 and distance 300, 302 / 300 gives index 1; without
  // the 3 points it would be 0.
  double numerator = static_cast<double>(viewWidth * 0.5f - firstX - containerX) + 3.0;
  return saturatingTrunc(numerator / static_cast<double>(distance));
}

}  // namespace engine::carousel
