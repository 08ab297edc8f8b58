// The two script methods the game adds: Follow.SetSpeedData and TextureCache.DumpCachedTextureSize.
#include "engine/2d/Node.h"
#include "engine/actions/FollowAction.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/renderer/TextureCache.h"
#include "engine/script/ScriptBinding.h"
#include "support/GlFixture.h"
#include "support/ScriptFixture.h"

#include <gtest/gtest.h>
#include <jsapi.h>

using namespace engine;

namespace {

// Runs two native methods from script snippets and compares their results and errors with exact
// strings. A test first makes a native object reachable, either by publishing it as a global
// through expose or by asking the script class for its instance. It then evaluates snippets and,
// for the follow action, reads the native value back to see what the script call stored.
class ScriptMethodsTest : public testsupport::ScriptFixture {
 protected:
  // Makes `native` reachable from scripts as the global `name`.
  template <class T>
  void expose(const char* name, T* native) {
    JS::RootedObject g(cx(), global());
    JS::RootedValue v(cx(), JS::ObjectValue(*jsb::getOrCreateObject(cx(), native)));
    ASSERT_TRUE(JS_SetProperty(cx(), g, name, v));
  }
};

TEST_F(ScriptMethodsTest, SetSpeedDataNarrowsToFloatAndReturnsUndefined) {
  FollowAction* follow = FollowAction::create(Node::create(), Rect(0, 0, 2000, 320));
  ASSERT_NE(follow, nullptr);
  expose("follow", follow);
  EXPECT_EQ(value("follow.SetSpeedData(0.1)"), "undefined");
  // A script number is a double, and 0.1 as a double differs from 0.1f, so equality here holds
  // only if the value was narrowed to float on the way in.
  EXPECT_EQ(follow->getFollowSpeed(), 0.1f);
  EXPECT_EQ(value("follow.SetSpeedData(0); 1"), "1");
  EXPECT_EQ(follow->getFollowSpeed(), 0.0f);
  EXPECT_EQ(value("engine.Follow.prototype.SetSpeedData.length"), "1");
  EXPECT_EQ(error("follow.SetSpeedData()"), "wrong number of arguments: 0, was expecting 1");
  EXPECT_EQ(error("follow.SetSpeedData(1, 2)"), "wrong number of arguments: 2, was expecting 1");
  // The count is right here, so the error comes from the plain object having no native behind it.
  EXPECT_EQ(error("engine.Follow.prototype.SetSpeedData.call({}, 1)"), "Invalid Native Object");
  endFrame();
}

TEST_F(ScriptMethodsTest, DumpCachedTextureSizeWithoutTexturesIsZero) {
  EXPECT_EQ(value("engine.TextureCache.getInstance().DumpCachedTextureSize()"), "0");
  EXPECT_EQ(value("engine.TextureCache.prototype.DumpCachedTextureSize.length"), "0");
  EXPECT_EQ(error("engine.TextureCache.getInstance().DumpCachedTextureSize(1)"),
            "wrong number of arguments: 1, was expecting 0");
}

TEST_F(ScriptMethodsTest, DumpCachedTextureSizeCountsACached256x256Texture) {
  testsupport::GlHarness gl;
  std::string error;
  ASSERT_TRUE(gl.setUp(16, 16, &error)) << error;
  gl.writePicture("big.png", 256, 256, testsupport::fillRgba(256, 256, {1, 2, 3, 255}));
  ASSERT_NE(TextureCache::getInstance()->addImage("big.png"), nullptr);
  // The result is in bytes: 256 * 256 texels at 4 bytes each make 262144.
  EXPECT_EQ(value("engine.TextureCache.getInstance().DumpCachedTextureSize()"), "262144");
  gl.tearDown();
}

}  // namespace
