/*
 * Finds or creates the script object Zyn, then passes it to nine registration functions in turn,
 * so the game's classes end up in one namespace.
 */
#include "shared/extendtojsbinding.h"

#include "engine/base/Log.h"
#include "engine/script/ClassBinding.h"

void register_all_extendtojsbinding(JSContext* cx, JS::HandleObject global) {
  JS::RootedObject ns(cx, engine::jsb::findOrCreateNamespace(cx, global, "Zyn"));
  if (!ns) {
    engine::log("jsb: cannot find or create the namespace Zyn");
    // The failure stops here: an exception left pending on the context would surface in whatever
    // script call runs next.
    JS_ClearPendingException(cx);
    return;
  }
  using Register = void (*)(JSContext*, JS::HandleObject);
  const Register classes[] = {
      js_register_extendtojsbinding_CommonFnArgs,
      js_register_extendtojsbinding_VexaMovieClip,
      js_register_extendtojsbinding_VexaMovieAction,
      js_register_extendtojsbinding_ZynAssetsMgr,
      js_register_extendtojsbinding_ZynGameAnalyticsMgr,
      js_register_extendtojsbinding_GameSession,
      js_register_extendtojsbinding_ZynMath,
      js_register_extendtojsbinding_ZynOnlineSDKMgr,
      js_register_extendtojsbinding_ZynSkeletonMgr,
  };
  // The functions return nothing, so a class that fails to register does not stop the ones after
  // it.
  for (Register reg : classes) reg(cx, ns);
}
