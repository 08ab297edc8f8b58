// The template layer that makes one bound script class short to write.
//
// A bound class is: a ClassSpec (names), two JSFunctionSpec tables (instance methods, static
// methods) whose entries are one line each, a constructor (counted or open) and one registration
// call. The templates below carry the whole calling pattern of the binding layer:
//
//  instance method (JSB_METHOD):
//    1. `this` (boxed when not an object); its native object through the object's slots;
//       none, or of another class: the two "jsb: ERROR: File %s: Line: %d, Function: %s" lines
//       with "Invalid Native Object", raised unless an exception is pending; fail.
//    2. argument count != the native function's arity:
//       "wrong number of arguments: %d, was expecting %d" (count given, arity); fail.
//    3. every argument converted (ScriptConversions.h; all are attempted, the first error's text
//       stays pending); any failure: the two lines with "Error processing arguments"; fail.
//       An object argument without a fitting native object: "Invalid Native Object" at once.
//    4. the native call; its result converted (void -> undefined).
//  static method (JSB_STATIC): the same without step 1; a wrong count raises
//    "wrong number of arguments" (no numbers).
//  overloads by count (JSB_METHOD_OVERLOADS / JSB_STATIC_OVERLOADS): the first native function
//    whose arity equals the count is used; no arity fits raises "wrong number of arguments";
//    a failed conversion writes the method's two lines ("Error processing arguments") after
//    the conversion's and raises "wrong number of arguments" over the conversion's error; a
//    missing object native stays "Invalid Native Object".
//  "ctor" hook (JSB_CTOR_HOOK): a new native (NativeFactory<T>::create), linked to `this`,
//    autoreleased when the class has autorelease(), `this` rooted under the class's native
//    name; arguments ignored; undefined.
//  countedConstructor<T, counts...>: `new` with an accepted count only (one count: the numbered
//    message with that count; several: "wrong number of arguments"); the object is rooted under
//    the native name.  openConstructor<T>: any count, rooted without a name.
//
// Argument types a native function may take: int32_t/int, uint32_t/unsigned, uint16_t, uint8_t
// (uint16 conversion, low 8 bits), int8_t/int16_t (int32 conversion, narrowed), float, double,
// bool, std::string / const std::string& / const char*, int64_t/long long (8-byte typed array),
// engine::Color3B, engine::Vec2, engine::Size, engine::Rect (by value or const&), U* of a bound class U
// (required: null or a wrong class is "Invalid Native Object"), jsb::Optional<U> (null and
// undefined give nullptr), JS::HandleValue (unconverted), and JSContext* (passed, counts as no
// argument). Result types: void, the same scalar/string/struct types, U* (its script object,
// get-or-create; null for nullptr) and JS::Value.
//
// ---------------------------------------------------------------------------------------------
// The pattern of a bound class. Example: the script class "Counter" in a namespace object `ns`,
// over a native class Counter (not an engine object) in the binding "mygame":
//
//   #include "engine/script/ClassBinding.h"
//   namespace jsb = engine::jsb;
//
//   JSClass* jsb_Counter_class = nullptr;                      // the class record and prototype,
//   JS::PersistentRootedObject* jsb_Counter_prototype = nullptr;  // published by the registration
//
//   namespace {
//   const jsb::ClassSpec kCounterSpec = {"Counter", "Counter", "mygame/bindings", "js_mygame_Counter_"};
//   }  // namespace
//
//   // The finalizer and the constructor, one line each:
//   JSB_DEFINE_FINALIZE(mygame, Counter)                        // js_mygame_Counter_finalize
//   JSB_DEFINE_CONSTRUCTOR(mygame, Counter, jsb::countedConstructor<Counter, 0>)
//
//   // Every method once, in table order (see "A class's methods listed once" at the end; each
//   // line but the last ends in a backslash):
//   #define COUNTER_METHODS(X, b, C)
//     X(b, C, METHOD, add, 1, &Counter::add)                    // int add(int)
//     X(b, C, METHOD_OVERLOADS, reset, 0,                       // reset() and reset(int)
//         static_cast<void (Counter::*)()>(&Counter::reset),
//         static_cast<void (Counter::*)(int)>(&Counter::reset))
//     X(b, C, CTOR_HOOK, ctor, 0)                               // js_mygame_Counter_ctor
//     X(b, C, STATIC, shared, 0, &Counter::shared)              // static Counter* shared()
//
//   // The list makes one native function per method, named js_<binding>_<Class>_<name>, and
//   // the two tables (script name, native function, declared argument count); one call
//   // registers the class and publishes its record and prototype:
//   JSB_DEFINE_LISTED(mygame, Counter, COUNTER_METHODS)
//   void js_register_mygame_Counter(JSContext* cx, JS::HandleObject ns) {
//     static const JSFunctionSpec methods[] = {JSB_LISTED_METHODS(mygame, Counter, COUNTER_METHODS) JS_FS_END};
//     static const JSFunctionSpec statics[] = {JSB_LISTED_STATICS(mygame, Counter, COUNTER_METHODS) JS_FS_END};
//     if (!jsb::registerNamedClass<Counter>(cx, ns, kCounterSpec, js_mygame_Counter_constructor,
//                                          methods, statics, js_mygame_Counter_finalize,
//                                          &jsb_Counter_class, &jsb_Counter_prototype))
//       return;  // logged; the class is missing from `ns`
//   }
//
// Class is the native class's plain name (it is pasted into the function names and used as the
// template argument). A class with a parent passes the parent's native type:
// registerNamedClass<VexaMovieClip, engine::Sprite>(...) reads the registered engine::Sprite
// prototype as parent prototype. A native function may be a member of the class (or of a base)
// or a free function taking the native object first. Classes whose natives need no names of
// their own (the engine's) put the templates straight into their tables: JSB_METHOD("add",
// Counter, &Counter::add, 1), JSB_STATIC, JSB_METHOD_OVERLOADS, JSB_STATIC_OVERLOADS,
// JSB_CTOR_HOOK. Hand-written natives use the pieces directly: jsb::CallSite (error lines),
// jsb::thisNativeOf<T> (the native of `this`), jsb::Arg<T> (one conversion), jsb::toValue (one
// result), jsb::finishConstruct (constructor tail); a native that calls back into scripts uses
// jsb::callFunctionIfDefined (ScriptCall.h).
// ---------------------------------------------------------------------------------------------
//
// Thread safety: GL thread only.
#pragma once

