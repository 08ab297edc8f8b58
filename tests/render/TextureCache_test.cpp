// Textures and the texture cache: sizes, formats, caching, removal, async loading, reload.
#include "engine/director/Director.h"
#include "engine/base/Scheduler.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/Texture.h"
#include "engine/renderer/TextureCache.h"
#include "support/GlFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <thread>

using engine::Size;
using engine::Texture;
using engine::TextureCache;

namespace {

// Checks how picture files and raw pixels become textures, and how the shared cache hands them out
// again. Each test writes small pictures through the fixture, loads them by relative name, then
// asks the cache by key, by pointer or by count. An asynchronous load has two stages whose order
// matters: the loader has to go idle, and then the scheduler's update makes the texture and calls
// back on the GL thread. Textures and targets are reference counted, so several tests keep or drop
// a reference on purpose and watch who holds the object alive.
class TextureCacheTest : public testsupport::GlFixture {
 protected:
  TextureCache* cache() { return TextureCache::getInstance(); }
  // Runs the scheduler's GL-thread queue (where async loads complete) after the loader is idle.
  void completeAsyncLoads() {
    // The wait comes first so that finished loads are already queued when update runs. The other
    // way round, update could meet an empty queue and the callbacks would stay pending.
    cache()->waitForLoaderIdle();
    engine::Director::getInstance()->getScheduler()->update(0.0f);
  }
};

// A Ref that counts how often it is destroyed, to see retain/release of async targets.
class Probe : public engine::Ref {
 public:
  // The counter belongs to the test and has to outlive the probe, because the destructor writes
  // through this pointer.
  explicit Probe(int* destroyed) : m_pDestroyed(destroyed) {}
  ~Probe() override { ++*m_pDestroyed; }

 private:
  int* m_pDestroyed;
};

TEST_F(TextureCacheTest, LoadsAPictureOnceWithItsSizesAndFormat) {
  // Width and height differ, so a swap of the two would show, and neither is a power of two, so
  // the size checks also show that no padding is added.
  writePicture("a.png", 5, 3, testsupport::fillRgba(5, 3, {255, 0, 0, 255}));
  Texture* t = cache()->addImage("a.png");
  ASSERT_NE(t, nullptr);
  EXPECT_NE(t->getName(), 0u);
  EXPECT_EQ(t->getPixelsWide(), 5);
  EXPECT_EQ(t->getPixelsHigh(), 3);
  EXPECT_EQ(t->getContentSizeInPixels(), Size(5, 3));
  EXPECT_EQ(t->getContentSize(), Size(5, 3));
  EXPECT_EQ(t->getPixelFormat(), engine::PixelFormat::RGBA8888);
  EXPECT_EQ(t->getBitsPerPixel(), 32u);
  // The flag follows the alpha channel and not its values: each pixel here has alpha 255, yet the
  // texture counts as premultiplied.
  EXPECT_TRUE(t->hasPremultipliedAlpha());
  EXPECT_EQ(cache()->addImage("a.png"), t) << "cached by full path";
  EXPECT_EQ(cache()->addImage(path("a.png")), t) << "the full path is the same key";
  EXPECT_EQ(cache()->textureForKey("a.png"), t);
  EXPECT_EQ(cache()->keyForTexture(t), path("a.png"));
  EXPECT_EQ(cache()->getTextureCount(), 1u);
}

TEST_F(TextureCacheTest, PointSizeFollowsTheContentScaleFactor) {
  engine::Director::getInstance()->setContentScaleFactor(2.0f);
  writePicture("b.png", 8, 6, testsupport::fillRgba(8, 6, {1, 2, 3, 255}));
  Texture* t = cache()->addImage("b.png");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->getContentSizeInPixels(), Size(8, 6));
  // Points are pixels divided by the factor: 8 / 2 = 4 and 6 / 2 = 3.
  EXPECT_EQ(t->getContentSize(), Size(4, 3));
}

TEST_F(TextureCacheTest, OpaquePicturesBecomeRgb888) {
  std::vector<uint8_t> rgb(4 * 4 * 3, 77);
  ASSERT_TRUE(testsupport::writePngRgb(path("rgb.png"), 4, 4, rgb));
  Texture* t = cache()->addImage("rgb.png");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->getPixelFormat(), engine::PixelFormat::RGB888);
  EXPECT_EQ(t->getBitsPerPixel(), 24u);
  EXPECT_FALSE(t->hasPremultipliedAlpha());
}

