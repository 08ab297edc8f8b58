// The total memory of the cached textures.
#include "engine/renderer/Texture.h"
#include "engine/renderer/TextureCache.h"
#include "support/GlFixture.h"

#include <gtest/gtest.h>

namespace {

// Follows the texture cache's reported total as pictures are added and removed: it starts at zero,
// grows by the pixel bytes of an added texture and drops by those of a removed one.
class TextureSizeTest : public testsupport::GlFixture {};

TEST_F(TextureSizeTest, OneRgba8888TextureOf256x256Is262144Bytes) {
  auto* cache = engine::TextureCache::getInstance();
  EXPECT_EQ(cache->DumpCachedTextureSize(), 0u);
  writePicture("big.png", 256, 256, testsupport::fillRgba(256, 256, {10, 20, 30, 255}));
  engine::Texture* t = cache->addImage("big.png");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->getPixelFormat(), engine::PixelFormat::RGBA8888);
  // 256 * 256 pixels at 4 bytes each.
  EXPECT_EQ(cache->DumpCachedTextureSize(), 262144u);
  // A second texture adds its own pixels (the allocated size, per texture).
  writePicture("small.png", 4, 2, testsupport::fillRgba(4, 2, {1, 1, 1, 255}));
  engine::Texture* s = cache->addImage("small.png");
  ASSERT_NE(s, nullptr);
  // The second share is computed from the texture's own size and bit depth rather than assumed; 4
  // by 2 pixels at 32 bits would add 32 bytes.
  EXPECT_EQ(cache->DumpCachedTextureSize(),
            262144u + unsigned(s->getPixelsWide() * s->getPixelsHigh()) * s->getBitsPerPixel() / 8);
  // Taking out the first texture must leave exactly the share of the second.
  cache->removeTexture(t);
  EXPECT_EQ(cache->DumpCachedTextureSize(), unsigned(s->getPixelsWide() * s->getPixelsHigh()) * s->getBitsPerPixel() / 8);
}

}  // namespace