#include <jsapi.h>
#include <js/CallArgs.h>
#include <js/Exception.h>
#include <js/PropertySpec.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/base/Types.h"
#include "engine/script/ScriptBinding.h"
#include "engine/script/ScriptConversions.h"

namespace engine::jsb {

// Names of one bound class (static strings).
struct ClassSpec {
  const char* scriptName;      // the script class name, e.g. "Math"
  const char* nativeName;      // root name of "ctor"/constructor and error lines, e.g. "ZynMath"
  const char* sourceFile;      // the file named by the error lines, e.g. "shared/extendtojsbinding"
  const char* functionPrefix;  // prefix of the function named by the error lines
};

// Flags of every method table entry.
inline constexpr unsigned kMethodFlags = JSPROP_PERMANENT | JSPROP_ENUMERATE;
// Attributes of the namespace property that holds a class (enumerable, read-only).
inline constexpr unsigned kClassPropertyAttrs = JSPROP_ENUMERATE | JSPROP_READONLY;

// How a "ctor" hook or constructor makes a native object; specialise for classes that need more
// than `new T()` (e.g. an init() call, or a native subclass that forwards events to scripts).
template <typename T>
struct NativeFactory {
  static T* create() { return new T(); }
};

// Object argument that may be null/undefined.
template <typename U>
struct Optional {
  U* value = nullptr;
  operator U*() const { return value; }  // NOLINT: implicit by design
};

// ---------------------------------------------------------------------------------------------
// Call site: names the binding function in the error lines.
// ---------------------------------------------------------------------------------------------

struct CallSite {
  JSContext* cx;
  const JS::CallArgs& args;
  const TypeRecord* record;  // may be null (then the file is "engine/script/ClassBinding")
  int line;

