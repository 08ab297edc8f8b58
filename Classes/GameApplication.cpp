#include "Classes/GameApplication.h"

#include "Classes/LaunchScene.h"
#include "Classes/Loader.h"
#include "Classes/common/ZynFilePlatform.h"
#include "Classes/platform/InboundActions.h"
#include "Classes/platform/PlatformManager.h"
#include "Classes/platform/ZynGameAnalyticsMgr.h"
#include "Classes/platform/ZynOnlineSDKMgr.h"
#include "Classes/update/ZynAssetsMgr.h"
#include "android/platform-mgr/native/NativeModule.h"
#include "engine-ext/script/ExtensionBindings.h"
#include "engine-ext/script/ScriptCellAnswer.h"
#include "engine/2d/Scene.h"
#include "engine/base/Log.h"
#include "engine/base/NotificationCenter.h"
#include "engine/base/ScriptEngineManager.h"
#include "engine/director/Director.h"
#include "engine/platform/AudioEngine.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/renderer/GLView.h"
#include "engine/script/EngineBindings.h"
#include "engine/script/ScriptCall.h"
#include "engine/script/ScriptHost.h"
#include "shared/extendtojsbinding.h"
#include "shared/jsb_qx.h"

#include <jsapi.h>

#include <cmath>
#include <string>

using engine::Director;
using engine::GLView;
using engine::ScriptHost;

// [SECTION] start-up flag and bridge module
namespace {
bool g_appInited = false;
bool g_msgQueueSwitch = true;

// Calls a global script function when it is defined; its result and any failure (of the lookup
// too) are ignored.
void callGlobalIfPresent(const char* name) {
  using engine::jsb::OnError;
  engine::jsb::callGlobalCallback(
      name, OnError::Ignore, [](JSContext*, JS::RootedValueVector&) { return true; }, OnError::Ignore);
}
}  // namespace

bool IsAppInited() { return g_appInited; }

void SetAppInited() { g_appInited = true; }

void setAndroidMsgQuene() {
  if (!g_msgQueueSwitch) return;
  g_msgQueueSwitch = false;
  engine::log("setAndroidMsgQuene: adding the native module to the platform bridge");
  // The one inbound module of the run; it lives for the process (never released).
  static NativeModule* module = new NativeModule(inboundActionHandlers());
  platform::PlatformMgr::getInstance()->addModule(module);
}

// [SECTION] application object
GameApplication::GameApplication() { PlatformManager::InitPlatform(); }

GameApplication::~GameApplication() {
  engine::AudioEngine::getInstance()->end();
  PlatformManager::DestoryPlatform();
  ZynGameAnalyticsMgr::purgeSharedAnalyticsMgr();
  ZynOnlineSDKMgr::purgeSharedOnlineSDKMgr();
}

GameApplication* GameApplication::sharedGameApplication() {
  return static_cast<GameApplication*>(engine::Application::getInstance());
}

bool GameApplication::designSizeForFrame(const engine::Size& frame, engine::Size* out) {
  // A surface without height would give an infinite or NaN width.
  if (!(frame.height > 0.0f)) return false;
  float ratio = frame.height / 320.0f;
  float width = frame.width / ratio;
  if (!std::isfinite(width)) return false;
  *out = engine::Size(width, 320.0f);
  return true;
}

bool GameApplication::applicationDidFinishLaunching() {
  Director* director = Director::getInstance();
  // Engine reports (missing pictures, scene-file frames) and script errors go to the report server.
  director->exceptionLogHook = &PlatformManager::ReportExceptionLog;
  ScriptHost::getInstance()->setErrorReporter(&PlatformManager::reportError);
  // Cells that table and carousel scripts answer wrongly are reported once a run, like errors.
  engine::jsb::setErrorLogHook(&PlatformManager::logerror);

  GLView* view = GLView::getInstance();
  director->setOpenGLView(view);

  engine::Size design;
  if (designSizeForFrame(view->getFrameSize(), &design))
    view->setDesignResolutionSize(design.width, design.height, engine::ResolutionPolicy::SHOW_ALL);
  else
    engine::log("GameApplication: the surface has no usable height; no design resolution");

  director->setContentScaleFactor(2.0f);
  if (PlatformManager::isDebug()) director->setDisplayStats(true);
  director->setAnimationInterval(1.0 / 30);
  ZynGameAnalyticsMgr::sharedAnalyticsMgr()->StartAnalyticsSystem();
  ZynFilePlatform::RedirectFirstPath();

  // The first scene: the notice scene when slot 0 holds a stored picture that exists, under a
  // path the notices' rule still lets through (a stored path is not trusted).
  engine::UserDefault* store = engine::UserDefault::getInstance();
  int index = store->getIntegerForKey("WEB_PIC_INDEX_0", -1);
  bool notice = false;
  if (index != -1) {
    const std::string stored = store->getStringForKey("WEB_PIC_FILE_PATH_0", "0");
    std::string why, plain;
    if (PlatformManager::isStorablePicturePath(stored, &why, &plain)) {
      const std::string file = engine::FileUtils::getInstance()->getWritablePath() + plain;
      notice = ZynFilePlatform::IsFileExist(file.c_str());
    } else {
      engine::log("GameApplication: the stored notice picture \"%s\" of slot 0 counts as none: %s", stored.c_str(),
                  why.c_str());
    }
  }
  if (notice)
    gotoWebViewScene();
  else
    gotoLanuchScene();
  return true;
}

