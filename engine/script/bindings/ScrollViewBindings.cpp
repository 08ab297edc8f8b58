// The scroll and table view classes in the script namespace `engine`, part of the engine's
// extension binding set:
//   ScrollView (Layer), TableView (ScrollView), TableViewCell (Node).
// The table view's create, setDataSource and setDelegate take script objects as data source and
// delegate; they are defined with the script wrappers, in the hand-written extension set.
//
// Directions are the integers -1 none, 0 horizontal, 1 vertical, 2 both; fill orders 0 top-down,
// 1 bottom-up.
#include <jsapi.h>

#include <climits>

#include "engine/base/Log.h"
#include "engine/base/Touch.h"
#include "engine/extensions/ScrollView.h"
#include "engine/extensions/TableView.h"
#include "engine/extensions/TableViewCell.h"
#include "engine/script/ClassBinding.h"
#include "engine/script/EngineBindings.h"
#include "engine/script/bindings/CoreBindings.h"

namespace engine::jsb {

// The explicit specialisation sits in the template's own namespace and above the registration
// code, because C++ requires it to be declared before any use that would instantiate the general
// template.
template <>
struct NativeFactory<ScrollView> {
  static ScrollView* create() {
    // The object goes back with the reference that new gave it: there is no autorelease here, so
    // ownership passes to the caller. init() runs first, so the caller gets a view that has been
    // through its set-up.
    auto* v = new ScrollView();
    v->init();
    return v;
  }
};
template <>
struct NativeFactory<TableView> {
  static TableView* create() {
    auto* v = new TableView();
    // A constructor call from script carries no arguments, so the table starts with a 200 by 200
    // view. setViewSize, inherited from ScrollView's method table, can replace that size
    // afterwards.
    v->initWithViewSize(Size(200, 200));
    return v;
  }
};
template <>
struct NativeFactory<TableViewCell> {
  static TableViewCell* create() {
    auto* c = new TableViewCell();
    c->init();
    return c;
  }
};

namespace {

// Shared by the three class specs of this file. It has static storage, so the pointer placed in a
// ClassSpec stays valid after classNames returns.
constexpr const char kFile[] = "engine/script/bindings/ScrollViewBindings";

ClassSpec classNames(const char* scriptName, const char* nativeName, const char* prefix) {
  return ClassSpec{scriptName, nativeName, kFile, prefix};
}

// [SECTION] ScrollView
ScrollView* scrollCreate1(const Size& size) { return ScrollView::create(size); }
ScrollView* scrollCreate2(const Size& size, Optional<Node> container) {
  return ScrollView::create(size, container);
}
// The one-argument form passes false, so setContentOffset(p) moves without animation and a script
// has to ask for animation with a second argument.
void scrollSetOffset1(ScrollView* self, const Vec2& o) { self->setContentOffset(o, false); }
void scrollSetOffset2(ScrollView* self, const Vec2& o, bool animated) { self->setContentOffset(o, animated); }
void scrollSetDirection(ScrollView* self, int d) {
  // The range test comes before the cast, so only -1, 0, 1 and 2 become a ScrollViewDirection.
  // With d = 3 the call is logged and returns, the view keeps its direction, and this function
  // raises no script error.
  if (d < -1 || d > 2) {
    log("ScrollView.setDirection: unknown direction %d", d);
    return;
  }
  self->setDirection(static_cast<ScrollViewDirection>(d));
}
// Answers the same integers that scrollSetDirection accepts, so a script can store the result and
// hand it back later.
int scrollGetDirection(ScrollView* self) { return static_cast<int>(self->getDirection()); }
// Unlike scrollSetOffset1, this form does not choose the animation flag itself. It calls the
// native one-argument setZoomScale and leaves that choice to it.
void scrollSetZoom1(ScrollView* self, float s) { self->setZoomScale(s); }
void scrollSetZoom2(ScrollView* self, float s, bool animated) { self->setZoomScale(s, animated); }
void scrollSetContainer(ScrollView* self, Node* container) { self->setContainer(container); }

// Members whose signature suits the binding are listed directly. setContentOffset and setZoomScale
// go through the functions above, because a member pointer carries no default arguments and each
// script form needs its own fixed parameter list; the direction pair goes through them for the
// range check and the integer conversion. JS_FS_END has to stay last: the array is passed without
// a length, and the terminator marks its end.
const JSFunctionSpec kScrollMethods[] = {
    JSB_METHOD_OVERLOADS("setContentOffset", ScrollView, 1, &scrollSetOffset1, &scrollSetOffset2),
    JSB_METHOD("getContentOffset", ScrollView, &ScrollView::getContentOffset, 0),
    JSB_METHOD("setContentOffsetInDuration", ScrollView, &ScrollView::setContentOffsetInDuration, 2),
    JSB_METHOD("minContainerOffset", ScrollView, &ScrollView::minContainerOffset, 0),
    JSB_METHOD("maxContainerOffset", ScrollView, &ScrollView::maxContainerOffset, 0),
    JSB_METHOD("setViewSize", ScrollView, &ScrollView::setViewSize, 1),
    JSB_METHOD("getViewSize", ScrollView, &ScrollView::getViewSize, 0),
    JSB_METHOD("setContainer", ScrollView, &scrollSetContainer, 1),
    JSB_METHOD("getContainer", ScrollView, &ScrollView::getContainer, 0),
    JSB_METHOD("setContainerSize", ScrollView, &ScrollView::setContainerSize, 1),
    JSB_METHOD("getContainerSize", ScrollView, &ScrollView::getContainerSize, 0),
    JSB_METHOD("setDirection", ScrollView, &scrollSetDirection, 1),
    JSB_METHOD("getDirection", ScrollView, &scrollGetDirection, 0),
    JSB_METHOD("setBounceable", ScrollView, &ScrollView::setBounceable, 1),
    JSB_METHOD("isBounceable", ScrollView, &ScrollView::isBounceable, 0),
    JSB_METHOD("setClippingToBounds", ScrollView, &ScrollView::setClippingToBounds, 1),
    JSB_METHOD("isClippingToBounds", ScrollView, &ScrollView::isClippingToBounds, 0),
    JSB_METHOD_OVERLOADS("setZoomScale", ScrollView, 1, &scrollSetZoom1, &scrollSetZoom2),
    JSB_METHOD("getZoomScale", ScrollView, &ScrollView::getZoomScale, 0),
    JSB_METHOD("setMinScale", ScrollView, &ScrollView::setMinScale, 1),
    JSB_METHOD("setMaxScale", ScrollView, &ScrollView::setMaxScale, 1),
    JSB_METHOD("isDragging", ScrollView, &ScrollView::isDragging, 0),
    JSB_METHOD("isTouchMoved", ScrollView, &ScrollView::isTouchMoved, 0),
    JSB_METHOD("SetStanceStep", ScrollView, &ScrollView::SetStanceStep, 1),
    JSB_METHOD("claimTouch", ScrollView, &ScrollView::claimTouch, 1),
    JSB_METHOD("cancelAndStoleTouch", ScrollView, &ScrollView::cancelAndStoleTouch, 2),
    JSB_CTOR_HOOK(ScrollView),
    JS_FS_END};
const JSFunctionSpec kScrollStatics[] = {
    JSB_STATIC_OVERLOADS("create", ScrollView, 2, &scrollCreate1, &scrollCreate2), JS_FS_END};

// [SECTION] TableView
void tableReSetOffset(TableView* self, int32_t idx) {
  // The cast works modulo 2^32: index 3 stays 3, while -1 reaches the native method as 4294967295.
  self->reSetContentOffsetByCellIdx(static_cast<unsigned int>(idx));
}
void tableSetFillOrder(TableView* self, int order) {
  // Same pattern as scrollSetDirection: 0 and 1 are cast and passed on, and a value such as 2 is
  // logged and leaves the current fill order in place.
  if (order != 0 && order != 1) {
    log("TableView.setVerticalFillOrder: unknown fill order %d", order);
    return;
  }
  self->setVerticalFillOrder(static_cast<TableViewVerticalFillOrder>(order));
}
int tableGetFillOrder(TableView* self) { return static_cast<int>(self->getVerticalFillOrder()); }
int32_t tableNumberOfCells(TableView* self) {
  unsigned int n = self->numberOfCells();
  // Clamps a count that does not fit a signed 32-bit integer. 12 is answered as 12, but 3000000000
  // becomes 2147483647; a plain cast would give the script -1294967296.
  return n > static_cast<unsigned int>(INT_MAX) ? INT_MAX : static_cast<int32_t>(n);
}

// Holds just what TableView adds. Offsets, zoom, direction and the other scrolling methods reach a
// table through its parent class ScrollView, so they need no second entry here.
const JSFunctionSpec kTableMethods[] = {
    JSB_METHOD("setPageIndex", TableView, &TableView::setPageIndex, 2),
    JSB_METHOD("getPageIndex", TableView, &TableView::getPageIndex, 0),
    JSB_METHOD("setPageMode", TableView, &TableView::setPageMode, 0),
    JSB_METHOD("reSetContentOffsetByCellIdx", TableView, &tableReSetOffset, 1),
    JSB_METHOD("childTouchBegan", TableView, &TableView::childTouchBegan, 3),
    JSB_METHOD("reloadData", TableView, &TableView::reloadData, 0),
    JSB_METHOD("updateCellAtIndex", TableView, &TableView::updateCellAtIndex, 1),
    JSB_METHOD("cellAtIndex", TableView, &TableView::cellAtIndex, 1),
    JSB_METHOD("dequeueCell", TableView, &TableView::dequeueCell, 0),
    JSB_METHOD("setVerticalFillOrder", TableView, &tableSetFillOrder, 1),
    JSB_METHOD("getVerticalFillOrder", TableView, &tableGetFillOrder, 0),
    JSB_METHOD("numberOfCells", TableView, &tableNumberOfCells, 0),
    JSB_CTOR_HOOK(TableView),
    JS_FS_END};

// [SECTION] TableViewCell
TableViewCell* cellCreate() { return TableViewCell::create(); }
const JSFunctionSpec kCellMethods[] = {
    JSB_METHOD("getIdx", TableViewCell, &TableViewCell::getIdx, 0),
    JSB_METHOD("setIdx", TableViewCell, &TableViewCell::setIdx, 1),
    JSB_METHOD("reset", TableViewCell, &TableViewCell::reset, 0),
    JSB_CTOR_HOOK(TableViewCell),
    JS_FS_END};
const JSFunctionSpec kCellStatics[] = {JSB_STATIC("create", TableViewCell, &cellCreate, 0), JS_FS_END};

}  // namespace

// The order of the calls matters: ScrollView is registered before TableView, which names it as its
// parent. Layer and Node, the other two parents, are not registered here and must exist
// beforehand.
void registerScrollViewClasses(JSContext* cx, JS::HandleObject global) {
  // Rooted because the registrations below allocate script objects, and a garbage collection
  // during one of them could otherwise free or move the namespace object between calls.
  JS::RootedObject ns(cx, engineNamespace(cx, global));
  // Without the namespace object none of the three classes is registered, and the caller is not
  // told, since the function returns void.
  if (!ns) return;
  registerClass<ScrollView, Layer>(cx, ns, classNames("ScrollView", "engine::ScrollView", "js_engine_ScrollView_"),
                                   countedConstructor<ScrollView, 0>, kScrollMethods, kScrollStatics);
  // The null argument stands where the other two classes pass their static methods: this call
  // gives TableView none.
  registerClass<TableView, ScrollView>(cx, ns, classNames("TableView", "engine::TableView", "js_engine_TableView_"),
                                       countedConstructor<TableView, 0>, kTableMethods, nullptr);
  registerClass<TableViewCell, Node>(
      cx, ns, classNames("TableViewCell", "engine::TableViewCell", "js_engine_TableViewCell_"),
      countedConstructor<TableViewCell, 0>, kCellMethods, kCellStatics);
}

}  // namespace engine::jsb
