#include "engine-ext/script/JSB_TableViewDataSource.h"

#include <js/ValueArray.h>

#include "engine-ext/script/ScriptCellAnswer.h"
#include "engine/base/Log.h"
#include "engine/script/ScriptConversions.h"
#include "engine/script/ScriptHost.h"

namespace engine::jsb {

namespace {

constexpr const char kFile[] = "engine-ext/script/JSB_TableViewDataSource";

// An answer whose own valueOf threw leaves that error pending: it is reported like a callback's.
void reportLeftover(JSContext* cx) {
  if (JS_IsExceptionPending(cx)) ScriptHost::getInstance()->reportPendingException();
}

}  // namespace

JSB_TableViewDataSource::JSB_TableViewDataSource(JSContext* cx, JS::HandleObject source)
    : ScriptDelegate(cx, source) {}

Size JSB_TableViewDataSource::tableCellSizeForIndex(TableView* table, unsigned int idx) {
  JSContext* cx = context();
  if (!cx) return Size::ZERO;
  JS::RootedObject tableObj(cx, findObjectFor(table));
  if (!tableObj) return Size::ZERO;
  JS::RootedValue answer(cx);
  JS::RootedValueArray<2> args(cx);
  args[0].setObject(*tableObj);
  args[1].setInt32(static_cast<int32_t>(idx));
  CallResult r = call("tableCellSizeForIndex", args, &answer);
  if (r == CallResult::NotDefined) {
    JS::RootedValueArray<1> one(cx);
    one[0].setObject(*tableObj);
    r = call("cellSizeForTable", one, &answer);
  }
  if (r != CallResult::Called) return Size::ZERO;
  Size size;
  if (!tryToSize(cx, answer, &size)) {
    reportLeftover(cx);
    return Size::ZERO;
  }
  return size;
}

TableViewCell* JSB_TableViewDataSource::tableCellAtIndex(TableView* table, unsigned int idx) {
  JSContext* cx = context();
  if (!cx) return nullptr;
  JS::RootedObject tableObj(cx, findObjectFor(table));
  if (!tableObj) return nullptr;
  JS::RootedValueArray<2> args(cx);
  args[0].setObject(*tableObj);
  args[1].setInt32(static_cast<int32_t>(idx));
  JS::RootedValue answer(cx);
  if (call("tableCellAtIndex", args, &answer) != CallResult::Called) return nullptr;
  return cellFromScriptAnswer(cx, answer, kFile, "JSB_TableViewDataSource::tableCellAtIndex");
}

unsigned int JSB_TableViewDataSource::numberOfCellsInTableView(TableView* table) {
  JSContext* cx = context();
  if (!cx) return 0;
  JS::RootedObject tableObj(cx, findObjectFor(table));
  if (!tableObj) return 0;
  JS::RootedValueArray<1> args(cx);
  args[0].setObject(*tableObj);
  JS::RootedValue answer(cx);
  if (call("numberOfCellsInTableView", args, &answer) != CallResult::Called) return 0;
  uint32_t count = 0;
  if (!tryToUint32(cx, answer, &count)) {
    reportLeftover(cx);
    return 0;
  }
  if (count > kMaxCells) {
    if (!m_bClampLogged) {
      m_bClampLogged = true;
      log("JSB_TableViewDataSource: numberOfCellsInTableView answered %u; the table shows %u cells",
          count, kMaxCells);
    }
    count = kMaxCells;
  }
  return count;
}

void JSB_TableViewDataSource::cellNowPage(TableView* table, int page) {
  JSContext* cx = context();
  if (!cx) return;
  JS::RootedObject tableObj(cx, findObjectFor(table));
  if (!tableObj) return;
  JS::RootedValueArray<2> args(cx);
  args[0].setObject(*tableObj);
  args[1].setInt32(page);
  JS::RootedValue ignored(cx);
  call("cellNowPage", args, &ignored);
}

bool JSB_TableViewDataSource::pageMode(TableView* table) {
  JSContext* cx = context();
  if (!cx) return false;
  JS::RootedObject tableObj(cx, findObjectFor(table));
  if (!tableObj) return false;
  JS::RootedValueArray<1> args(cx);
  args[0].setObject(*tableObj);
  JS::RootedValue answer(cx);
  if (call("pageMode", args, &answer) != CallResult::Called) return false;
  uint32_t on = 0;
  if (!tryToUint32(cx, answer, &on)) {
    reportLeftover(cx);
    return false;
  }
  return on != 0;
}

}  // namespace engine::jsb
