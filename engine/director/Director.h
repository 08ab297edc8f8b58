// Director: owns the running scene, the frame loop and the engine's shared services.
//
// One frame (mainLoop) runs, in this order: compute dt; scheduler update (scheduled functions,
// then the action manager); switch to the next scene if one is set; visit and draw the running
// scene; statistics step; the frame hook (profiling, with dt); drain the autorelease pool.
// Without a GL view the frame does all of that except the GL calls (headless: transforms,
// scheduling and scene switching still run). While the animation is stopped a frame does nothing.
//
// Thread safety: GL thread only, except end() and isEnding() (any thread).
#pragma once

#include "engine/base/EngineContext.h"
#include "engine/base/Ref.h"
#include "engine/base/Types.h"

#include <atomic>
#include <chrono>
#include <vector>

namespace engine {

class ActionManager;
class GLView;  // engine/renderer/GLView.h
class Node;
class Scene;
class Scheduler;
class TouchDispatcher;

class Director : public Ref {
 public:
  static Director* getInstance();
  static Director* sharedDirector() { return getInstance(); }
  // Test support: ends the current director (scenes released, services destroyed) so the next
  // getInstance() makes a fresh one.
  static void resetForTests();

  // -- the frame -----------------------------------------------------------------------------
  // Computes dt from the clock (the time since the previous frame) and runs one frame.
  void mainLoop();
  // Runs one frame with the given dt (seconds).
  void mainLoop(float dt);
  float getDeltaTime() const { return m_fDeltaTime; }
  unsigned int getTotalFrames() const { return m_uTotalFrames; }
  // The next clock-driven frame gets dt 0 (after a pause, or the first frame).
  void setNextDeltaTimeZero(bool zero) { m_bNextDeltaTimeZero = zero; }
  bool isNextDeltaTimeZero() const { return m_bNextDeltaTimeZero; }

  // The profiling call made once per frame, after the statistics step, with that frame's dt.
  using FrameHook = void (*)(float dt);
  void setFrameHook(FrameHook hook) { m_pFrameHook = hook; }
  FrameHook getFrameHook() const { return m_pFrameHook; }
  // The game's profiling hooks: `begin` ends every director's initialisation, `end` begins its
  // destruction, `frame` is each new director's frame hook. Any may be null. Only stores the
  // pointers, so it may be called during static initialisation.
  using ProfileHook = void (*)();
  static void setProfileHooks(ProfileHook begin, ProfileHook end, FrameHook frame);
  // The game's part of purgeCachedData (its pooled nodes that hold textures): called right after
  // the script collection, before the sprite frames and textures are freed. Null removes it.
  // Only stores the pointer, so it may be called during static initialisation.
  using PurgeHook = void (*)();
  static void setPurgeHook(PurgeHook hook);

  // -- scenes --------------------------------------------------------------------------------
  Scene* getRunningScene() const { return m_pRunningScene; }
  // The first scene (the director must have none yet).
  void runWithScene(Scene* scene);
  // Replaces the running scene at the next frame (the current one is released).
  void replaceScene(Scene* scene);
  // Pushes a scene on the stack; it runs from the next frame, the current one waits.
  void pushScene(Scene* scene);
  // Pops the running scene; the one below runs from the next frame. Popping the last one ends.
  void popScene();
  void popToRootScene();
  size_t getSceneCount() const { return m_vecScenes.size(); }
  bool isSendCleanupToScene() const { return m_bSendCleanupToScene; }

  // Asks the director to end (thread-safe): the next frame releases the scenes and stops.
  void end();
  bool isEnding() const { return m_bEnding.load(); }
  // True once an end request was carried out.
  bool hasEnded() const { return m_bEnded; }

  // Pauses the scheduler (frames still draw) / resumes it.
  void pause();
  void resume();
  bool isPaused() const { return m_bPaused; }

  // -- animation -----------------------------------------------------------------------------
  void setAnimationInterval(double interval);
  double getAnimationInterval() const { return m_dAnimationInterval; }
  void startAnimation();
  void stopAnimation();
  bool isAnimationRunning() const { return !m_bInvalid; }

