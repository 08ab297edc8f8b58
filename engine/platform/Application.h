// Application: the engine's application base.
//
// Constructing one makes it the shared application (there is one per run); run() calls
// applicationDidFinishLaunching once. The renderer glue calls the background and foreground
// handlers.
// Thread safety: GL thread only.
#pragma once

namespace engine {

enum class LanguageType { English = 0, Chinese, French, Italian, German, Spanish, Russian, Korean, Japanese,
                          Hungarian, Portuguese, Arabic };
enum class TargetPlatform { Linux = 0, Windows, Mac, Android, IPhone, IPad };

class Application {
 public:
  Application();
  virtual ~Application();
  // The shared application, or null.
  static Application* getInstance();
  static Application* sharedApplication() { return getInstance(); }

  // Calls applicationDidFinishLaunching; 0 when it returned true, else 1.
  int run();

  virtual bool applicationDidFinishLaunching() = 0;
  virtual void applicationDidEnterBackground() = 0;
  virtual void applicationWillEnterForeground() = 0;

  // The platform's frame interval (the Java renderer paces frames; stored only).
  virtual void setAnimationInterval(double interval);
  // From the environment's LANG (English when unset or unknown).
  virtual LanguageType getCurrentLanguage();
  virtual TargetPlatform getTargetPlatform();

  double getAnimationInterval() const { return m_dAnimationInterval; }

 private:
  double m_dAnimationInterval = 1.0 / 60.0;
};

}  // namespace engine
