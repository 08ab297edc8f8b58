/*
 * Keeps a process-wide pointer to the most recently constructed application, and answers launch,
 * language and platform queries.
 */
#include "engine/platform/Application.h"

#include "engine/base/Log.h"

#include <cstdlib>
#include <cstring>

namespace engine {

namespace {
Application* g_application = nullptr;
}

Application::Application() {
  if (g_application) log("Application: a second application replaces the shared one");
  g_application = this;
}

Application::~Application() {
  // An application that has already been replaced must leave its successor's pointer alone.
  if (g_application == this) g_application = nullptr;
}

Application* Application::getInstance() { return g_application; }

// The launch result turns into an exit-style code: true gives 0, false gives 1.
int Application::run() { return applicationDidFinishLaunching() ? 0 : 1; }

void Application::setAnimationInterval(double interval) { m_dAnimationInterval = interval; }

LanguageType Application::getCurrentLanguage() {
  const char* lang = std::getenv("LANG");
  // An unset LANG, or a one-letter value such as "C", ends here as English.
  if (!lang || std::strlen(lang) < 2) return LanguageType::English;
  struct Entry {
    const char* code;
    LanguageType type;
  };
  static const Entry kLanguages[] = {
      {"zh", LanguageType::Chinese},   {"fr", LanguageType::French},     {"it", LanguageType::Italian},
      {"de", LanguageType::German},    {"es", LanguageType::Spanish},    {"ru", LanguageType::Russian},
      {"ko", LanguageType::Korean},    {"ja", LanguageType::Japanese},   {"hu", LanguageType::Hungarian},
      {"pt", LanguageType::Portuguese}, {"ar", LanguageType::Arabic},
  };
  // Only the first two bytes are compared, so "pt_BR.UTF-8" gives Portuguese, while "nl_NL"
  // matches no entry and falls back to English.
  for (const Entry& e : kLanguages)
    if (std::strncmp(lang, e.code, 2) == 0) return e.type;
  return LanguageType::English;
}

TargetPlatform Application::getTargetPlatform() { return TargetPlatform::Android; }

}  // namespace engine
