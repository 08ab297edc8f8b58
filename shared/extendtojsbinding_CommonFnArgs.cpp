// Script class `Zyn.CommonFnArgs` over the argument stream CommonFnArgs: no parent; the
// constructor takes 0 arguments (a writer over the shared block) or 2 (a stream without a
// block whose count is the second, an integer; the first is not used).
//
// Streams are engine objects: the constructor and the "ctor" hook hand them to the autorelease
// pool, so a stream is built and sent within one frame. String results end at their first NUL
// byte and the empty string comes back as null.
#include "Classes/net/PacketBuff.h"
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

void js_extendtojsbinding_CommonFnArgs_finalize(JS::GCContext* gcx, JSObject* obj) {
  jsb::emptyFinalize<CommonFnArgs>(gcx, obj);
}

bool js_extendtojsbinding_CommonFnArgs_ctor(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::ctorHook<CommonFnArgs>(cx, argc, vp);
}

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

#define JSB_STREAM_METHOD(name, fn)                                                           \
  bool js_extendtojsbinding_CommonFnArgs_##name(JSContext* cx, unsigned argc, JS::Value* vp) { \
    return jsb::method<CommonFnArgs, fn>(cx, argc, vp);                                        \
  }

JSB_STREAM_METHOD(WriteByte, &CommonFnArgs::WriteByte)
JSB_STREAM_METHOD(WriteInt8, &CommonFnArgs::WriteInt8)
JSB_STREAM_METHOD(WriteWord, &CommonFnArgs::WriteWord)
JSB_STREAM_METHOD(WriteInt16, &CommonFnArgs::WriteInt16)
JSB_STREAM_METHOD(WriteDWord, &CommonFnArgs::WriteDWord)
JSB_STREAM_METHOD(WriteInt, &CommonFnArgs::WriteInt)
JSB_STREAM_METHOD(WriteInt64, &CommonFnArgs::WriteInt64)
JSB_STREAM_METHOD(WriteFloat, &CommonFnArgs::WriteFloat)
JSB_STREAM_METHOD(WriteDouble, &CommonFnArgs::WriteDouble)
JSB_STREAM_METHOD(WriteString, &writeString)
JSB_STREAM_METHOD(WriteCString, &writeCString)
JSB_STREAM_METHOD(WriteStream, &writeStream)
JSB_STREAM_METHOD(ReadByte, &CommonFnArgs::ReadByte)
JSB_STREAM_METHOD(ReadInt8, &CommonFnArgs::ReadInt8)
JSB_STREAM_METHOD(ReadWord, &CommonFnArgs::ReadWord)
JSB_STREAM_METHOD(ReadInt16, &CommonFnArgs::ReadInt16)
JSB_STREAM_METHOD(ReadDWord, &CommonFnArgs::ReadDWord)
JSB_STREAM_METHOD(ReadInt, &CommonFnArgs::ReadInt)
JSB_STREAM_METHOD(ReadInt64, &CommonFnArgs::ReadInt64)
JSB_STREAM_METHOD(ReadFloat, &CommonFnArgs::ReadFloat)
JSB_STREAM_METHOD(ReadDouble, &CommonFnArgs::ReadDouble)
JSB_STREAM_METHOD(ReadCString, &readCString)
JSB_STREAM_METHOD(Enough, &CommonFnArgs::Enough)

#undef JSB_STREAM_METHOD

bool js_extendtojsbinding_CommonFnArgs_ReadString(JSContext* cx, unsigned argc, JS::Value* vp) {
  return jsb::methodOverloads<CommonFnArgs, &readCounted, &readCountN>(cx, argc, vp);
}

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
  JSObject* proto = jsb::registerClassWithFinalizer<CommonFnArgs>(
      cx, ns, kCommonFnArgsSpec, js_extendtojsbinding_CommonFnArgs_constructor, methods, nullptr,
      js_extendtojsbinding_CommonFnArgs_finalize);
  if (!proto) return;
  jsb::TypeRecord* record = jsb::typeRecordOf<CommonFnArgs>();
  jsb_CommonFnArgs_class = &record->jsClass;
  jsb_CommonFnArgs_prototype = record->proto;
}
