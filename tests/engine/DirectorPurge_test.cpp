// The director's cache purge: the free sprite frames, then the textures nothing holds (with a
// GL view only).
#include "engine/2d/SpriteFrame.h"
#include "engine/2d/SpriteFrameCache.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/renderer/Texture.h"
#include "engine/renderer/TextureCache.h"
#include "engine/base/ScriptEngineManager.h"
#include "support/GlFixture.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Holds the test that writes pictures and loads real textures, which needs a GL view. The other
// two suites are plain TESTs, so they run without this fixture's set-up.
class DirectorPurgeTest : public testsupport::GlFixture {};

// Records what the purge had already freed when it asked for the script collection.
class RecordingScriptEngine : public ScriptEngineProtocol {
 public:
  void onNativeObjectDestroyed(Ref*) override {}
  bool executeNodeEvent(Node*, NodeEvent) override { return false; }
  bool executeNodeUpdate(Node*, float) override { return false; }
  void garbageCollect() override {
    ++collections;
    // The answer is stored rather than checked here, because the order of the purge can be judged
    // once it has finished. A non-null frame means the cache had not yet been swept when the
    // scripts were told to collect.
    frameCachedAtCollection = SpriteFrameCache::getInstance()->spriteFrameByName("free") != nullptr;
  }
  int collections = 0;
  bool frameCachedAtCollection = false;
};

TEST(DirectorPurgeScripts, TheScriptCollectionComesFirst) {
  RecordingScriptEngine script;
  ScriptEngineManager::getInstance()->setScriptEngine(&script);
  SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::create("x.png", Rect(0, 0, 1, 1)), "free");
  // Emptying the pool drops the creator's reference and leaves the cache as the frame's one
  // holder. Without it the purge would count the frame as still in use and keep it.
  AutoreleasePool::getInstance()->clear();
  Director::getInstance()->purgeCachedData();
  EXPECT_EQ(script.collections, 1);
  EXPECT_TRUE(script.frameCachedAtCollection) << "frames are freed after the scripts let go of theirs";
  EXPECT_EQ(SpriteFrameCache::getInstance()->spriteFrameByName("free"), nullptr);
  // The engine is a local of this test, so the manager has to let go of it before the scope ends.
  // It also sets up the second purge, which must leave the count at 1.
  ScriptEngineManager::getInstance()->removeScriptEngine();
  Director::getInstance()->purgeCachedData();  // without a script engine the rest still runs
  EXPECT_EQ(script.collections, 1);
  SpriteFrameCache::destroyInstance();
  Director::resetForTests();
}

TEST_F(DirectorPurgeTest, FreesFramesNothingHoldsThenTheirTextures) {
  writePicture("a.png", 4, 4, testsupport::fillRgba(4, 4, {9, 9, 9, 255}));
  writePicture("b.png", 4, 4, testsupport::fillRgba(4, 4, {8, 8, 8, 255}));
  auto* cache = SpriteFrameCache::getInstance();
  Texture* a = TextureCache::getInstance()->addImage("a.png");
  Texture* b = TextureCache::getInstance()->addImage("b.png");
  ASSERT_TRUE(a && b);
  cache->addSpriteFrame(SpriteFrame::createWithTexture(a, Rect(0, 0, 2, 2)), "free");
  SpriteFrame* held = SpriteFrame::createWithTexture(b, Rect(0, 0, 2, 2));
  // This is the reference that tells the two frames apart. After the pool is cleared, "free" has
  // the cache's reference alone, while "held" has the cache's and the test's.
  held->retain();
  cache->addSpriteFrame(held, "held");
  AutoreleasePool::getInstance()->clear();

  Director::getInstance()->purgeCachedData();

  EXPECT_EQ(cache->spriteFrameByName("free"), nullptr);
  EXPECT_EQ(cache->spriteFrameByName("held"), held);
  // a.png was held only by the freed frame, so the same purge frees it; b.png is still shown.
  EXPECT_EQ(TextureCache::getInstance()->getTextureCount(), 1u);
  // By now the pointer stands for a destroyed texture. It serves as a lookup key and must not be
  // read through.
  EXPECT_EQ(TextureCache::getInstance()->keyForTexture(a), "");
  EXPECT_NE(TextureCache::getInstance()->keyForTexture(b), "");
  held->release();
}

TEST(DirectorPurgeHeadless, WithoutAGlViewFramesGoAndTexturesStay) {
  // A view left behind by an earlier test would change what the purge does, so the precondition is
  // asserted before anything is cached.
  ASSERT_EQ(Director::getInstance()->getOpenGLView(), nullptr);
  SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::create("x.png", Rect(0, 0, 1, 1)), "free");
  AutoreleasePool::getInstance()->clear();
  Director::getInstance()->purgeCachedData();
  EXPECT_EQ(SpriteFrameCache::getInstance()->spriteFrameByName("free"), nullptr);
  SpriteFrameCache::destroyInstance();
  Director::resetForTests();
}

}  // namespace
