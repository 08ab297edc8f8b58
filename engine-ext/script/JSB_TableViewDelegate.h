// JSB_TableViewDelegate: a table view's delegate served by a plain script object.
//
// Each callback calls the script function of the same name, when the object defines it, with
// the view's (and cell's) script object; with no script object for either, nothing is called.
// The answers are not used. "onTouchFinished"(table, begin, end) gets two new objects {x, y} on
// every call. An error thrown by a function goes to the script host's error reporter and is
// cleared, so the touch handling that made the call goes on.
// Thread safety: GL thread only.
#pragma once

#include "engine-ext/script/ScriptDelegate.h"
#include "engine/extensions/TableView.h"

namespace engine::jsb {

class JSB_TableViewDelegate : public TableViewDelegate, public ScriptDelegate {
 public:
  JSB_TableViewDelegate(JSContext* cx, JS::HandleObject delegate);
  ~JSB_TableViewDelegate() override = default;

  void scrollViewDidScroll(ScrollView* view) override;
  void scrollViewDidZoom(ScrollView* view) override;
  void tableCellTouched(TableView* table, TableViewCell* cell) override;
  void tableCellHighlight(TableView* table, TableViewCell* cell) override;
  void tableCellUnhighlight(TableView* table, TableViewCell* cell) override;
  void tableCellWillRecycle(TableView* table, TableViewCell* cell) override;
  void onTouchFinished(TableView* table, Vec2 begin, Vec2 end) override;
  void onTouchFinishPageIdx(TableView* table, int page) override;

 private:
  void callWithView(const char* name, Node* view);
};

}  // namespace engine::jsb
