/*
 * Defines the one shared copy of each hook pointer; calling a hook while it is still null is
 * undefined.
 */
#include "engine/base/ScriptHooks.h"

namespace engine {

void (*ScriptHooks::nodeEvent)(Node*, NodeEvent) = nullptr;
int (*ScriptHooks::layerTouch)(Layer*, TouchPhase, Touch*, Event*) = nullptr;
void (*ScriptHooks::plainObjectDestroyed)(const void*) = nullptr;
int (*ScriptHooks::layerTouches)(Layer*, TouchPhase, const std::vector<Touch*>&, Event*) = nullptr;

}  // namespace engine
