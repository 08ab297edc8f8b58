/*
 * Builds the script object `qx` and connects its functions to the native platform layer.
 * register_all_qx finds or creates the object, defines two plain functions on it and only then
 * registers the PlatformManager class; if one of the first two steps fails, it logs, clears the
 * exception and stops, so the class is not registered. Calls on the class go directly to static
 * functions of PlatformManager, or through small adapters here where script arguments or results
 * have another form. `new` takes its own path and gives the script a manager separate from the
 * shared one.
 */
#include "shared/jsb_qx.h"

#include "Classes/platform/PlatformManager.h"
#include "engine/base/Log.h"
#include "engine/script/ClassBinding.h"

#include <js/PropertyAndElement.h>

#include <cstdint>

namespace jsb = engine::jsb;

namespace {

// The script name and the native name are the same here. The last string is the stem that
// js_qx_PlatformManager_constructor also starts with.
const jsb::ClassSpec kPlatformManagerSpec = {"PlatformManager", "PlatformManager", "shared/jsb_qx",
                                             "js_qx_PlatformManager_"};

// The debug switch of this build: the scripts' IsDebug() and the platform agree on it.
constexpr bool kIsDebugBuild = false;

//------------------------------------------------------------------------------------------------
// Namespace functions
//------------------------------------------------------------------------------------------------

bool js_qx_jsb_IsDebugMode(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // Extra arguments are refused, not ignored: IsDebug(1) raises "wrong number of arguments: 1, was
  // expecting 0". The report leaves an exception pending, which is what returning false means to
  // SpiderMonkey; returning true requires the result to be set instead.
  if (argc != 0) {
    JS_ReportErrorUTF8(cx, "wrong number of arguments: %d, was expecting %d(js_qx_jsb_IsDebugMode)", argc, 0);
    return false;
  }
  args.rval().setBoolean(kIsDebugBuild);
  return true;
}

// Scripts call this as qx.BuildTarget(). The call inside goes to the free function
// GetBuildTargetType, and its result reaches the script as a 32-bit integer.
bool js_qx_jsb_GetBuildTargetType(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (argc != 0) {
    JS_ReportErrorUTF8(cx, "wrong number of arguments: %d, was expecting %d(js_qx_jsb_GetBuildTargetType)", argc, 0);
    return false;
  }
  args.rval().setInt32(GetBuildTargetType());
  return true;
}

//------------------------------------------------------------------------------------------------
// Script forms of the functions whose script arguments differ from the native ones
//------------------------------------------------------------------------------------------------

// The script's isDebug answers an integer, unlike the namespace's IsDebug.
int isDebugAsInt() { return PlatformManager::isDebug() ? 1 : 0; }

// Flags arrive as unsigned integers: non-zero is true.
void registerNotification(const char* first, const char* second, uint32_t number, const char* text, uint32_t flag) {
  // The cast brings a script's negative number back: -1 arrives as 4294967295 and becomes -1
  // again. A flag of 2 counts as true just like 1.
  PlatformManager::registerNotification(first, second, static_cast<int>(number), text, flag != 0);
}

void registerNotificationForDay(const char* first, const char* second, uint32_t a, uint32_t b, uint32_t c,
                                const char* text, uint32_t flag) {
  PlatformManager::registerNotificationForDay(first, second, static_cast<int>(a), static_cast<int>(b),
                                              static_cast<int>(c), text, flag != 0);
}

// Null strings are replaced by empty ones before the native call, so a missing picture address,
// path or click address arrives there as "".
void downloadWebViewPic(const char* picUrl, const char* filePath, const char* clickUrl, uint32_t index,
                        uint32_t count) {
  // Slots and counts are small signed numbers (a script's -1 arrives as a large unsigned value
  // and comes back to -1 here).
  PlatformManager::downloadWebViewPic(picUrl ? picUrl : "", filePath ? filePath : "", clickUrl ? clickUrl : "",
                                      static_cast<int>(index), static_cast<int>(count));
}

// `new qx.PlatformManager()`: a separate native manager (not the shared one, no platform),
// rooted under "PlatformManager" for the rest of the run. It is not handed to the autorelease
// pool: the rooted script object is its only owner.
bool js_qx_PlatformManager_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // The count is checked before anything is allocated, so this exit has nothing to give back.
  if (argc != 0) return jsb::raiseArgCount(cx, argc, 0);
  auto* native = new PlatformManager();
  if (!jsb::finishConstructImpl(cx, args, jsb::canonicalPointer(native), jsb::typeRecordOf<PlatformManager>(),
                                "PlatformManager")) {
    // No script object took the manager over, so the reference that came with `new` is dropped
    // here; without this the manager would leak.
    native->release();
    return false;
  }
  return true;
}

}  // namespace