  // -- view and sizes ------------------------------------------------------------------------
  GLView* getOpenGLView() const { return m_pOpenGLView; }
  // Nullable; retained. With a view the frame clears and draws (beginFrame .. endFrame).
  void setOpenGLView(GLView* view);
  // The window size in points: the GL view's design size, or without a view the size set with
  // setWinSizeInPoints (headless hosts and tests).
  const Size& getWinSize() const;
  Size getWinSizeInPixels() const { return getWinSize() * m_fContentScaleFactor; }
  void setWinSizeInPoints(const Size& size) { m_obWinSizeInPoints = size; }
  Size getVisibleSize() const;
  Vec2 getVisibleOrigin() const;
  // View points (origin top left) <-> engine points (origin bottom left).
  Vec2 convertToGL(const Vec2& viewPoint) const;
  Vec2 convertToUI(const Vec2& glPoint) const;

  // A scale that is not positive and finite is taken as 1 (every reader divides by it).
  float getContentScaleFactor() const { return m_fContentScaleFactor; }
  void setContentScaleFactor(float scale);

  bool isDisplayStats() const { return m_bDisplayStats; }
  void setDisplayStats(bool display) { m_bDisplayStats = display; }
  // Frames per second over the last statistics interval (0 until the first interval ends).
  float getFrameRate() const { return m_fFrameRate; }
  float getSecondsPerFrame() const { return m_fSecondsPerFrame; }

  // Frees cached data nothing uses, in this order: a script garbage collection (through the
  // script engine, when one is set), the game's purge hook (the skeletal clips' free part
  // sprites), the sprite frames nothing holds, the textures nothing holds (only with a GL view),
  // the file lookup cache.
  void purgeCachedData();
  // The default GL state (with a GL view; nothing headless).
  void setDefaultValues();
  void setGLDefaultValues();

  // -- services ------------------------------------------------------------------------------
  Scheduler* getScheduler() const { return m_pScheduler; }
  void setScheduler(Scheduler* scheduler);
  ActionManager* getActionManager() const { return m_pActionManager; }
  void setActionManager(ActionManager* manager);
  TouchDispatcher* getTouchDispatcher() const { return m_pTouchDispatcher; }

  // Engine-side error reports (missing images, scene-file frames); null drops them. The slot is
  // the engine context's error hook, which the engine's folders report through.
  EngineContext::ErrorHook& exceptionLogHook = EngineContext::errorHook();

  ~Director() override;

 private:
  Director();
  bool init();
  void drawScene(float dt);
  void setNextScene();
  void purgeDirector();
  void calculateStats(float dt);

  Scheduler* m_pScheduler = nullptr;
  ActionManager* m_pActionManager = nullptr;
  TouchDispatcher* m_pTouchDispatcher = nullptr;
  GLView* m_pOpenGLView = nullptr;

  Scene* m_pRunningScene = nullptr;
  Scene* m_pNextScene = nullptr;
  std::vector<Scene*> m_vecScenes;  // retained
  bool m_bSendCleanupToScene = false;

  double m_dAnimationInterval = 1.0 / 60.0;
  bool m_bInvalid = false;  // animation stopped
  bool m_bPaused = false;
  std::atomic<bool> m_bEnding{false};
  bool m_bEnded = false;

  float m_fDeltaTime = 0.0f;
  bool m_bNextDeltaTimeZero = true;
  std::chrono::steady_clock::time_point m_lastUpdate;
  unsigned int m_uTotalFrames = 0;
  FrameHook m_pFrameHook = nullptr;

  Size m_obWinSizeInPoints;
  float m_fContentScaleFactor = 1.0f;
  bool m_bDisplayStats = false;
  float m_fAccumDt = 0.0f;
  unsigned int m_uFramesInInterval = 0;
  float m_fFrameRate = 0.0f;
  float m_fSecondsPerFrame = 0.0f;
};

}  // namespace engine
