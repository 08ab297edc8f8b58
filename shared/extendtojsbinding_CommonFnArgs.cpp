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

#include <cstring>

namespace jsb = engine::jsb;

JSClass* jsb_CommonFnArgs_class = nullptr;
JS::PersistentRootedObject* jsb_CommonFnArgs_prototype = nullptr;

namespace {

const jsb::ClassSpec kCommonFnArgsSpec = {"CommonFnArgs", "CommonFnArgs", "shared/extendtojsbinding",
                                          "js_extendtojsbinding_CommonFnArgs_"};

// Script strings are C strings: a read string is handed back up to its first NUL byte.
std::string toFirstNul(std::string s) {
  s.resize(std::strlen(s.c_str()));
  return s;
}

std::string readCounted(CommonFnArgs* a) { return toFirstNul(a->ReadString()); }
std::string readCountN(CommonFnArgs* a, int n) { return toFirstNul(a->ReadString(n)); }
std::string readCString(CommonFnArgs* a) { return a->ReadCString(); }
void writeStream(CommonFnArgs* a, const std::string& bytes, int count) { a->WriteStream(bytes, count); }
void writeString(CommonFnArgs* a, const std::string& s) { a->WriteString(s); }
void writeCString(CommonFnArgs* a, const std::string& s) { a->WriteCString(s); }

}  // namespace

JSB_DEFINE_FINALIZE(extendtojsbinding, CommonFnArgs)
JSB_DEFINE_CTOR_HOOK(extendtojsbinding, CommonFnArgs)

bool js_extendtojsbinding_CommonFnArgs_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  CommonFnArgs* native = nullptr;
  if (argc == 0) {
    native = new CommonFnArgs();
  } else if (argc == 2) {
    int32_t count = 0;
    if (!jsb::jsval_to_int32(cx, args[1], &count)) return jsb::raiseArgCount(cx);
    native = new CommonFnArgs(nullptr, count);
  } else {
    return jsb::raiseArgCount(cx);
  }
  return jsb::finishConstruct(cx, args, native, "CommonFnArgs");
}

JSB_DEFINE_METHOD(extendtojsbinding, CommonFnArgs, WriteByte, &CommonFnArgs::WriteByte)
JSB_DEFINE_METHOD(extendtojsbinding, CommonFnArgs, WriteInt8, &CommonFnArgs::WriteInt8)
JSB_DEFINE_METHOD(extendtojsbinding, CommonFnArgs, WriteWord, &CommonFnArgs::WriteWord)
JSB_DEFINE_METHOD(extendtojsbinding, CommonFnArgs, WriteInt16, &CommonFnArgs::WriteInt16)
JSB_DEFINE_METHOD(extendtojsbinding, CommonFnArgs, WriteDWord, &CommonFnArgs::WriteDWord)
JSB_DEFINE_METHOD(extendtojsbinding, CommonFnArgs, WriteInt, &CommonFnArgs::WriteInt)
JSB_DEFINE_METHOD(extendtojsbinding, CommonFnArgs, WriteInt64, &CommonFnArgs::WriteInt64)
JSB_DEFINE_METHOD(extendtojsbinding, CommonFnArgs, WriteFloat, &CommonFnArgs::WriteFloat)
JSB_DEFINE_METHOD(extendtojsbinding, CommonFnArgs, WriteDouble, &CommonFnArgs::WriteDouble)
JSB_DEFINE_METHOD(extendtojsbinding, CommonFnArgs, WriteString, &writeString)
JSB_DEFINE_METHOD(extendtojsbinding, CommonFnArgs, WriteCString, &writeCString)
JSB_DEFINE_METHOD(extendtojsbinding, CommonFnArgs, WriteStream, &writeStream)
JSB_DEFINE_METHOD(extendtojsbinding, CommonFnArgs, ReadByte, &CommonFnArgs::ReadByte)
JSB_DEFINE_METHOD(extendtojsbinding, CommonFnArgs, ReadInt8, &CommonFnArgs::ReadInt8)
JSB_DEFINE_METHOD(extendtojsbinding, CommonFnArgs, ReadWord, &CommonFnArgs::ReadWord)
JSB_DEFINE_METHOD(extendtojsbinding, CommonFnArgs, ReadInt16, &CommonFnArgs::ReadInt16)
JSB_DEFINE_METHOD(extendtojsbinding, CommonFnArgs, ReadDWord, &CommonFnArgs::ReadDWord)
JSB_DEFINE_METHOD(extendtojsbinding, CommonFnArgs, ReadInt, &CommonFnArgs::ReadInt)
JSB_DEFINE_METHOD(extendtojsbinding, CommonFnArgs, ReadInt64, &CommonFnArgs::ReadInt64)
JSB_DEFINE_METHOD(extendtojsbinding, CommonFnArgs, ReadFloat, &CommonFnArgs::ReadFloat)
JSB_DEFINE_METHOD(extendtojsbinding, CommonFnArgs, ReadDouble, &CommonFnArgs::ReadDouble)
JSB_DEFINE_METHOD(extendtojsbinding, CommonFnArgs, ReadCString, &readCString)
JSB_DEFINE_METHOD(extendtojsbinding, CommonFnArgs, Enough, &CommonFnArgs::Enough)
JSB_DEFINE_METHOD_OVERLOADS(extendtojsbinding, CommonFnArgs, ReadString,
    &readCounted,
    &readCountN)

