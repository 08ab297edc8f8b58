// Script classes of the text input widgets, with the extension classes (namespace `engine`;
// registered after the core set, so the TextLabel parent exists):
//   TextField (TextLabel)  create(placeholder, fontName, fontSize)
//                          create(placeholder, dimensions, hAlignment, fontName, fontSize),
//                          attachWithIME, detachWithIME, isAttachedWithIME, setString/getString
//                          (the input), setPlaceHolder/getPlaceHolder, setColorSpaceHolder,
//                          setTextColor, getCharCount, getDelegate
//   EditBox (Layer)        create(size[, background]), setText/getText, setPlaceHolder,
//                          setFont(name, size), setFontColor, setPlaceholderFontColor,
//                          setMaxLength/getMaxLength, setTextAlignment(int), openKeyboard,
//                          closeKeyboard, isEditing, getDelegate
//   TextFieldDelegate, EditBoxDelegate   the script objects getDelegate answers; their
//                          onTextFieldAttachWithIME(field) / editBoxReturn(box) call the native one
// Alignments are integers: 0 left, 1 centre, 2 right; others are "Error processing arguments".
// The delegates' setDelegate methods are hand-written additions of the game (their own sets).
#include "engine/2d/TextField.h"
#include "engine/base/Log.h"
#include "engine/extensions/EditBox.h"
#include "engine/script/ClassBinding.h"
#include "engine/script/EngineBindings.h"
#include "engine/script/bindings/CoreBindings.h"

