/*
 * Turns native classes into script classes on the JS engine, and does the non-template work behind
 * the calling templates. Registration fills a TypeRecord, builds the prototype and constructor
 * from it and enters the record in the type table. Constructors and object arguments then rely on
 * that record to create script objects and to check which native object stands behind them. A
 * parent must therefore be registered before its children, and a class before methods are added to
 * it. Conversion failures reach scripts through CallSite, which names the function being called.
 */
#include "engine/script/ClassBinding.h"

#include <js/PropertyAndElement.h>
#include <jsfriendapi.h>

#include <string>

#include "engine/base/Log.h"
#include "engine/script/ScriptBindingInternal.h"
#include "engine/script/ScriptHost.h"

namespace engine::jsb {

namespace {
constexpr const char kLayerFile[] = "engine/script/ClassBinding";
}

// [SECTION] Call sites ------------------------------------------------------------------------

std::string CallSite::functionName() const {
  // The name comes from the function object being called, so one template serves every method:
  // prefix "js_mygame_Counter_" and callee "add" give "js_mygame_Counter_add". A callee without a
  // name leaves the prefix alone.
  std::string name = record && record->functionPrefix ? record->functionPrefix : "";
  JSObject& callee = args.callee();
  if (JSFunction* fn = JS_GetObjectFunction(&callee)) {
    if (JSString* id = JS_GetFunctionId(fn)) {
      JS::RootedString rid(cx, id);
      if (JS::UniqueChars utf8 = JS_EncodeStringToUTF8(cx, rid)) name += utf8.get();
    }
  }
  return name;
}

bool CallSite::fail(const char* message) const {
  const char* file = record && record->sourceFile ? record->sourceFile : kLayerFile;
  return jsb::fail(cx, file, line, functionName().c_str(), message);
}

// [SECTION] Arguments -------------------------------------------------------------------------

namespace detail {
// The worse status wins whatever the order, so a Failed first argument and a Fatal second one give
// Fatal. The callers then return false at once instead of adding the "Error processing arguments"
// lines.
ArgStatus combine(ArgStatus a, ArgStatus b) {
  if (a == ArgStatus::Fatal || b == ArgStatus::Fatal) return ArgStatus::Fatal;
  if (a == ArgStatus::Failed || b == ArgStatus::Failed) return ArgStatus::Failed;
  return ArgStatus::Ok;
}
}  // namespace detail

ArgStatus convertObjectArg(const CallSite& s, JS::HandleValue v, const TypeRecord* expected,
                           bool allowNull, void** canonicalOut) {
  *canonicalOut = nullptr;
  // Ok with a null output is how an Optional argument reports null or undefined. When null is not
  // allowed, the same values fall through to the missing-native failure below.
  if (allowNull && v.isNullOrUndefined()) return ArgStatus::Ok;
  JSObject* obj = nullptr;
  if (v.isObject()) {
    obj = &v.toObject();
  } else if (!v.isNullOrUndefined()) {
    // A primitive becomes its wrapper object, which has no native object.
    JS::RootedObject boxed(s.cx);
    // A failed conversion returns Fatal without calling fail(), because the engine has already
    // raised its own error.
    if (!JS_ValueToObject(s.cx, v, &boxed)) return ArgStatus::Fatal;
    obj = boxed;
  }
  TypeRecord* linked = nullptr;
  void* native = obj ? nativeOf(obj, &linked) : nullptr;
  // The record found through the object is tested, not the expected one, so the object's actual
  // class decides. It is read only once a native has been found.
  if (!native || !linked->isA(expected)) {
    s.fail(kInvalidNativeObject);
    return ArgStatus::Fatal;
  }
  *canonicalOut = native;
  return ArgStatus::Ok;
}

// [SECTION] Constructors ----------------------------------------------------------------------

bool finishConstructImpl(JSContext* cx, const JS::CallArgs& args, void* canonical,
                         TypeRecord* record, const char* rootName) {
  if (!record->isRegistered()) {
    JS_ReportErrorUTF8(cx, "%s is not registered", record->scriptName ? record->scriptName : "class");
    return false;
  }
  JS::RootedObject obj(cx);
  if (args.isConstructing()) {
    // Honour new.target so that script classes deriving with `class ... extends` keep their
    // own prototype.
    obj = JS_NewObjectForConstructor(cx, &record->jsClass, args);
  } else {
    // A plain call without `new` has no new.target to take a prototype from, so the registered one
    // is used.
    JS::RootedObject proto(cx, record->proto->get());
    obj = JS_NewObjectWithGivenProto(cx, &record->jsClass, proto);
  }
  if (!obj) return false;
  args.rval().setObject(*obj);
  link(cx, obj, canonical, record);
  addRoot(cx, obj, rootName, canonical);
  return true;
}

bool noConstructor(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS_ReportErrorUTF8(cx, "this class has no script constructor");
  return false;
}

// [SECTION] Registration ----------------------------------------------------------------------

JSObject* registerClassImpl(JSContext* cx, JS::HandleObject ns, const ClassSpec& names,
                            TypeRecord* record, TypeRecord* parent, JSNative constructor,
                            const JSFunctionSpec* methods, const JSFunctionSpec* statics,
                            unsigned attrs, JSFinalizeOp finalize) {
  // The class record: the script name, two reserved slots, only the (empty) finalizer.
  record->scriptName = names.scriptName;
  // The name pointers are kept, not copied, so the strings must live as long as the class; string
  // literals do.
  record->nativeName = names.nativeName;
  record->sourceFile = names.sourceFile;
  record->functionPrefix = names.functionPrefix;
  record->classOps = JSClassOps{};
  record->classOps.finalize = finalize;
  record->jsClass.name = names.scriptName;
  // Background finalizing lets the engine run the finalizer off the main thread, so a finalizer
  // passed in here must not touch GL-thread state or script objects.
  record->jsClass.flags =
      JSCLASS_HAS_RESERVED_SLOTS(2) | kBoundClassFlag | JSCLASS_BACKGROUND_FINALIZE;
  // The class points into its own record, so the record must stay at the same address while the
  // class is in use.
  record->jsClass.cOps = &record->classOps;

  JS::RootedObject parentProto(cx);
  if (parent) {
    if (parent->isRegistered()) {
      parentProto = parent->proto->get();
    } else {
      engine::log("jsb: parent class of %s is not registered; registered without parent",
                  names.scriptName);
      // Clearing the parent keeps the record consistent with the null parent prototype: it is
      // entered with no parent and depth 0.
      parent = nullptr;
    }
  }

  JS::RootedObject proto(cx, JS_InitClass(cx, ns, parentProto, &record->jsClass, constructor, 0,
                                          nullptr, methods, nullptr, statics));
  if (!proto) {
    engine::log("jsb: registering class %s failed", names.scriptName);
    if (JS_IsExceptionPending(cx)) ScriptHost::getInstance()->reportPendingException();
    return nullptr;
  }

  // The namespace property: redefined with the requested attributes.
  JS::RootedValue ctorValue(cx);
  if (!JS_GetProperty(cx, ns, names.scriptName, &ctorValue) ||
      !JS_DefineProperty(cx, ns, names.scriptName, ctorValue, attrs)) {
    engine::log("jsb: setting the attributes of %s failed", names.scriptName);
    JS_ClearPendingException(cx);
  }

  // The script-side class extension.
  JS::RootedObject ctorObj(cx, ctorValue.isObject() ? &ctorValue.toObject() : nullptr);
  // If reading the property failed, there is no constructor object: `extend` is skipped, a null
  // constructor is stored, and addMethods will later refuse the class.
  if (ctorObj) {
    JS::RootedObject extend(cx, ScriptHost::getInstance()->extendFunction());
    if (extend) JS_DefineProperty(cx, ctorObj, "extend", extend, 0);
  }

  // The type table entry.
  if (!record->proto) {
    // The holders are allocated once and reused when the class is registered again, so a prototype
    // pointer published by registerNamedClass stays valid.
    record->proto = new JS::PersistentRootedObject();
    record->parentProto = new JS::PersistentRootedObject();
    record->constructor = new JS::PersistentRootedObject();
  }
  // A persistent root may be initialised only while it is unregistered, so a repeated registration
  // has to reset it first.
  record->proto->reset();
  record->parentProto->reset();
  record->constructor->reset();
  record->proto->init(cx, proto.get());
  record->parentProto->init(cx, parentProto.get());
  record->constructor->init(cx, ctorObj.get());
  record->parent = parent;
  // Depth counts the steps to the topmost class: 0 without a parent, 1 for its child, 2 for a
  // grandchild.
  record->depth = parent ? parent->depth + 1 : 0;
  enterType(record);
  return proto;
}

JSObject* findOrCreateNamespace(JSContext* cx, JS::HandleObject global, const char* name) {
  JS::RootedValue v(cx);
  if (!JS_GetProperty(cx, global, name, &v)) return nullptr;
  JS::RootedObject ns(cx);
  // Only undefined creates a namespace. A null property converts to a null object, so the result
  // is null with no exception raised.
  if (v.isUndefined()) {
    ns = JS_NewPlainObject(cx);
    if (!ns) return nullptr;
    JS::RootedValue nsValue(cx, JS::ObjectValue(*ns));
    if (!JS_SetProperty(cx, global, name, nsValue)) return nullptr;
  } else if (!JS_ValueToObject(cx, v, &ns)) {
    return nullptr;
  }
  return ns;
}

namespace {

bool addTo(JSContext* cx, JS::HandleObject target, const char* className, const JSFunctionSpec* fns, AddedAs how) {
  bool ok = true;
  // A null table adds nothing. One failing entry clears its exception and the loop goes on, so the
  // remaining methods are still defined.
  for (const JSFunctionSpec* f = fns; f && f->name.string(); ++f) {
    const char* name = f->name.string();
    if (how == AddedAs::TableEntryUnlessDefined) {
      bool has = false;
      // Only own properties count, so a method inherited from a parent prototype does not stop the
      // entry from being defined here.
      if (!JS_HasOwnProperty(cx, target, name, &has)) {
        JS_ClearPendingException(cx);
        ok = false;
        continue;
      }
      if (has) continue;
    }
    const unsigned attrs = how == AddedAs::HandWritten ? JSPROP_READONLY | JSPROP_PERMANENT : f->flags;
    if (!JS_DefineFunction(cx, target, name, f->call.op, f->nargs, attrs)) {
      JS_ClearPendingException(cx);
      engine::log("jsb: cannot define %s.%s", className, name);
      ok = false;
    }
  }
  return ok;
}

}  // namespace

bool addMethods(JSContext* cx, TypeRecord* record, const char* className, const JSFunctionSpec* methods,
                const JSFunctionSpec* statics, AddedAs how) {
  JSObject* ctor = record && record->isRegistered() ? record->constructor->get() : nullptr;
  if (!ctor) {
    const JSFunctionSpec* first = methods && methods->name.string() ? methods : statics;
    engine::log("jsb: %s is not registered; its %s and the rest are missing", className,
                first && first->name.string() ? first->name.string() : "methods");
    return false;
  }
  JS::RootedObject proto(cx, record->proto->get());
  JS::RootedObject constructor(cx, ctor);
  // Both calls are made before their results are combined, so a failure on the prototype does not
  // keep the statics from being added.
  const bool onProto = addTo(cx, proto, className, methods, how);
  const bool onCtor = addTo(cx, constructor, className, statics, how);
  return onProto && onCtor;
}

// [SECTION] Bootstrap support -----------------------------------------------------------------

namespace internal {

bool newInstanceForPrototype(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (argc < 1 || !args[0].isObject()) {
    JS_ReportErrorUTF8(cx, "extend: the prototype must be an object");
    return false;
  }
  JS::RootedObject proto(cx, &args[0].toObject());
  JS::RootedObject walk(cx, proto);
  const JSClass* clasp = nullptr;
  // Script subclasses put plain prototypes in front of the bound one, so the walk climbs to the
  // nearest object of a bound class. The new object then has that class and its reserved slots,
  // but no native is linked here.
  while (walk) {
    if (TypeRecord* rec = typeOfClass(JS::GetClass(walk))) {
      clasp = &rec->jsClass;
      break;
    }
    if (!JS_GetPrototype(cx, walk, &walk)) return false;
  }
  // With no bound class on the chain the class is still null, and the engine makes a plain object.
  JSObject* obj = JS_NewObjectWithGivenProto(cx, clasp, proto);
  if (!obj) return false;
  args.rval().setObject(*obj);
  return true;
}

}  // namespace internal
}  // namespace engine::jsb
