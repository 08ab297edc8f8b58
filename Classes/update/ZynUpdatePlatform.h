// ZynUpdatePlatform: what the updater asks of the platform side, in one place.
//
//   AppVersion()      the application version (PlatformManager::getVersion)
//   PushEvent(name)   a once-only analytics event without label (ZynGameAnalyticsMgr::PushEvent)
//
// Tests replace either answer with a function of their own (an empty function restores the
// platform's); the events pushed are also handed to an observer when one is set.
// Thread safety: GL thread only.
#pragma once

#include <functional>
#include <string>

class ZynUpdatePlatform {
 public:
  static std::string AppVersion();
  static void PushEvent(const char* name);

  static void SetAppVersionForTests(std::function<std::string()> source);
  static void SetEventObserverForTests(std::function<void(const std::string&)> observer);
};