  // functionPrefix + the called function's name.
  std::string functionName() const;
  // The two log lines + `message` raised unless pending; false.
  bool fail(const char* message) const;
};

// ---------------------------------------------------------------------------------------------
// Argument conversions
// ---------------------------------------------------------------------------------------------

enum class ArgStatus { Ok, Failed, Fatal };  // Fatal: "Invalid Native Object" already raised

template <typename A, typename = void>
struct Arg;  // Arg<A>: `Held value; ArgStatus convert(const CallSite&, HandleValue); A get();`

namespace detail {
template <typename Held, bool (*Fn)(JSContext*, JS::HandleValue, Held*)>
struct SimpleArg {
  Held value{};
  ArgStatus convert(const CallSite& s, JS::HandleValue v) {
    return Fn(s.cx, v, &value) ? ArgStatus::Ok : ArgStatus::Failed;
  }
};
// Fast path of the int32 conversion (an int32 value converts to itself).
inline bool int32Fast(JSContext* cx, JS::HandleValue v, int32_t* out) {
  if (v.isInt32()) {
    *out = v.toInt32();
    return true;
  }
  return jsval_to_int32(cx, v, out);
}
inline bool uint32Fast(JSContext* cx, JS::HandleValue v, uint32_t* out) {
  if (v.isInt32()) {
    *out = static_cast<uint32_t>(v.toInt32());
    return true;
  }
  return jsval_to_uint32(cx, v, out);
}
}  // namespace detail

template <typename A>
struct Arg<A, std::enable_if_t<std::is_same_v<A, int32_t> || std::is_same_v<A, int8_t> ||
                               std::is_same_v<A, int16_t>>>
    : detail::SimpleArg<int32_t, detail::int32Fast> {
  A get() const { return static_cast<A>(value); }
};
template <>
struct Arg<uint32_t> : detail::SimpleArg<uint32_t, detail::uint32Fast> {
  uint32_t get() const { return value; }
};
template <>
struct Arg<uint16_t> : detail::SimpleArg<uint16_t, jsval_to_uint16> {
  uint16_t get() const { return value; }
};
template <>
struct Arg<uint8_t> : detail::SimpleArg<uint16_t, jsval_to_uint16> {
  uint8_t get() const { return static_cast<uint8_t>(value & 0xFF); }
};
template <>
struct Arg<double> : detail::SimpleArg<double, jsval_to_double> {
  double get() const { return value; }
};
template <>
struct Arg<float> : detail::SimpleArg<float, jsval_to_float> {
  float get() const { return value; }
};
template <>
struct Arg<bool> : detail::SimpleArg<bool, jsval_to_bool> {
  bool get() const { return value; }
};
template <>
struct Arg<std::string> : detail::SimpleArg<std::string, jsval_to_std_string> {
  const std::string& get() const { return value; }
};
template <>
struct Arg<const char*> : detail::SimpleArg<std::string, jsval_to_std_string> {
  const char* get() const { return value.c_str(); }
};
template <typename A>
struct Arg<A, std::enable_if_t<std::is_same_v<A, int64_t> || std::is_same_v<A, long long>>>
    : detail::SimpleArg<int64_t, jsval_to_int64> {
  A get() const { return static_cast<A>(value); }
};
template <>
struct Arg<engine::Color3B> : detail::SimpleArg<engine::Color3B, jsval_to_color3b> {
  const engine::Color3B& get() const { return value; }
};
template <>
struct Arg<engine::Vec2> : detail::SimpleArg<engine::Vec2, jsval_to_vec2> {
  const engine::Vec2& get() const { return value; }
};
template <>
struct Arg<engine::Size> : detail::SimpleArg<engine::Size, jsval_to_size> {
  const engine::Size& get() const { return value; }
};
template <>
struct Arg<engine::Rect> : detail::SimpleArg<engine::Rect, jsval_to_rect> {
  const engine::Rect& get() const { return value; }
};
template <>
struct Arg<JS::HandleValue> {
  const JS::Value* location = nullptr;  // the argument's slot in the call (rooted by the call)
  ArgStatus convert(const CallSite&, JS::HandleValue v) {
    location = v.address();
    return ArgStatus::Ok;
  }
  JS::HandleValue get() const { return JS::HandleValue::fromMarkedLocation(location); }
};

// The native object of an object argument (U a bound class). Failure: "Invalid Native Object".
ArgStatus convertObjectArg(const CallSite& s, JS::HandleValue v, const TypeRecord* expected,
                           bool allowNull, void** canonicalOut);

template <typename U>
struct Arg<U*, std::enable_if_t<std::is_class_v<U>>> {
  U* value = nullptr;
  ArgStatus convert(const CallSite& s, JS::HandleValue v) {
    void* c = nullptr;
    ArgStatus st = convertObjectArg(s, v, typeRecordOf<std::remove_cv_t<U>>(), false, &c);
    if (st == ArgStatus::Ok) value = fromCanonical<std::remove_cv_t<U>>(c);
    return st;
  }
  U* get() const { return value; }
};
template <typename U>
struct Arg<Optional<U>> {
  Optional<U> value;
  ArgStatus convert(const CallSite& s, JS::HandleValue v) {
    void* c = nullptr;
    ArgStatus st = convertObjectArg(s, v, typeRecordOf<std::remove_cv_t<U>>(), true, &c);
    if (st == ArgStatus::Ok) value.value = c ? fromCanonical<std::remove_cv_t<U>>(c) : nullptr;
    return st;
  }
  Optional<U> get() const { return value; }
};

// Parameter type -> its converter (references and const dropped; const char* kept).
template <typename A>
using ArgOf = Arg<std::conditional_t<std::is_same_v<std::decay_t<A>, const char*>, const char*,
                                     std::remove_cv_t<std::remove_reference_t<A>>>>;

// ---------------------------------------------------------------------------------------------
// Result conversions
// ---------------------------------------------------------------------------------------------

// Integers that always fit a script integer: int32 and everything narrower.
template <typename I, std::enable_if_t<std::is_same_v<I, int32_t> || std::is_same_v<I, int16_t> ||
                                           std::is_same_v<I, int8_t> || std::is_same_v<I, uint16_t> ||
                                           std::is_same_v<I, uint8_t>,
                                       int> = 0>
inline bool toValue(JSContext*, I v, JS::MutableHandleValue out) {
  out.setInt32(v);
  return true;
}
inline bool toValue(JSContext*, uint32_t v, JS::MutableHandleValue out) {
  out.set(uint32_to_jsval(v));
  return true;
}
inline bool toValue(JSContext*, double v, JS::MutableHandleValue out) {
  out.set(double_to_jsval(v));
  return true;
}
inline bool toValue(JSContext*, float v, JS::MutableHandleValue out) {
  out.set(double_to_jsval(v));
  return true;
}
inline bool toValue(JSContext*, bool v, JS::MutableHandleValue out) {
  out.setBoolean(v);
  return true;
}
inline bool toValue(JSContext* cx, const std::string& v, JS::MutableHandleValue out) {
  return std_string_to_jsval(cx, v, out);
}
inline bool toValue(JSContext* cx, const char* v, JS::MutableHandleValue out) {
  return c_string_to_jsval(cx, v, out);
}
inline bool toValue(JSContext* cx, int64_t v, JS::MutableHandleValue out) {
  return int64_to_jsval(cx, v, out);
}
inline bool toValue(JSContext* cx, long long v, JS::MutableHandleValue out) {
  return int64_to_jsval(cx, static_cast<int64_t>(v), out);
}
inline bool toValue(JSContext* cx, const engine::Color3B& v, JS::MutableHandleValue out) {
  return color3b_to_jsval(cx, v, out);
}
inline bool toValue(JSContext* cx, const engine::Vec2& v, JS::MutableHandleValue out) {
  return vec2_to_jsval(cx, v, out);
}
inline bool toValue(JSContext* cx, const engine::Size& v, JS::MutableHandleValue out) {
  return size_to_jsval(cx, v, out);
}
inline bool toValue(JSContext* cx, const engine::Rect& v, JS::MutableHandleValue out) {
  return rect_to_jsval(cx, v, out);
}
inline bool toValue(JSContext*, const JS::Value& v, JS::MutableHandleValue out) {
  out.set(v);
  return true;
}
// A native object: its script object (get-or-create), null for nullptr. Fails only when no
// bound class fits (then null is returned too; nothing is raised).
template <typename U, std::enable_if_t<std::is_class_v<U>, int> = 0>
bool toValue(JSContext* cx, U* v, JS::MutableHandleValue out) {
  JSObject* obj = getOrCreateObject(cx, v);
  if (obj)
    out.setObject(*obj);
  else
    out.setNull();
  return !JS_IsExceptionPending(cx);
}

// ---------------------------------------------------------------------------------------------
// Calling machinery
// ---------------------------------------------------------------------------------------------

namespace detail {

template <typename F>
struct FnTraits;
template <typename R, typename... A>
struct FnTraits<R (*)(A...)> {
  using Result = R;
  using Args = std::tuple<A...>;
  using Class = void;
  static constexpr bool isMember = false;
};
template <typename R, typename C, typename... A>
struct FnTraits<R (C::*)(A...)> {
  using Result = R;
  using Args = std::tuple<A...>;
  using Class = C;
  static constexpr bool isMember = true;
};
template <typename R, typename C, typename... A>
struct FnTraits<R (C::*)(A...) const> : FnTraits<R (C::*)(A...)> {};

// JSContext* parameters are passed through and take no script argument.
template <typename A>
inline constexpr bool isContextParam = std::is_same_v<std::decay_t<A>, JSContext*>;

template <typename Tuple>
struct ScriptArity;
template <typename... A>
struct ScriptArity<std::tuple<A...>> {
  static constexpr unsigned value = (0u + ... + (isContextParam<A> ? 0u : 1u));
};
// For free functions bound as instance methods, the first parameter is the native object.
template <typename Tuple>
struct DropFirst;
template <typename First, typename... A>
struct DropFirst<std::tuple<First, A...>> {
  using type = std::tuple<A...>;
};
template <>
struct DropFirst<std::tuple<>> {  // only named by the unused branch for member functions
  using type = std::tuple<>;
};

template <typename A>
struct HeldOf {
  using type = ArgOf<A>;
};
template <>
struct HeldOf<JSContext*> {
  struct type {
    JSContext* cx = nullptr;
    JSContext* get() const { return cx; }
  };
};

template <typename Tuple>
struct HeldTuple;
template <typename... A>
struct HeldTuple<std::tuple<A...>> {
  using type = std::tuple<typename HeldOf<std::decay_t<A>>::type...>;
};

ArgStatus combine(ArgStatus a, ArgStatus b);
// Runs one conversion after an earlier one failed: the pending exception of the first failure
// is kept (the later conversion's own error is logged but not left pending).
template <typename H>
ArgStatus convertAfterFailure(const CallSite& s, H& held, JS::HandleValue v) {
  JS::AutoSaveExceptionState saved(s.cx);
  ArgStatus st = held.convert(s, v);
  saved.restore();
  return st;
}

template <typename... A, typename Held, size_t... I>
ArgStatus convertAll(const CallSite& s, Held& held, std::index_sequence<I...>) {
  ArgStatus status = ArgStatus::Ok;
  unsigned index = 0;
  auto one = [&](auto& h, auto tag) {
    using P = typename decltype(tag)::type;
    if constexpr (isContextParam<P>) {
      h.cx = s.cx;
    } else {
      JS::HandleValue v = s.args[index++];
      ArgStatus st = status == ArgStatus::Ok ? h.convert(s, v) : convertAfterFailure(s, h, v);
      status = combine(status, st);
    }
  };
  (one(std::get<I>(held), std::common_type<A>{}), ...);
  return status;
}

template <typename Tuple>
struct Converter;
template <typename... A>
struct Converter<std::tuple<A...>> {
  template <typename Held>
  static ArgStatus run(const CallSite& s, Held& held) {
    if constexpr (sizeof...(A) == 0)
      return ArgStatus::Ok;
    else
      return convertAll<A...>(s, held, std::index_sequence_for<A...>{});
  }
};

template <typename R, typename Call>
bool invokeAndReturn(JSContext* cx, const JS::CallArgs& args, Call&& call) {
  if constexpr (std::is_void_v<R>) {
    call();
    args.rval().setUndefined();
    return true;
  } else {
    return toValue(cx, call(), args.rval());
  }
}

// Calls Fn (member of T, or free function taking T* first) on `self` with converted args.
template <auto Fn, typename T>
struct Invoker {
  using Tr = FnTraits<decltype(Fn)>;
  using ScriptArgs =
      std::conditional_t<Tr::isMember, typename Tr::Args,
                         typename DropFirst<typename Tr::Args>::type>;
  static constexpr unsigned arity = ScriptArity<ScriptArgs>::value;

