#include "engine/base/EngineContext.h"

#include <cmath>

namespace engine {

namespace {
float g_contentScale = 1.0f;
Scheduler* g_scheduler = nullptr;
TouchDispatcher* g_touchDispatcher = nullptr;
const Size* g_winSize = &Size::ZERO;
EngineContext::ErrorHook g_errorHook = nullptr;
EngineContext::Maker g_maker = nullptr;
}  // namespace

void EngineContext::setMaker(Maker maker) { g_maker = maker; }

void EngineContext::ensure() {
  if (!g_scheduler && g_maker) g_maker();
}

float EngineContext::getContentScale() {
  ensure();
  return g_contentScale;
}

float EngineContext::setContentScale(float scale) {
  g_contentScale = scale > 0.0f && std::isfinite(scale) ? scale : 1.0f;
  return g_contentScale;
}

Scheduler* EngineContext::getScheduler() {
  ensure();
  return g_scheduler;
}
void EngineContext::setScheduler(Scheduler* scheduler) { g_scheduler = scheduler; }
TouchDispatcher* EngineContext::getTouchDispatcher() {
  ensure();
  return g_touchDispatcher;
}
void EngineContext::setTouchDispatcher(TouchDispatcher* dispatcher) { g_touchDispatcher = dispatcher; }

const Size& EngineContext::getWinSize() {
  ensure();
  return *g_winSize;
}
void EngineContext::setWinSizeSource(const Size* size) { g_winSize = size ? size : &Size::ZERO; }

EngineContext::ErrorHook& EngineContext::errorHook() { return g_errorHook; }

void EngineContext::reportError(const char* message, const char* tag) {
  ensure();
  if (g_errorHook) g_errorHook(message, tag);
}

void EngineContext::clear() {
  g_contentScale = 1.0f;
  g_scheduler = nullptr;
  g_touchDispatcher = nullptr;
  g_winSize = &Size::ZERO;
  g_errorHook = nullptr;
}

}  // namespace engine
