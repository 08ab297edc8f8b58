/*
 * Converts between script values and native types in both directions. Number arguments pass
 * through toNumber, integers also through toClampedInt32, and structures are read property by
 * property with the same helpers. The jsval_to_* functions turn a failure into a logged and raised
 * error through convFail, while the tryTo* ones only answer false. Reading a value can run script
 * code (valueOf, toString, getters), so results are collected in locals and written to the output
 * once everything has succeeded. Structures going back to script are built by newPlainObjectWith.
 */
#include "engine/script/ScriptConversions.h"

#include <js/Array.h>
#include <js/CharacterEncoding.h>
#include <js/Conversions.h>
#include <js/PropertyAndElement.h>
#include <js/String.h>
#include <js/Utility.h>
#include <js/experimental/TypedData.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/base/Types.h"
#include "engine/script/ScriptBinding.h"

namespace engine::jsb {

namespace {

constexpr const char kFile[] = "engine/script/ScriptConversions";

// Line numbers named by the conversions' error lines (one per conversion).
enum Line : int {
  // These are fixed labels, not real source positions. The values count up from here, so
  // kLineObject is 111, and inserting an entry in the middle shifts the numbers that later
  // conversions put in the log.
  kLineInt32 = 101,
  kLineUint32,
  kLineUint16,
  kLineDouble,
  kLineString,
  kLineInt64,
  kLineColor,
  kLineVec2,
  kLineSize,
  kLineRect,
  kLineObject,
};

// Callers return this result directly as their own, so they rely on fail answering false.
bool convFail(JSContext* cx, int line, const char* function, const char* message) {
  return fail(cx, kFile, line, function, message);
}

// ToNumber without logging; false on failure (exception may be pending).
bool toNumber(JSContext* cx, JS::HandleValue v, double* out) {
  if (v.isNumber()) {
    *out = v.toNumber();
    return true;
  }
  // This may run the value's own valueOf or toString, which can throw or trigger a garbage
  // collection. Null gives 0, "12" gives 12, and undefined gives NaN while still counting as
  // success.
  return JS::ToNumber(cx, v, out);
}

// NaN fails; truncation toward zero, clamped to the signed 32-bit range.
bool toClampedInt32(JSContext* cx, JS::HandleValue v, int32_t* out) {
  if (v.isInt32()) {
    *out = v.toInt32();
    return true;
  }
  double d;
  // A NaN fails here with no exception pending, whereas a throwing valueOf leaves one, so callers
  // cannot take a pending exception for granted.
  if (!toNumber(cx, v, &d) || std::isnan(d)) return false;
  d = std::trunc(d);
  // The limits are tested before the cast because casting a double outside the int32 range is
  // undefined behaviour. Infinities are caught here too. For example 3e9 gives 2147483647, and
  // -1.9 has already been truncated to -1.
  if (d >= 2147483647.0)
    *out = std::numeric_limits<int32_t>::max();
  else if (d <= -2147483648.0)
    *out = std::numeric_limits<int32_t>::min();
  else
    *out = static_cast<int32_t>(d);
  return true;
}

// A missing property reads as undefined, which becomes NaN and fails, so an object such as {x: 1}
// is refused as a Vec2. On failure out may already hold that NaN, so callers pass a local.
bool readNumberProperty(JSContext* cx, JS::HandleObject obj, const char* name, double* out) {
  JS::RootedValue v(cx);
  if (!JS_GetProperty(cx, obj, name, &v)) return false;
  return toNumber(cx, v, out) && !std::isnan(*out);
}

// Only the low 16 bits are kept, after clamping to int32: 65537 gives 1 and -1 gives 65535. A
// missing property fails, as its undefined becomes NaN.
bool readUint16Property(JSContext* cx, JS::HandleObject obj, const char* name, uint16_t* out) {
  JS::RootedValue v(cx);
  if (!JS_GetProperty(cx, obj, name, &v)) return false;
  int32_t i;
  if (!toClampedInt32(cx, v, &i)) return false;
  *out = static_cast<uint16_t>(static_cast<uint32_t>(i) & 0xFFFF);
  return true;
}

// Defines the properties in the order given and sets out only when all of them exist. Floats
// arrive widened to double, so script sees 0.1f as about 0.10000000149, not 0.1.
bool newPlainObjectWith(JSContext* cx, JS::MutableHandleValue out,
                        std::initializer_list<std::pair<const char*, double>> props) {
  JS::RootedObject obj(cx, JS_NewPlainObject(cx));
  if (!obj) return false;
  for (const auto& [name, value] : props) {
    JS::RootedValue v(cx, JS::NumberValue(value));
    if (!JS_DefineProperty(cx, obj, name, v, JSPROP_ENUMERATE)) return false;
  }
  out.setObject(*obj);
  return true;
}

}  // namespace

// [SECTION] Arguments -------------------------------------------------------------------------

bool jsval_to_int32(JSContext* cx, JS::HandleValue v, int32_t* out) {
  int32_t i;
  if (!toClampedInt32(cx, v, &i))
    return convFail(cx, kLineInt32, "jsval_to_int32", kErrorProcessingArguments);
  *out = i;
  return true;
}

// The clamp happens in the signed range before the cast, so -1 arrives as 4294967295 but
// 4294967295 arrives as 2147483647.
bool jsval_to_uint32(JSContext* cx, JS::HandleValue v, uint32_t* out) {
  int32_t i;
  if (!toClampedInt32(cx, v, &i))
    return convFail(cx, kLineUint32, "jsval_to_uint32", kErrorProcessingArguments);
  *out = static_cast<uint32_t>(i);
  return true;
}

bool jsval_to_uint16(JSContext* cx, JS::HandleValue v, uint16_t* out) {
  int32_t i;
  if (!toClampedInt32(cx, v, &i))
    return convFail(cx, kLineUint16, "jsval_to_uint16", kErrorProcessingArguments);
  *out = static_cast<uint16_t>(static_cast<uint32_t>(i) & 0xFFFF);
  return true;
}

bool jsval_to_double(JSContext* cx, JS::HandleValue v, double* out) {
  double d;
  if (!toNumber(cx, v, &d))
    return convFail(cx, kLineDouble, "jsval_to_double", kErrorProcessingArguments);
  *out = d;
  return true;
}

// Shares its line label with jsval_to_double; the function name tells the two apart in the log.
// NaN is passed on, unlike in the integer conversions.
bool jsval_to_float(JSContext* cx, JS::HandleValue v, float* out) {
  double d;
  if (!toNumber(cx, v, &d))
    return convFail(cx, kLineDouble, "jsval_to_float", kErrorProcessingArguments);
  *out = static_cast<float>(d);
  return true;
}

bool jsval_to_bool(JSContext*, JS::HandleValue v, bool* out) {
  *out = JS::ToBoolean(v);
  return true;
}

bool jsval_to_std_string(JSContext* cx, JS::HandleValue v, std::string* out) {
  // The string is rooted because encoding it allocates and may trigger a collection. ToString
  // throws for a symbol, and an object's own toString may throw as well; both end in the null test
  // below.
  JS::RootedString str(cx, v.isString() ? v.toString() : JS::ToString(cx, v));
  if (!str) return convFail(cx, kLineString, "jsval_to_std_string", kErrorProcessingArguments);
  JS::UniqueChars utf8 = JS_EncodeStringToUTF8(cx, str);
  if (!utf8) return convFail(cx, kLineString, "jsval_to_std_string", kErrorProcessingArguments);
  out->assign(utf8.get());  // ends at the first NUL character
  return true;
}

bool jsval_to_int64(JSContext* cx, JS::HandleValue v, int64_t* out) {
  JS::RootedObject obj(cx);
  // Null and undefined are tested first because JS_ValueToObject accepts them and yields a null
  // object.
  if (v.isNullOrUndefined() || !JS_ValueToObject(cx, v, &obj) || !obj)
    return convFail(cx, kLineInt64, "jsval_to_long_long", "Error converting value to object");
  if (!JS_IsTypedArrayObject(obj))
    return convFail(cx, kLineInt64, "jsval_to_long_long", "Not a TypedArray object");
  // Only the byte length counts, not the element type: a Uint8Array of 8 elements passes as well
  // as a Uint32Array of 2.
  if (JS_GetTypedArrayByteLength(obj) != 8)
    return convFail(cx, kLineInt64, "jsval_to_long_long", "Invalid Typed Array length");
  uint32_t words[2];
  {
    // The data pointer is valid only while no collection can move the array, so the bytes are
    // copied out inside this scope. Using memcpy also avoids any assumption about the array's
    // element type.
    JS::AutoCheckCannotGC nogc;
    bool shared = false;
    const void* data = JS_GetArrayBufferViewData(obj, &shared, nogc);
    std::memcpy(words, data, sizeof words);
  }
  // Word 0 is the high half, word 1 the low half.
  *out = static_cast<int64_t>((static_cast<uint64_t>(words[0]) << 32) | words[1]);
  return true;
}

// Channels wrap instead of saturating: the cast to uint8_t keeps the low 8 bits, so 256 becomes 0
// and 300 becomes 44.
bool jsval_to_color3b(JSContext* cx, JS::HandleValue v, engine::Color3B* out) {
  if (!v.isObject()) return convFail(cx, kLineColor, "jsval_to_cccolor3b", kErrorProcessingArguments);
  JS::RootedObject obj(cx, &v.toObject());
  uint16_t r, g, b;
  if (!readUint16Property(cx, obj, "r", &r) || !readUint16Property(cx, obj, "g", &g) ||
      !readUint16Property(cx, obj, "b", &b))
    return convFail(cx, kLineColor, "jsval_to_cccolor3b", kErrorProcessingArguments);
  *out = engine::Color3B(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
  return true;
}

bool jsval_to_vec2(JSContext* cx, JS::HandleValue v, engine::Vec2* out) {
  if (!v.isObject()) return convFail(cx, kLineVec2, "jsval_to_ccpoint", kErrorProcessingArguments);
  JS::RootedObject obj(cx, &v.toObject());
  double x, y;
  // Both coordinates are read before either is stored, so a failure on y leaves out as it was.
  if (!readNumberProperty(cx, obj, "x", &x) || !readNumberProperty(cx, obj, "y", &y))
    return convFail(cx, kLineVec2, "jsval_to_ccpoint", kErrorProcessingArguments);
  out->x = static_cast<float>(x);
  out->y = static_cast<float>(y);
  return true;
}

bool jsval_to_size(JSContext* cx, JS::HandleValue v, engine::Size* out) {
  if (!v.isObject()) return convFail(cx, kLineSize, "jsval_to_ccsize", kErrorProcessingArguments);
  JS::RootedObject obj(cx, &v.toObject());
  double w, h;
  if (!readNumberProperty(cx, obj, "width", &w) || !readNumberProperty(cx, obj, "height", &h))
    return convFail(cx, kLineSize, "jsval_to_ccsize", kErrorProcessingArguments);
  out->width = static_cast<float>(w);
  out->height = static_cast<float>(h);
  return true;
}

bool jsval_to_rect(JSContext* cx, JS::HandleValue v, engine::Rect* out) {
  if (!v.isObject()) return convFail(cx, kLineRect, "jsval_to_ccrect", kErrorProcessingArguments);
  JS::RootedObject obj(cx, &v.toObject());
  double x, y, w, h;
  if (!readNumberProperty(cx, obj, "x", &x) || !readNumberProperty(cx, obj, "y", &y) ||
      !readNumberProperty(cx, obj, "width", &w) || !readNumberProperty(cx, obj, "height", &h))
    return convFail(cx, kLineRect, "jsval_to_ccrect", kErrorProcessingArguments);
  *out = engine::Rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                      static_cast<float>(h));
  return true;
}

bool jsval_to_object(JSContext* cx, JS::HandleValue v, JS::MutableHandleObject out) {
  if (v.isNullOrUndefined() || !JS_ValueToObject(cx, v, out) || !out)
    return convFail(cx, kLineObject, "jsval_to_object", "Error converting value to object");
  return true;
}

bool tryToInt32(JSContext* cx, JS::HandleValue v, int32_t* out) {
  return toClampedInt32(cx, v, out);
}

// Nothing is raised here, but an exception thrown by the value's valueOf stays pending, and the
// caller has to clear or report it before going on.
bool tryToUint32(JSContext* cx, JS::HandleValue v, uint32_t* out) {
  int32_t i;
  if (!toClampedInt32(cx, v, &i)) return false;
  *out = static_cast<uint32_t>(i);
  return true;
}

bool tryToSize(JSContext* cx, JS::HandleValue v, engine::Size* out) {
  if (!v.isObject()) return false;
  JS::RootedObject obj(cx, &v.toObject());
  double w, h;
  if (!readNumberProperty(cx, obj, "width", &w) || !readNumberProperty(cx, obj, "height", &h))
    return false;
  out->width = static_cast<float>(w);
  out->height = static_cast<float>(h);
  return true;
}

// [SECTION] Results ---------------------------------------------------------------------------

JS::Value int32_to_jsval(int32_t v) { return JS::Int32Value(v); }

JS::Value uint32_to_jsval(uint32_t v) {
  // An integer script value holds only a signed 32-bit number, so 2147483648 and above are stored
  // as doubles, which represent every uint32 exactly.
  return v <= 0x7FFFFFFFu ? JS::Int32Value(static_cast<int32_t>(v))
                          : JS::DoubleValue(static_cast<double>(v));
}

// The engine encodes other value types in NaN bit patterns, so a native NaN with arbitrary bits
// must be brought to the standard one first.
JS::Value double_to_jsval(double v) { return JS::CanonicalizedDoubleValue(v); }

JS::Value bool_to_jsval(bool v) { return JS::BooleanValue(v); }

bool std_string_to_jsval(JSContext* cx, const std::string& s, JS::MutableHandleValue out) {
  if (s.empty()) {
    out.setNull();
    return true;
  }
  return string_to_jsstring(cx, s, out);
}

bool c_string_to_jsval(JSContext* cx, const char* s, JS::MutableHandleValue out) {
  // The null pointer must be caught here, because the call below builds a std::string from s.
  if (!s || !*s) {
    out.setNull();
    return true;
  }
  return string_to_jsstring(cx, s, out);
}

// The text is passed with its size, so NUL characters inside it are kept, while
// jsval_to_std_string stops at the first one.
bool string_to_jsstring(JSContext* cx, const std::string& s, JS::MutableHandleValue out) {
  JS::UTF8Chars utf8(s.data(), s.size());
  JSString* str = JS_NewStringCopyUTF8N(cx, utf8);
  if (!str) {
    // Native texts come from outside too (packets, files, the Java side): a malformed sequence,
    // such as a multi-byte character cut by a fixed-size field, becomes U+FFFD instead of failing
    // the script call.
    JS_ClearPendingException(cx);
    size_t length = 0;
    JS::TwoByteCharsZ chars = JS::LossyUTF8CharsToNewTwoByteCharsZ(cx, utf8, &length, js::MallocArena);
    if (!chars) return false;
    str = JS_NewUCStringCopyN(cx, chars.get(), length);
    // The new string has its own copy, so the buffer is released before the null test, on success
    // and failure alike.
    js_free(chars.get());
    if (!str) return false;
  }
  out.setString(str);
  return true;
}

bool string_rows_to_jsval(JSContext* cx, const std::vector<const char*>& keys,
                          const std::vector<std::vector<std::string>>& rows, JS::MutableHandleValue out) {
  // The array starts at its full length, so an element that cannot be stored later leaves a hole
  // and the other rows keep their indexes.
  JS::RootedObject list(cx, JS::NewArrayObject(cx, rows.size()));
  if (!list) return false;
  JS::RootedValue text(cx), element(cx);
  for (size_t i = 0; i < rows.size(); ++i) {
    JS::RootedObject record(cx, JS_NewPlainObject(cx));
    bool made = record != nullptr;
    for (size_t k = 0; made && k < keys.size(); ++k) {
      // A row shorter than the keys gets null for the rest: keys id and name with the row {"7"}
      // give {id: "7", name: null}. Texts beyond the last key are ignored.
      if (k >= rows[i].size() || !string_to_jsstring(cx, rows[i][k], &text)) {
        JS_ClearPendingException(cx);
        text.setNull();
      }
      made = JS_DefineProperty(cx, record, keys[k], text, JSPROP_ENUMERATE | JSPROP_PERMANENT);
    }
    if (made) {
      element.setObject(*record);
    } else {
      element.setNull();
    }
    // A record that could not be made may have left an exception pending, which must be gone
    // before the next engine call.
    JS_ClearPendingException(cx);
    if (!JS_SetElement(cx, list, static_cast<uint32_t>(i), element)) JS_ClearPendingException(cx);
  }
  out.setObject(*list);
  return true;
}

// Looks at the first character only, so a caller can walk a text by advancing by the result. E2 82
// AC gives 3; a character cut off by size gives 0.
size_t utf8CharacterLength(const char* bytes, size_t size) {
  if (bytes == nullptr || size == 0) return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(bytes);
  const unsigned char b = s[0];
  if (b < 0x80) return 1;
  // The lead byte gives the length and the range of the second byte (which rules out overlong
  // forms, surrogates and values above U+10FFFF); further bytes are 0x80 to 0xBF.
  size_t length;
  unsigned char low = 0x80, high = 0xBF;
  // Lead bytes C0 and C1 could only begin overlong forms, so they fall through to 0, as do stray
  // continuation bytes and F5 to FF.
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    if (b == 0xE0) low = 0xA0;
    // ED followed by A0 or more would encode a surrogate: ED 9F BF is accepted as U+D7FF, ED A0 80
    // is not.
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The size test has to come first, since it guards the reads of s[1] and of the bytes in the
  // loop.
  if (size < length || s[1] < low || s[1] > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (s[i] < 0x80 || s[i] > 0xBF) return 0;
  }
  return length;
}

bool int64_to_jsval(JSContext* cx, int64_t v, JS::MutableHandleValue out) {
  JS::RootedObject arr(cx, JS_NewUint32Array(cx, 2));
  if (!arr) return false;
  // Going through unsigned gives the two's complement halves: -1 becomes [4294967295, 4294967295],
  // and 4294967298 becomes [2, 1].
  uint64_t u = static_cast<uint64_t>(v);
  {
    JS::AutoCheckCannotGC nogc;
    bool shared = false;
    uint32_t* data = JS_GetUint32ArrayData(arr, &shared, nogc);
    data[0] = static_cast<uint32_t>(u & 0xFFFFFFFFu);  // low half first
    data[1] = static_cast<uint32_t>(u >> 32);
  }
  out.setObject(*arr);
  return true;
}

bool color3b_to_jsval(JSContext* cx, const engine::Color3B& c, JS::MutableHandleValue out) {
  return newPlainObjectWith(cx, out, {{"r", c.r}, {"g", c.g}, {"b", c.b}});
}

bool vec2_to_jsval(JSContext* cx, const engine::Vec2& p, JS::MutableHandleValue out) {
  return newPlainObjectWith(cx, out, {{"x", p.x}, {"y", p.y}});
}

bool size_to_jsval(JSContext* cx, const engine::Size& s, JS::MutableHandleValue out) {
  return newPlainObjectWith(cx, out, {{"width", s.width}, {"height", s.height}});
}

// The nested origin and size are flattened into four properties, the same shape jsval_to_rect
// reads.
bool rect_to_jsval(JSContext* cx, const engine::Rect& r, JS::MutableHandleValue out) {
  return newPlainObjectWith(cx, out, {{"x", r.origin.x}, {"y", r.origin.y},
                                      {"width", r.size.width}, {"height", r.size.height}});
}

}  // namespace engine::jsb