  // Returns Ok/Failed/Fatal from the conversions; on Ok the call was made and rval set (the
  // bool `ok` tells whether the result conversion worked).
  static ArgStatus run(const CallSite& s, T* self, bool* ok) {
    typename HeldTuple<ScriptArgs>::type held;
    ArgStatus st = Converter<ScriptArgs>::run(s, held);
    if (st != ArgStatus::Ok) return st;
    *ok = std::apply(
        [&](auto&... h) {
          return invokeAndReturn<typename Tr::Result>(s.cx, s.args, [&]() -> decltype(auto) {
            if constexpr (Tr::isMember)
              return (self->*Fn)(h.get()...);
            else
              return Fn(self, h.get()...);
          });
        },
        held);
    return ArgStatus::Ok;
  }
};

template <auto Fn>
struct StaticInvoker {
  using Tr = FnTraits<decltype(Fn)>;
  using ScriptArgs = typename Tr::Args;
  static constexpr unsigned arity = ScriptArity<ScriptArgs>::value;

  static ArgStatus run(const CallSite& s, bool* ok) {
    typename HeldTuple<ScriptArgs>::type held;
    ArgStatus st = Converter<ScriptArgs>::run(s, held);
    if (st != ArgStatus::Ok) return st;
    *ok = std::apply(
        [&](auto&... h) {
          return invokeAndReturn<typename Tr::Result>(
              s.cx, s.args, [&]() -> decltype(auto) { return Fn(h.get()...); });
        },
        held);
    return ArgStatus::Ok;
  }
};

// `this` of an instance call as object (boxing primitives), and its native of class T.
template <typename T>
inline T* thisNative(JSContext* cx, const JS::CallArgs& args, JS::MutableHandleObject self) {
  if (!args.computeThis(cx, self)) return nullptr;
  return nativeAs<T>(self);
}

}  // namespace detail

// The native object of class T of a hand-written instance native's `this`; null when there is
// none ("Invalid Native Object" raised) or `this` cannot be made an object (its error pending).
template <typename T>
T* thisNativeOf(const CallSite& site) {
  JS::RootedObject self(site.cx);
  if (!site.args.computeThis(site.cx, &self)) return nullptr;
  T* native = nativeAs<T>(self);
  if (!native) site.fail(kInvalidNativeObject);
  return native;
}

namespace detail {

template <typename T, typename = void>
struct HasAutorelease : std::false_type {};
template <typename T>
struct HasAutorelease<T, std::void_t<decltype(std::declval<T*>()->autorelease())>>
    : std::true_type {};

// Engine objects go to the autorelease pool; other natives made by the binding are never
// destroyed and stay referenced for the process.
template <typename T>
void autoreleaseOrKeep(T* native) {
  if constexpr (HasAutorelease<T>::value) native->autorelease();
  if constexpr (!std::is_base_of_v<Ref, T>) keepNative(canonicalPointer(native));
}

// Line number the error lines name for failures inside the template layer.
inline constexpr int kTemplateLine = 1;

}  // namespace detail

// Instance method: Fn is `R (T::*)(Args...)` (possibly a base's member) or `R (*)(T*, Args...)`.
template <typename T, auto Fn>
bool method(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  CallSite site{cx, args, typeRecordOf<T>(), detail::kTemplateLine};
  JS::RootedObject self(cx);
  T* native = detail::thisNative<T>(cx, args, &self);
  if (!native) return site.fail(kInvalidNativeObject);
  using Inv = detail::Invoker<Fn, T>;
  if (argc != Inv::arity) return raiseArgCount(cx, argc, Inv::arity);
  bool ok = false;
  ArgStatus st = Inv::run(site, native, &ok);
  if (st == ArgStatus::Fatal) return false;
  if (st == ArgStatus::Failed) return site.fail(kErrorProcessingArguments);
  return ok;
}

// Instance method with several accepted counts: the first Fn whose arity equals the count.
template <typename T, auto... Fns>
bool methodOverloads(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  CallSite site{cx, args, typeRecordOf<T>(), detail::kTemplateLine};
  JS::RootedObject self(cx);
  T* native = detail::thisNative<T>(cx, args, &self);
  if (!native) return site.fail(kInvalidNativeObject);
  bool matched = false, ok = false;
  ArgStatus st = ArgStatus::Ok;
  auto attempt = [&](auto inv) {
    using Inv = decltype(inv);
    if (matched || argc != Inv::arity) return;
    matched = true;
    st = Inv::run(site, native, &ok);
  };
  (attempt(detail::Invoker<Fns, T>{}), ...);
  if (!matched) return raiseArgCount(cx);
  if (st == ArgStatus::Fatal) return false;
  if (st == ArgStatus::Failed) {
    site.fail(kErrorProcessingArguments);  // its own two lines; the conversion's error is pending
    return raiseArgCount(cx);
  }
  return ok;
}

// Static method: Fn is `R (*)(Args...)`; T names the class for the error lines.
template <typename T, auto Fn>
bool staticMethod(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  using Inv = detail::StaticInvoker<Fn>;
  if (argc != Inv::arity) return raiseArgCount(cx);
  CallSite site{cx, args, typeRecordOf<T>(), detail::kTemplateLine};
  bool ok = false;
  ArgStatus st = Inv::run(site, &ok);
  if (st == ArgStatus::Fatal) return false;
  if (st == ArgStatus::Failed) return site.fail(kErrorProcessingArguments);
  return ok;
}

template <typename T, auto... Fns>
bool staticOverloads(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  CallSite site{cx, args, typeRecordOf<T>(), detail::kTemplateLine};
  bool matched = false, ok = false;
  ArgStatus st = ArgStatus::Ok;
  auto attempt = [&](auto inv) {
    using Inv = decltype(inv);
    if (matched || argc != Inv::arity) return;
    matched = true;
    st = Inv::run(site, &ok);
  };
  (attempt(detail::StaticInvoker<Fns>{}), ...);
  if (!matched) return raiseArgCount(cx);
  if (st == ArgStatus::Fatal) return false;
  if (st == ArgStatus::Failed) {
    site.fail(kErrorProcessingArguments);  // its own two lines; the conversion's error is pending
    return raiseArgCount(cx);
  }
  return ok;
}

// The "ctor" hook of class T.
template <typename T>
bool ctorHook(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedObject self(cx);
  if (!args.computeThis(cx, &self)) return false;
  TypeRecord* rec = typeRecordOf<T>();
  if (!isBoundObject(self)) {
    CallSite site{cx, args, rec, detail::kTemplateLine};
    return site.fail(kInvalidNativeObject);
  }
  T* native = NativeFactory<T>::create();
  link(cx, self, canonicalPointer(native), rec);
  detail::autoreleaseOrKeep(native);
  addRoot(cx, self, rec->nativeName, canonicalPointer(native));
  args.rval().setUndefined();
  return true;
}

// The tail of every constructor: autorelease an engine object, create the script object of T's
// class (with the prototype of `new.target` when constructing), make it the result, link, root
// under `rootName` (null: unnamed). Returns false (exception pending) on out-of-memory.
bool finishConstructImpl(JSContext* cx, const JS::CallArgs& args, void* canonical,
                         TypeRecord* record, const char* rootName);
template <typename T>
bool finishConstruct(JSContext* cx, const JS::CallArgs& args, T* native, const char* rootName) {
  detail::autoreleaseOrKeep(native);
  return finishConstructImpl(cx, args, canonicalPointer(native), typeRecordOf<T>(), rootName);
}

// Counted constructor: only the given argument counts (usually just 0).
template <typename T, unsigned... Counts>
bool countedConstructor(JSContext* cx, unsigned argc, JS::Value* vp) {
  static_assert(sizeof...(Counts) > 0, "name the accepted argument counts");
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (((argc != Counts) && ...)) {
    if constexpr (sizeof...(Counts) == 1)
      return raiseArgCount(cx, argc, (Counts + ...));
    else
      return raiseArgCount(cx);
  }
  T* native = NativeFactory<T>::create();
  return finishConstruct(cx, args, native, typeRecordOf<T>()->nativeName);
}

// Open constructor: any argument count, arguments ignored, rooted without a name.
template <typename T>
bool openConstructor(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  T* native = NativeFactory<T>::create();
  return finishConstruct(cx, args, native, nullptr);
}

// The constructor of classes that scripts do not construct with `new` (they use create
// functions): raises "this class has no script constructor".
bool noConstructor(JSContext* cx, unsigned argc, JS::Value* vp);

// The empty finalizer of a bound class.
template <typename T>
void emptyFinalize(JS::GCContext*, JSObject*) {}

// ---------------------------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------------------------

// Registers a class (JS_InitClass on `ns`), redefines the namespace property with `attrs`,
// gives the constructor the script-side `extend`, and enters the class in the type table with
// its parent prototype. Returns the prototype, or null (logged; the class is then missing).
JSObject* registerClassImpl(JSContext* cx, JS::HandleObject ns, const ClassSpec& names,
                            TypeRecord* record, TypeRecord* parent, JSNative constructor,
                            const JSFunctionSpec* methods, const JSFunctionSpec* statics,
                            unsigned attrs, JSFinalizeOp finalize);

// The same with a finalizer of the class's own (an empty function named after the class).
template <typename T, typename Parent = void>
JSObject* registerClassWithFinalizer(JSContext* cx, JS::HandleObject ns, const ClassSpec& names,
                                     JSNative constructor, const JSFunctionSpec* methods,
                                     const JSFunctionSpec* statics, JSFinalizeOp finalize,
                                     unsigned attrs = kClassPropertyAttrs) {
  TypeRecord* parent = nullptr;
  if constexpr (!std::is_void_v<Parent>) {
    static_assert(std::is_base_of_v<Parent, T>, "the parent class must be a native base");
    static_assert(std::is_base_of_v<Ref, T> == std::is_base_of_v<Ref, Parent>,
                  "parents are supported between engine objects only");
    parent = typeRecordOf<Parent>();
  }
  return registerClassImpl(cx, ns, names, typeRecordOf<T>(), parent, constructor, methods, statics,
                           attrs, finalize);
}

template <typename T, typename Parent = void>
JSObject* registerClass(JSContext* cx, JS::HandleObject ns, const ClassSpec& names,
                        JSNative constructor, const JSFunctionSpec* methods,
                        const JSFunctionSpec* statics, unsigned attrs = kClassPropertyAttrs) {
  return registerClassWithFinalizer<T, Parent>(cx, ns, names, constructor, methods, statics,
                                               emptyFinalize<T>, attrs);
}

// The registration tail of a class with named natives: registers it (registerClassWithFinalizer)
// and publishes its class record and prototype through `classOut` and `prototypeOut` (the
// class's globals jsb_<Class>_class and jsb_<Class>_prototype; either may be null). False when
// the class could not be made (logged; it is then missing).
template <typename T, typename Parent = void>
bool registerNamedClass(JSContext* cx, JS::HandleObject ns, const ClassSpec& names, JSNative constructor,
                        const JSFunctionSpec* methods, const JSFunctionSpec* statics, JSFinalizeOp finalize,
                        JSClass** classOut, JS::PersistentRootedObject** prototypeOut,
                        unsigned attrs = kClassPropertyAttrs) {
  if (!registerClassWithFinalizer<T, Parent>(cx, ns, names, constructor, methods, statics, finalize, attrs))
    return false;
  TypeRecord* record = typeRecordOf<T>();
  if (classOut) *classOut = &record->jsClass;
  if (prototypeOut) *prototypeOut = record->proto;
  return true;
}

// Finds the object property `name` of `global`, or creates a plain object there when the
// property is exactly undefined (a namespace made earlier is reused). Null on failure.
JSObject* findOrCreateNamespace(JSContext* cx, JS::HandleObject global, const char* name);

// [SECTION] Methods added to a class registered elsewhere -----------------------------------
//
// The one way to give a bound class script methods after its registration (delegates and data
// sources, create functions, the render mode of the engine's classes):
//
//   static const JSFunctionSpec fns[] = {JSB_ADDED("setDelegate", setDelegate, 1), JS_FS_END};
//   jsb::addMethods<MenuItem>(cx, "MenuItem", fns, nullptr, jsb::AddedAs::HandWritten);
//
// `methods` go on the class's prototype, `statics` on its constructor (either may be null).
// The class must be registered in the running host; otherwise nothing is added and one line
// "jsb: <className> is not registered; its <first method> and the rest are missing" is logged.
enum class AddedAs {
  // Read-only and permanent, not enumerable (the entries' own flags are not used): the
  // hand-written additions (setDelegate, setDataSource, create).
  HandWritten,
  // With the entries' own flags, like the class's method table (JSB_METHOD: permanent and
  // enumerable), and only where the object has no own property of that name yet.
  TableEntryUnlessDefined,
};
bool addMethods(JSContext* cx, TypeRecord* record, const char* className, const JSFunctionSpec* methods,
                const JSFunctionSpec* statics, AddedAs how);
template <typename T>
bool addMethods(JSContext* cx, const char* className, const JSFunctionSpec* methods, const JSFunctionSpec* statics,
                AddedAs how) {
  return addMethods(cx, typeRecordOf<T>(), className, methods, statics, how);
}

}  // namespace engine::jsb

