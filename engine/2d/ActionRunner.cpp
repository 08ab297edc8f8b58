#include "engine/2d/ActionRunner.h"

#include "engine/base/EngineContext.h"

namespace engine {

namespace {
ActionRunner* g_shared = nullptr;
}  // namespace

ActionRunner* ActionRunner::getShared() {
  // The director sets its action manager when it fills the engine context.
  EngineContext::ensure();
  return g_shared;
}

void ActionRunner::setShared(ActionRunner* runner) { g_shared = runner; }

}  // namespace engine