TEST_F(TextureCacheTest, MissingOrBrokenPicturesGiveNoTexture) {
  EXPECT_EQ(cache()->addImage("missing.png"), nullptr);
  EXPECT_EQ(cache()->addImage(""), nullptr);
  ASSERT_TRUE(testsupport::writePngRgb(path("ok.png"), 2, 2, std::vector<uint8_t>(12, 1)));
  // A PNG signature takes 8 bytes and the header chunk 25, so 40 bytes leave a valid start and 7
  // bytes of the next chunk, but no pixel data.
  std::filesystem::resize_file(path("ok.png"), 40);
  EXPECT_EQ(cache()->addImage("ok.png"), nullptr) << "a truncated file";
  // A failed load must leave no entry behind, not even one that holds null.
  EXPECT_EQ(cache()->getTextureCount(), 0u);
}

TEST_F(TextureCacheTest, RemovesByKeyAndUnusedOnly) {
  writePicture("kept.png", 2, 2, testsupport::fillRgba(2, 2, {0, 0, 0, 255}));
  writePicture("dropped.png", 2, 2, testsupport::fillRgba(2, 2, {0, 0, 0, 255}));
  writePicture("byKey.png", 2, 2, testsupport::fillRgba(2, 2, {0, 0, 0, 255}));
  Texture* kept = cache()->addImage("kept.png");
  ASSERT_NE(cache()->addImage("dropped.png"), nullptr);
  ASSERT_NE(cache()->addImage("byKey.png"), nullptr);
  // This second reference is what marks the texture as used. Without it removeUnusedTextures would
  // drop it just like dropped.png.
  kept->retain();
  cache()->removeTextureForKey("byKey.png");
  EXPECT_EQ(cache()->textureForKey("byKey.png"), nullptr);
  cache()->removeUnusedTextures();
  EXPECT_EQ(cache()->textureForKey("dropped.png"), nullptr);
  EXPECT_EQ(cache()->textureForKey("kept.png"), kept) << "held by someone else";
  std::map<std::string, Texture*> seen;
  cache()->forEachTexture([&](const std::string& key, Texture* t) { seen[key] = t; });
  // The size is checked before the lookup below, because operator[] would insert a missing key and
  // change it.
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[path("kept.png")], kept);
  kept->release();
}

TEST_F(TextureCacheTest, DumpsTheCachedTextureMemory) {
  EXPECT_EQ(cache()->DumpCachedTextureSize(), 0u);
  writePicture("big.png", 256, 256, testsupport::fillRgba(256, 256, {9, 9, 9, 128}));
  ASSERT_NE(cache()->addImage("big.png"), nullptr);
  // 256 x 256 pixels x 32 bits / 8 = 262144 bytes.
  EXPECT_EQ(cache()->DumpCachedTextureSize(), 262144u);
  ASSERT_TRUE(testsupport::writePngRgb(path("rgb.png"), 3, 3, std::vector<uint8_t>(27, 5)));
  ASSERT_NE(cache()->addImage("rgb.png"), nullptr);
  EXPECT_EQ(cache()->DumpCachedTextureSize(), 262144u + 27u) << "3 x 3 x 24 / 8";
}

TEST_F(TextureCacheTest, AsyncLoadCompletesOnTheGlThreadAndHoldsItsTarget) {
  writePicture("async.png", 4, 4, testsupport::fillRgba(4, 4, {0, 255, 0, 255}));
  int destroyed = 0;
  auto* target = new Probe(&destroyed);
  Texture* loaded = nullptr;
  int calls = 0;
  std::thread::id callbackThread;
  // The callback writes to locals of this test by reference, so it has to run before the test
  // returns; the update below sees to that.
  cache()->addImageAsync("async.png", target, [&](Texture* t) {
    loaded = t;
    ++calls;
    callbackThread = std::this_thread::get_id();
  });
  target->release();
  EXPECT_EQ(destroyed, 0) << "the load holds its target";
  cache()->waitForLoaderIdle();
  EXPECT_EQ(calls, 0) << "nothing completes before the GL thread's scheduler runs";
  EXPECT_EQ(cache()->getTextureCount(), 0u);
  engine::Director::getInstance()->getScheduler()->update(0.0f);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(callbackThread, std::this_thread::get_id());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded, cache()->textureForKey("async.png"));
  EXPECT_EQ(loaded->getPixelsWide(), 4);
  EXPECT_EQ(destroyed, 1) << "released after the callback";

  // Cached now: the callback comes at once.
  Texture* again = nullptr;
  // No update follows, so the callback must already have run inside this call. A null target is
  // allowed.
  cache()->addImageAsync("async.png", nullptr, [&](Texture* t) { again = t; });
  EXPECT_EQ(again, loaded);
}

