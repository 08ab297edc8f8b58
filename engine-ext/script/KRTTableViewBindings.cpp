// The script class KRTTableView (parent Layer) in the engine's namespace, registered with the
// engine's extension classes (after the table views), and its hand-written static
// `create(adapter, size)` with the extension's hand-written additions.
//
// `create` builds the carousel, makes its script object, then installs a JSB_KRTTableViewDelegate
// for the adapter object and lays the row out, so the adapter's calls during that first layout
// already see the carousel's script object. A carousel made with `new KRTTableView()` or through
// "ctor" has no adapter and no view: its methods then answer empty (KRTTableView.h).
#include <jsapi.h>
#include "engine-ext/script/ExtensionBindings.h"
#include <js/PropertyAndElement.h>

#include "engine-ext/carousel/KRTTableView.h"
#include "engine-ext/script/JSB_KRTTableViewDelegate.h"
#include "engine/2d/Layer.h"
#include "engine/extensions/TableViewCell.h"
#include "engine/script/ClassBinding.h"
#include "engine/script/EngineBindings.h"
#include "engine/script/ScriptConversions.h"
#include "engine/base/Log.h"

namespace engine::jsb {

namespace {

constexpr const char kFile[] = "engine-ext/script/KRTTableViewBindings";
const ClassSpec kCarouselNames{"KRTTableView", "engine::KRTTableView", kFile,
                               "js_engine_extension_KRTTableView_"};

// setSelectCellIdx(index[, animated]): one or two arguments; `animated` is an integer, non-zero
// meaning true. With none the index conversion of undefined fails.
bool js_engine_extension_KRTTableView_setSelectCellIdx(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  CallSite site{cx, args, typeRecordOf<KRTTableView>(), __LINE__};
  KRTTableView* view = thisNativeOf<KRTTableView>(site);
  if (!view) return false;
  if (argc > 2) return raiseArgCount(cx, argc, 1);
  int32_t index = 0, animated = 0;
  if (!jsval_to_int32(cx, args.get(0), &index)) return site.fail(kErrorProcessingArguments);
  if (argc == 2 && !jsval_to_int32(cx, args[1], &animated)) return site.fail(kErrorProcessingArguments);
  view->setSelectCellIdx(index, animated != 0);
  args.rval().setUndefined();
  return true;
}

// create(adapter, size): nothing is built unless both arguments are right.
bool js_engine_extension_KRTTableView_create(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (argc != 2) return raiseArgCount(cx);
  CallSite site{cx, args, typeRecordOf<KRTTableView>(), __LINE__};
  if (!args[0].isObject()) return site.fail(kErrorProcessingArguments);
  Size size;
  if (!jsval_to_size(cx, args[1], &size)) return site.fail(kErrorProcessingArguments);
  JS::RootedObject adapterObj(cx, &args[0].toObject());

  auto* view = new KRTTableView();
  view->autorelease();
  view->init();
  JS::RootedObject viewObj(cx, getOrCreateObjectAs(cx, canonicalPointer(view), typeRecordOf<KRTTableView>()));
  if (!viewObj) return false;
  view->initViewWithDelegate(new JSB_KRTTableViewDelegate(cx, adapterObj), size);
  args.rval().setObject(*viewObj);
  return true;
}

const JSFunctionSpec kCarouselMethods[] = {
    JSB_CTOR_HOOK(KRTTableView),
    JSB_METHOD("init", KRTTableView, &KRTTableView::init, 0),
    JSB_METHOD("reloadData", KRTTableView, &KRTTableView::reloadData, 0),
    JSB_METHOD("updateCellAtIndex", KRTTableView, &KRTTableView::updateCellAtIndex, 1),
    JSB_METHOD("dequeueCell", KRTTableView, &KRTTableView::dequeueCell, 0),
    JSB_METHOD("cellAtIdx", KRTTableView, &KRTTableView::cellAtIdx, 1),
    JSB_NATIVE("setSelectCellIdx", js_engine_extension_KRTTableView_setSelectCellIdx, 2),
    JSB_METHOD("getSelectCellIdx", KRTTableView, &KRTTableView::getSelectCellIdx, 0),
    JS_FS_END};

const JSFunctionSpec kCarouselNoStatics[] = {JS_FS_END};

const JSFunctionSpec kCarouselManual[] = {
    JSB_ADDED("create", js_engine_extension_KRTTableView_create, 2),
    JS_FS_END};

}  // namespace

void js_register_engine_extension_KRTTableView(JSContext* cx, JS::HandleObject global) {
  JS::RootedObject ns(cx, engineNamespace(cx, global));
  if (!ns) return;
  registerClass<KRTTableView, Layer>(cx, ns, kCarouselNames, countedConstructor<KRTTableView, 0>,
                                     kCarouselMethods, kCarouselNoStatics);
}

// The hand-written `create` on the class object.
void js_register_engine_extension_manual_KRTTableView(JSContext* cx, JS::HandleObject) {
  addMethods<KRTTableView>(cx, "KRTTableView", nullptr, kCarouselManual, AddedAs::HandWritten);
}

}  // namespace engine::jsb