namespace {

namespace jsb = engine::jsb;
using engine::EditBox;
using engine::EditBoxDelegate;
using engine::Node;
using engine::TextField;
using engine::TextFieldDelegate;
using engine::TextHAlignment;

jsb::ClassSpec classNames(const char* scriptName, const char* nativeName, const char* prefix) {
  return jsb::ClassSpec{scriptName, nativeName, "engine/script/bindings/TextInputBindings", prefix};
}

// An alignment argument; false (with the error raised) when it is not 0, 1 or 2.
bool alignmentArg(const jsb::CallSite& site, unsigned i, TextHAlignment* out) {
  // On failure the script error has been raised and *out is untouched, so callers return false at
  // once and must not read the alignment or raise a second error.
  jsb::Arg<int32_t> a;
  // The tests run left to right, so a.get() is read only after a successful conversion. The range
  // test then guards the cast below: 2 passes, 3 and -1 raise the error.
  if (a.convert(site, site.args[i]) != jsb::ArgStatus::Ok || a.get() < 0 || a.get() > 2)
    return site.fail(jsb::kErrorProcessingArguments);
  *out = static_cast<TextHAlignment>(a.get());
  return true;
}


// [SECTION] TextField
bool fieldCreate(JSContext* cx, unsigned argc, JS::Value* vp) {
  // A native called by the script engine reports through its return value: false means the call
  // failed, true means args.rval() holds the result. Every exit below follows this rule.
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  jsb::CallSite site{cx, args, jsb::typeRecordOf<TextField>(), __LINE__};
  // Exactly three or five arguments are accepted, so four is an error as well. This must precede
  // the conversions, which index args by position and rely on those positions being filled.
  if (argc != 3 && argc != 5) return jsb::raiseArgCount(cx);
  jsb::Arg<std::string> placeholder, font;
  jsb::Arg<float> size;
  jsb::Arg<engine::Size> box;
  // Only the five-argument form overwrites and uses this; the three-argument call further down
  // does not pass it.
  TextHAlignment alignment = TextHAlignment::LEFT;
  // The font name moves with the form, and the font size follows it directly. With three arguments
  // they are args[1] and args[2]; with five, args[1] holds the dimensions and args[2] the
  // alignment, so they are args[3] and args[4].
  unsigned fontAt = argc == 3 ? 1 : 3;
  // The chain stops at the first argument that does not convert. The error is raised once, after
  // the optional arguments have been handled.
  bool ok = placeholder.convert(site, args[0]) == jsb::ArgStatus::Ok &&
            font.convert(site, args[fontAt]) == jsb::ArgStatus::Ok &&
            size.convert(site, args[fontAt + 1]) == jsb::ArgStatus::Ok;
  if (ok && argc == 5) {
    ok = box.convert(site, args[1]) == jsb::ArgStatus::Ok;
    // alignmentArg has already raised its error, so this returns directly instead of falling
    // through to the site.fail below, which would raise another.
    if (ok && !alignmentArg(site, 2, &alignment)) return false;
  }
  if (!ok) return site.fail(jsb::kErrorProcessingArguments);
  // The field is made only once every argument has converted, so a bad argument leaves no
  // half-made native object behind.
  TextField* field = argc == 3 ? TextField::textFieldWithPlaceHolder(placeholder.get(), font.get(), size.get())
                               : TextField::textFieldWithPlaceHolder(placeholder.get(), box.get(), alignment,
                                                                     font.get(), size.get());
  // Rooted so that the value survives a garbage collection while toValue produces the script value
  // for the field. The result slot is written only after that succeeds.
  JS::RootedValue v(cx);
  if (!jsb::toValue(cx, field, &v)) return false;
  args.rval().set(v);
  return true;
}

bool fieldAttach(TextField* self) { return self->attachWithIME(); }
bool fieldDetach(TextField* self) { return self->detachWithIME(); }
bool fieldIsAttached(TextField* self) { return self->isAttachedWithIME(); }
// TextField's table defines setString and getString again although its parent TextLabel has them
// too. The nearer prototype wins in script, so a call on a field arrives here and goes through the
// TextField pointer.
void fieldSetString(TextField* self, std::string text) { self->setString(text); }
std::string fieldGetString(TextField* self) { return self->getString(); }
void fieldSetPlaceHolder(TextField* self, std::string text) { self->setPlaceHolder(text); }
std::string fieldGetPlaceHolder(TextField* self) { return self->getPlaceHolder(); }
void fieldSetColorSpaceHolder(TextField* self, const engine::Color3B& c) { self->setColorSpaceHolder(c); }
void fieldSetTextColor(TextField* self, const engine::Color3B& c) { self->setTextColor(c); }
int32_t fieldGetCharCount(TextField* self) { return self->getCharCount(); }

// The entries with alignment or placeholder text use the free functions above, whose explicit
// parameter types tell the binding what to convert. getDelegate is bound directly.
const JSFunctionSpec kFieldMethods[] = {
    JSB_METHOD("attachWithIME", TextField, &fieldAttach, 0),
    JSB_METHOD("detachWithIME", TextField, &fieldDetach, 0),
    JSB_METHOD("isAttachedWithIME", TextField, &fieldIsAttached, 0),
    JSB_METHOD("setString", TextField, &fieldSetString, 1),
    JSB_METHOD("getString", TextField, &fieldGetString, 0),
    JSB_METHOD("setPlaceHolder", TextField, &fieldSetPlaceHolder, 1),
    JSB_METHOD("getPlaceHolder", TextField, &fieldGetPlaceHolder, 0),
    JSB_METHOD("setColorSpaceHolder", TextField, &fieldSetColorSpaceHolder, 1),
    JSB_METHOD("setTextColor", TextField, &fieldSetTextColor, 1),
    JSB_METHOD("getCharCount", TextField, &fieldGetCharCount, 0),
    JSB_METHOD("getDelegate", TextField, &TextField::getDelegate, 0),
    JS_FS_END};
// create is bound as a raw native because its two forms differ in the middle of the argument list.
// The 5 does not restrict callers; fieldCreate checks argc itself.
const JSFunctionSpec kFieldStatics[] = {JSB_NATIVE("create", fieldCreate, 5), JS_FS_END};

// [SECTION] EditBox
bool boxCreate(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  jsb::CallSite site{cx, args, jsb::typeRecordOf<EditBox>(), __LINE__};
  if (argc != 1 && argc != 2) return jsb::raiseArgCount(cx);
  jsb::Arg<engine::Size> size;
  if (size.convert(site, args[0]) != jsb::ArgStatus::Ok) return site.fail(jsb::kErrorProcessingArguments);
  // Stays null for the one-argument form, so EditBox::create receives a null background when the
  // script names none.
  Node* background = nullptr;
  if (argc == 2) {
    jsb::Arg<jsb::Optional<Node>> bg;
    jsb::ArgStatus st = bg.convert(site, args[1]);
    // Fatal is kept apart from an ordinary mismatch: it returns false without calling site.fail,
    // so no argument error is raised over whatever the conversion reported. Any other status but
    // Ok gets the usual argument error.
    if (st == jsb::ArgStatus::Fatal) return false;
    if (st != jsb::ArgStatus::Ok) return site.fail(jsb::kErrorProcessingArguments);
    background = bg.get();
  }
  EditBox* box = EditBox::create(size.get(), background);
  JS::RootedValue v(cx);
  if (!jsb::toValue(cx, box, &v)) return false;
  args.rval().set(v);
  return true;
}

// Written as a raw native so that a bad alignment becomes a script error. The order is the
// receiver, the argument count, then the argument, and the box is changed only when all three are
// good.
bool boxSetTextAlignment(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  jsb::CallSite site{cx, args, jsb::typeRecordOf<EditBox>(), __LINE__};
  EditBox* box = jsb::thisNativeOf<EditBox>(site);
  if (!box) return false;
  if (argc != 1) return jsb::raiseArgCount(cx, argc, 1);
  // Left unset on purpose of the next line: alignmentArg writes it on success, and on failure the
  // function returns before it is read.
  TextHAlignment alignment;
  if (!alignmentArg(site, 0, &alignment)) return false;
  box->setTextAlignment(alignment);
  // The result slot initially holds the called function itself, so a method without a result has
  // to store undefined explicitly.
  args.rval().setUndefined();
  return true;
}

void boxSetText(EditBox* self, std::string text) { self->setText(text); }
std::string boxGetText(EditBox* self) { return self->getText(); }
void boxSetPlaceHolder(EditBox* self, std::string text) { self->setPlaceHolder(text); }
void boxSetFont(EditBox* self, std::string name, float size) { self->setFont(name, size); }
void boxSetFontColor(EditBox* self, const engine::Color3B& c) { self->setFontColor(c); }
void boxSetPlaceholderFontColor(EditBox* self, const engine::Color3B& c) { self->setPlaceholderFontColor(c); }
// The number is passed on as it comes, negative values included; this layer applies no limit.
void boxSetMaxLength(EditBox* self, int32_t n) { self->setMaxLength(n); }
int32_t boxGetMaxLength(EditBox* self) { return self->getMaxLength(); }

// setTextAlignment is the one JSB_NATIVE entry: it unwraps its receiver and checks its count in
// its own body, whereas the JSB_METHOD entries name the class and leave that work to the binding.
const JSFunctionSpec kBoxMethods[] = {
    JSB_METHOD("setText", EditBox, &boxSetText, 1),
    JSB_METHOD("getText", EditBox, &boxGetText, 0),
    JSB_METHOD("setPlaceHolder", EditBox, &boxSetPlaceHolder, 1),
    JSB_METHOD("setFont", EditBox, &boxSetFont, 2),
    JSB_METHOD("setFontColor", EditBox, &boxSetFontColor, 1),
    JSB_METHOD("setPlaceholderFontColor", EditBox, &boxSetPlaceholderFontColor, 1),
    JSB_METHOD("setMaxLength", EditBox, &boxSetMaxLength, 1),
    JSB_METHOD("getMaxLength", EditBox, &boxGetMaxLength, 0),
    JSB_NATIVE("setTextAlignment", boxSetTextAlignment, 1),
    JSB_METHOD("openKeyboard", EditBox, &EditBox::openKeyboard, 0),
    JSB_METHOD("closeKeyboard", EditBox, &EditBox::closeKeyboard, 0),
    JSB_METHOD("isEditing", EditBox, &EditBox::isEditing, 0),
    JSB_METHOD("getDelegate", EditBox, &EditBox::getDelegate, 0),
    JS_FS_END};
const JSFunctionSpec kBoxStatics[] = {JSB_NATIVE("create", boxCreate, 2), JS_FS_END};

// Here self is the delegate and the field is an ordinary argument. A script can thus call the
// native handler by hand, and gets the handler's boolean answer back.
bool fieldDelegateAttach(TextFieldDelegate* self, TextField* field) { return self->onTextFieldAttachWithIME(field); }
void boxDelegateReturn(EditBoxDelegate* self, EditBox* box) { self->editBoxReturn(box); }
const JSFunctionSpec kFieldDelegateMethods[] = {
    JSB_METHOD("onTextFieldAttachWithIME", TextFieldDelegate, &fieldDelegateAttach, 1), JS_FS_END};
const JSFunctionSpec kBoxDelegateMethods[] = {JSB_METHOD("editBoxReturn", EditBoxDelegate, &boxDelegateReturn, 1),
                                              JS_FS_END};

// [SECTION] registration
}  // namespace

