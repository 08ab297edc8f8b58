// The engine's core classes in the script namespace `engine`.
#include "engine/script/ClassBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::jsb {

void registerEngineCoreClasses(JSContext* cx, JS::HandleObject ns) {}

}  // namespace engine::jsb
