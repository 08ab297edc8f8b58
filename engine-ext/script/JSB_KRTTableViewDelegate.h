// JSB_KRTTableViewDelegate: a carousel adapter served by a plain script object.
//
// Every adapter call becomes a call of the script function of the same name on the held object
// (with the object as `this`), when the object defines it; otherwise, or when the function
// throws (the error goes to the script host's reporter), the answer is the default below:
//
//   numberOfCellsInTableView(view)      unsigned 32-bit integer          0
//   tableCellAtIndex(view, index)       a TableViewCell's script object  no cell
//   cellsDistance()                     number                           0 (the carousel then
//                                                                          shows nothing)
//   cellsScale()                        number                           0 (cells keep scale 1)
//   cellWidthAtIndex(index)             number                           0
//   cellAnchorPointMode()               integer                          1
//   tableCellWillRecycle / tableCellHighlight / tableCellUnhighlight (view, cell), and
//   tableCellSelectChange(previous, current): answers ignored.
//
// Calls with a view or a cell need the script objects of both (else no call);
// "tableCellSelectChange" passes null for a missing cell or one without a script object and is
// made even when both are null. An answer that does not convert gives the default.
// A "tableCellAtIndex" answer that is neither an object nor null is reported through the error
// report hook with the tag "tableview error"; null, an object without a native object or one of
// another class logs and reports "Invalid Native Object". Each gives no cell.
//
// The script object is held rooted until the wrapper goes (the carousel destroys it).
// Thread safety: GL thread only.
#pragma once

#include "engine-ext/carousel/KRTTableViewAdapter.h"
#include "engine-ext/script/ScriptDelegate.h"

namespace engine::jsb {

class JSB_KRTTableViewDelegate : public KRTTableViewAdapter, public ScriptDelegate {
 public:
  JSB_KRTTableViewDelegate(JSContext* cx, JS::HandleObject adapter);

  unsigned int numberOfCellsInTableView(KRTTableView* view) override;
  TableViewCell* tableCellAtIndex(KRTTableView* view, unsigned int index) override;
  float cellsDistance() override;
  float cellsScale() override;
  void tableCellWillRecycle(KRTTableView* view, TableViewCell* cell) override;
  float cellWidthAtIndex(unsigned int index) override;
  int32_t cellAnchorPointMode() override;
  void tableCellHighlight(KRTTableView* view, TableViewCell* cell) override;
  void tableCellUnhighlight(KRTTableView* view, TableViewCell* cell) override;
  void tableCellSelectChange(TableViewCell* previous, TableViewCell* current) override;

 private:
  // "name"(args...) answered with a number; `fallback` when not called or not a number.
  float callForNumber(const char* name, const JS::HandleValueArray& args, float fallback);
};

}  // namespace engine::jsb
