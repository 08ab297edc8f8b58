// Argument and result conversions of the script binding layer, shared by every bound class.
//
// Argument conversions (jsval_to_*) return false on failure after writing the two "jsb: ERROR"
// lines and raising their error text ("Error processing arguments" unless stated), unless an
// exception is already pending. They never leave `out` half-written on success.
//   int32   : number (ToNumber); NaN fails; truncated toward zero, clamped to [-2^31, 2^31-1]
//   uint32  : the int32 conversion taken as unsigned (>= 2^31 arrives as 2147483647,
//             a negative number as its two's complement)
//   uint16  : the int32 conversion, low 16 bits
//   double  : ToNumber, no NaN test;   float: the double rounded to single precision
//   bool    : ToBoolean (never fails)
//   string  : ToString, as UTF-8, ending at the first NUL character
//   int64   : an 8-byte typed array; word 0 (uint32) is the high half, word 1 the low half.
//             Errors: "Error converting value to object", "Not a TypedArray object",
//             "Invalid Typed Array length".
//   Color3B : an object with numeric "r", "g", "b" (each the uint16 conversion, low 8 bits)
//   Vec2    : an object with numeric "x", "y";  Size: "width", "height";
//   Rect    : "x", "y", "width", "height"
//
// Result conversions (*_to_jsval) never fail except on out-of-memory (then false with an
// exception pending):
//   int32 -> integer; uint32 -> integer up to 2^31-1, a number above; float/double -> number
//   (NaN canonical); bool; string -> new string from UTF-8, the EMPTY string -> null;
//   int64 -> new Uint32Array [low, high]; Color3B/Vec2/Size/Rect -> new plain object.
//
// Thread safety: GL thread only.
#pragma once

#include <jsapi.h>

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
struct Color3B;
struct Vec2;
struct Size;
struct Rect;
}  // namespace engine (engine/base/Types.h)

namespace engine::jsb {

bool jsval_to_int32(JSContext* cx, JS::HandleValue v, int32_t* out);
bool jsval_to_uint32(JSContext* cx, JS::HandleValue v, uint32_t* out);
bool jsval_to_uint16(JSContext* cx, JS::HandleValue v, uint16_t* out);
bool jsval_to_double(JSContext* cx, JS::HandleValue v, double* out);
bool jsval_to_float(JSContext* cx, JS::HandleValue v, float* out);
bool jsval_to_bool(JSContext* cx, JS::HandleValue v, bool* out);
bool jsval_to_std_string(JSContext* cx, JS::HandleValue v, std::string* out);
bool jsval_to_int64(JSContext* cx, JS::HandleValue v, int64_t* out);
bool jsval_to_color3b(JSContext* cx, JS::HandleValue v, engine::Color3B* out);
bool jsval_to_vec2(JSContext* cx, JS::HandleValue v, engine::Vec2* out);
bool jsval_to_size(JSContext* cx, JS::HandleValue v, engine::Size* out);
bool jsval_to_rect(JSContext* cx, JS::HandleValue v, engine::Rect* out);
// JS_ValueToObject; fails ("Error converting value to object") for undefined and null.
bool jsval_to_object(JSContext* cx, JS::HandleValue v, JS::MutableHandleObject out);

// The same conversions without logging or raising (for callbacks that fall back to a default,
// e.g. a delegate's answer): false when the value does not convert; an exception thrown by the
// value's own valueOf/toString is left pending.
bool tryToInt32(JSContext* cx, JS::HandleValue v, int32_t* out);
bool tryToUint32(JSContext* cx, JS::HandleValue v, uint32_t* out);
bool tryToSize(JSContext* cx, JS::HandleValue v, engine::Size* out);

JS::Value int32_to_jsval(int32_t v);
JS::Value uint32_to_jsval(uint32_t v);
JS::Value double_to_jsval(double v);
JS::Value bool_to_jsval(bool v);
// The empty text gives null.
bool std_string_to_jsval(JSContext* cx, const std::string& s, JS::MutableHandleValue out);
bool c_string_to_jsval(JSContext* cx, const char* s, JS::MutableHandleValue out);
// Always a string, also for the empty text (for callback arguments, which are plain strings).
// Malformed UTF-8 (see utf8CharacterLength) becomes U+FFFD.
bool string_to_jsstring(JSContext* cx, const std::string& s, JS::MutableHandleValue out);
// The length (1 to 4) of the well-formed UTF-8 character that `bytes` begin with, or 0 when they
// begin with none: the rule of UTF-8 validity the string conversions apply (no overlong forms, no
// surrogates, nothing above U+10FFFF, every continuation byte in its range). Pure; any thread.
size_t utf8CharacterLength(const char* bytes, size_t size);
// A new array with one plain object per row; object i has the properties keys[0], keys[1], ...
// (enumerable and permanent, in that order) holding rows[i]'s texts as script strings
// (string_to_jsstring; a row has one text per key). Native lists of records reach callbacks this
// way. A text that cannot be made is null, an object that cannot be made is a null element (those
// failures are cleared); false, with the exception pending, only when the array cannot be made.
bool string_rows_to_jsval(JSContext* cx, const std::vector<const char*>& keys,
                          const std::vector<std::vector<std::string>>& rows, JS::MutableHandleValue out);
bool int64_to_jsval(JSContext* cx, int64_t v, JS::MutableHandleValue out);
bool color3b_to_jsval(JSContext* cx, const engine::Color3B& c, JS::MutableHandleValue out);
bool vec2_to_jsval(JSContext* cx, const engine::Vec2& p, JS::MutableHandleValue out);
bool size_to_jsval(JSContext* cx, const engine::Size& s, JS::MutableHandleValue out);
bool rect_to_jsval(JSContext* cx, const engine::Rect& r, JS::MutableHandleValue out);

}  // namespace engine::jsb