namespace engine::jsb {

void registerTextInputClasses(JSContext* cx, JS::HandleObject global) {
  JS::RootedObject ns(cx, jsb::engineNamespace(cx, global));
  if (!ns) return;
  // A missing parent is logged but does not stop the function: TextField is still registered, and
  // so are EditBox and the two delegates, which do not depend on TextLabel.
  if (!jsb::prototypeOf<engine::TextLabel>())
    engine::log("jsb: TextLabel is not registered; TextField has no parent class");
  // With noConstructor, the create static in kFieldStatics is the way this table offers to make a
  // field; EditBox below is set up likewise.
  jsb::registerClass<TextField, engine::TextLabel>(
      cx, ns, classNames("TextField", "engine::TextField", "js_engine_TextField_"), jsb::noConstructor,
      kFieldMethods, kFieldStatics);
  jsb::registerClass<EditBox, engine::Layer>(cx, ns, classNames("EditBox", "engine::EditBox", "js_engine_EditBox_"),
                                            jsb::noConstructor, kBoxMethods, kBoxStatics);
  // Neither delegate class names a parent or has statics, so each offers just the one method in
  // its table.
  jsb::registerClass<TextFieldDelegate>(
      cx, ns, classNames("TextFieldDelegate", "engine::TextFieldDelegate", "js_engine_TextFieldDelegate_"),
      jsb::noConstructor, kFieldDelegateMethods, nullptr);
  jsb::registerClass<EditBoxDelegate>(
      cx, ns, classNames("EditBoxDelegate", "engine::EditBoxDelegate", "js_engine_EditBoxDelegate_"),
      jsb::noConstructor, kBoxDelegateMethods, nullptr);
}

}  // namespace engine::jsb
