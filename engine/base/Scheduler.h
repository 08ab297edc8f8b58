// Scheduler: the per-frame update targets and interval functions of the engine.
//
// Targets are plain pointers (a node passes `this`); the scheduler never dereferences them, it
// only groups entries by them. Whoever schedules for a target unschedules before the target
// goes (Node does so in cleanup and in its destructor).
//
// One `update(dt)` runs, in this order: the functions queued with performFunctionInGLThread,
// the per-frame update targets (ascending priority; equal priorities in scheduling order), the
// interval functions (in the order their targets were first scheduled), then the action manager.
// Entries may be added or removed from inside any callback: a removed entry that has not run yet
// in this update does not run; an entry added during an update runs from the next update on.
//
// Interval timing (the engine's classic semantics): the first update after scheduling only starts
// the clock; after that the elapsed time accumulates and the function fires with the accumulated
// time once it reaches the interval (or the initial delay), and the clock restarts at 0.
// A function scheduled with `repeat` r runs r + 1 times, then unschedules itself;
// kRepeatForever runs until unscheduled.
//
// Thread safety: GL thread only, except performFunctionInGLThread (any thread).
#pragma once

#include "engine/base/Ref.h"

#include <climits>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// What the scheduler steps at the end of every update, after its own functions: the director
// hands it the action manager.
class SchedulerStep {
 public:
  virtual void update(float dt) = 0;

 protected:
  ~SchedulerStep() = default;
};

constexpr unsigned int kRepeatForever = UINT_MAX - 1;
// Priority of system targets: they update before everything else.
constexpr int kPrioritySystem = INT_MIN;
constexpr int kPriorityNonSystemMin = INT_MIN + 1;

class Scheduler : public Ref {
 public:
  Scheduler();
  ~Scheduler() override;

  // dt of every update is multiplied by the time scale (1 by default).
  float getTimeScale() const { return m_fTimeScale; }
  void setTimeScale(float scale) { m_fTimeScale = scale; }

  // The action manager updated at the end of each update (the director sets it; may be null).
  void setActionManager(SchedulerStep* manager) { m_pActionManager = manager; }

  void update(float dt);

  // -- per-frame update targets -----------------------------------------------------------------
  // Calls `fn(dt)` every update. Scheduling a target again replaces its function and priority.
  void scheduleUpdate(void* target, int priority, bool paused, std::function<void(float)> fn);
  void unscheduleUpdate(void* target);
  bool isUpdateScheduled(void* target) const;

  // -- interval functions -------------------------------------------------------------------------
  // `fn(elapsed)` every `interval` seconds (0: every update) after an initial `delay`.
  // Scheduling the same key for the same target again only changes its interval.
  void schedule(std::function<void(float)> fn, void* target, float interval, unsigned int repeat,
                float delay, bool paused, const std::string& key);
  // Repeats forever without delay.
  void schedule(std::function<void(float)> fn, void* target, float interval, bool paused,
                const std::string& key);
  void unschedule(const std::string& key, void* target);
  bool isScheduled(const std::string& key, void* target) const;

  // Everything of the target: update entry and interval functions.
  void unscheduleAllForTarget(void* target);
  // Everything of every target.
  void unscheduleAll();

  // -- pausing -------------------------------------------------------------------------------
  // A paused target's update and interval functions do not run (their clocks stand still).
  // Pausing or resuming a target with nothing scheduled does nothing.
  void pauseTarget(void* target);
  void resumeTarget(void* target);
  bool isTargetPaused(void* target) const;

  // -- cross-thread queue ---------------------------------------------------------------------
  // Queues `fn` to run on the GL thread at the start of the next update.
  // Thread safety: any thread.
  void performFunctionInGLThread(std::function<void()> fn);

 private:
  struct UpdateEntry {
    void* target;
    int priority;
    std::function<void(float)> fn;
    bool removed = false;
  };
  struct Timer {
    void* target;
    std::string key;
    std::function<void(float)> fn;
    float interval;
    float delay;
    unsigned int repeat;
    float elapsed = -1.0f;  // -1 until the first update has started the clock
    unsigned int timesExecuted = 0;
    bool useDelay;
    bool runForever;
    bool removed = false;
  };
  struct TargetState {
    bool paused = false;
    std::shared_ptr<UpdateEntry> update;
    std::vector<std::shared_ptr<Timer>> timers;
    uint64_t order = 0;  // first-scheduled order, for the timer pass
  };

  TargetState* state(void* target);
  const TargetState* state(void* target) const;
  TargetState& ensureState(void* target, bool paused);
  void dropStateIfEmpty(void* target);
  void fire(Timer& timer, float dt);

  float m_fTimeScale = 1.0f;
  SchedulerStep* m_pActionManager = nullptr;
  std::vector<std::shared_ptr<UpdateEntry>> m_vecUpdates;  // sorted by priority, stable
  std::unordered_map<void*, TargetState> m_mapTargets;
  uint64_t m_uNextOrder = 1;

  std::mutex m_mutexFunctions;
  std::vector<std::function<void()>> m_vecFunctionsToPerform;
};

}  // namespace engine
