/*
 * Ties native objects to their script objects and keeps the type records, roots and weak
 * references this needs, all in one process-wide State that serves the host between attach and
 * detach. The proxy table leads from a native to its object, and two reserved slots on the object
 * lead back; link, nativeDestroyed and detach keep both sides in step. Proxy entries are weak, so
 * createObjectFor also adds a root owned by the native. That root holds the object until it is
 * removed, normally by nativeDestroyed.
 */
#include "engine/script/ScriptBinding.h"

#include <js/GCAPI.h>
#include <js/RootingAPI.h>

#include <cassert>
#include <memory>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/base/Log.h"
#include "engine/script/ScriptBindingInternal.h"

namespace engine::jsb {

// [SECTION] State of the running host -------------------------------------------------------

namespace {

struct ProxyEntry {
  JS::Heap<JSObject*> obj;  // weak: updated after every GC, null once collected
  TypeRecord* record = nullptr;
};

// The name is borrowed, not copied, so the string must outlive the entry. The owner is only a
// lookup key and is not dereferenced.
struct RootEntry {
  const char* name = nullptr;
  const void* owner = nullptr;
  std::unique_ptr<JS::PersistentRootedObject> obj;
};

struct State {
  JSContext* cx = nullptr;
  std::unordered_map<std::type_index, TypeRecord*> types;        // exact native type -> record
  // Keyed by the address of the jsClass inside the record, so a record must stay where it is once
  // entered.
  std::unordered_map<const JSClass*, TypeRecord*> classes;       // class record -> record
  std::unordered_map<std::type_index, TypeRecord*> derivedCache; // dynamic type -> best record
  std::unordered_map<const void*, ProxyEntry> proxies;           // native -> script object
  std::unordered_map<RootId, RootEntry> roots;
  std::unordered_multimap<const void*, RootId> rootsByOwner;
  std::unordered_set<JS::Heap<JSObject*>*> weakCells;
  std::vector<const void*> keptNatives;  // never cleared: these natives live for the process
  // Starts at 1 because findRoot answers 0 for no root. detach does not reset it, so ids go on
  // counting under the next host.
  RootId nextRootId = 1;
};

State& state() {
  static State* s = new State();  // never destroyed: Ref destructors may run at process exit
  return *s;
}

// Cuts the object's side of the link only; the caller deals with the proxy entry.
void clearSlots(JSObject* obj) {
  if (!isBoundObject(obj)) return;
  JS::SetReservedSlot(obj, kNativeSlot, JS::UndefinedValue());
  JS::SetReservedSlot(obj, kTypeSlot, JS::UndefinedValue());
}

void sweepWeak(JSTracer* trc, void*) {
  State& s = state();
  for (auto it = s.proxies.begin(); it != s.proxies.end();) {
    // unbarrieredGet avoids the read barrier, which could keep alive the very object being tested.
    // A moved object gets its new address here; a dead one makes the call return false and loses
    // its entry.
    if (it->second.obj.unbarrieredGet() && !JS_UpdateWeakPointerAfterGC(trc, &it->second.obj))
      it = s.proxies.erase(it);
    else
      ++it;
  }
  // Cells of dead objects become null but stay in the set, because each belongs to a WeakObjectRef
  // that may be set again.
  for (JS::Heap<JSObject*>* cell : s.weakCells)
    if (cell->unbarrieredGet()) JS_UpdateWeakPointerAfterGC(trc, cell);
}

}  // namespace

// [SECTION] Lifetime (called by the script host) ---------------------------------------------

namespace internal {

// Call once per host, paired with detach, which removes the callback again.
void attach(JSContext* cx) {
  State& s = state();
  s.cx = cx;
  JS_AddWeakPointerZonesCallback(cx, sweepWeak, nullptr);
}

void detach() {
  State& s = state();
  if (!s.cx) return;
  // Unlink every object first so no slot points at a native once the host is gone.
  for (auto& [native, entry] : s.proxies) {
    if (entry.obj) clearSlots(entry.obj);
    entry.obj = nullptr;
  }
  s.proxies.clear();
  // Persistent roots must be gone before the context they were made on is destroyed.
  s.roots.clear();
  s.rootsByOwner.clear();
  // The cells stay listed: their WeakObjectRefs may outlive the host and remove them on their own
  // reset.
  for (JS::Heap<JSObject*>* cell : s.weakCells) *cell = nullptr;
  for (auto& [type, record] : s.types) {
    // Only the handles to script objects are dropped; the records themselves are not deleted here.
    record->proto->reset();
    record->parentProto->reset();
    record->constructor->reset();
  }
  s.types.clear();
  s.classes.clear();
  s.derivedCache.clear();
  JS_RemoveWeakPointerZonesCallback(s.cx, sweepWeak);
  // Cleared last, since removing the callback needs the context. From here nativeDestroyed does
  // nothing.
  s.cx = nullptr;
}

bool attached() { return state().cx != nullptr; }

}  // namespace internal

// [SECTION] Error lines -----------------------------------------------------------------------

void logError(const char* file, int line, const char* function, const char* message) {
  engine::log("jsb: ERROR: File %s: Line: %d, Function: %s", file ? file : "", line,
              function ? function : "");
  // The message goes through "%s" so that percent signs in it are not read as format codes.
  engine::log("%s", message);
}

bool fail(JSContext* cx, const char* file, int line, const char* function, const char* message) {
  logError(file, line, function, message);
  // An exception already pending is kept, as it is closer to the cause than this message.
  if (!JS_IsExceptionPending(cx)) JS_ReportErrorUTF8(cx, "%s", message);
  return false;
}

bool raise(JSContext* cx, const char* message) {
  JS_ReportErrorUTF8(cx, "%s", message);
  return false;
}

// With 3 given and 1 expected, the script sees "wrong number of arguments: 3, was expecting 1".
bool raiseArgCount(JSContext* cx, unsigned given, unsigned expected) {
  JS_ReportErrorUTF8(cx, "wrong number of arguments: %d, was expecting %d", static_cast<int>(given),
                     static_cast<int>(expected));
  return false;
}

bool raiseArgCount(JSContext* cx) {
  JS_ReportErrorUTF8(cx, "wrong number of arguments");
  return false;
}

// [SECTION] Type table ------------------------------------------------------------------------

void enterType(TypeRecord* record) {
  State& s = state();
  s.types[std::type_index(*record->type)] = record;
  s.classes[&record->jsClass] = record;
  // A cached answer may now be too general, or null, where the new record would match better.
  s.derivedCache.clear();
}

TypeRecord* findTypeById(const std::type_info& type) {
  State& s = state();
  auto it = s.types.find(std::type_index(type));
  return it == s.types.end() ? nullptr : it->second;
}

TypeRecord* typeOfClass(const JSClass* clasp) {
  // The flag test turns away classes of other origin without a table lookup.
  if (!clasp || !(clasp->flags & kBoundClassFlag)) return nullptr;
  State& s = state();
  auto it = s.classes.find(clasp);
  return it == s.classes.end() ? nullptr : it->second;
}

// Tries the exact dynamic type, then the cache, then a scan of the Ref records for the deepest one
// the native is an instance of. If records at depth 1 and 3 both match, the one at depth 3 wins.
TypeRecord* mostDerivedType(Ref* native) {
  if (!native) return nullptr;
  State& s = state();
  std::type_index dyn(typeid(*native));
  auto exact = s.types.find(dyn);
  if (exact != s.types.end()) return exact->second;
  auto cached = s.derivedCache.find(dyn);
  if (cached != s.derivedCache.end()) return cached->second;
  TypeRecord* best = nullptr;
  for (auto& [type, record] : s.types) {
    if (!record->isRef || !record->isInstance || !record->isInstance(native)) continue;
    if (!best || record->depth > best->depth) best = record;
  }
  // A null result is cached too, so a type without a record is scanned for once, until enterType
  // clears the cache.
  s.derivedCache[dyn] = best;
  return best;
}

// [SECTION] Proxy table -----------------------------------------------------------------------

bool link(JSContext* cx, JS::HandleObject obj, void* canonical, TypeRecord* record) {
  // Keeps the pairing one to one: any earlier partner of either side is unlinked before the slots
  // are written. Roots are not touched.
  if (!isBoundObject(obj) || !canonical || !record) return false;
  State& s = state();
  // The object's earlier native loses its link to this object.
  if (void* old = nativeOf(obj)) {
    auto it = s.proxies.find(old);
    if (it != s.proxies.end() && it->second.obj == obj) s.proxies.erase(it);
  }
  // The native's earlier object loses its native.
  auto it = s.proxies.find(canonical);
  if (it != s.proxies.end()) {
    // Relinking the same object must not clear it, hence the second test.
    if (it->second.obj && it->second.obj != obj) clearSlots(it->second.obj);
    it->second.obj = obj;
    it->second.record = record;
  } else {
    ProxyEntry& e = s.proxies[canonical];
    e.obj = obj;
    e.record = record;
  }
  // A private value is a raw pointer the collector does not follow, so the slots do not keep the
  // native alive.
  JS::SetReservedSlot(obj, kNativeSlot, JS::PrivateValue(canonical));
  JS::SetReservedSlot(obj, kTypeSlot, JS::PrivateValue(record));
  return true;
}

// The result is a bare pointer: root it before anything that may trigger a collection.
JSObject* findObject(const void* canonical) {
  if (!canonical) return nullptr;
  State& s = state();
  auto it = s.proxies.find(canonical);
  return it == s.proxies.end() ? nullptr : it->second.obj.get();
}

// Uses the address only as a key, so it can be called from a destructor. Without this call, a new
// native allocated at the same address would be given the old one's script object.
void nativeDestroyed(const void* canonical) {
  State& s = state();
  if (!s.cx || !canonical) return;
  auto it = s.proxies.find(canonical);
  if (it != s.proxies.end()) {
    if (JSObject* obj = it->second.obj) {
      if (nativeOf(obj) == canonical) clearSlots(obj);
    }
    s.proxies.erase(it);
  }
  // Lets the script object be collected once scripts no longer refer to it.
  removeRootsOf(canonical);
}

JSObject* createObjectFor(JSContext* cx, void* canonical, TypeRecord* record) {
  if (!record || !record->isRegistered()) return nullptr;
  // Rooted because creating the object may run a collection that moves the prototype.
  JS::RootedObject proto(cx, record->proto->get());
  JS::RootedObject obj(cx, JS_NewObjectWithGivenProto(cx, &record->jsClass, proto));
  if (!obj) return nullptr;
  link(cx, obj, canonical, record);
  // After the return, this root is what holds the object, since the proxy entry is weak.
  addRoot(cx, obj, record->nativeName, canonical);
  return obj;
}

JSObject* getOrCreateObjectAs(JSContext* cx, void* canonical, TypeRecord* record) {
  if (!canonical) return nullptr;
  if (JSObject* existing = findObject(canonical)) {
    TypeRecord* linked = nullptr;
    // Different types can share an address, as a struct and its first member do. An object linked
    // under an unrelated record is therefore not reused, and a new one takes over the link.
    if (nativeOf(existing, &linked) == canonical && linked->isA(record)) return existing;
  }
  return createObjectFor(cx, canonical, record);
}

JSObject* getOrCreateObject(JSContext* cx, Ref* native) {
  if (!native) return nullptr;
  // The address of the Ref part is the key. With multiple inheritance it can differ from the
  // derived pointer, so callers must go through Ref* to reach the same entry.
  void* canonical = static_cast<void*>(native);
  if (JSObject* existing = findObject(canonical)) {
    if (nativeOf(existing) == canonical) return existing;
  }
  TypeRecord* record = mostDerivedType(native);
  if (!record) {
    engine::log("jsb: no script class for native type %s", typeid(*native).name());
    // No exception is raised here; the caller sees only null.
    return nullptr;
  }
  return createObjectFor(cx, canonical, record);
}

void keepNative(const void* native) { state().keptNatives.push_back(native); }

size_t proxyCount() { return state().proxies.size(); }

// [SECTION] Root registry ---------------------------------------------------------------------

RootId addRoot(JSContext* cx, JS::HandleObject obj, const char* name, const void* owner) {
  State& s = state();
  RootId id = s.nextRootId++;
  RootEntry& e = s.roots[id];
  e.name = name;
  e.owner = owner;
  e.obj = std::make_unique<JS::PersistentRootedObject>(cx, obj);
  // A root without an owner is not indexed, so removeRoot with its id, or detach, is what ends it.
  if (owner) s.rootsByOwner.emplace(owner, id);
  return id;
}

// An unknown or already removed id is ignored.
void removeRoot(RootId id) {
  State& s = state();
  auto it = s.roots.find(id);
  if (it == s.roots.end()) return;
  if (it->second.owner) {
    auto range = s.rootsByOwner.equal_range(it->second.owner);
    for (auto o = range.first; o != range.second; ++o) {
      if (o->second == id) {
        s.rootsByOwner.erase(o);
        // The erase has invalidated the iterator, so the loop must end here.
        break;
      }
    }
  }
  s.roots.erase(it);
}

void removeRootsOf(const void* owner) {
  State& s = state();
  auto range = s.rootsByOwner.equal_range(owner);
  if (range.first == range.second) return;
  // The ids are copied first because erasing the range destroys the entries they are read from.
  // For an owner with roots 4 and 7, both leave the index and then the root table.
  std::vector<RootId> ids;
  for (auto o = range.first; o != range.second; ++o) ids.push_back(o->second);
  s.rootsByOwner.erase(range.first, range.second);
  for (RootId id : ids) s.roots.erase(id);
}

JSObject* rootedObject(RootId id) {
  State& s = state();
  auto it = s.roots.find(id);
  return it == s.roots.end() ? nullptr : it->second.obj->get();
}

RootId findRoot(const void* owner, const char* name, JSObject* obj) {
  State& s = state();
  auto range = s.rootsByOwner.equal_range(owner);
  for (auto o = range.first; o != range.second; ++o) {
    auto it = s.roots.find(o->second);
    if (it == s.roots.end()) continue;
    const char* rn = it->second.name ? it->second.name : "";
    // Names are compared by content, and a null name equals an empty one. The same object may be
    // rooted twice under one name; the first match is returned.
    if (std::string_view(rn) == (name ? name : "") && it->second.obj->get() == obj)
      return it->first;
  }
  return 0;
}

// A null name counts all roots, while an empty one counts just those with a null or empty name.
size_t rootCount(const char* name) {
  State& s = state();
  if (!name) return s.roots.size();
  size_t n = 0;
  for (auto& [id, e] : s.roots) {
    const char* rn = e.name ? e.name : "";
    if (std::string_view(rn) == name) ++n;
  }
  return n;
}

// [SECTION] Weak references -------------------------------------------------------------------

struct WeakObjectRef::Cell {
  // Allocated apart from the WeakObjectRef, so the address listed in weakCells stays valid until
  // reset deletes the cell.
  JS::Heap<JSObject*> obj;
};

WeakObjectRef::~WeakObjectRef() { reset(nullptr); }

void WeakObjectRef::reset(JSObject* obj) {
  State& s = state();
  if (!obj) {
    if (m_pCell) {
      // Must come before the delete, or the next sweep would touch freed memory.
      s.weakCells.erase(&m_pCell->obj);
      if (s.cx) m_pCell->obj = nullptr;  // without a host the cell already holds null
      delete m_pCell;
      m_pCell = nullptr;
    }
    return;
  }
  assert(s.cx && "WeakObjectRef used without a running script host");
  if (!m_pCell) {
    m_pCell = new Cell();
    s.weakCells.insert(&m_pCell->obj);
  }
  // An existing cell is reused, so changing the target leaves weakCells as it is.
  m_pCell->obj = obj;
}

// Null when nothing was set, and also once the object has been collected or the host detached.
JSObject* WeakObjectRef::get() const { return m_pCell ? m_pCell->obj.get() : nullptr; }

}  // namespace engine::jsb
