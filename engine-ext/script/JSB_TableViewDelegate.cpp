/*
 * Passes a table view's scroll, touch and cell events on to a script object and ignores the
 * answers. Most events need only the script objects of existing nodes, so the NodeArgsCall helpers
 * carry them. A finished touch is different: it creates new point objects, so it must enter the
 * held object's realm and deal with failed allocations before it can call.
 */
#include "engine-ext/script/JSB_TableViewDelegate.h"

#include <js/PropertyAndElement.h>
#include <js/ValueArray.h>

#include "engine-ext/script/NodeArgsCall.h"
#include "engine/script/ScriptBinding.h"

namespace engine::jsb {

namespace {

// A new object {x, y}; null when it cannot be made.
JSObject* newPoint(JSContext* cx, const Vec2& p) {
  // The object is rooted because defining its properties can allocate and start a collection. The
  // result is a raw pointer, so the caller must root it at once. On failure an exception may be
  // pending, and clearing it is left to the caller.
  JS::RootedObject obj(cx, JS_NewPlainObject(cx));
  if (!obj) return nullptr;
  JS::RootedValue x(cx, JS::NumberValue(p.x)), y(cx, JS::NumberValue(p.y));
  if (!JS_DefineProperty(cx, obj, "x", x, JSPROP_ENUMERATE) || !JS_DefineProperty(cx, obj, "y", y, JSPROP_ENUMERATE))
    return nullptr;
  return obj;
}

}  // namespace

JSB_TableViewDelegate::JSB_TableViewDelegate(JSContext* cx, JS::HandleObject delegate)
    : ScriptDelegate(cx, delegate) {}

// Shared by the scroll and zoom events, which differ only in the function name.
void JSB_TableViewDelegate::callWithView(const char* name, Node* view) {
  JSContext* cx = context();
  if (!cx) return;
  JS::RootedValue ignored(cx);
  callWithNode(*this, name, view, &ignored);
}

void JSB_TableViewDelegate::scrollViewDidScroll(ScrollView* view) { callWithView("scrollViewDidScroll", view); }
void JSB_TableViewDelegate::scrollViewDidZoom(ScrollView* view) { callWithView("scrollViewDidZoom", view); }

void JSB_TableViewDelegate::tableCellTouched(TableView* table, TableViewCell* cell) {
  callWithNodes(*this, "tableCellTouched", table, cell);
}
void JSB_TableViewDelegate::tableCellHighlight(TableView* table, TableViewCell* cell) {
  callWithNodes(*this, "tableCellHighlight", table, cell);
}
void JSB_TableViewDelegate::tableCellUnhighlight(TableView* table, TableViewCell* cell) {
  callWithNodes(*this, "tableCellUnhighlight", table, cell);
}
void JSB_TableViewDelegate::tableCellWillRecycle(TableView* table, TableViewCell* cell) {
  callWithNodes(*this, "tableCellWillRecycle", table, cell);
}

void JSB_TableViewDelegate::onTouchFinished(TableView* table, Vec2 begin, Vec2 end) {
  JSContext* cx = context();
  if (!cx) return;
  JS::RootedObject tableObj(cx, findObjectFor(table));
  if (!tableObj) return;
  JS::RootedObject held(cx, scriptObject());
  if (!held) return;
  // New objects belong to the context's current realm, so the realm of the held object is entered
  // before the points are made. Without a held object there is no realm to enter, hence the return
  // above.
  JSAutoRealm realm(cx, held);
  // The first point is already rooted when the second is created, so a collection during the
  // second allocation cannot take it.
  JS::RootedObject b(cx, newPoint(cx, begin)), e(cx, newPoint(cx, end));
  // If either point is missing, the script is not called with partial arguments. The pending
  // exception is cleared, since native touch code has no use for it.
  if (!b || !e) {
    JS_ClearPendingException(cx);
    return;
  }
  JS::RootedValueArray<3> args(cx);
  args[0].setObject(*tableObj);
  args[1].setObject(*b);
  args[2].setObject(*e);
  JS::RootedValue ignored(cx);
  call("onTouchFinished", args, &ignored);
}

void JSB_TableViewDelegate::onTouchFinishPageIdx(TableView* table, int page) {
  JSContext* cx = context();
  if (!cx) return;
  JS::RootedValue ignored(cx);
  callWithNodeAndInt(*this, "onTouchFinishPageIdx", table, page, &ignored);
}

}  // namespace engine::jsb
