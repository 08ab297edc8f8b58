// The carousel's arithmetic: how far a cell is from the centre of the view, the scale and
// z-order that distance gives, which shown cell the row snaps to, the index of the centred cell,
// and the guards on what an adapter may answer.
//
// Every truncation here is toward zero and saturating: a distance or offset too large for an
// int (an adapter answering 1e30) gives the int's limit, never undefined behaviour. Distances
// stay doubles holding whole numbers, so they never pass through an int at all.
//
// Thread safety: plain functions, any thread.
#pragma once

#include <cmath>
#include <cstdint>

namespace engine::carousel {

// The largest cell count a carousel walks: every update asks the adapter for the width of every
// index, so a count answered as -1 (4294967295 unsigned) must not mean billions of calls.
inline constexpr unsigned int kMaxCellCount = 100000;

// Touches that move this far sideways (points) from where they began leave a button in a cell
// and drag the row.
inline constexpr float kButtonSlop = 20.0f;

// The glide to the centred cell after a release or an animated selection, in seconds.
inline constexpr float kGlideDuration = 0.15f;

// The z-order of the centred cell; each point of distance from the centre sinks a cell by 0.1.
inline constexpr double kCentreZOrder = 1000.0;

// trunc(v) as an int, saturated to [INT32_MIN, INT32_MAX]; NaN gives 0.
int32_t saturatingTrunc(double v);

// |trunc(viewWidth * 0.5 - (cellX + offsetX))|: the whole number of points between a cell's
// centre (cellX in container coordinates, offsetX the container's offset) and the view's centre.
double centreDistance(float viewWidth, float cellX, float offsetX);

struct CellLook {
  float scale;
  int32_t zOrder;
};

// A cell `d` whole points from the centre: scale 1 - d / distance * scale, raised to 0 when it
// would be negative; z-order trunc(1000.0 - d * 0.1) in double precision. `distance` must be
// usable (isUsableDistance); a negative one keeps the formula (the scale then grows).
CellLook cellLook(double d, float distance, float scale);

// A cells distance the carousel can divide by: finite and not zero.
inline bool isUsableDistance(float distance) {
  return std::isfinite(distance) && distance != 0.0f;
}

// A cell width the carousel can place: finite and not negative (NaN and infinite widths would
// put every cell in sight).
inline bool isUsableWidth(float width) { return std::isfinite(width) && width >= 0.0f; }

// The vertical anchor of the cells for an adapter's anchor mode: 2 bottom (0), 3 top (1),
// anything else centre (0.5).
inline float anchorYForMode(int32_t mode) {
  return mode == 2 ? 0.0f : mode == 3 ? 1.0f : 0.5f;
}

// The index of the cell at the centre: trunc((viewWidth * 0.5 - firstX - containerX + 3.0) /
// distance); the 3 points absorb the rounding left by a glide. `distance` must be usable.
int32_t centredIndex(float viewWidth, float firstX, float containerX, float distance);

// The count the carousel walks: the adapter's, lowered to kMaxCellCount.
inline unsigned int clampCellCount(unsigned int count) {
  return count > kMaxCellCount ? kMaxCellCount : count;
}

// Picks how far the row moves to centre a cell: offer each shown cell's signed distance
// (viewWidth * 0.5 - (cell x + offset x)) in list order; one replaces the best so far only when
// its truncated absolute value is smaller, so the earlier cell wins a tie and 49.6 ties -49.9.
// With nothing offered, `best()` is the starting 100000.
class SnapChooser {
 public:
  // True when `d` became the best.
  bool offer(double d) {
    if (std::fabs(std::trunc(d)) < std::fabs(std::trunc(m_dBest))) {
      m_dBest = d;
      return true;
    }
    return false;
  }
  double best() const { return m_dBest; }

 private:
  double m_dBest = 100000.0;
};

}  // namespace engine::carousel
