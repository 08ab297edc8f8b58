/*
 * Answers the updater's version query from a replacement function when one is set, otherwise from
 * PlatformManager, and reports each event to analytics after any observer has seen it.
 */
#include "Classes/update/ZynUpdatePlatform.h"

#include "Classes/platform/PlatformManager.h"
#include "Classes/platform/ZynGameAnalyticsMgr.h"

namespace {

std::function<std::string()>& versionSource() {
  // Built on first call, so a setter can run at any point of start-up; the returned reference lets
  // setter and reader share one object.
  static std::function<std::string()> source;
  return source;
}

std::function<void(const std::string&)>& eventObserver() {
  static std::function<void(const std::string&)> observer;
  return observer;
}

}  // namespace

std::string ZynUpdatePlatform::AppVersion() {
  if (versionSource()) return versionSource()();
  return PlatformManager::getVersion();
}

void ZynUpdatePlatform::PushEvent(const char* name) {
  if (eventObserver()) eventObserver()(name);
  ZynGameAnalyticsMgr::sharedAnalyticsMgr()->PushEvent(name, nullptr);
}

void ZynUpdatePlatform::SetAppVersionForTests(std::function<std::string()> source) {
  versionSource() = std::move(source);
}

void ZynUpdatePlatform::SetEventObserverForTests(std::function<void(const std::string&)> observer) {
  eventObserver() = std::move(observer);
}
