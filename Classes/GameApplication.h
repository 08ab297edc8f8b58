// GameApplication: the game's application object and its start-up.
//
// The first renderer initialisation creates the one GameApplication and runs it: the launch
// handler sets up the director (error hook, GL view, design resolution, scale, frame interval),
// the search paths, and shows the first scene. The launch scene then calls LaunchGameInit on its
// second frame: binding sets, script host, main script.
// Thread safety: GL thread only.
#pragma once

#include "engine/base/Types.h"
#include "engine/platform/Application.h"

class GameApplication : private engine::Application {
 public:
  GameApplication();
  ~GameApplication() override;

  // Shows the launch scene (it builds itself from the launch sheet).
  static void gotoLanuchScene();
  // The notice scene's file (game data).
  static constexpr const char* kNoticeSceneFile = "lyt/BasicCpp/WebView/WebViewLayer.lyti";
  // Shows the notice scene with the stored notice pictures (WebViewLayer, read from
  // kNoticeSceneFile and laid out for a width of 480); when the file cannot be read, the launch
  // scene instead.
  static void gotoWebViewScene();
  // The game initialisation: registers the script binding sets, starts the script host, creates
  // the updater, starts the online SDK, pushes "LOAD_CLIENT" and "WQZ_SDK_INIT", makes the host
  // the engine's script engine, runs "js/BasicJs/main.js" and installs the bridge module. True
  // when it ran to the end; false when the online SDK did not start (nothing after that ran).
  static bool LaunchGameInit();

  // The design size for a frame: width frameW / (frameH / 320), height 320, in single precision.
  // False (out untouched) when the frame has no usable height (0 or less, or not a number):
  // such a frame has no design size.
  static bool designSizeForFrame(const engine::Size& frame, engine::Size* out);

  // Operations without a caller in the game (GameApplicationExtras.cpp):
  // calls the script function "AppDidGetPushToken" with the token when the scripts define it;
  static void appDidGetPushToken(const char* token);
  // posts the advertisement confirmation once per installation (see AdConfirmSettings).
  static void sendIdfa();

  // The shared application as a GameApplication (null before the first renderer start).
  static GameApplication* sharedGameApplication();

  // engine::Application (the renderer glue calls these through the base).
  bool applicationDidFinishLaunching() override;
  void applicationDidEnterBackground() override;
  void applicationWillEnterForeground() override;
};

// The start-up-finished flag: set once by the first renderer initialisation after the
// application ran; the renderer's pause and resume glue waits for it.
bool IsAppInited();
// Test and glue support: sets the flag (nativeInit does so once).
void SetAppInited();

// Installs the bridge's inbound module, once.
void setAndroidMsgQuene();
