/*
 * Carries calls from Java threads over to the scheduler's thread. onCall handles the music actions
 * itself and turns anything else into a Request on the queue, which the scheduled processCalls
 * empties through dispatch. The mutex guards only the queue; the handler table is const after
 * construction and is read without it.
 */
#include "android/platform-mgr/native/NativeModule.h"

#include "engine/director/Director.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/platform/AudioEngine.h"

#include <utility>

void NativeModule::pauseMusic() {
  engine::AudioEngine* audio = engine::AudioEngine::getInstance();
  audio->pauseBackgroundMusic();
  audio->pauseAllEffects();
}

void NativeModule::resumeMusic() {
  engine::AudioEngine* audio = engine::AudioEngine::getInstance();
  audio->resumeBackgroundMusic();
  audio->resumeAllEffects();
}

// The scheduled callback holds a bare `this`, so the module must stay alive until the destructor
// unschedules it. Construction does not install the module in the bridge; that takes a separate
// addModule call.
NativeModule::NativeModule(ActionTable handlers) : m_mapHandlers(std::move(handlers)) {
  engine::Director::getInstance()->getScheduler()->schedule([this](float dt) { processCalls(dt); }, this, 0.1f,
                                                            engine::kRepeatForever, 0.0f, false, kScheduleKey);
}

NativeModule::~NativeModule() {
  // Key and target must match those given to schedule in the constructor.
  engine::Director::getInstance()->getScheduler()->unschedule(kScheduleKey, this);
  // Cleared only if this module is the installed one, so a later replacement stays in place.
  if (platform::PlatformMgr::getInstance()->getModule() == this) platform::PlatformMgr::getInstance()->addModule(nullptr);
}

NativeModule* NativeModule::installed() {
  return dynamic_cast<NativeModule*>(platform::PlatformMgr::getInstance()->getModule());
}

std::string NativeModule::onCall(std::string action, std::string params) {
  if (action == "NativePauseMusic") {
    engine::log("NativeModule pauseMusic");
    pauseMusic();
    return std::string();
  }
  if (action == "NativeResumeMusic") {
    engine::log("NativeModule resumeMusic");
    resumeMusic();
    return std::string();
  }
  engine::log("NativeModule::onCall queued action:%s, params:%s", action.c_str(), params.c_str());
  platform::Request request(params);
  request.insert("Action", action);  // a parameter "Action" keeps its own value
  pushResult(request);
  return std::string();
}

void NativeModule::pushResult(const platform::Request& request) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_vecQueue.push_back(request);
}

bool NativeModule::popResult(platform::Request& request) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_vecQueue.empty()) return false;
  request = std::move(m_vecQueue.front());
  // Removes the moved-from front element, which keeps the requests in order of arrival.
  m_vecQueue.erase(m_vecQueue.begin());
  return true;
}

size_t NativeModule::pendingCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecQueue.size();
}

void NativeModule::processCalls(float) {
  // Drained completely; requests queued meanwhile are handled in this call too. The lock is
  // taken per request only, so a handler may call Java, which may call in again.
  platform::Request request;
  while (popResult(request)) dispatch(request);
}

void NativeModule::dispatch(const platform::Request& request) {
  std::string action = request.getString("Action");
  engine::log("NativeModule::processCalls action=%s", action.c_str());
  // An entry with a null handler is skipped just like an unknown action.
  auto it = m_mapHandlers.find(action);
  if (it != m_mapHandlers.end() && it->second) it->second(request);
}