// Table entries (flags permanent | enumerable).
#define JSB_METHOD(name, T, fn, nargs) \
  JS_FN(name, (::engine::jsb::method<T, fn>), nargs, ::engine::jsb::kMethodFlags)
#define JSB_METHOD_OVERLOADS(name, T, nargs, ...) \
  JS_FN(name, (::engine::jsb::methodOverloads<T, __VA_ARGS__>), nargs, ::engine::jsb::kMethodFlags)
#define JSB_STATIC(name, T, fn, nargs) \
  JS_FN(name, (::engine::jsb::staticMethod<T, fn>), nargs, ::engine::jsb::kMethodFlags)
#define JSB_STATIC_OVERLOADS(name, T, nargs, ...) \
  JS_FN(name, (::engine::jsb::staticOverloads<T, __VA_ARGS__>), nargs, ::engine::jsb::kMethodFlags)
#define JSB_CTOR_HOOK(T) JS_FN("ctor", (::engine::jsb::ctorHook<T>), 0, ::engine::jsb::kMethodFlags)
#define JSB_NATIVE(name, native, nargs) JS_FN(name, native, nargs, ::engine::jsb::kMethodFlags)
// An entry of methods added with AddedAs::HandWritten (the attributes are addMethods's).
#define JSB_ADDED(name, native, nargs) JS_FN(name, native, nargs, 0)

