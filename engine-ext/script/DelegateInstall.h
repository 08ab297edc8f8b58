// The script method `setDelegate` of a widget that owns a script-served delegate: exactly one
// argument, an object ("wrong number of arguments: %d, was expecting 1" / "Error processing
// arguments" otherwise, and then nothing is installed: the widget keeps its delegate); a new
// Wrapper holding the object becomes the widget's delegate (the widget destroys the previous).
// `this` without a native widget: "Invalid Native Object".
// Thread safety: GL thread only.
#pragma once

#include "engine/script/ClassBinding.h"

namespace engine::jsb {

template <typename Widget, typename Wrapper>
bool setScriptDelegate(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  CallSite site{cx, args, typeRecordOf<Widget>(), __LINE__};
  Widget* widget = thisNativeOf<Widget>(site);
  if (!widget) return false;
  if (argc != 1) return raiseArgCount(cx, argc, 1);
  if (!args[0].isObject()) return site.fail(kErrorProcessingArguments);
  JS::RootedObject object(cx, &args[0].toObject());
  widget->setDelegate(new Wrapper(cx, object));
  args.rval().setUndefined();
  return true;
}

}  // namespace engine::jsb
