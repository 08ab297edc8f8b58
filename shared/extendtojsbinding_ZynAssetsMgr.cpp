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

}  // namespace

JSB_DEFINE_FINALIZE(extendtojsbinding, ZynAssetsMgr)
JSB_DEFINE_CTOR_HOOK(extendtojsbinding, ZynAssetsMgr)
JSB_DEFINE_CONSTRUCTOR(extendtojsbinding, ZynAssetsMgr, ::engine::jsb::openConstructor<ZynAssetsMgr>)
JSB_DEFINE_METHOD(extendtojsbinding, ZynAssetsMgr, CheckNeedUpdate, &ZynAssetsMgr::CheckNeedUpdate)
JSB_DEFINE_METHOD_OVERLOADS(extendtojsbinding, ZynAssetsMgr, StartDownLoad,
    &startDownLoad2,
    &startDownLoad3)

JSB_DEFINE_METHOD(extendtojsbinding, ZynAssetsMgr, GetCurDownState, &ZynAssetsMgr::GetCurDownState)
JSB_DEFINE_METHOD(extendtojsbinding, ZynAssetsMgr, GetTotalFiles, &ZynAssetsMgr::GetTotalFiles)
JSB_DEFINE_METHOD(extendtojsbinding, ZynAssetsMgr, SetExtenPath, &ZynAssetsMgr::SetExtenPath)
JSB_DEFINE_METHOD(extendtojsbinding, ZynAssetsMgr, GetTotalByte, &ZynAssetsMgr::GetTotalByte)
JSB_DEFINE_METHOD(extendtojsbinding, ZynAssetsMgr, GetCompleteFile, &ZynAssetsMgr::GetCompleteFile)
JSB_DEFINE_METHOD(extendtojsbinding, ZynAssetsMgr, GetDownProgress, &ZynAssetsMgr::GetDownProgress)
JSB_DEFINE_METHOD(extendtojsbinding, ZynAssetsMgr, DownloadfileTo, &ZynAssetsMgr::DownloadfileTo)
JSB_DEFINE_METHOD(extendtojsbinding, ZynAssetsMgr, GetCurVersion, &ZynAssetsMgr::GetCurVersion)
JSB_DEFINE_METHOD(extendtojsbinding, ZynAssetsMgr, GetLastErrorCode, &ZynAssetsMgr::GetLastErrorCode)
JSB_DEFINE_STATIC(extendtojsbinding, ZynAssetsMgr, GetInstance, &ZynAssetsMgr::GetInstance)
JSB_DEFINE_STATIC(extendtojsbinding, ZynAssetsMgr, DestroyInstance, &ZynAssetsMgr::DestroyInstance)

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
  if (!jsb::registerNamedClass<ZynAssetsMgr>(cx, ns, kZynAssetsMgrSpec, js_extendtojsbinding_ZynAssetsMgr_constructor,
                                  methods, statics, js_extendtojsbinding_ZynAssetsMgr_finalize,
                                  &jsb_ZynAssetsMgr_class, &jsb_ZynAssetsMgr_prototype))
    return;
}
