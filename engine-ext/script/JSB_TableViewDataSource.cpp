/*
 * Answers a table view's questions about cell count, size, content and page mode by calling the
 * script object and converting what it returns. A missing context, a call that does not complete
 * or an answer that does not convert ends in a neutral value: zero size, no cell, no cells or page
 * mode off. The only state kept here is the flag that limits the clamp message to one.
 */
#include "engine-ext/script/JSB_TableViewDataSource.h"

#include "engine-ext/script/NodeArgsCall.h"
#include "engine-ext/script/ScriptCellAnswer.h"
#include "engine/base/Log.h"
#include "engine/script/ScriptConversions.h"

namespace engine::jsb {

namespace {

constexpr const char kFile[] = "engine-ext/script/JSB_TableViewDataSource";

}  // namespace

JSB_TableViewDataSource::JSB_TableViewDataSource(JSContext* cx, JS::HandleObject source)
    : ScriptDelegate(cx, source) {}

Size JSB_TableViewDataSource::tableCellSizeForIndex(TableView* table, unsigned int idx) {
  JSContext* cx = context();
  if (!cx) return Size::ZERO;
  JS::RootedValue answer(cx);
  CallResult r = callWithNodeAndInt(*this, "tableCellSizeForIndex", table, static_cast<int32_t>(idx), &answer);
  // Only NotDefined leads to the second function. If the first exists but its call does not
  // complete, the size is zero and "cellSizeForTable" is not asked.
  if (r == CallResult::NotDefined) r = callWithNode(*this, "cellSizeForTable", table, &answer);
  if (r != CallResult::Called) return Size::ZERO;
  Size size;
  if (!tryToSize(cx, answer, &size)) {
    reportConversionError(cx);
    return Size::ZERO;
  }
  return size;
}

TableViewCell* JSB_TableViewDataSource::tableCellAtIndex(TableView* table, unsigned int idx) {
  JSContext* cx = context();
  if (!cx) return nullptr;
  JS::RootedValue answer(cx);
  if (callWithNodeAndInt(*this, "tableCellAtIndex", table, static_cast<int32_t>(idx), &answer) != CallResult::Called)
    return nullptr;
  return cellFromScriptAnswer(cx, answer, kFile, "JSB_TableViewDataSource::tableCellAtIndex");
}

unsigned int JSB_TableViewDataSource::numberOfCellsInTableView(TableView* table) {
  JSContext* cx = context();
  if (!cx) return 0;
  JS::RootedValue answer(cx);
  if (callWithNode(*this, "numberOfCellsInTableView", table, &answer) != CallResult::Called) return 0;
  uint32_t count = 0;
  if (!tryToUint32(cx, answer, &count)) {
    reportConversionError(cx);
    return 0;
  }
  // The limit is applied after the unsigned conversion, so an answer of -1 becomes 4294967295 and
  // is then cut to 1000000. Zero passes through as an empty table.
  if (count > kMaxCells) {
    // The flag silences only the message; later answers above the limit are still cut.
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
  // The answer is unused, but the call still needs a rooted place to write it, and rooting needs a
  // context, hence the check above.
  JS::RootedValue ignored(cx);
  callWithNodeAndInt(*this, "cellNowPage", table, page, &ignored);
}

bool JSB_TableViewDataSource::pageMode(TableView* table) {
  JSContext* cx = context();
  if (!cx) return false;
  JS::RootedValue answer(cx);
  if (callWithNode(*this, "pageMode", table, &answer) != CallResult::Called) return false;
  uint32_t on = 0;
  // The answer is judged as an integer, not by JavaScript truthiness: true and 1 turn page mode
  // on, while a string such as "yes" leaves it off.
  if (!tryToUint32(cx, answer, &on)) {
    reportConversionError(cx);
    return false;
  }
  return on != 0;
}

}  // namespace engine::jsb
