// Default programs: built, looked up by key, rebuilt in place after a context re-creation;
// and the primitives drawn with one of them.
#include "engine/renderer/DrawPrimitives.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/GLView.h"
#include "engine/renderer/ShaderCache.h"
#include "support/GlFixture.h"

#include <gtest/gtest.h>

using engine::GLProgram;
using engine::ShaderCache;
using testsupport::Rgba8;

namespace {

// Builds the default GL programs through the shared shader cache and checks that they link, can be
// found by key, and are rebuilt inside the same objects after a context re-creation. Other tests
// build a program by type number, feed in source that does not compile, and read back drawn
// primitives. This table has to name each default program, since its length is compared with the
// cache's size.
const char* const kKeys[] = {
    engine::kShaderPositionTextureColor,   engine::kShaderPositionTextureColorGray,
    engine::kShaderPositionTextureColorAlphaTest, engine::kShaderPositionColor,
    engine::kShaderPositionTexture,        engine::kShaderPositionTextureUColor,
    engine::kShaderPositionTextureA8Color, engine::kShaderPositionUColor,
    engine::kShaderPositionLengthTextureColor,
};

class ShaderCacheTest : public testsupport::GlFixture {};

TEST_F(ShaderCacheTest, EveryDefaultProgramLinksAndSurvivesAReload) {
  ShaderCache* cache = ShaderCache::getInstance();
  cache->loadDefaultShaders();
  EXPECT_EQ(cache->size(), std::size(kKeys));
  std::vector<GLProgram*> before;
  for (const char* key : kKeys) {
    GLProgram* p = cache->programForKey(key);
    ASSERT_NE(p, nullptr) << key;
    EXPECT_TRUE(p->isLinked()) << key << ": " << p->getLog();
    EXPECT_NE(p->getUniformLocationMVPMatrix(), -1) << key;
    before.push_back(p);
  }
  EXPECT_EQ(std::string(engine::kShaderPositionTextureColorGray), "ShaderPositionTextureColorGray");

  ASSERT_TRUE(recreateContextAndReload());
  for (size_t i = 0; i < std::size(kKeys); ++i) {
    GLProgram* p = cache->programForKey(kKeys[i]);
    // Code that holds a program pointer can go on using it: the reload relinks the object in
    // place.
    EXPECT_EQ(p, before[i]) << kKeys[i] << ": the same object";
    EXPECT_TRUE(p->isLinked()) << kKeys[i];
    EXPECT_NE(p->getProgram(), 0u);
  }
  EXPECT_EQ(cache->programForKey("NoSuchProgram"), nullptr);
}

TEST_F(ShaderCacheTest, LoadDefaultShaderBuildsTheGrayTypeIntoAGivenProgram) {
  auto* p = new GLProgram();
  EXPECT_TRUE(ShaderCache::getInstance()->loadDefaultShader(p, engine::kShaderType_PositionTextureColorGray));
  EXPECT_TRUE(p->isLinked());
  // The end marker, a negative type and a null program are all refused with false.
  EXPECT_FALSE(ShaderCache::getInstance()->loadDefaultShader(p, engine::kShaderType_MAX));
  EXPECT_FALSE(ShaderCache::getInstance()->loadDefaultShader(p, -1));
  EXPECT_FALSE(ShaderCache::getInstance()->loadDefaultShader(nullptr, 0));
  p->release();
}

TEST_F(ShaderCacheTest, ABrokenShaderFailsWithItsLog) {
  auto* p = new GLProgram();
  // Only the vertex source is broken, so the log has to blame that stage.
  EXPECT_FALSE(p->initWithVertexShaderByteArray("this is not glsl", "void main() {}"));
  EXPECT_NE(p->getLog().find("vertex shader failed to compile"), std::string::npos) << p->getLog();
  EXPECT_FALSE(p->link());
  // A failed build leaves no GL program behind.
  EXPECT_EQ(p->getProgram(), 0u);
  p->release();
}

TEST_F(ShaderCacheTest, PrimitivesDrawInTheirColour) {
  // With the identity transform, the coordinates below are frame pixels.
  engine::drawSetTransform(engine::AffineTransform::IDENTITY);
  view()->beginFrame();
  engine::drawSolidRect(engine::Vec2(10, 10), engine::Vec2(20, 30), engine::Color4F(0, 0, 1, 1));
  // Sets the current colour, which the drawLine call without a colour argument uses.
  engine::drawColor4B(255, 255, 0, 255);
  // 40.5 is the centre of pixel row 40, so the line falls squarely on the row read below.
  engine::drawLine(engine::Vec2(0, 40.5f), engine::Vec2(64, 40.5f));
  EXPECT_EQ(pixelAt(15, 20), Rgba8({0, 0, 255, 255}));
  EXPECT_EQ(pixelAt(25, 20), Rgba8({0, 0, 0, 255}));
  EXPECT_EQ(pixelAt(32, 40), Rgba8({255, 255, 0, 255}));
}

}  // namespace
