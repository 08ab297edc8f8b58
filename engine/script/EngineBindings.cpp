/*
 * Fills the script global with the engine's classes through eight register callbacks, one for each
 * binding set. Each callback runs the set's built-in registrations, if it has some, and then the
 * functions other code joined to that set. Joined functions wait in a static table indexed by
 * BindingSet, so they must be added before the set's callback runs to take part in it.
 */
#include "engine/script/EngineBindings.h"

#include <array>
#include <iterator>
#include <vector>

#include "engine/script/ClassBinding.h"
#include "engine/script/ScriptHost.h"
#include "engine/script/bindings/CoreBindings.h"

namespace engine::jsb {

namespace {

using SetList = std::array<std::vector<SetRegistration>, static_cast<size_t>(BindingSet::Count)>;

SetList& setLists() {
  static SetList lists;  // function-local: usable from other files' static initialisers
  return lists;
}

// One registration of a set; an error it leaves pending is reported.
void run(SetRegistration fn, JSContext* cx, JS::HandleObject global) {
  fn(cx, global);
  // Checked after each function, so an error is reported before the next registration starts.
  if (JS_IsExceptionPending(cx)) ScriptHost::getInstance()->reportPendingException();
}

void runJoined(BindingSet set, JSContext* cx, JS::HandleObject global) {
  // Iterates the live vector: a registration running here must not join another function to the
  // same set, since push_back can invalidate the iteration.
  for (SetRegistration fn : setLists()[static_cast<size_t>(set)]) run(fn, cx, global);
}

}  // namespace

void addToBindingSet(BindingSet set, SetRegistration fn) {
  // Count only sizes the table, so as an index it would be one past the end; it and null functions
  // are dropped silently. Duplicates are kept: a function added twice runs twice.
  if (fn && set != BindingSet::Count) setLists()[static_cast<size_t>(set)].push_back(fn);
}

// Core goes first because later sets may look up its prototypes as parents.
void addEngineBindingSets(ScriptHost* host) {
  host->addRegisterCallback(register_all_engine);
  host->addRegisterCallback(register_all_engine_extension);
  host->addRegisterCallback(register_all_engine_manual);
  host->addRegisterCallback(register_all_engine_extension_manual);
  host->addRegisterCallback(register_all_engine_physics);
  host->addRegisterCallback(register_all_engine_opengl);
  host->addRegisterCallback(register_all_engine_system);
  host->addRegisterCallback(register_all_engine_scenereader);
}

JSObject* engineNamespace(JSContext* cx, JS::HandleObject global) {
  return findOrCreateNamespace(cx, global, "engine");
}

}  // namespace engine::jsb

using engine::jsb::BindingSet;

void register_all_engine(JSContext* cx, JS::HandleObject global) {
  // Rooted because the registrations below allocate, and a garbage collection could otherwise move
  // or free the namespace object.
  JS::RootedObject ns(cx, engine::jsb::engineNamespace(cx, global));
  // Without a namespace these four are skipped, while the registrations below still run, as they
  // take the global.
  if (ns) {
    engine::jsb::registerNodeClasses(cx, ns);
    engine::jsb::registerActionClasses(cx, ns);
    engine::jsb::registerDirectorClasses(cx, ns);
    engine::jsb::defineEngineHelpers(cx, ns);
  }
  engine::jsb::run(engine::jsb::registerMenuClasses, cx, global);
  engine::jsb::run(engine::jsb::registerRenderModeMethods, cx, global);
  engine::jsb::run(engine::jsb::registerRenderTexture, cx, global);
  engine::jsb::run(engine::jsb::registerTextLabel, cx, global);
  // Last, so that joined classes can derive from the ones registered above.
  engine::jsb::runJoined(BindingSet::Core, cx, global);
}

void register_all_engine_extension(JSContext* cx, JS::HandleObject global) {
  engine::jsb::run(engine::jsb::registerScrollViewClasses, cx, global);
  engine::jsb::run(engine::jsb::registerTextInputClasses, cx, global);
  engine::jsb::runJoined(BindingSet::Extension, cx, global);
}

void register_all_engine_manual(JSContext* cx, JS::HandleObject global) {
  engine::jsb::runJoined(BindingSet::Manual, cx, global);
}

void register_all_engine_extension_manual(JSContext* cx, JS::HandleObject global) {
  engine::jsb::runJoined(BindingSet::ExtensionManual, cx, global);
}

// No script of this game uses physics: the set registers nothing of its own.
void register_all_engine_physics(JSContext* cx, JS::HandleObject global) {
  // Functions joined to Physics still run here.
  engine::jsb::runJoined(BindingSet::Physics, cx, global);
}

// No script of this game uses the OpenGL bindings: the set registers nothing of its own.
void register_all_engine_opengl(JSContext* cx, JS::HandleObject global) {
  engine::jsb::runJoined(BindingSet::OpenGL, cx, global);
}

void register_all_engine_system(JSContext* cx, JS::HandleObject global) {
  engine::jsb::runJoined(BindingSet::System, cx, global);
}

void register_all_engine_scenereader(JSContext* cx, JS::HandleObject global) {
  // Runs before the joined functions, which may therefore rely on the reader being registered.
  engine::jsb::run(engine::jsb::registerSceneReader, cx, global);
  engine::jsb::runJoined(BindingSet::SceneReader, cx, global);
}
