#include "Classes/update/ZynUpdatePlatform.h"

#include "Classes/platform/PlatformManager.h"

namespace {

std::function<std::string()>& versionSource() {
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
  // The analytics manager is not part of the build yet; its PushEvent(name, nullptr) goes here.
}

void ZynUpdatePlatform::SetAppVersionForTests(std::function<std::string()> source) {
  versionSource() = std::move(source);
}

void ZynUpdatePlatform::SetEventObserverForTests(std::function<void(const std::string&)> observer) {
  eventObserver() = std::move(observer);
}
