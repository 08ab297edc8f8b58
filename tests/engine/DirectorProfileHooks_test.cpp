// The director calls the game's profiling hooks: every new director's frame hook is
// ZynProfile::ProfileMemoryUse, called once per frame with that frame's dt.
#include "Classes/common/ZynProfile.h"
#include "engine/director/Director.h"

#include <gtest/gtest.h>

namespace {

float g_lastDt = -1.0f;
int g_frames = 0;
void countingHook(float dt) {
  g_lastDt = dt;
  ++g_frames;
}

TEST(ProfileHooks, EveryDirectorCallsTheMemoryProfileEachFrame) {
  engine::Director::resetForTests();
  EXPECT_EQ(engine::Director::getInstance()->getFrameHook(), &ZynProfile::ProfileMemoryUse);
  engine::Director::getInstance()->mainLoop(0.25f);  // runs the real hook: nothing visible happens
  // The frame's dt reaches the hook, once per frame.
  engine::Director::getInstance()->setFrameHook(&countingHook);
  engine::Director::getInstance()->mainLoop(0.5f);
  engine::Director::getInstance()->mainLoop(0.125f);
  EXPECT_EQ(g_frames, 2);
  EXPECT_EQ(g_lastDt, 0.125f);
  engine::Director::resetForTests();
}

}  // namespace
