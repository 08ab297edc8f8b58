// KRTTableViewAdapter: what a carousel (KRTTableView) asks about its cells.
//
// The carousel owns the adapter it holds and destroys it when a different one is set and when
// the carousel goes. Nothing an adapter answers is cached: the count and the width of every
// index are asked at every update, the distance and the scale for every cell placed or rescaled,
// so an adapter may change its answers at any time (the next update shows them).
//
// `tableCellAtIndex` gets its cells from the carousel's `dequeueCell` when it can and creates
// them otherwise; no cell marks the carousel broken (it then ignores touches for good).
//
// Thread safety: GL thread only (called from the carousel's updates, touches and reloads).
#pragma once

#include <cstdint>

namespace engine {

class KRTTableView;
class TableViewCell;

class KRTTableViewAdapter {
 public:
  virtual ~KRTTableViewAdapter() = default;

  // The number of cells (the carousel walks at most 100,000 of them).
  virtual unsigned int numberOfCellsInTableView(KRTTableView* view) = 0;
  // The cell to show at `index`; null marks the carousel broken.
  virtual TableViewCell* tableCellAtIndex(KRTTableView* view, unsigned int index) = 0;
  // The distance between the centres of neighbouring cells, in points. Zero, NaN or infinite is
  // unusable: the carousel then places no cells and takes no touches until it gets a usable one.
  virtual float cellsDistance() = 0;
  // How much a cell shrinks per cells distance away from the centre.
  virtual float cellsScale() { return 0.3f; }
  // The cell is leaving the view and goes to the carousel's free-cell list.
  virtual void tableCellWillRecycle(KRTTableView* view, TableViewCell* cell) {}
  // The width of the cell at `index`, in points (decides when a cell is in sight and which
  // cell a touch is on). A negative or non-finite width places the cell nowhere: it is never
  // shown (logged once).
  virtual float cellWidthAtIndex(unsigned int index) = 0;
  // Vertical placement of the cells: 2 bottom, 3 top, anything else centre.
  virtual int32_t cellAnchorPointMode() { return 1; }
  virtual void tableCellHighlight(KRTTableView* view, TableViewCell* cell) {}
  virtual void tableCellUnhighlight(KRTTableView* view, TableViewCell* cell) {}
  // The centred cell changed once the row came to rest; either cell may be null (the first
  // call after creation passes null and cell 0).
  virtual void tableCellSelectChange(TableViewCell* previous, TableViewCell* current) {}
};

}  // namespace engine
