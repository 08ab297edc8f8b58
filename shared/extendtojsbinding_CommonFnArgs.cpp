// Script class `Zyn.CommonFnArgs` over the argument stream CommonFnArgs: no parent; the
// constructor takes 0 arguments (a writer over the shared block) or 2 (a stream without a
// block whose count is the second, an integer; the first is not used).
//
// Streams are engine objects: the constructor and the "ctor" hook hand them to the autorelease
// pool, so a stream is built and sent within one frame. String results end at their first NUL
// byte and the empty string comes back as null.
#include "Classes/net/CommonFnArgs.h"
#include "engine/script/ClassBinding.h"
#include "shared/extendtojsbinding.h"
#include "shared/extendtojsbinding_methods.h"

#include <cstring>

namespace jsb = engine::jsb;

// Starts null; its address goes to registerNamedClass at the end of the file, together with that
// of the prototype pointer below.
JSClass* jsb_CommonFnArgs_class = nullptr;
// Held through a pointer, so nothing is rooted while globals are being initialised, before a
// script context exists. A persistent root keeps its object from being garbage collected and
// follows it if the collector moves it.
JS::PersistentRootedObject* jsb_CommonFnArgs_prototype = nullptr;

namespace {

// In order: the name scripts see, the native class name, the file tag and the function prefix. The
// prefix has to match the names of the functions defined further down.
const jsb::ClassSpec kCommonFnArgsSpec = {"CommonFnArgs", "CommonFnArgs", "shared/extendtojsbinding",
                                          "js_extendtojsbinding_CommonFnArgs_"};

// Script strings are C strings: a read string is handed back up to its first NUL byte.
std::string toFirstNul(std::string s) {
  // strlen stays inside the string because c_str() ends in a NUL, and its result is at most
  // size(), so resize can only shorten. The five bytes "ab\0cd" give a length of 2 and become
  // "ab"; a string that starts with NUL becomes empty, and one without NUL is unchanged.
  s.resize(std::strlen(s.c_str()));
  return s;
}

// ReadString is overloaded, so its bare address would be ambiguous. This wrapper and the next have
// names of their own and can be listed as the two ReadString overloads without casts.
std::string readCounted(CommonFnArgs* a) { return toFirstNul(a->ReadString()); }
// The count is handed on unchanged, so ReadString(int) alone decides what a negative or too large
// n does. The cut comes after the read: the stream has already moved by whatever that call
// consumed, even when the script gets a shorter string.
std::string readCountN(CommonFnArgs* a, int n) { return toFirstNul(a->ReadString(n)); }
// Unlike the two readers above, this one does not go through toFirstNul; the native result is only
// turned into a std::string.
std::string readCString(CommonFnArgs* a) { return a->ReadCString(); }
// The count is the script's own number and not derived from bytes.size(); WriteStream receives
// both.
void writeStream(CommonFnArgs* a, const std::string& bytes, int count) { a->WriteStream(bytes, count); }
void writeString(CommonFnArgs* a, const std::string& s) { a->WriteString(s); }
void writeCString(CommonFnArgs* a, const std::string& s) { a->WriteCString(s); }

}  // namespace

JSB_DEFINE_FINALIZE(extendtojsbinding, CommonFnArgs)

bool js_extendtojsbinding_CommonFnArgs_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
  // CallArgs is a view over the engine's argument array, and reading an index at or past argc is
  // not allowed. That is why the count is tested before args[1] is touched.
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  CommonFnArgs* native = nullptr;
  if (argc == 0) {
    native = new CommonFnArgs();
  } else if (argc == 2) {
    int32_t count = 0;
    // A second argument that cannot be converted raises the same error as a wrong count. This
    // happens before the stream is allocated, so there is nothing to free on this path.
    if (!jsb::jsval_to_int32(cx, args[1], &count)) return jsb::raiseArgCount(cx);
    // With the arguments (null, 12), argc is 2, count becomes 12 and the stream is built without a
    // block; the first argument is not even looked at.
    native = new CommonFnArgs(nullptr, count);
  } else {
    // Reached with one argument or with three and more, again before an allocation.
    return jsb::raiseArgCount(cx);
  }
  // Both branches that get here have made a stream, so native is not null. From here
  // finishConstruct is responsible for it.
  return jsb::finishConstruct(cx, args, native, "CommonFnArgs");
}

JSB_DEFINE_LISTED(extendtojsbinding, CommonFnArgs, ZYN_COMMONFNARGS_METHODS)

void js_register_extendtojsbinding_CommonFnArgs(JSContext* cx, JS::HandleObject ns) {
  static const JSFunctionSpec methods[] = {JSB_LISTED_METHODS(extendtojsbinding, CommonFnArgs, ZYN_COMMONFNARGS_METHODS) JS_FS_END};
  if (!jsb::registerNamedClass<CommonFnArgs>(cx, ns, kCommonFnArgsSpec, js_extendtojsbinding_CommonFnArgs_constructor,
                                  methods, nullptr, js_extendtojsbinding_CommonFnArgs_finalize,
                                  &jsb_CommonFnArgs_class, &jsb_CommonFnArgs_prototype))
    return;
}
