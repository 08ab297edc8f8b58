// The script binding layer's tables: the type table (native class -> class record, prototype,
// parent prototype), the proxy table (native object <-> script object), the root registry
// (named and unnamed persistent roots) and the get-or-create lookup of the script object of a
// native object. Also the two "jsb: ERROR" log lines and the error raising every binding uses.
//
// How the pieces fit:
// - Every bound class has one TypeRecord (static storage, one per native type). Registration
//   (ClassBinding.h) fills its JSClass and enters its prototype; the record then lives for the
//   process, the prototype until the script host shuts down.
// - A script object of a bound class keeps its native object in reserved slot 0 and the native's
//   TypeRecord in slot 1, so a method finds its native object without a table lookup. The proxy
//   table maps the other way (native -> script object) and holds the script object weakly: the
//   object is kept alive by a root of the root registry, which every creation path adds.
// - Natives derived from engine::Ref are unlinked automatically when they are destroyed (the
//   script host installs the Ref destroy listener): the slots are cleared and the roots owned by
//   the native are dropped, so a later call through the old script object fails with "Invalid
//   Native Object". Natives that are NOT Refs (the managers) must call
//   engine::jsb::nativeDestroyed(ptr) from their destructor if a script object may exist.
// - Pointers are "canonical": a Ref-derived native is keyed by its engine::Ref* base, any other
//   native by its own address (see canonicalPointer()).
//
// Thread safety: GL thread only (the thread that started the script host).
#pragma once

#include <jsapi.h>
#include <js/Class.h>
#include <js/Object.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

#include "engine/base/Ref.h"

namespace engine::jsb {

// ---------------------------------------------------------------------------------------------
// Error lines and raised errors
// ---------------------------------------------------------------------------------------------

// Writes the binding layer's two log lines to the engine log:
//   "jsb: ERROR: File %s: Line: %d, Function: %s"  then  `message`.
void logError(const char* file, int line, const char* function, const char* message);

// The binding layer's error path: the two log lines, then `message` raised as a script error
// unless an exception is already pending. Always returns false, so a native can
// `return jsb::fail(cx, ...);`.
bool fail(JSContext* cx, const char* file, int line, const char* function, const char* message);

// Raises `message` (JS_ReportErrorUTF8, replacing any pending exception); returns false.
// Used for the argument-count errors, which write no log lines.
bool raise(JSContext* cx, const char* message);
// Raises "wrong number of arguments: %d, was expecting %d".
bool raiseArgCount(JSContext* cx, unsigned given, unsigned expected);
// Raises "wrong number of arguments".
bool raiseArgCount(JSContext* cx);

inline constexpr const char kInvalidNativeObject[] = "Invalid Native Object";
inline constexpr const char kErrorProcessingArguments[] = "Error processing arguments";

// ---------------------------------------------------------------------------------------------
// Type table
// ---------------------------------------------------------------------------------------------

// Flag bit set in the JSClass of every bound class: an object whose class has it keeps its
// native object in reserved slots 0 and 1.
inline constexpr uint32_t kBoundClassFlag = JSCLASS_USERBIT1;
inline constexpr uint32_t kNativeSlot = 0;
inline constexpr uint32_t kTypeSlot = 1;

struct TypeRecord {
  JSClass jsClass{};         // the class record (name = script name, two reserved slots)
  JSClassOps classOps{};     // only the finalizer is set
  const std::type_info* type = nullptr;
  bool isRef = false;        // native derives from engine::Ref
  // Names used by error lines and roots (static strings given at registration).
  const char* scriptName = nullptr;      // "Math"
  const char* nativeName = nullptr;      // "ZynMath": the root name of "ctor" and constructor
  const char* sourceFile = nullptr;      // "shared/extendtojsbinding": file of the error lines
  const char* functionPrefix = nullptr;  // "js_extendtojsbinding_ZynMath_": + method name
  TypeRecord* parent = nullptr;          // parent class record (the parent prototype's)
  int depth = 0;                         // 0 without parent
  // Ref natives only: is this Ref an instance of the record's native class (dynamic_cast)?
  bool (*isInstance)(Ref*) = nullptr;
  // The prototype, parent prototype and constructor: allocated at the first registration and
  // kept for the process (pointers to them stay valid); they hold objects only while the class
  // is registered in the running script host (uninitialised before and after).
  JS::PersistentRootedObject* proto = nullptr;
  JS::PersistentRootedObject* parentProto = nullptr;
  JS::PersistentRootedObject* constructor = nullptr;