void js_register_PlatformManager(JSContext* cx, JS::HandleObject qx) {
  // The class has no functions on its instances, but the table still needs its end marker.
  static const JSFunctionSpec methods[] = {JS_FS_END};
  static const JSFunctionSpec statics[] = {
      JSB_STATIC("getDeviceType", PlatformManager, &PlatformManager::getDeviceType, 0),
      JSB_STATIC("getDeviceSystem", PlatformManager, &PlatformManager::getDeviceSystem, 0),
      JSB_STATIC("getDeviceMemory", PlatformManager, &PlatformManager::getDeviceMemory, 0),
      JSB_STATIC("getVersion", PlatformManager, &PlatformManager::getVersion, 0),
      JSB_STATIC("getPushTokenString", PlatformManager, &PlatformManager::getPushTokenString, 0),
      JSB_STATIC("getDeviceUidType", PlatformManager, &PlatformManager::getDeviceUidType, 0),
      JSB_STATIC("getDeviceUid", PlatformManager, &PlatformManager::getDeviceUid, 0),
      JSB_STATIC("getDeviceName", PlatformManager, &PlatformManager::getDeviceName, 0),
      JSB_STATIC("openURL", PlatformManager, &PlatformManager::openURL, 1),
      JSB_STATIC("getNetworkType", PlatformManager, &PlatformManager::getNetworkType, 0),
      JSB_STATIC("isDebug", PlatformManager, &isDebugAsInt, 0),
      JSB_STATIC("setValueForKey", PlatformManager, &PlatformManager::setValueForKey, 2),
      JSB_STATIC("getValueForKey", PlatformManager, &PlatformManager::getValueForKey, 1),
      JSB_STATIC("registerNotification", PlatformManager, &registerNotification, 5),
      JSB_STATIC("registerNotificationForDay", PlatformManager, &registerNotificationForDay, 7),
      JSB_STATIC("unregisterAllNotifications", PlatformManager, &PlatformManager::unregisterAllNotifications, 0),
      JSB_STATIC("logerror", PlatformManager, &PlatformManager::logerror, 2),
      JSB_STATIC("registerPushNotification", PlatformManager, &PlatformManager::registerPushNotification, 0),
      JSB_STATIC("downloadWebViewPic", PlatformManager, &downloadWebViewPic, 5),
      JS_FS_END};
  // The extra 1 is the JS_FS_END row. Adding or removing a function stops the build until the 19
  // is changed too.
  static_assert(sizeof statics / sizeof statics[0] == 19 + 1, "the class has 19 static functions");
  jsb::registerClass<PlatformManager>(cx, qx, kPlatformManagerSpec, js_qx_PlatformManager_constructor, methods,
                                      statics, JSPROP_READONLY | JSPROP_PERMANENT);
}

void register_all_qx(JSContext* cx, JS::HandleObject global) {
  // Rooted because the calls below can run the garbage collector, which could otherwise free or
  // move the object while it is in use.
  JS::RootedObject qx(cx, jsb::findOrCreateNamespace(cx, global, "qx"));
  if (!qx) {
    engine::log("jsb: cannot find or create the namespace qx");
    // The function returns void, so an exception left pending would show up later in some
    // unrelated script call.
    JS_ClearPendingException(cx);
    return;
  }
  // These two show up when a script enumerates qx and cannot be deleted, but without
  // JSPROP_READONLY a script can still assign over them.
  static const JSFunctionSpec functions[] = {
      JS_FN("IsDebug", js_qx_jsb_IsDebugMode, 0, JSPROP_ENUMERATE | JSPROP_PERMANENT),
      JS_FN("BuildTarget", js_qx_jsb_GetBuildTargetType, 0, JSPROP_ENUMERATE | JSPROP_PERMANENT),
      JS_FS_END};
  if (!JS_DefineFunctions(cx, qx, functions)) {
    engine::log("jsb: cannot define the functions of qx");
    JS_ClearPendingException(cx);
    return;
  }
  js_register_PlatformManager(cx, qx);
}
