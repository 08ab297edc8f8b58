// NativeModule: the bridge module that receives the Java side's inbound calls.
//
// onCall runs on the Java thread of the call: the two music actions act at once there; every
// other action is queued (its parameters plus "Action") and the call is answered at once with
// the empty text. processCalls, scheduled on the director's scheduler every 0.1 s, drains the
// queue completely on the GL thread and dispatches each request by its "Action" value to the
// handler of that name in the table the game gave the module (an action without a handler is
// dropped).
//
// Thread safety: onCall / pushResult / popResult from any thread (the queue is under a mutex,
// which is never held while a request is dispatched); processCalls on the GL thread.
#pragma once

#include "android/platform-mgr/native/PlatformMgr.h"
#include "engine/base/Ref.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

class NativeModule : public platform::Module, public engine::Ref {
 public:
  // What a queued action does on the GL thread, by its "Action" name.
  using ActionHandler = void (*)(const platform::Request& request);
  using ActionTable = std::map<std::string, ActionHandler>;

  // Schedules processCalls every 0.1 s (forever, no delay) on the director's scheduler.
  explicit NativeModule(ActionTable handlers);
  ~NativeModule() override;

  std::string onCall(std::string action, std::string params) override;

  // Appends a copy of the request to the queue.
  void pushResult(const platform::Request& request);
  // Takes the oldest request; false when the queue is empty.
  bool popResult(platform::Request& request);
  size_t pendingCount() const;

  // The scheduled drain (GL thread); `dt` is not used.
  void processCalls(float dt);

  // The music actions, done at once on the calling thread (the audio stand-in is thread-safe):
  // background music and every effect paused / resumed.
  static void pauseMusic();
  static void resumeMusic();

  // The module installed in the bridge when it is a NativeModule, else null.
  static NativeModule* installed();

  static constexpr const char* kScheduleKey = "NativeModule::processCalls";

 private:
  void dispatch(const platform::Request& request);

  const ActionTable m_mapHandlers;
  mutable std::mutex m_mutex;
  std::vector<platform::Request> m_vecQueue;
};
