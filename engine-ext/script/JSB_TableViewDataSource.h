// JSB_TableViewDataSource: a table view's data source served by a plain script object.
//
// Every call goes to the script function of the same name on the object, with the table's (and
// cell's) script object and the index or page as arguments; a function that is not defined, or
// a table without a script object, gives the interface's default answer, and so does a function
// that throws (the error goes to the script host's error reporter, nothing stays pending).
//   "tableCellSizeForIndex"(table, index), else "cellSizeForTable"(table): an object with width
//       and height; anything else is the zero size.
//   "tableCellAtIndex"(table, index): the script object of a TableViewCell. Another value is no
//       cell (reported: see ScriptCellAnswer.h), and no cell breaks the table.
//   "numberOfCellsInTableView"(table): an unsigned 32-bit count; a value that does not convert is
//       0, and counts above kMaxCells are cut to it (logged once per data source).
//   "cellNowPage"(table, page): the answer is not used.
//   "pageMode"(table): non-zero (true, 1, ...) turns page mode on.
// The object is held rooted (ScriptDelegate) until the table destroys the data source.
// Thread safety: GL thread only.
#pragma once

#include "engine-ext/script/ScriptDelegate.h"
#include "engine/extensions/TableView.h"

namespace engine::jsb {

class JSB_TableViewDataSource : public TableViewDataSource, public ScriptDelegate {
 public:
  // More cells than this are not served: a count of -1 would otherwise be four billion rows.
  static constexpr unsigned int kMaxCells = 1000000;

  JSB_TableViewDataSource(JSContext* cx, JS::HandleObject source);
  ~JSB_TableViewDataSource() override = default;

  Size tableCellSizeForIndex(TableView* table, unsigned int idx) override;
  TableViewCell* tableCellAtIndex(TableView* table, unsigned int idx) override;
  unsigned int numberOfCellsInTableView(TableView* table) override;
  void cellNowPage(TableView* table, int page) override;
  bool pageMode(TableView* table) override;

 private:
  bool m_bClampLogged = false;
};

}  // namespace engine::jsb
