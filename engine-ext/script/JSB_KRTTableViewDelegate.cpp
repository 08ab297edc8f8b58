/*
 * Turns the carousel's adapter calls into script calls and the script's answers back into native
 * values. The answering methods follow one path: get the context, call the function with a rooted
 * answer, convert the answer, and fall back to a default if a step fails. Calls that carry a view
 * or a cell go through the NodeArgsCall helpers, and plain numeric questions share callForNumber.
 * Notifications drop whatever the script returns.
 */
#include "engine-ext/script/JSB_KRTTableViewDelegate.h"

#include <js/Conversions.h>
#include <js/ValueArray.h>

#include "engine-ext/carousel/KRTTableView.h"
#include "engine-ext/script/NodeArgsCall.h"
#include "engine-ext/script/ScriptCellAnswer.h"
#include "engine/extensions/TableViewCell.h"
#include "engine/script/ScriptConversions.h"

namespace engine::jsb {

namespace {

constexpr const char kFile[] = "engine-ext/script/JSB_KRTTableViewDelegate";

// The script object of a node, or null (no script object: the caller makes no call).
JSObject* scriptObjectOf(Node* node) { return node ? findObjectFor(node) : nullptr; }

}  // namespace

JSB_KRTTableViewDelegate::JSB_KRTTableViewDelegate(JSContext* cx, JS::HandleObject adapter)
    : ScriptDelegate(cx, adapter) {}

unsigned int JSB_KRTTableViewDelegate::numberOfCellsInTableView(KRTTableView* view) {
  JSContext* cx = context();
  if (!cx) return 0;
  JS::RootedValue answer(cx);
  if (callWithNode(*this, "numberOfCellsInTableView", view, &answer) != CallResult::Called) return 0;
  uint32_t count = 0;
  // Conversion can itself run script, such as the answer's valueOf, and so can throw. The failure
  // is passed to reportConversionError before the default is returned, so the carousel still gets
  // a usable count.
  if (!tryToUint32(cx, answer, &count)) {
    reportConversionError(cx);
    return 0;
  }
  return count;
}

TableViewCell* JSB_KRTTableViewDelegate::tableCellAtIndex(KRTTableView* view, unsigned int index) {
  JSContext* cx = context();
  if (!cx) return nullptr;
  JS::RootedValue answer(cx);
  if (callWithNodeAndInt(*this, "tableCellAtIndex", view, static_cast<int32_t>(index), &answer) != CallResult::Called)
    return nullptr;
  return cellFromScriptAnswer(cx, answer, kFile, "JSB_KRTTableViewDelegate::tableCellAtIndex");
}

// Serves the questions that carry no view, so they are asked even when the carousel has no script
// object. The conversion follows JavaScript's rules: the string "1.5" gives 1.5 and true gives 1,
// while a Symbol fails and gives the fallback.
float JSB_KRTTableViewDelegate::callForNumber(const char* name, const JS::HandleValueArray& args,
                                              float fallback) {
  JSContext* cx = context();
  if (!cx) return fallback;
  JS::RootedValue answer(cx);
  if (call(name, args, &answer) != CallResult::Called) return fallback;
  double number = 0.0;
  if (!JS::ToNumber(cx, answer, &number)) {
    reportConversionError(cx);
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
  // The arguments stay rooted for the whole call, and callForNumber takes them as a handle to this
  // array, so the array must outlive it.
  JS::RootedValueArray<1> args(cx);
  args[0].setInt32(static_cast<int32_t>(index));
  return callForNumber("cellWidthAtIndex", args, 0.0f);
}

// The default here is 1, not 0, and the exits for a missing context, a call not made and a failed
// conversion must agree on it.
int32_t JSB_KRTTableViewDelegate::cellAnchorPointMode() {
  JSContext* cx = context();
  if (!cx) return 1;
  JS::RootedValue answer(cx);
  if (call("cellAnchorPointMode", JS::HandleValueArray::empty(), &answer) != CallResult::Called) return 1;
  // A number that is not an integer is truncated; one that does not convert keeps the default.
  int32_t mode = 1;
  if (!tryToInt32(cx, answer, &mode)) {
    reportConversionError(cx);
    return 1;
  }
  return mode;
}

void JSB_KRTTableViewDelegate::tableCellWillRecycle(KRTTableView* view, TableViewCell* cell) {
  callWithNodes(*this, "tableCellWillRecycle", view, cell);
}

void JSB_KRTTableViewDelegate::tableCellHighlight(KRTTableView* view, TableViewCell* cell) {
  callWithNodes(*this, "tableCellHighlight", view, cell);
}

void JSB_KRTTableViewDelegate::tableCellUnhighlight(KRTTableView* view, TableViewCell* cell) {
  callWithNodes(*this, "tableCellUnhighlight", view, cell);
}

// The arguments are built by hand because callWithNodes makes no call when a node lacks a script
// object, and here null is a meaningful argument: a first selection arrives as (null, cell).
void JSB_KRTTableViewDelegate::tableCellSelectChange(TableViewCell* previous, TableViewCell* current) {
  JSContext* cx = context();
  if (!cx) return;
  JS::RootedValueArray<2> args(cx);
  JSObject* p = scriptObjectOf(previous);
  JSObject* c = scriptObjectOf(current);
  // The raw object pointers go into the rooted array before the script runs, since a garbage
  // collection during the call could move or free what an unrooted pointer names.
  if (p) args[0].setObject(*p); else args[0].setNull();
  if (c) args[1].setObject(*c); else args[1].setNull();
  JS::RootedValue ignored(cx);
  call("tableCellSelectChange", args, &ignored);
}

}  // namespace engine::jsb
