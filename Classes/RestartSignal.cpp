/*
 * Sends a running game back to its root scene, or else advances a two-step script start.
 */
#include "Classes/RestartSignal.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/script/ScriptHost.h"

namespace {
int g_restartToggle = 0;
}

void handle_signal(int /*signalNumber*/) {
  engine::Director* director = engine::Director::getInstance();
  if (director->getRunningScene()) {
    director->popToRootScene();
    return;
  }
  engine::AutoreleasePool::getInstance()->clear();
  if (g_restartToggle == 0) {
    engine::ScriptHost::getInstance()->start();
    // Flipped after the start, so the next call without a running scene takes the script branch.
    g_restartToggle = 1;
  } else {
    engine::ScriptHost::getInstance()->runScript("hello.js");
    g_restartToggle = 0;
  }
}
