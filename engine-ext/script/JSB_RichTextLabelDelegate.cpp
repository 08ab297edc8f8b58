// The label delegate and the script method that installs it:
//   label.setDelegate(object)   defined on engine.TextLabel's prototype, read-only and permanent,
//                               with the engine's hand-written extension additions.
// A non-object argument raises "Error processing arguments" and installs nothing.
#include "engine-ext/script/JSB_RichTextLabelDelegate.h"
#include "engine-ext/script/ExtensionBindings.h"

#include "engine/2d/TextLabel.h"
#include "engine/script/ClassBinding.h"
#include "engine/script/EngineBindings.h"
#include "engine/script/ScriptConversions.h"

namespace jsb = engine::jsb;

void JSB_RichTextLabelDelegate::rtLabelDidSelectLinkWithURL(engine::TextLabel* label, const std::string& url) {
  JSContext* cx = context();
  if (!cx || !label) return;
  JS::RootedObject labelObject(cx, jsb::findObjectFor(label));
  if (!labelObject) return;
  JS::RootedValueArray<2> args(cx);
  args[0].setObject(*labelObject);
  // The address as the scripts wrote it (UTF-8); an empty one is the empty string.
  if (!jsb::string_to_jsstring(cx, url, args[1])) {
    JS_ClearPendingException(cx);
    return;
  }
  JS::RootedValue ignored(cx);
  call("rtLabelDidSelectLinkWithURL", args, &ignored);
}

namespace {

// The checks run in a fixed order: native object, argument count, argument type. All of them come
// before setDelegate, so a refused call leaves the present delegate in place.
bool labelSetDelegate(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  jsb::CallSite site{cx, args, jsb::typeRecordOf<engine::TextLabel>(), __LINE__};
  JS::RootedObject self(cx);
  if (!args.computeThis(cx, &self)) return false;
  engine::TextLabel* label = jsb::nativeAs<engine::TextLabel>(self);
  if (!label) return site.fail(jsb::kInvalidNativeObject);
  if (argc != 1) return jsb::raiseArgCount(cx, argc, 1);
  if (!args[0].isObject()) return site.fail(jsb::kErrorProcessingArguments);
  // The object is rooted before the wrapper is built. The label takes ownership of the wrapper, so
  // nothing here deletes it.
  JS::RootedObject delegate(cx, &args[0].toObject());
  label->setDelegate(new JSB_RichTextLabelDelegate(cx, delegate));
  args.rval().setUndefined();
  return true;
}

const JSFunctionSpec kLabelDelegateMethods[] = {JSB_ADDED("setDelegate", labelSetDelegate, 1),
                                                JS_FS_END};

}  // namespace

void engine::jsb::registerLabelDelegateMethods(JSContext* cx, JS::HandleObject /*global*/) {
  addMethods<TextLabel>(cx, "TextLabel", kLabelDelegateMethods, nullptr, AddedAs::HandWritten);
}
