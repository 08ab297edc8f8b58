#include "Classes/common/ZynProfile.h"

#include "engine/director/Director.h"

bool ZynProfile::m_signProfile = false;

void ZynProfile::BeginProfiling() {}

void ZynProfile::EndProfiling() {}

void ZynProfile::ProfileCPUUse(float dt) {}

void ZynProfile::ProfileMemoryUse(float dt) {
  if (!m_signProfile) ProfileCPUUse(dt);
}

// The director calls the hooks through pointers (the engine does not depend on game code);
// installing them only stores three pointers, so it may run while the library loads.
static const bool kProfileHooksInstalled =
    (engine::Director::setProfileHooks(&ZynProfile::BeginProfiling, &ZynProfile::EndProfiling,
                                       &ZynProfile::ProfileMemoryUse),
     true);
