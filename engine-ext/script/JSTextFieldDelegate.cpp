/*
 * Lets a script object decide whether a text field skips its default handling. Each callback picks
 * one of two helpers, with or without text, which builds rooted arguments and makes the call. Both
 * helpers then pass the outcome to one shared function that turns the script's value into a bool.
 */
#include "engine-ext/script/JSTextFieldDelegate.h"

#include "engine-ext/script/DelegateInstall.h"
#include "engine/script/EngineBindings.h"
#include "engine/script/ScriptConversions.h"

#include <string>

namespace engine::jsb {

// Separates "was the function there" (the return value) from "what did it say" (`answer`). A
// script answer of 1 gives true and 0 gives false; a call that threw still returns true, with
// `answer` left false.
bool JSTextFieldDelegate::answerOf(CallResult result, JS::HandleValue rval, bool* answer) {
  *answer = false;
  if (result == CallResult::NotDefined) return false;
  if (result == CallResult::Called) {
    JSContext* cx = context();
    uint32_t n = 0;
    if (jsval_to_uint32(cx, rval, &n))
      *answer = n != 0;
    else
      JS_ClearPendingException(cx);  // an answer that does not convert: the field's default
  }
  return true;
}

bool JSTextFieldDelegate::JSDelegate(TextField* field, const char* name, bool* answer) {
  *answer = false;
  JSContext* cx = context();
  JSObject* fieldObj = findObjectFor(field);
  if (!cx || !fieldObj) return false;
  JS::RootedValueArray<1> args(cx);
  args[0].setObject(*fieldObj);
  JS::RootedValue rval(cx);
  CallResult r = call(name, args, &rval);
  return answerOf(r, rval, answer);
}

bool JSTextFieldDelegate::JSDelegate(TextField* field, const char* name, const char* text, int length,
                                     bool* answer) {
  *answer = false;
  JSContext* cx = context();
  JSObject* fieldObj = findObjectFor(field);
  if (!cx || !fieldObj) return false;
  JS::RootedValueArray<3> args(cx);
  args[0].setObject(*fieldObj);
  // Exactly `length` bytes of UTF-8 (typed text need not end in a NUL).
  std::string bytes(text ? text : "", text && length > 0 ? static_cast<size_t>(length) : 0);
  // On failure the script is not called and `answer` stays false, so the field does its default.
  if (!string_to_jsstring(cx, bytes, args[1])) {
    JS_ClearPendingException(cx);
    return false;
  }
  // This counts UTF-8 bytes, not script characters: a typed "é" arrives as a one-character string
  // with length 2.
  args[2].setInt32(length);
  JS::RootedValue rval(cx);
  CallResult r = call(name, args, &rval);
  return answerOf(r, rval, answer);
}

bool JSTextFieldDelegate::onTextFieldAttachWithIME(TextField* sender) {
  bool answer = false;
  // The return value can be ignored because `answer` is false on every path that makes no call.
  JSDelegate(sender, "onTextFieldAttachWithIME", &answer);
  return answer;
}

bool JSTextFieldDelegate::onTextFieldDetachWithIME(TextField* sender) {
  bool answer = false;
  JSDelegate(sender, "onTextFieldDetachWithIME", &answer);
  return answer;
}

bool JSTextFieldDelegate::onTextFieldInsertText(TextField* sender, const char* text, int length) {
  bool answer = false;
  JSDelegate(sender, "onTextFieldInsertText", text, length, &answer);
  return answer;
}

bool JSTextFieldDelegate::onTextFieldDeleteBackward(TextField* sender, const char* text, int length) {
  bool answer = false;
  JSDelegate(sender, "onTextFieldDeleteBackward", text, length, &answer);
  return answer;
}

bool JSTextFieldDelegate::onDraw(TextField* sender) {
  bool answer = false;
  JSDelegate(sender, "onDraw", &answer);
  return answer;
}

void registerTextFieldDelegateMethods(JSContext* cx, JS::HandleObject) {
  static const JSFunctionSpec fns[] = {
      JSB_ADDED("setDelegate", (setScriptDelegate<TextField, JSTextFieldDelegate>), 1), JS_FS_END};
  addMethods<TextField>(cx, "TextField", fns, nullptr, AddedAs::HandWritten);
}

}  // namespace engine::jsb