// Named native functions, one line each: js_<binding>_<Class>_<name> (see the pattern at the top).
#define JSB_DEFINE_NATIVE_(binding, Class, name, call)                                              \
  bool js_##binding##_##Class##_##name(JSContext* cx, unsigned argc, JS::Value* vp) { \
    return call(cx, argc, vp);                                                                     \
  }
#define JSB_DEFINE_METHOD(binding, Class, name, ...) \
  JSB_DEFINE_NATIVE_(binding, Class, name, (::engine::jsb::method<Class, __VA_ARGS__>))
#define JSB_DEFINE_METHOD_OVERLOADS(binding, Class, name, ...) \
  JSB_DEFINE_NATIVE_(binding, Class, name, (::engine::jsb::methodOverloads<Class, __VA_ARGS__>))
#define JSB_DEFINE_STATIC(binding, Class, name, ...) \
  JSB_DEFINE_NATIVE_(binding, Class, name, (::engine::jsb::staticMethod<Class, __VA_ARGS__>))
#define JSB_DEFINE_STATIC_OVERLOADS(binding, Class, name, ...) \
  JSB_DEFINE_NATIVE_(binding, Class, name, (::engine::jsb::staticOverloads<Class, __VA_ARGS__>))
#define JSB_DEFINE_CTOR_HOOK(binding, Class) \
  JSB_DEFINE_NATIVE_(binding, Class, ctor, (::engine::jsb::ctorHook<Class>))
