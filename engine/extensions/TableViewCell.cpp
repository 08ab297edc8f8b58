/*
 * Builds cells in two steps; one whose init fails is deleted, not returned.
 */
#include "engine/extensions/TableViewCell.h"

namespace engine {

TableViewCell* TableViewCell::create() {
  auto* cell = new TableViewCell();
  if (cell->init()) {
    cell->autorelease();
    return cell;
  }
  delete cell;
  return nullptr;
}

}  // namespace engine
