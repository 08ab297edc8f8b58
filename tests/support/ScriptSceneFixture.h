// Script scene fixture: a started script host (ScriptFixture) over a headless GL view with a
// running scene, for scripts that build nodes on the scene and are driven by real touches through
// the director's touch dispatcher.
//
//   class MyTest : public testsupport::ScriptSceneFixture {};   // 320 x 240 points
//   TEST_F(MyTest, Tap) {
//     value("engine.Director.getInstance().getRunningScene().addChild(menu)");
//     down(110, 120); up(110, 120);                            // window points, y up
//     EXPECT_EQ(effects(), ...);                               // sounds played
//   }
//
// The view is made and one frame drawn before the host starts; it goes after the host. A text
// field left attached to the keyboard is detached first.
#pragma once

#include "engine/base/IMEDispatcher.h"
#include "engine/base/TouchDispatcher.h"
#include "engine/director/Director.h"
#include "engine/platform/AudioEngine.h"
#include "support/GlFixture.h"
#include "support/ScriptFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport {

class ScriptSceneFixture : public ScriptFixture {
 protected:
  explicit ScriptSceneFixture(int width = 320, int height = 240) : m_nWidth(width), m_nHeight(height) {}

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(m_gl.setUp(m_nWidth, m_nHeight, &error)) << error;
    m_gl.drawFrames(1);
    ScriptFixture::SetUp();
  }
  void TearDown() override {
    if (engine::IMEDelegate* d = engine::IMEDispatcher::sharedDispatcher()->getAttachedDelegate()) d->detachWithIME();
    ScriptFixture::TearDown();
    m_gl.tearDown();
  }

  // Touches in window points from the bottom left (the dispatcher takes them from the top).
  void down(float x, float y, int id = 1) { touch(&engine::TouchDispatcher::handleTouchesBegin, x, y, id); }
  void move(float x, float y, int id = 1) { touch(&engine::TouchDispatcher::handleTouchesMove, x, y, id); }
  void up(float x, float y, int id = 1) { touch(&engine::TouchDispatcher::handleTouchesEnd, x, y, id); }
  void tap(float x, float y, int id = 1) {
    down(x, y, id);
    up(x, y, id);
  }

  // The paths of the sound effects played, in order.
  std::vector<std::string> effects() const {
    std::vector<std::string> out;
    for (const engine::AudioCall& c : engine::AudioEngine::getInstance()->calls())
      if (c.action == "playEffect") out.push_back(c.path);
    return out;
  }

  GlHarness m_gl;

 private:
  void touch(void (engine::TouchDispatcher::*fn)(int, const int[], const float[], const float[]), float x,
             float y, int id) {
    float vy = static_cast<float>(m_nHeight) - y;
    (engine::Director::getInstance()->getTouchDispatcher()->*fn)(1, &id, &x, &vy);
  }

  int m_nWidth;
  int m_nHeight;
};

}  // namespace testsupport