void GameApplication::applicationDidEnterBackground() {
  // The scripts hear of it before the animation and audio stop.
  callGlobalIfPresent("AppDidEnterBackground");
  Director::getInstance()->stopAnimation();
  engine::AudioEngine* audio = engine::AudioEngine::getInstance();
  audio->pauseBackgroundMusic();
  audio->pauseAllEffects();
}

void GameApplication::applicationWillEnterForeground() {
  Director::getInstance()->startAnimation();
  engine::AudioEngine* audio = engine::AudioEngine::getInstance();
  audio->resumeBackgroundMusic();
  audio->resumeAllEffects();
  ZynOnlineSDKMgr::sharedOnlineSDKMgr()->OnWillEnterForeground();
  callGlobalIfPresent("AppDidEnterForeground");
}

// [SECTION] game initialisation
bool GameApplication::LaunchGameInit() {
  ScriptHost* host = ScriptHost::getInstance();
  // The engine's eight sets, then `Zyn`, then `qx`: the animation classes of `Zyn` read the
  // engine's sprite and interval-action prototypes as their parents when they register.
  engine::jsb::addEngineBindingSetsWithExtensions(host);
  host->addRegisterCallback(register_all_extendtojsbinding);
  host->addRegisterCallback(register_all_qx);
  host->start();
  // The updater: its start-up checks run now, before any script.
  ZynAssetsMgr::GetInstance();
  // The online SDK: its init result is kept in its map (no script function exists yet). When it
  // fails the game stays on the launch scene: no event, no main script, no bridge module.
  if (!ZynOnlineSDKMgr::sharedOnlineSDKMgr()->StartOnlineSDKSystem()) return false;
  ZynGameAnalyticsMgr::sharedAnalyticsMgr()->PushEvent("LOAD_CLIENT", nullptr);
  ZynGameAnalyticsMgr::sharedAnalyticsMgr()->PushEvent("WQZ_SDK_INIT", nullptr);
  engine::ScriptEngineManager::getInstance()->setScriptEngine(host);
  host->runScript("js/BasicJs/main.js");
  setAndroidMsgQuene();
  return true;
}

void GameApplication::gotoWebViewScene() {
  Director* director = Director::getInstance();
  GLView* view = director->getOpenGLView() ? director->getOpenGLView() : GLView::getInstance();
  engine::Size design(480.0f, 320.0f);
  designSizeForFrame(view->getFrameSize(), &design);
  const float W = design.width;

  engine::Node* layer = Loader::load(kNoticeSceneFile);
  if (!layer) {
    // Without its scene file the notice scene would have no confirm button and the game could
    // never start: go on to the launch scene.
    engine::log("GameApplication: the notice scene cannot be read from %s; showing the launch scene", kNoticeSceneFile);
    gotoLanuchScene();
    return;
  }
  engine::Scene* scene = engine::Scene::create();
  if (!scene) return;
  scene->addChild(layer);
  // The layer is laid out for a width of 480.
  if (W < 480.0f) {
    layer->setPosition(engine::Vec2(W * 0.5f - 240.0f, 0.0f));
    layer->setScale(W / 480.0f);
  } else if (W > 480.0f) {
    layer->setPosition(engine::Vec2(W * 0.5f - 240.0f, 0.0f));
  }
  if (director->getRunningScene())
    director->replaceScene(scene);
  else
    director->runWithScene(scene);
}