void js_register_extendtojsbinding_CommonFnArgs(JSContext* cx, JS::HandleObject ns) {
  static const JSFunctionSpec methods[] = {
      JSB_NATIVE("WriteByte", js_extendtojsbinding_CommonFnArgs_WriteByte, 1),
      JSB_NATIVE("WriteInt8", js_extendtojsbinding_CommonFnArgs_WriteInt8, 1),
      JSB_NATIVE("WriteWord", js_extendtojsbinding_CommonFnArgs_WriteWord, 1),
      JSB_NATIVE("WriteInt16", js_extendtojsbinding_CommonFnArgs_WriteInt16, 1),
      JSB_NATIVE("WriteDWord", js_extendtojsbinding_CommonFnArgs_WriteDWord, 1),
      JSB_NATIVE("WriteInt", js_extendtojsbinding_CommonFnArgs_WriteInt, 1),
      JSB_NATIVE("WriteInt64", js_extendtojsbinding_CommonFnArgs_WriteInt64, 1),
      JSB_NATIVE("WriteFloat", js_extendtojsbinding_CommonFnArgs_WriteFloat, 1),
      JSB_NATIVE("WriteDouble", js_extendtojsbinding_CommonFnArgs_WriteDouble, 1),
      JSB_NATIVE("WriteString", js_extendtojsbinding_CommonFnArgs_WriteString, 1),
      JSB_NATIVE("WriteCString", js_extendtojsbinding_CommonFnArgs_WriteCString, 1),
      JSB_NATIVE("WriteStream", js_extendtojsbinding_CommonFnArgs_WriteStream, 2),
      JSB_NATIVE("ReadByte", js_extendtojsbinding_CommonFnArgs_ReadByte, 0),
      JSB_NATIVE("ReadInt8", js_extendtojsbinding_CommonFnArgs_ReadInt8, 0),
      JSB_NATIVE("ReadWord", js_extendtojsbinding_CommonFnArgs_ReadWord, 0),
      JSB_NATIVE("ReadInt16", js_extendtojsbinding_CommonFnArgs_ReadInt16, 0),
      JSB_NATIVE("ReadDWord", js_extendtojsbinding_CommonFnArgs_ReadDWord, 0),
      JSB_NATIVE("ReadInt", js_extendtojsbinding_CommonFnArgs_ReadInt, 0),
      JSB_NATIVE("ReadInt64", js_extendtojsbinding_CommonFnArgs_ReadInt64, 0),
      JSB_NATIVE("ReadFloat", js_extendtojsbinding_CommonFnArgs_ReadFloat, 0),
      JSB_NATIVE("ReadDouble", js_extendtojsbinding_CommonFnArgs_ReadDouble, 0),
      JSB_NATIVE("ReadString", js_extendtojsbinding_CommonFnArgs_ReadString, 0),
      JSB_NATIVE("ReadCString", js_extendtojsbinding_CommonFnArgs_ReadCString, 0),
      JSB_NATIVE("Enough", js_extendtojsbinding_CommonFnArgs_Enough, 1),
      JSB_NATIVE("ctor", js_extendtojsbinding_CommonFnArgs_ctor, 0),
      JS_FS_END};
  if (!jsb::registerNamedClass<CommonFnArgs>(cx, ns, kCommonFnArgsSpec, js_extendtojsbinding_CommonFnArgs_constructor,
                                  methods, nullptr, js_extendtojsbinding_CommonFnArgs_finalize,
                                  &jsb_CommonFnArgs_class, &jsb_CommonFnArgs_prototype))
    return;
}