TEST_F(TextureCacheTest, AsyncLoadOfAMissingPictureCallsBackWithNull) {
  int destroyed = 0;
  auto* target = new Probe(&destroyed);
  int calls = 0;
  // A non-null marker that is never dereferenced: only the callback can turn it into null.
  Texture* result = reinterpret_cast<Texture*>(1);
  cache()->addImageAsync("nothing-here.png", target, [&](Texture* t) {
    ++calls;
    result = t;
  });
  target->release();
  completeAsyncLoads();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(TextureCacheTest, ManyAsyncLoadsOfOnePictureShareOneTexture) {
  writePicture("shared.png", 2, 2, testsupport::fillRgba(2, 2, {1, 1, 1, 255}));
  std::vector<Texture*> got;
  // No completion can run before the scheduler's update, so all eight requests are made while the
  // cache is still empty, and the sharing has to happen as they complete.
  for (int i = 0; i < 8; ++i) cache()->addImageAsync("shared.png", nullptr, [&](Texture* t) { got.push_back(t); });
  completeAsyncLoads();
  ASSERT_EQ(got.size(), 8u);
  for (Texture* t : got) EXPECT_EQ(t, got[0]);
  EXPECT_EQ(cache()->getTextureCount(), 1u);
}

TEST_F(TextureCacheTest, DestroyingTheCacheDropsPendingLoadsAndReleasesTargets) {
  writePicture("late.png", 2, 2, testsupport::fillRgba(2, 2, {1, 1, 1, 255}));
  int destroyed = 0;
  int calls = 0;
  for (int i = 0; i < 4; ++i) {
    auto* target = new Probe(&destroyed);
    cache()->addImageAsync("late.png", target, [&](Texture*) { ++calls; });
    // From here only the pending load keeps the target alive.
    target->release();
  }
  // There is no wait for the loader, so loads may be at any stage when the cache goes. Each must
  // give up its target without calling back.
  TextureCache::destroyInstance();
  // Completions already queued for the GL thread find the cache gone.
  engine::Director::getInstance()->getScheduler()->update(0.0f);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(destroyed, 4);
}

TEST_F(TextureCacheTest, ReloadAfterContextRecreationKeepsTheObjectsAndSizes) {
  writePicture("r.png", 3, 2, testsupport::fillRgba(3, 2, {10, 20, 30, 255}));
  Texture* t = cache()->addImage("r.png");
  ASSERT_NE(t, nullptr);
  // This texture never enters the cache, so the reload has to find it by other means than the
  // cached keys.
  auto* raw = new Texture();
  std::vector<uint8_t> px(4, 200);
  ASSERT_TRUE(raw->initWithData(px.data(), px.size(), engine::PixelFormat::A8, 2, 2, Size(2, 2)));
  ASSERT_TRUE(recreateContextAndReload());
  EXPECT_EQ(cache()->textureForKey("r.png"), t);
  // The name is only checked for being non-zero, since a new context may hand out the same number
  // again.
  EXPECT_NE(t->getName(), 0u);
  EXPECT_EQ(t->getPixelsWide(), 3);
  EXPECT_NE(raw->getName(), 0u) << "textures made from raw pixels are re-created too";
  EXPECT_EQ(raw->getPixelFormat(), engine::PixelFormat::A8);
  raw->release();
}

TEST_F(TextureCacheTest, RawDataIsCheckedAgainstItsSize) {
  auto* t = new Texture();
  std::vector<uint8_t> px(15, 0);
  EXPECT_FALSE(t->initWithData(px.data(), px.size(), engine::PixelFormat::RGBA8888, 2, 2, Size(2, 2)))
      << "16 bytes needed";
  // A width of 0 needs 0 bytes, so the byte count alone would let this through; the dimension
  // itself has to be refused.
  EXPECT_FALSE(t->initWithData(px.data(), px.size(), engine::PixelFormat::RGBA8888, 0, 2, Size(0, 2)));
  // RGB565 needs 2 x 2 x 2 = 8 bytes, so 15 are enough and the surplus is accepted. The two
  // refusals before have not spoiled the object.
  EXPECT_TRUE(t->initWithData(px.data(), px.size(), engine::PixelFormat::RGB565, 2, 2, Size(2, 2)));
  EXPECT_EQ(t->getBitsPerPixel(), 16u);
  t->release();
}

}  // namespace