  bool isRegistered() const { return proto && proto->initialized(); }
  bool isA(const TypeRecord* base) const {
    for (const TypeRecord* r = this; r; r = r->parent)
      if (r == base) return true;
    return false;
  }
};

// The record of native class T (created on first use, registered or not).
// Records are never destroyed (engine objects may die during process exit and look them up).
template <typename T>
TypeRecord* typeRecordOf() {
  static TypeRecord* record = [] {
    auto* r = new TypeRecord();
    r->type = &typeid(T);
    if constexpr (std::is_base_of_v<Ref, T>) {
      r->isRef = true;
      if constexpr (std::is_polymorphic_v<T>)
        r->isInstance = [](Ref* p) { return dynamic_cast<T*>(p) != nullptr; };
    }
    return r;
  }();
  return record;
}

// The registered record of T, or null when T is not registered in the running host.
template <typename T>
TypeRecord* findType() {
  TypeRecord* r = typeRecordOf<T>();
  return r->isRegistered() ? r : nullptr;
}

// Prototype of the registered class T (null when not registered). Later registrations read
// their parent prototypes here (e.g. prototypeOf<engine::Sprite>()).
template <typename T>
JSObject* prototypeOf() {
  TypeRecord* r = findType<T>();
  return r ? r->proto->get() : nullptr;
}

// Called by registration: enters `record` in the type table (the registry of the running host).
void enterType(TypeRecord* record);
// The registered record whose native class is exactly `type`, or null.
TypeRecord* findTypeById(const std::type_info& type);
// The record of the most derived registered class of a Ref native (exact dynamic type first,
// else the deepest registered class it is an instance of). Null when none fits.
TypeRecord* mostDerivedType(Ref* native);
// The record of the bound class of a script object (null for any other object).
TypeRecord* typeOfClass(const JSClass* clasp);

// ---------------------------------------------------------------------------------------------
// Canonical pointers
// ---------------------------------------------------------------------------------------------

template <typename T>
void* canonicalPointer(T* p) {
  if constexpr (std::is_base_of_v<Ref, T>)
    return static_cast<void*>(static_cast<Ref*>(p));
  else
    return static_cast<void*>(const_cast<std::remove_cv_t<T>*>(p));
}

namespace detail {
template <typename T, typename = void>
struct StaticDowncast : std::false_type {};
template <typename T>
struct StaticDowncast<T, std::void_t<decltype(static_cast<T*>(std::declval<Ref*>()))>>
    : std::true_type {};
}  // namespace detail

// Back from a canonical pointer whose record `isA` T's record.
template <typename T>
T* fromCanonical(void* p) {
  if constexpr (std::is_base_of_v<Ref, T>) {
    if constexpr (detail::StaticDowncast<T>::value)
      return static_cast<T*>(static_cast<Ref*>(p));
    else
      return dynamic_cast<T*>(static_cast<Ref*>(p));
  } else {
    return static_cast<T*>(p);
  }
}

// ---------------------------------------------------------------------------------------------
// Proxy table
// ---------------------------------------------------------------------------------------------

// True when `obj` is an object of a bound class (it can hold a native object).
inline bool isBoundObject(JSObject* obj) {
  return obj && (JS::GetClass(obj)->flags & kBoundClassFlag);
}

// The native object of `obj` as canonical pointer, with its record; null when `obj` is not a
// bound object or has no native object (never linked, or the native was destroyed).
inline void* nativeOf(JSObject* obj, TypeRecord** recordOut = nullptr) {
  if (!isBoundObject(obj)) return nullptr;
  JS::Value t = JS::GetReservedSlot(obj, kTypeSlot);
  if (!t.isDouble()) return nullptr;  // private values are stored as doubles
  if (recordOut) *recordOut = static_cast<TypeRecord*>(t.toPrivate());
  return JS::GetReservedSlot(obj, kNativeSlot).toPrivate();
}

// The native object of `obj` as a T* when the linked native is a T (its record is T's record or
// derives from it); null otherwise (plain object, no native, a native of another class).
template <typename T>
T* nativeAs(JSObject* obj) {
  TypeRecord* rec = nullptr;
  void* p = nativeOf(obj, &rec);
  if (!p || !rec->isA(typeRecordOf<T>())) return nullptr;
  return fromCanonical<T>(p);
}

// Links `obj` (a bound object) and the native `canonical` of class `record`, both ways. An
// earlier link of either side is undone first. No root is added (see addRoot). Returns false
// (nothing changed) when `obj` is not a bound object.
bool link(JSContext* cx, JS::HandleObject obj, void* canonical, TypeRecord* record);
template <typename T>
bool link(JSContext* cx, JS::HandleObject obj, T* native) {
  return link(cx, obj, canonicalPointer(native), typeRecordOf<T>());
}

// The script object linked to a native object, or null. Does not create one.
JSObject* findObject(const void* canonical);
template <typename T>
JSObject* findObjectFor(T* native) {
  return native ? findObject(canonicalPointer(native)) : nullptr;
}

// Undoes the link of a native object (if any) and drops the roots it owns. Safe to call at any
// time, also without a running script host. Ref natives do this automatically on destruction.
void nativeDestroyed(const void* canonical);

// Creates a script object of class `record` (its JSClass and prototype) for `canonical`, links
// the two and roots the object (owned by the native, name = record->nativeName). Null on failure
// with an exception pending.
JSObject* createObjectFor(JSContext* cx, void* canonical, TypeRecord* record);

// Get-or-create: the script object of `native`; made with the class of the most derived
// registered class when there is none yet. Null when `native` is null or no class fits.
JSObject* getOrCreateObject(JSContext* cx, Ref* native);
template <typename T>
JSObject* getOrCreateObject(JSContext* cx, T* native) {
  if (!native) return nullptr;
  if constexpr (std::is_base_of_v<Ref, T>) {
    return getOrCreateObject(cx, static_cast<Ref*>(native));
  } else {
    void* c = canonicalPointer(native);
    TypeRecord* rec = findType<T>();
    JSObject* existing = findObject(c);
    if (existing) {
      TypeRecord* linked = nullptr;
      if (nativeOf(existing, &linked) && linked->isA(typeRecordOf<T>())) return existing;
    }
    return rec ? createObjectFor(cx, c, rec) : nullptr;
  }
}
// Same with an explicit class (e.g. a native made by a script create that must get a given
// script class even though its dynamic type is registered differently).
JSObject* getOrCreateObjectAs(JSContext* cx, void* canonical, TypeRecord* record);

// Keeps a native object that the binding made and never destroys (non-engine objects made by a
// "ctor" hook or constructor) referenced for the life of the process.
void keepNative(const void* native);

// Number of linked native objects (tests).
size_t proxyCount();

// ---------------------------------------------------------------------------------------------
// Root registry
// ---------------------------------------------------------------------------------------------

using RootId = uint64_t;

// Adds a persistent root on `obj`, named (`name` a static string, e.g. "ZynMath") or unnamed
// (null). When `owner` (a canonical native pointer) is given, the root is dropped when that
// native is destroyed (nativeDestroyed). Returns the root's id (never 0).
RootId addRoot(JSContext* cx, JS::HandleObject obj, const char* name, const void* owner);
void removeRoot(RootId id);
void removeRootsOf(const void* owner);
// The rooted object of a root (null when the root is gone).
JSObject* rootedObject(RootId id);
// The first root owned by `owner` with the name `name` that holds `obj`; 0 when none.
RootId findRoot(const void* owner, const char* name, JSObject* obj);
// Roots in the registry (all, or those named `name`; pass "" for the unnamed ones).
size_t rootCount(const char* name = nullptr);

// ---------------------------------------------------------------------------------------------
// Weak references to script objects held by native code
// ---------------------------------------------------------------------------------------------

// A reference to a script object that does not keep it alive and never dangles: it follows the
// object when the GC moves it and reads null once the object was collected. This is the safe
// way for native code (delegates, wrappers) to keep a script object that "the scripts keep
// reachable". Create and use on the GL thread while the script host runs.
class WeakObjectRef {
 public:
  WeakObjectRef() = default;
  explicit WeakObjectRef(JSObject* obj) { reset(obj); }
  ~WeakObjectRef();
  WeakObjectRef(const WeakObjectRef&) = delete;
  WeakObjectRef& operator=(const WeakObjectRef&) = delete;

  void reset(JSObject* obj = nullptr);
  JSObject* get() const;
  explicit operator bool() const { return get() != nullptr; }

 private:
  struct Cell;
  Cell* m_pCell = nullptr;
};

}  // namespace engine::jsb
