// TableViewCell: one row (or column) of a table view: a node with the index it shows.
//
// A cell that is not shown (new, or waiting in a table's reuse queue) has no index
// (kInvalidIndex). reset() clears the index when the table recycles the cell; the cell keeps its
// children, so a data source can fill a reused cell again.
// Thread safety: GL thread only.
#pragma once

#include "engine/2d/Node.h"

#include <climits>

namespace engine {

class TableViewCell : public Node {
 public:
  static constexpr unsigned int kInvalidIndex = UINT_MAX;

  static TableViewCell* create();  // autoreleased; null when init fails
  TableViewCell() = default;

  unsigned int getIdx() const { return m_uIdx; }
  void setIdx(unsigned int idx) { m_uIdx = idx; }
  // Clears the index (the cell is no longer shown).
  virtual void reset() { m_uIdx = kInvalidIndex; }

 private:
  unsigned int m_uIdx = kInvalidIndex;
};

}  // namespace engine