// The constructor: a counted or open constructor template of this file, or a native function.
#define JSB_DEFINE_CONSTRUCTOR(binding, Class, ...) JSB_DEFINE_NATIVE_(binding, Class, constructor, (__VA_ARGS__))
#define JSB_DEFINE_FINALIZE(binding, Class)                                              \
  void js_##binding##_##Class##_finalize(JS::GCContext* gcx, JSObject* obj) { \
    ::engine::jsb::emptyFinalize<Class>(gcx, obj);                                       \
  }

// A class's methods listed once (the example at the top). A list macro names every method of
// the class, in table order, one line each: X(b, C, kind, script name, declared argument count,
// native function(s)), passing the binding and class names it is given on to the generator X.
// The kinds are those of the JSB_DEFINE_* lines: METHOD, METHOD_OVERLOADS and CTOR_HOOK go on
// the prototype, STATIC and STATIC_OVERLOADS on the constructor; every entry is permanent and
// enumerable (JSB_NATIVE), its script name the name pasted into its native function's name.
// The script name of a CTOR_HOOK line is "ctor".
#define JSB_DEFINE_LISTED(binding, Class, LIST) LIST(JSB_LISTED_DEFINE_, binding, Class)
#define JSB_LISTED_METHODS(binding, Class, LIST) LIST(JSB_LISTED_PROTOTYPE_ENTRY_, binding, Class)
#define JSB_LISTED_STATICS(binding, Class, LIST) LIST(JSB_LISTED_CONSTRUCTOR_ENTRY_, binding, Class)

