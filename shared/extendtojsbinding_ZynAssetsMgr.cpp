// Script class `Zyn.AssetsMgr` over ZynAssetsMgr: no parent, open constructor.
//
// Scripts reach the working updater through the static "GetInstance"; objects made by `new` or
// by the "ctor" hook are separate updaters with the defaults only (engine objects, handed to the
// autorelease pool). "DestroyInstance" unlinks the instance's script object before the updater
// goes, so later calls through it answer "Invalid Native Object" even while a completion that
// was already on its way still holds the old updater for a moment.
#include "Classes/update/ZynAssetsMgr.h"
#include "engine/script/ClassBinding.h"
#include "shared/extendtojsbinding.h"

namespace jsb = engine::jsb;

JSClass* jsb_ZynAssetsMgr_class = nullptr;
JS::PersistentRootedObject* jsb_ZynAssetsMgr_prototype = nullptr;

namespace {

const jsb::ClassSpec kZynAssetsMgrSpec = {"AssetsMgr", "ZynAssetsMgr", "shared/extendtojsbinding",
                                          "js_extendtojsbinding_ZynAssetsMgr_"};

void startDownLoad2(ZynAssetsMgr* mgr, const std::string& baseUrl, const std::string& listName) {
  mgr->StartDownLoad(baseUrl, listName);
}

void startDownLoad3(ZynAssetsMgr* mgr, const std::string& baseUrl, const std::string& listName,
                    const std::string& version) {
  mgr->StartDownLoad(baseUrl, listName, version);
}

void destroyInstance() {
  if (ZynAssetsMgr* current = ZynAssetsMgr::PeekInstance()) jsb::unlinkNative(current);
  ZynAssetsMgr::DestroyInstance();
}

}  // namespace

void js_extendtojsbinding_ZynAssetsMgr_finalize(JS::GCContext* gcx, JSObject* obj) {
  jsb::emptyFinalize<ZynAssetsMgr>(gcx, obj);
}

bool js_extendtojsbinding_ZynAssetsMgr_ctor(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::ctorHook<ZynAssetsMgr>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynAssetsMgr_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::openConstructor<ZynAssetsMgr>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynAssetsMgr_CheckNeedUpdate(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::method<ZynAssetsMgr, &ZynAssetsMgr::CheckNeedUpdate>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynAssetsMgr_StartDownLoad(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::methodOverloads<ZynAssetsMgr, &startDownLoad2, &startDownLoad3>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynAssetsMgr_GetCurDownState(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::method<ZynAssetsMgr, &ZynAssetsMgr::GetCurDownState>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynAssetsMgr_GetTotalFiles(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::method<ZynAssetsMgr, &ZynAssetsMgr::GetTotalFiles>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynAssetsMgr_SetExtenPath(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::method<ZynAssetsMgr, &ZynAssetsMgr::SetExtenPath>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynAssetsMgr_GetTotalByte(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::method<ZynAssetsMgr, &ZynAssetsMgr::GetTotalByte>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynAssetsMgr_GetCompleteFile(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::method<ZynAssetsMgr, &ZynAssetsMgr::GetCompleteFile>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynAssetsMgr_GetDownProgress(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::method<ZynAssetsMgr, &ZynAssetsMgr::GetDownProgress>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynAssetsMgr_DownloadfileTo(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::method<ZynAssetsMgr, &ZynAssetsMgr::DownloadfileTo>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynAssetsMgr_GetCurVersion(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::method<ZynAssetsMgr, &ZynAssetsMgr::GetCurVersion>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynAssetsMgr_GetLastErrorCode(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::method<ZynAssetsMgr, &ZynAssetsMgr::GetLastErrorCode>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynAssetsMgr_GetInstance(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::staticMethod<ZynAssetsMgr, &ZynAssetsMgr::GetInstance>(cx, argc, vp);
}

bool js_extendtojsbinding_ZynAssetsMgr_DestroyInstance(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::staticMethod<ZynAssetsMgr, &destroyInstance>(cx, argc, vp);
}

void js_register_extendtojsbinding_ZynAssetsMgr(JSContext* cx, JS::HandleObject ns) {
  static const JSFunctionSpec methods[] = {
      JSB_NATIVE("CheckNeedUpdate", js_extendtojsbinding_ZynAssetsMgr_CheckNeedUpdate, 1),
      JSB_NATIVE("StartDownLoad", js_extendtojsbinding_ZynAssetsMgr_StartDownLoad, 2),
      JSB_NATIVE("GetCurDownState", js_extendtojsbinding_ZynAssetsMgr_GetCurDownState, 0),
      JSB_NATIVE("GetTotalFiles", js_extendtojsbinding_ZynAssetsMgr_GetTotalFiles, 0),
      JSB_NATIVE("SetExtenPath", js_extendtojsbinding_ZynAssetsMgr_SetExtenPath, 1),
      JSB_NATIVE("GetTotalByte", js_extendtojsbinding_ZynAssetsMgr_GetTotalByte, 0),
      JSB_NATIVE("GetCompleteFile", js_extendtojsbinding_ZynAssetsMgr_GetCompleteFile, 0),
      JSB_NATIVE("GetDownProgress", js_extendtojsbinding_ZynAssetsMgr_GetDownProgress, 0),
      JSB_NATIVE("DownloadfileTo", js_extendtojsbinding_ZynAssetsMgr_DownloadfileTo, 2),
      JSB_NATIVE("GetCurVersion", js_extendtojsbinding_ZynAssetsMgr_GetCurVersion, 0),
      JSB_NATIVE("GetLastErrorCode", js_extendtojsbinding_ZynAssetsMgr_GetLastErrorCode, 0),
      JSB_NATIVE("ctor", js_extendtojsbinding_ZynAssetsMgr_ctor, 0),
      JS_FS_END};
  static const JSFunctionSpec statics[] = {
      JSB_NATIVE("GetInstance", js_extendtojsbinding_ZynAssetsMgr_GetInstance, 0),
      JSB_NATIVE("DestroyInstance", js_extendtojsbinding_ZynAssetsMgr_DestroyInstance, 0),
      JS_FS_END};
  JSObject* proto = jsb::registerClassWithFinalizer<ZynAssetsMgr>(
      cx, ns, kZynAssetsMgrSpec, js_extendtojsbinding_ZynAssetsMgr_constructor, methods, statics,
      js_extendtojsbinding_ZynAssetsMgr_finalize);
  if (!proto) return;
  jsb::TypeRecord* record = jsb::typeRecordOf<ZynAssetsMgr>();
  jsb_ZynAssetsMgr_class = &record->jsClass;
  jsb_ZynAssetsMgr_prototype = record->proto;
}
