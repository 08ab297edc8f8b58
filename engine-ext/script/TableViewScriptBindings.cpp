// The table view's hand-written script methods, part of the engine's hand-written extension
// set (after the extension classes are registered):
//   engine.TableView.create(dataSource, size[, container])  the data source is a script object,
//       wrapped in a JSB_TableViewDataSource; the table's script object is made before the data
//       source is first asked, so the first layout already reaches the script.
//   table.setDataSource(object)  exactly one argument, else "wrong number of arguments"
//   table.setDelegate(object)    exactly one argument, else "wrong number of arguments: %d, was
//                                expecting 1"
// Both setters install a new wrapper (the table destroys the one it replaces). An argument that is
// not an object raises "Error processing arguments" and installs nothing. The prototype methods
// are read-only and permanent.
#include <jsapi.h>
#include "engine-ext/script/ExtensionBindings.h"

#include "engine-ext/script/JSB_TableViewDataSource.h"
#include "engine-ext/script/JSB_TableViewDelegate.h"
#include "engine/base/Log.h"
#include "engine/extensions/TableView.h"
#include "engine/script/ClassBinding.h"
#include "engine/script/EngineBindings.h"
#include "engine/script/ScriptConversions.h"

namespace engine::jsb {

namespace {

constexpr const char kFile[] = "engine-ext/script/TableViewScriptBindings";

bool failHere(JSContext* cx, int line, const char* function, const char* message) {
  return fail(cx, kFile, line, function, message);
}

bool setDataSource(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TableView* table = thisNativeOf<TableView>(CallSite{cx, args, typeRecordOf<TableView>(), __LINE__});
  if (!table) return false;
  if (argc != 1) return raiseArgCount(cx);
  if (!args[0].isObject())
    return failHere(cx, __LINE__, "js_engine_TableView_setDataSource", kErrorProcessingArguments);
  JS::RootedObject source(cx, &args[0].toObject());
  table->setDataSource(new JSB_TableViewDataSource(cx, source));
  args.rval().setUndefined();
  return true;
}

bool setDelegate(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TableView* table = thisNativeOf<TableView>(CallSite{cx, args, typeRecordOf<TableView>(), __LINE__});
  if (!table) return false;
  if (argc != 1) return raiseArgCount(cx, argc, 1);
  if (!args[0].isObject())
    return failHere(cx, __LINE__, "js_engine_TableView_setDelegate", kErrorProcessingArguments);
  JS::RootedObject delegate(cx, &args[0].toObject());
  table->setDelegate(new JSB_TableViewDelegate(cx, delegate));
  args.rval().setUndefined();
  return true;
}

bool create(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (argc != 2 && argc != 3) return raiseArgCount(cx);
  if (!args[0].isObject()) return failHere(cx, __LINE__, "js_engine_TableView_create", kErrorProcessingArguments);
  Size size;
  if (!jsval_to_size(cx, args[1], &size))
    return failHere(cx, __LINE__, "js_engine_TableView_create", kErrorProcessingArguments);
  Node* container = nullptr;
  if (argc == 3 && !args[2].isNullOrUndefined()) {
    container = args[2].isObject() ? nativeAs<Node>(&args[2].toObject()) : nullptr;
    if (!container) return failHere(cx, __LINE__, "js_engine_TableView_create", kInvalidNativeObject);
  }
  auto* table = new TableView();
  if (!table->initWithViewSize(size, container)) {
    delete table;
    args.rval().setNull();
    return true;
  }
  table->autorelease();
  JS::RootedObject tableObj(cx, getOrCreateObject(cx, table));
  if (!tableObj) return false;
  JS::RootedObject source(cx, &args[0].toObject());
  table->initWithDataSource(new JSB_TableViewDataSource(cx, source));
  args.rval().setObject(*tableObj);
  return true;
}

const JSFunctionSpec kTableAdditions[] = {
    JSB_ADDED("setDelegate", setDelegate, 1),
    JSB_ADDED("setDataSource", setDataSource, 1),
    JS_FS_END};
const JSFunctionSpec kTableStatics[] = {JSB_ADDED("create", create, 2),
                                        JS_FS_END};

}  // namespace

void registerTableViewManual(JSContext* cx, JS::HandleObject /*global*/) {
  addMethods<TableView>(cx, "TableView", kTableAdditions, kTableStatics, AddedAs::HandWritten);
}

}  // namespace engine::jsb