// The generators (the count is always present, so every kind has at least one argument after
// the name).
#define JSB_LISTED_DEFINE_(b, C, kind, name, ...) JSB_LISTED_DEFINE_##kind##_(b, C, name, __VA_ARGS__)
#define JSB_LISTED_DEFINE_METHOD_(b, C, name, nargs, ...) JSB_DEFINE_METHOD(b, C, name, __VA_ARGS__)
#define JSB_LISTED_DEFINE_METHOD_OVERLOADS_(b, C, name, nargs, ...) \
  JSB_DEFINE_METHOD_OVERLOADS(b, C, name, __VA_ARGS__)
#define JSB_LISTED_DEFINE_STATIC_(b, C, name, nargs, ...) JSB_DEFINE_STATIC(b, C, name, __VA_ARGS__)
#define JSB_LISTED_DEFINE_STATIC_OVERLOADS_(b, C, name, nargs, ...) \
  JSB_DEFINE_STATIC_OVERLOADS(b, C, name, __VA_ARGS__)
#define JSB_LISTED_DEFINE_CTOR_HOOK_(b, C, name, nargs) JSB_DEFINE_CTOR_HOOK(b, C)

#define JSB_LISTED_ENTRY_(b, C, name, nargs) JSB_NATIVE(#name, js_##b##_##C##_##name, nargs),
#define JSB_LISTED_SKIP_(...)
#define JSB_LISTED_PROTOTYPE_ENTRY_(b, C, kind, name, ...) JSB_LISTED_PROTOTYPE_##kind##_(b, C, name, __VA_ARGS__)
#define JSB_LISTED_PROTOTYPE_METHOD_(b, C, name, nargs, ...) JSB_LISTED_ENTRY_(b, C, name, nargs)
#define JSB_LISTED_PROTOTYPE_METHOD_OVERLOADS_(b, C, name, nargs, ...) JSB_LISTED_ENTRY_(b, C, name, nargs)
#define JSB_LISTED_PROTOTYPE_CTOR_HOOK_(b, C, name, nargs) JSB_LISTED_ENTRY_(b, C, name, nargs)
#define JSB_LISTED_PROTOTYPE_STATIC_ JSB_LISTED_SKIP_
#define JSB_LISTED_PROTOTYPE_STATIC_OVERLOADS_ JSB_LISTED_SKIP_
#define JSB_LISTED_CONSTRUCTOR_ENTRY_(b, C, kind, name, ...) JSB_LISTED_CONSTRUCTOR_##kind##_(b, C, name, __VA_ARGS__)
#define JSB_LISTED_CONSTRUCTOR_METHOD_ JSB_LISTED_SKIP_
#define JSB_LISTED_CONSTRUCTOR_METHOD_OVERLOADS_ JSB_LISTED_SKIP_
#define JSB_LISTED_CONSTRUCTOR_CTOR_HOOK_ JSB_LISTED_SKIP_
#define JSB_LISTED_CONSTRUCTOR_STATIC_(b, C, name, nargs, ...) JSB_LISTED_ENTRY_(b, C, name, nargs)
#define JSB_LISTED_CONSTRUCTOR_STATIC_OVERLOADS_(b, C, name, nargs, ...) JSB_LISTED_ENTRY_(b, C, name, nargs)
