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
#include "shared/extendtojsbinding_methods.h"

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
JSB_DEFINE_CONSTRUCTOR(extendtojsbinding, ZynAssetsMgr, ::engine::jsb::openConstructor<ZynAssetsMgr>)
JSB_DEFINE_LISTED(extendtojsbinding, ZynAssetsMgr, ZYN_ZYNASSETSMGR_METHODS)

void js_register_extendtojsbinding_ZynAssetsMgr(JSContext* cx, JS::HandleObject ns) {
  static const JSFunctionSpec methods[] = {JSB_LISTED_METHODS(extendtojsbinding, ZynAssetsMgr, ZYN_ZYNASSETSMGR_METHODS) JS_FS_END};
  static const JSFunctionSpec statics[] = {JSB_LISTED_STATICS(extendtojsbinding, ZynAssetsMgr, ZYN_ZYNASSETSMGR_METHODS) JS_FS_END};
  if (!jsb::registerNamedClass<ZynAssetsMgr>(cx, ns, kZynAssetsMgrSpec, js_extendtojsbinding_ZynAssetsMgr_constructor,
                                  methods, statics, js_extendtojsbinding_ZynAssetsMgr_finalize,
                                  &jsb_ZynAssetsMgr_class, &jsb_ZynAssetsMgr_prototype))
    return;
}
