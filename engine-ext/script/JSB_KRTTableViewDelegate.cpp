#include "engine-ext/script/JSB_KRTTableViewDelegate.h"

#include <js/Conversions.h>
#include <js/ValueArray.h>

#include "engine-ext/carousel/KRTTableView.h"
#include "engine-ext/script/ScriptCellAnswer.h"
#include "engine/extensions/TableViewCell.h"
#include "engine/script/ScriptConversions.h"
#include "engine/script/ScriptHost.h"

namespace engine::jsb {

namespace {

constexpr const char kFile[] = "engine-ext/script/JSB_KRTTableViewDelegate";

// The script object of a node, or null (no script object: the caller makes no call).
JSObject* scriptObjectOf(Node* node) { return node ? findObjectFor(node) : nullptr; }

// An answer that does not convert leaves an error only when the value's own valueOf threw; it is
// reported like a thrown callback.
void reportLeftover(JSContext* cx) {
  if (JS_IsExceptionPending(cx)) ScriptHost::getInstance()->reportPendingException();
}

}  // namespace

JSB_KRTTableViewDelegate::JSB_KRTTableViewDelegate(JSContext* cx, JS::HandleObject adapter)
    : ScriptDelegate(cx, adapter) {}

unsigned int JSB_KRTTableViewDelegate::numberOfCellsInTableView(KRTTableView* view) {
  JSContext* cx = context();
  if (!cx) return 0;
  JS::RootedObject viewObj(cx, scriptObjectOf(view));
  if (!viewObj) return 0;
  JS::RootedValueArray<1> args(cx);
  args[0].setObject(*viewObj);
  JS::RootedValue answer(cx);
  if (call("numberOfCellsInTableView", args, &answer) != CallResult::Called) return 0;
  uint32_t count = 0;
  if (!tryToUint32(cx, answer, &count)) {
    reportLeftover(cx);
    return 0;
  }
  return count;
}

TableViewCell* JSB_KRTTableViewDelegate::tableCellAtIndex(KRTTableView* view, unsigned int index) {
  JSContext* cx = context();
  if (!cx) return nullptr;
  JS::RootedObject viewObj(cx, scriptObjectOf(view));
  if (!viewObj) return nullptr;
  JS::RootedValueArray<2> args(cx);
  args[0].setObject(*viewObj);
  args[1].setInt32(static_cast<int32_t>(index));
  JS::RootedValue answer(cx);
  if (call("tableCellAtIndex", args, &answer) != CallResult::Called) return nullptr;
  return cellFromScriptAnswer(cx, answer, kFile, "JSB_KRTTableViewDelegate::tableCellAtIndex");
}

float JSB_KRTTableViewDelegate::callForNumber(const char* name, const JS::HandleValueArray& args,
                                              float fallback) {
  JSContext* cx = context();
  if (!cx) return fallback;
  JS::RootedValue answer(cx);
  if (call(name, args, &answer) != CallResult::Called) return fallback;
  double number = 0.0;
  if (!JS::ToNumber(cx, answer, &number)) {
    reportLeftover(cx);
    return fallback;
  }
  return static_cast<float>(number);
}

float JSB_KRTTableViewDelegate::cellsDistance() {
  return callForNumber("cellsDistance", JS::HandleValueArray::empty(), 0.0f);
}

float JSB_KRTTableViewDelegate::cellsScale() {
  return callForNumber("cellsScale", JS::HandleValueArray::empty(), 0.0f);
}

float JSB_KRTTableViewDelegate::cellWidthAtIndex(unsigned int index) {
  JSContext* cx = context();
  if (!cx) return 0.0f;
  JS::RootedValueArray<1> args(cx);
  args[0].setInt32(static_cast<int32_t>(index));
  return callForNumber("cellWidthAtIndex", args, 0.0f);
}

int32_t JSB_KRTTableViewDelegate::cellAnchorPointMode() {
  JSContext* cx = context();
  if (!cx) return 1;
  JS::RootedValue answer(cx);
  if (call("cellAnchorPointMode", JS::HandleValueArray::empty(), &answer) != CallResult::Called) return 1;
  // A number that is not an integer is truncated; one that does not convert keeps the default.
  int32_t mode = 1;
  if (!tryToInt32(cx, answer, &mode)) {
    reportLeftover(cx);
    return 1;
  }
  return mode;
}

void JSB_KRTTableViewDelegate::callWithViewAndCell(const char* name, KRTTableView* view,
                                                   TableViewCell* cell) {
  JSContext* cx = context();
  if (!cx) return;
  JS::RootedObject viewObj(cx, scriptObjectOf(view));
  JS::RootedObject cellObj(cx, scriptObjectOf(cell));
  if (!viewObj || !cellObj) return;
  JS::RootedValueArray<2> args(cx);
  args[0].setObject(*viewObj);
  args[1].setObject(*cellObj);
  JS::RootedValue ignored(cx);
  call(name, args, &ignored);
}

void JSB_KRTTableViewDelegate::tableCellWillRecycle(KRTTableView* view, TableViewCell* cell) {
  callWithViewAndCell("tableCellWillRecycle", view, cell);
}

void JSB_KRTTableViewDelegate::tableCellHighlight(KRTTableView* view, TableViewCell* cell) {
  callWithViewAndCell("tableCellHighlight", view, cell);
}

void JSB_KRTTableViewDelegate::tableCellUnhighlight(KRTTableView* view, TableViewCell* cell) {
  callWithViewAndCell("tableCellUnhighlight", view, cell);
}

void JSB_KRTTableViewDelegate::tableCellSelectChange(TableViewCell* previous, TableViewCell* current) {
  JSContext* cx = context();
  if (!cx) return;
  JS::RootedValueArray<2> args(cx);
  JSObject* p = scriptObjectOf(previous);
  JSObject* c = scriptObjectOf(current);
  if (p) args[0].setObject(*p); else args[0].setNull();
  if (c) args[1].setObject(*c); else args[1].setNull();
  JS::RootedValue ignored(cx);
  call("tableCellSelectChange", args, &ignored);
}

}  // namespace engine::jsb
