/*
 * Drives per-frame work from update: queued functions first, then update entries by priority, then
 * interval timers by target, and the action manager last. A TargetState per target pointer holds
 * its update entry, timers and paused flag, and exists only while something is scheduled.
 * Callbacks may schedule and unschedule freely, because update walks snapshots of shared pointers,
 * and whatever is taken out of the live lists is also flagged as removed.
 */
#include "engine/base/Scheduler.h"

#include "engine/base/Log.h"

#include <algorithm>

namespace engine {

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() { unscheduleAll(); }

Scheduler::TargetState* Scheduler::state(void* target) {
  auto it = m_mapTargets.find(target);
  return it == m_mapTargets.end() ? nullptr : &it->second;
}

const Scheduler::TargetState* Scheduler::state(void* target) const {
  auto it = m_mapTargets.find(target);
  return it == m_mapTargets.end() ? nullptr : &it->second;
}

// The paused argument counts only when the state is created; a target already known keeps its
// current flag. The order number grows with each new state, so it gives the running order of
// timers and tells a re-created state from an earlier one at the same address.
Scheduler::TargetState& Scheduler::ensureState(void* target, bool paused) {
  auto it = m_mapTargets.find(target);
  if (it != m_mapTargets.end()) return it->second;
  TargetState& s = m_mapTargets[target];
  s.paused = paused;
  s.order = m_uNextOrder++;
  return s;
}

// Erasing the state also forgets its paused flag, and pointers to it obtained earlier must not be
// used afterwards.
void Scheduler::dropStateIfEmpty(void* target) {
  auto it = m_mapTargets.find(target);
  if (it != m_mapTargets.end() && !it->second.update && it->second.timers.empty()) m_mapTargets.erase(it);
}

// ---------------------------------------------------------------------------------------------
// Update targets
// ---------------------------------------------------------------------------------------------
void Scheduler::scheduleUpdate(void* target, int priority, bool paused, std::function<void(float)> fn) {
  TargetState& s = ensureState(target, paused);
  if (s.update) {
    // A target has one update entry, so a new one replaces the old. The flag stops the old entry
    // from running out of a snapshot already being walked.
    s.update->removed = true;
    m_vecUpdates.erase(std::find(m_vecUpdates.begin(), m_vecUpdates.end(), s.update));
  }
  auto entry = std::make_shared<UpdateEntry>(UpdateEntry{target, priority, std::move(fn)});
  s.update = entry;
  // After every entry of a lower or equal priority: equal priorities run in scheduling order.
  auto pos = std::upper_bound(m_vecUpdates.begin(), m_vecUpdates.end(), priority,
                              [](int p, const std::shared_ptr<UpdateEntry>& e) { return p < e->priority; });
  // With priorities 0, 0, 5 a new 0 goes in at index 2, just before the 5.
  m_vecUpdates.insert(pos, entry);
}

void Scheduler::unscheduleUpdate(void* target) {
  TargetState* s = state(target);
  if (!s || !s->update) return;
  s->update->removed = true;
  m_vecUpdates.erase(std::find(m_vecUpdates.begin(), m_vecUpdates.end(), s->update));
  s->update.reset();
  dropStateIfEmpty(target);
}

bool Scheduler::isUpdateScheduled(void* target) const {
  const TargetState* s = state(target);
  return s && s->update;
}

// ---------------------------------------------------------------------------------------------
// Interval functions
// ---------------------------------------------------------------------------------------------
void Scheduler::schedule(std::function<void(float)> fn, void* target, float interval, unsigned int repeat,
                         float delay, bool paused, const std::string& key) {
  TargetState& s = ensureState(target, paused);
  for (auto& t : s.timers) {
    if (t->key == key) {
      log("Scheduler#schedule: function '%s' already scheduled; interval %.4f -> %.4f", key.c_str(),
          t->interval, interval);
      // Only the interval changes: the new function, delay and repeat are ignored, and the elapsed
      // time carries on.
      t->interval = interval;
      return;
    }
  }
  auto timer = std::make_shared<Timer>();
  timer->target = target;
  timer->key = key;
  timer->fn = std::move(fn);
  timer->interval = interval;
  timer->delay = delay;
  timer->repeat = repeat;
  timer->useDelay = delay > 0.0f;
  timer->runForever = repeat == kRepeatForever;
  s.timers.push_back(std::move(timer));
}

void Scheduler::schedule(std::function<void(float)> fn, void* target, float interval, bool paused,
                         const std::string& key) {
  schedule(std::move(fn), target, interval, kRepeatForever, 0.0f, paused, key);
}

void Scheduler::unschedule(const std::string& key, void* target) {
  TargetState* s = state(target);
  if (!s) return;
  for (auto it = s->timers.begin(); it != s->timers.end(); ++it) {
    if ((*it)->key == key) {
      (*it)->removed = true;
      // Erasing may drop the last reference to the timer, and `key` may be that timer's own string
      // when fire calls this; update's snapshot keeps it alive meanwhile.
      s->timers.erase(it);
      break;
    }
  }
  dropStateIfEmpty(target);
}

bool Scheduler::isScheduled(const std::string& key, void* target) const {
  const TargetState* s = state(target);
  if (!s) return false;
  for (const auto& t : s->timers)
    if (t->key == key) return true;
  return false;
}

void Scheduler::unscheduleAllForTarget(void* target) {
  TargetState* s = state(target);
  if (!s) return;
  for (auto& t : s->timers) t->removed = true;
  s->timers.clear();
  if (s->update) {
    s->update->removed = true;
    m_vecUpdates.erase(std::find(m_vecUpdates.begin(), m_vecUpdates.end(), s->update));
    s->update.reset();
  }
  m_mapTargets.erase(target);
}

void Scheduler::unscheduleAll() {
  // Flags are set before the lists are cleared, so that an update in progress skips what its
  // snapshots still hold.
  for (auto& e : m_vecUpdates) e->removed = true;
  for (auto& kv : m_mapTargets)
    for (auto& t : kv.second.timers) t->removed = true;
  m_vecUpdates.clear();
  m_mapTargets.clear();
}

// ---------------------------------------------------------------------------------------------
// Pausing
// ---------------------------------------------------------------------------------------------
void Scheduler::pauseTarget(void* target) {
  if (TargetState* s = state(target)) s->paused = true;
}

void Scheduler::resumeTarget(void* target) {
  if (TargetState* s = state(target)) s->paused = false;
}

bool Scheduler::isTargetPaused(void* target) const {
  const TargetState* s = state(target);
  return s && s->paused;
}

// The mutex guards only this queue, which lets other threads hand work to the thread that runs
// update.
void Scheduler::performFunctionInGLThread(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(m_mutexFunctions);
  m_vecFunctionsToPerform.push_back(std::move(fn));
}

// ---------------------------------------------------------------------------------------------
// The update
// ---------------------------------------------------------------------------------------------
void Scheduler::fire(Timer& t, float dt) {
  // An elapsed of -1 marks a clock not yet started: this call sets it to zero without adding dt or
  // running the function.
  if (t.elapsed == -1.0f) {
    t.elapsed = 0.0f;
    t.timesExecuted = 0;
    return;
  }
  t.elapsed += dt;
  bool fired = false;
  if (t.useDelay) {
    if (t.elapsed >= t.delay) {
      float elapsed = t.elapsed;
      // Time beyond the delay counts towards the first interval: with a delay of 1.0 and 1.25
      // elapsed, the function receives 1.25 and 0.25 is kept.
      t.elapsed -= t.delay;
      t.useDelay = false;
      ++t.timesExecuted;
      fired = true;
      std::function<void(float)> fn = t.fn;  // the timer may be unscheduled by its own call
      fn(elapsed);
    }
  } else if (t.elapsed >= t.interval) {
    float elapsed = t.elapsed;
    // Here the surplus is dropped, and a timer runs at most once per update: an interval of 0.5
    // with steps of 0.3 fires at 0.6 and starts again from 0.
    t.elapsed = 0.0f;
    ++t.timesExecuted;
    fired = true;
    std::function<void(float)> fn = t.fn;
    fn(elapsed);
  }
  // A repeat of 2 means three calls, as the count must exceed it. The removed check matters when
  // the function unscheduled itself and scheduled a new timer under the same key, which would
  // otherwise be the one removed here.
  if (fired && !t.runForever && !t.removed && t.timesExecuted > t.repeat) unschedule(t.key, t.target);
}

void Scheduler::update(float dt) {
  dt *= m_fTimeScale;

  std::vector<std::function<void()>> functions;
  {
    std::lock_guard<std::mutex> lock(m_mutexFunctions);
    // Swapped out under the lock but run without it, so a function may queue another without
    // deadlock; that one waits for the next update.
    functions.swap(m_vecFunctionsToPerform);
  }
  for (auto& fn : functions) fn();

  // Snapshots: callbacks may add and remove entries; the shared pointers keep the entries (and
  // the function being run) alive, the removed flags tell which may no longer run.
  std::vector<std::shared_ptr<UpdateEntry>> updates = m_vecUpdates;
  for (auto& e : updates) {
    if (e->removed || isTargetPaused(e->target)) continue;
    std::function<void(float)> fn = e->fn;
    fn(dt);
  }

  std::vector<std::pair<uint64_t, void*>> targets;
  targets.reserve(m_mapTargets.size());
  for (auto& kv : m_mapTargets)
    if (!kv.second.timers.empty()) targets.emplace_back(kv.second.order, kv.first);
  std::sort(targets.begin(), targets.end());
  for (auto& ot : targets) {
    TargetState* s = state(ot.second);
    // A different order means the state was dropped and created again during this update, so its
    // new timers wait for the next one.
    if (!s || s->order != ot.first || s->paused) continue;
    std::vector<std::shared_ptr<Timer>> timers = s->timers;
    for (auto& t : timers) {
      if (t->removed) continue;
      // Looked up again before each timer, because the previous callback may have erased the state
      // and left the pointer dangling.
      s = state(ot.second);
      if (!s || s->order != ot.first || s->paused) break;  // a callback unscheduled or paused the target
      fire(*t, dt);
    }
  }

  if (m_pActionManager) m_pActionManager->update(dt);
}

}  // namespace engine
