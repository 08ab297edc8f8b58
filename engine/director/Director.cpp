#include "engine/director/Director.h"

#include "engine/2d/Scene.h"
#include "engine/2d/SpriteFrameCache.h"
#include "engine/actions/ActionManager.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/base/Touch.h"
#include "engine/base/TouchDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/GLView.h"
#include "engine/renderer/TextureCache.h"
#include "engine/base/ScriptEngineManager.h"

#include <GLES2/gl2.h>

namespace engine {

namespace {
Director* g_director = nullptr;
// Statistics are averaged over this many seconds.
constexpr float kStatsInterval = 0.5f;
Director::ProfileHook g_profileBegin = nullptr;
Director::ProfileHook g_profileEnd = nullptr;
Director::FrameHook g_profileFrame = nullptr;
Director::PurgeHook g_purgeHook = nullptr;
// The director whose services the engine context and the shared action runner hold: one that
// outlives its reset (held elsewhere) leaves its successor's in place when it goes.
Director* g_contextOwner = nullptr;
// The engine's folders read the director's services from the engine context; one that finds it
// empty makes the director, as asking the director for them did.
[[maybe_unused]] const bool g_makerSet = (EngineContext::setMaker([] { Director::getInstance(); }), true);
}  // namespace

void Director::setPurgeHook(PurgeHook hook) { g_purgeHook = hook; }

// `begin` and `end` are looked up when they are called, but init() copies `frame` into the
// director. A change made here therefore leaves an existing director's frame hook as it was.
void Director::setProfileHooks(ProfileHook begin, ProfileHook end, FrameHook frame) {
  g_profileBegin = begin;
  g_profileEnd = end;
  g_profileFrame = frame;
}

// [SECTION] instance
Director* Director::getInstance() {
  if (!g_director) {
    // The global is set before init() runs, so a begin hook that calls getInstance() gets this
    // object instead of creating a second one.
    g_director = new Director();
    g_director->init();
  }
  return g_director;
}

void Director::resetForTests() {
  if (!g_director) return;
  Director* d = g_director;
  // Purge while the global still points here: scene exit callbacks that call getInstance() must
  // reach this director, not start a new one.
  d->purgeDirector();
  g_director = nullptr;
  d->release();
}

Director::Director() = default;

bool Director::init() {
  m_pScheduler = new Scheduler();
  m_pActionManager = new ActionManager();
  m_pScheduler->setActionManager(m_pActionManager);
  m_pTouchDispatcher = new TouchDispatcher();
  g_contextOwner = this;
  EngineContext::setContentScale(m_fContentScaleFactor);
  EngineContext::setScheduler(m_pScheduler);
  EngineContext::setTouchDispatcher(m_pTouchDispatcher);
  EngineContext::setWinSizeSource(&m_obWinSizeInPoints);
  EngineContext::errorHook() = nullptr;
  ActionRunner::setShared(m_pActionManager);
  Touch::setViewToEngine([](const Vec2& viewPoint) { return Director::getInstance()->convertToGL(viewPoint); });
  m_lastUpdate = std::chrono::steady_clock::now();
  m_pFrameHook = g_profileFrame;
  if (g_profileBegin) g_profileBegin();
  return true;
}

Director::~Director() {
  if (g_contextOwner == this) {
    g_contextOwner = nullptr;
    EngineContext::clear();
    ActionRunner::setShared(nullptr);
  }
  if (g_profileEnd) g_profileEnd();
  // The next scene is held by the stack, not by its own pointer.
  if (m_pRunningScene) m_pRunningScene->release();
  for (Scene* s : m_vecScenes) s->release();
  if (m_pScheduler) {
    m_pScheduler->setActionManager(nullptr);
    m_pScheduler->release();
  }
  if (m_pActionManager) m_pActionManager->release();
  if (m_pTouchDispatcher) m_pTouchDispatcher->release();
  if (m_pOpenGLView) m_pOpenGLView->release();
  if (g_director == this) g_director = nullptr;
}

// [SECTION] the frame
void Director::mainLoop() {
  auto now = std::chrono::steady_clock::now();
  float dt = 0.0f;
  // One-shot flag, true at first, so the first frame does not count the time spent since
  // construction. Only this clock-driven overload reads it; mainLoop(float) uses its argument as
  // given.
  if (m_bNextDeltaTimeZero) {
    m_bNextDeltaTimeZero = false;
  } else {
    dt = std::chrono::duration<float>(now - m_lastUpdate).count();
    if (dt < 0.0f) dt = 0.0f;
  }
  m_lastUpdate = now;
  mainLoop(dt);
}

void Director::mainLoop(float dt) {
  // Tested before the stopped check, so an end request is carried out even while the animation is
  // stopped.
  if (m_bEnding.load()) {
    if (!m_bEnded) purgeDirector();
    return;
  }
  if (m_bInvalid) return;
  drawScene(dt);
  // drawScene may have dropped the last reference to the director, so no member is touched after
  // it returns.
  AutoreleasePool::getInstance()->clear();
}

void Director::drawScene(float dt) {
  m_fDeltaTime = dt;
  // Keep the director and its scheduler alive through the update: a script may end things.
  retain();
  if (!m_bPaused) {
    // Held through a local pointer: setScheduler called from inside the update releases the old
    // scheduler while its update() is still on the call stack.
    Scheduler* scheduler = m_pScheduler;
    scheduler->retain();
    scheduler->update(dt);
    scheduler->release();
  }
  // Headless (no view) the frame does everything but the GL calls.
  GLView* view = m_pOpenGLView;
  // Read after the update, so a view set there is used in this frame. The local reference makes
  // sure endFrame goes to the view that got beginFrame, even if the view is replaced in between.
  if (view) {
    view->retain();
    view->beginFrame();
  }
  // Runs after the update and before the visit, so a scene requested by a scheduled function is
  // already drawn in this frame. It also happens while paused.
  if (m_pNextScene) setNextScene();
  if (m_pRunningScene) m_pRunningScene->visit(AffineTransform::IDENTITY);
  calculateStats(dt);
  if (m_pFrameHook) m_pFrameHook(dt);
  if (view) {
    view->endFrame();
    view->release();
  }
  ++m_uTotalFrames;
  release();
}

void Director::calculateStats(float dt) {
  // Runs whether or not the statistics are shown.
  m_fSecondsPerFrame = dt;
  m_fAccumDt += dt;
  ++m_uFramesInInterval;
  // The comparison is strict. With frames of 0.125 s the fourth reaches exactly 0.5 and does not
  // count; the fifth makes 0.625, and the rate becomes 5 / 0.625 = 8.
  if (m_fAccumDt > kStatsInterval) {
    m_fFrameRate = static_cast<float>(m_uFramesInInterval) / m_fAccumDt;
    m_uFramesInInterval = 0;
    m_fAccumDt = 0.0f;
  }
}

// [SECTION] scenes
void Director::runWithScene(Scene* scene) {
  if (!scene) {
    log("Director::runWithScene: scene is null");
    return;
  }
  if (m_pRunningScene || !m_vecScenes.empty()) {
    log("Director::runWithScene: a scene is already running; replacing it");
    replaceScene(scene);
    return;
  }
  pushScene(scene);
  startAnimation();
}

void Director::replaceScene(Scene* scene) {
  if (!scene) {
    log("Director::replaceScene: scene is null");
    return;
  }
  if (m_vecScenes.empty()) {
    pushScene(scene);
    return;
  }
  m_bSendCleanupToScene = true;
  // Retained before the old entry is released, so replacing the top scene with itself does not
  // destroy it. A running scene that loses its stack entry lives on through m_pRunningScene until
  // the switch.
  scene->retain();
  m_vecScenes.back()->release();
  m_vecScenes.back() = scene;
  m_pNextScene = scene;
}

void Director::pushScene(Scene* scene) {
  if (!scene) {
    log("Director::pushScene: scene is null");
    return;
  }
  // The covered scene stays on the stack to be entered again later, so it gets its exit calls but
  // no cleanup.
  m_bSendCleanupToScene = false;
  scene->retain();
  m_vecScenes.push_back(scene);
  m_pNextScene = scene;
}

void Director::popScene() {
  if (m_vecScenes.empty()) return;
  m_vecScenes.back()->release();
  m_vecScenes.pop_back();
  if (m_vecScenes.empty()) {
    // Nothing is left to switch to. The running scene stays up until purgeDirector exits it on the
    // next frame; the pending pointer is cleared because it may name the scene just released.
    end();
    m_pNextScene = nullptr;
  } else {
    m_bSendCleanupToScene = true;
    m_pNextScene = m_vecScenes.back();
  }
}

void Director::popToRootScene() {
  if (m_vecScenes.size() <= 1) {
    if (m_vecScenes.empty()) end();
    return;
  }
  while (m_vecScenes.size() > 1) {
    Scene* top = m_vecScenes.back();
    m_vecScenes.pop_back();
    // Scenes between the top and the root are finished here, since they never pass through
    // setNextScene. The running one is skipped and gets its exit and cleanup there, at the switch.
    if (top != m_pRunningScene) {
      if (top->isRunning()) {
        top->onExitTransitionDidStart();
        top->onExit();
      }
      top->cleanup();
    }
    top->release();
  }
  m_bSendCleanupToScene = true;
  m_pNextScene = m_vecScenes.back();
}

void Director::setNextScene() {
  // The old scene's exit and cleanup run script code, which may ask for another scene (or pop
  // the last one and so end the director): the next scene is read once they are done.
  Scene* previous = m_pRunningScene;
  if (previous) {
    previous->onExitTransitionDidStart();
    previous->onExit();
    if (m_bSendCleanupToScene) previous->cleanup();
  }
  Scene* next = m_pNextScene;
  // Cleared before onEnter, so a scene requested from inside it stays pending for the next frame.
  m_pNextScene = nullptr;
  m_pRunningScene = next;
  // Retain before releasing `previous`: both can be the same scene. `next` is null if the last
  // scene was popped during the exit calls, and then nothing is entered.
  if (next) next->retain();
  if (previous) previous->release();
  if (next) {
    next->onEnter();
    next->onEnterTransitionDidFinish();
  }
}

void Director::end() { m_bEnding.store(true); }

void Director::purgeDirector() {
  if (m_bEnded) return;
  // Set before any callback runs, so a nested call returns at once and a later frame does not
  // purge again.
  m_bEnded = true;
  m_pScheduler->unscheduleAll();
  m_pTouchDispatcher->removeAllDelegates();
  if (m_pRunningScene) {
    Scene* running = m_pRunningScene;
    m_pRunningScene = nullptr;
    running->onExitTransitionDidStart();
    running->onExit();
    running->cleanup();
    running->release();
  }
  // Dropped after the exit callbacks, which may have asked for another scene, and before the stack
  // releases the reference that kept it alive.
  m_pNextScene = nullptr;
  std::vector<Scene*> scenes;
  // Swapped out first, so code run by a scene's destruction sees an empty stack instead of one
  // being iterated.
  scenes.swap(m_vecScenes);
  for (Scene* s : scenes) s->release();
  stopAnimation();
  FileUtils::getInstance()->purgeCachedEntries();
  // Drained last, to free what the callbacks and releases above put into the pool as well.
  AutoreleasePool::getInstance()->clear();
}

void Director::pause() {
  if (m_bPaused) return;
  m_bPaused = true;
}

void Director::resume() {
  if (!m_bPaused) return;
  m_bPaused = false;
  // If no frames ran during the pause, the next clock reading would span all of it; a dt of 0
  // keeps that jump away from scheduled functions.
  m_bNextDeltaTimeZero = true;
}

// [SECTION] animation
void Director::setAnimationInterval(double interval) {
  m_dAnimationInterval = interval;
  if (!m_bInvalid) {
    // A restart only resets the clock reference. A stopped director stores the interval and stays
    // stopped.
    stopAnimation();
    startAnimation();
  }
}

void Director::startAnimation() {
  // Restarts the clock reference, so the time spent stopped is not counted in the next dt.
  m_lastUpdate = std::chrono::steady_clock::now();
  m_bInvalid = false;
}

void Director::stopAnimation() { m_bInvalid = true; }

// [SECTION] view and sizes
void Director::setOpenGLView(GLView* view) {
  if (view == m_pOpenGLView) return;
  if (view) view->retain();
  if (m_pOpenGLView) m_pOpenGLView->release();
  m_pOpenGLView = view;
  EngineContext::setWinSizeSource(&getWinSize());
  if (view) setGLDefaultValues();
}

const Size& Director::getWinSize() const {
  return m_pOpenGLView ? m_pOpenGLView->getDesignResolutionSize() : m_obWinSizeInPoints;
}

Size Director::getVisibleSize() const { return m_pOpenGLView ? m_pOpenGLView->getVisibleSize() : getWinSize(); }

Vec2 Director::getVisibleOrigin() const { return m_pOpenGLView ? m_pOpenGLView->getVisibleOrigin() : Vec2::ZERO; }

// Flips y against the design height: at height 640, view y=100 becomes 540. The flip is its own
// inverse, so convertToUI uses the same formula.
Vec2 Director::convertToGL(const Vec2& viewPoint) const { return Vec2(viewPoint.x, getWinSize().height - viewPoint.y); }

Vec2 Director::convertToUI(const Vec2& glPoint) const { return Vec2(glPoint.x, getWinSize().height - glPoint.y); }

void Director::setContentScaleFactor(float scale) {
  if (scale == m_fContentScaleFactor) return;
  m_fContentScaleFactor = EngineContext::setContentScale(scale);
}

void Director::purgeCachedData() {
  // Script objects may hold the last references to nodes, frames and textures: collect first.
  if (ScriptEngineProtocol* script = ScriptEngineManager::getInstance()->getScriptEngine()) script->garbageCollect();
  // The game's pooled nodes (the skeletal clips' part sprites) hold textures: free them before
  // the texture purge.
  if (g_purgeHook) g_purgeHook();
  SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
  // The engine's own purge (this engine has no bitmap-font configuration cache).
  if (m_pOpenGLView) TextureCache::getInstance()->removeUnusedTextures();
  FileUtils::getInstance()->purgeCachedEntries();
}

void Director::setDefaultValues() { setGLDefaultValues(); }

void Director::setGLDefaultValues() {
  // GL calls need a ready context, so without one this does nothing and has to be called again
  // once the view is ready.
  if (!m_pOpenGLView || !m_pOpenGLView->isOpenGLReady()) return;
  // Premultiplied alpha blending, no depth test, the view's viewport and projection.
  glEnable(GL_BLEND);
  // A source factor of GL_ONE expects colours already multiplied by their alpha; unmultiplied ones
  // would blend too bright.
  gl::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_DEPTH_TEST);
  m_pOpenGLView->applyViewportAndProjection();
}

// [SECTION] services
void Director::setScheduler(Scheduler* scheduler) {
  if (scheduler == m_pScheduler || !scheduler) return;
  scheduler->retain();
  if (m_pScheduler) {
    m_pScheduler->setActionManager(nullptr);
    m_pScheduler->release();
  }
  m_pScheduler = scheduler;
  m_pScheduler->setActionManager(m_pActionManager);
  EngineContext::setScheduler(scheduler);
}

void Director::setActionManager(ActionManager* manager) {
  if (manager == m_pActionManager || !manager) return;
  manager->retain();
  if (m_pActionManager) m_pActionManager->release();
  m_pActionManager = manager;
  m_pScheduler->setActionManager(manager);
  ActionRunner::setShared(manager);
}

}  // namespace engine
