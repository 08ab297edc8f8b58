/*
 * Records what a carousel asks of its adapter and feeds it touches. The view's calls append text
 * lines to one list and are answered from fields the test sets beforehand; the test then reads the
 * list back, filtered by kind if it likes. Two optional hooks run inside the calls, so a test can
 * act in the middle of the view's work.
 */
#include "carousel/CarouselFixture.h"

#include "engine/base/TouchDispatcher.h"
#include "engine/director/Director.h"

#include <cstring>

namespace carouseltest {

using engine::KRTTableView;
using engine::TableViewCell;

namespace {
std::string indexOf(TableViewCell* cell) {
  return cell ? std::to_string(cell->getIdx()) : std::string("-1");
}
}  // namespace

RecordingAdapter::~RecordingAdapter() {
  // The flag belongs to the test and must outlive the adapter.
  if (destroyed) *destroyed = true;
}

unsigned int RecordingAdapter::numberOfCellsInTableView(KRTTableView*) {
  calls.push_back("count");
  return count;
}

TableViewCell* RecordingAdapter::tableCellAtIndex(KRTTableView* view, unsigned int index) {
  calls.push_back("cell " + std::to_string(index));
  if (!giveCells) return nullptr;
  TableViewCell* cell = reuse ? view->dequeueCell() : nullptr;
  // The dequeued cell is abandoned, so the request counts as a new cell and not as a reused one.
  if (cell && dropReused) cell = nullptr;
  if (cell) {
    ++cellsReused;
  } else {
    cell = TableViewCell::create();
    ++cellsMade;
  }
  // Reused cells are resized and refilled too, so fillCell must cope with a cell that still has
  // its earlier content.
  cell->setContentSize(engine::Size(cellWidth, cellHeight));
  if (fillCell) fillCell(cell, index);
  return cell;
}

void RecordingAdapter::tableCellWillRecycle(KRTTableView*, TableViewCell* cell) {
  calls.push_back("recycle " + indexOf(cell));
}

float RecordingAdapter::cellWidthAtIndex(unsigned int index) {
  ++widthCalls;
  if (recordWidths) calls.push_back("width " + std::to_string(index));
  return cellWidth;
}

void RecordingAdapter::tableCellHighlight(KRTTableView*, TableViewCell* cell) {
  calls.push_back("highlight " + indexOf(cell));
  if (onHighlight) onHighlight();
}

void RecordingAdapter::tableCellUnhighlight(KRTTableView*, TableViewCell* cell) {
  calls.push_back("unhighlight " + indexOf(cell));
}

void RecordingAdapter::tableCellSelectChange(TableViewCell* previous, TableViewCell* current) {
  std::string change = indexOf(previous) + ">" + indexOf(current);
  calls.push_back("select " + change);
  selections.push_back(change);
}

std::vector<std::string> RecordingAdapter::callsOf(const std::string& kind) const {
  std::vector<std::string> out;
  // Only the start of a line is compared: "highlight" does not match "unhighlight 2".
  for (const std::string& c : calls)
    if (c.compare(0, kind.size(), kind) == 0) out.push_back(c);
  return out;
}

void sendTouch(const char* phase, float x, float y, int id, float height) {
  engine::TouchDispatcher* d = engine::Director::getInstance()->getTouchDispatcher();
  // At height 320, scene y 60 becomes view y 260.
  float vx = x, vy = height - y;
  // An unknown phase name is sent as a cancel.
  if (!std::strcmp(phase, "down"))
    d->handleTouchesBegin(1, &id, &vx, &vy);
  else if (!std::strcmp(phase, "move"))
    d->handleTouchesMove(1, &id, &vx, &vy);
  else if (!std::strcmp(phase, "up"))
    d->handleTouchesEnd(1, &id, &vx, &vy);
  else
    d->handleTouchesCancel(1, &id, &vx, &vy);
}

}  // namespace carouseltest
