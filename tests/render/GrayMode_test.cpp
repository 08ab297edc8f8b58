// The gray render mode of sprites, batch nodes and atlas nodes.
#include "engine/2d/AtlasNode.h"
#include "engine/2d/Scene.h"
#include "engine/2d/Sprite.h"
#include "engine/2d/SpriteBatchNode.h"
#include "engine/2d/TextureAtlas.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/ShaderCache.h"
#include "engine/renderer/Texture.h"
#include "support/GlFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::BlendFunc;
using engine::ShaderCache;
using engine::Sprite;
using engine::SpriteBatchNode;
using engine::Vec2;
using testsupport::Rgba8;
using namespace testsupport::colours;

namespace {

// The weights add up to 1, so white stays 255 and greys keep their value. Red gives 0.299 x 255 =
// 76.2, rounded to 76.
int grey(Rgba8 c) { return static_cast<int>(std::lround(0.299 * c.r + 0.587 * c.g + 0.114 * c.b)); }

// An atlas node showing its whole texture as one quad.
class WholeTextureAtlas : public engine::AtlasNode {
 public:
  static WholeTextureAtlas* create(const std::string& file, unsigned w, unsigned h) {
    auto* n = new WholeTextureAtlas();
    if (!n->initWithTileFile(file, w, h, 1)) {
      // The new object still holds its first reference here, so release frees it before the caller
      // gets null.
      n->release();
      return nullptr;
    }
    n->updateAtlasValues();
    // Hands that first reference to the pool: the caller must retain the node or add it to a
    // parent to keep it.
    n->autorelease();
    return n;
  }
  void updateAtlasValues() override {
    engine::V2F_C4B_T2F_Quad q;
    float w = static_cast<float>(m_uItemWidth), h = static_cast<float>(m_uItemHeight);
    // The quad starts at the node's origin with y pointing up, so the top corners are at height h.
    q.bl.vertices = Vec2(0, 0);
    q.br.vertices = Vec2(w, 0);
    q.tl.vertices = Vec2(0, h);
    q.tr.vertices = Vec2(w, h);
    // Texture rows run the other way: the picture's first row is at v = 0, so the bottom corners
    // take v = 1. Equal directions would draw the picture upside down.
    q.bl.texCoords = {0, 1};
    q.br.texCoords = {1, 1};
    q.tl.texCoords = {0, 0};
    q.tr.texCoords = {1, 0};
    // Index 0 is the single quad that create asked for with its last argument.
    m_pTextureAtlas->updateQuad(q, 0);
    setContentSize(engine::Size(w, h));
  }
};

class GrayModeTest : public testsupport::GlFixture {
 protected:
  // 16 x 16: red top-left, green top-right, blue bottom-left, white bottom-right.
  std::string colours() {
    return writePicture("colours.png", 16, 16, testsupport::quadrantsRgba(16, 16, kRed, kGreen, kBlue, kWhite));
  }
  // Takes the lower-left corner of a drawn picture and checks the centre of each 8 x 8 quarter,
  // away from the edges between colours. y points up, so red, at the top left of the file, is
  // sampled at (4, 12).
  void expectGreyQuadrantsAt(int x, int y) {
    struct {
      int dx, dy;
      Rgba8 source;
    } samples[] = {{4, 12, kRed}, {12, 12, kGreen}, {4, 4, kBlue}, {12, 4, kWhite}};
    for (const auto& s : samples) {
      Rgba8 p = pixelAt(x + s.dx, y + s.dy);
      int g = grey(s.source);
      // One step of tolerance, because the shader and the double arithmetic of grey may round
      // differently.
      EXPECT_NEAR(p.r, g, 1) << "from " << testsupport::toString(s.source) << " got " << testsupport::toString(p);
      EXPECT_NEAR(p.g, g, 1) << "from " << testsupport::toString(s.source);
      EXPECT_NEAR(p.b, g, 1) << "from " << testsupport::toString(s.source);
    }
  }
  // Asks the cache each time, so a comparison uses the program it holds now, not a pointer from
  // before a context change.
  engine::GLProgram* grayProgram() { return ShaderCache::getInstance()->programForKey(engine::kShaderPositionTextureColorGray); }
  engine::GLProgram* normalProgram() { return ShaderCache::getInstance()->programForKey(engine::kShaderPositionTextureColor); }
};

TEST_F(GrayModeTest, LuminanceValuesOfPrimaryColours) {
  // Worked out: 0.587 x 255 = 149.7 gives 150 for green, and 0.114 x 255 = 29.1 gives 29 for blue.
  // Fixing the numbers here keeps an error in grey from hiding in the drawing tests.
  EXPECT_EQ(grey(kRed), 76);
  EXPECT_EQ(grey(kGreen), 150);
  EXPECT_EQ(grey(kBlue), 29);
  EXPECT_EQ(grey(kWhite), 255);
}

TEST_F(GrayModeTest, SpriteBatchAndAtlasNodeDrawLuminanceEvenAfterContextRecreation) {
  std::string file = colours();
  Sprite* sprite = Sprite::create(file);
  sprite->setAnchorPoint(Vec2(0, 0));
  // Tint and opacity are not applied in gray mode.
  sprite->setColor(engine::Color3B(255, 0, 0));
  // Opacity 100 of 255 would darken every sample clearly if gray mode applied it.
  sprite->setOpacity(100);
  sprite->SetRenderMode(1);
  scene()->addChild(sprite);

  SpriteBatchNode* batch = SpriteBatchNode::create(file);
  // The four pictures are 16 wide and placed 20 apart, so no sample point lies in two of them.
  batch->setPosition(Vec2(20, 0));
  for (int i = 0; i < 2; ++i) {
    Sprite* s = Sprite::create(file);
    s->setAnchorPoint(Vec2(0, 0));
    s->setPosition(Vec2(0, float(i) * 20));
    batch->addChild(s);
  }
  // The mode is set on the batch node alone; its sprites keep their default mode and still have to
  // come out grey.
  batch->SetRenderMode(1);
  scene()->addChild(batch);

  WholeTextureAtlas* atlas = WholeTextureAtlas::create(file, 16, 16);
  ASSERT_NE(atlas, nullptr);
  atlas->setPosition(Vec2(40, 40));
  atlas->SetRenderMode(1);
  scene()->addChild(atlas);

  // The second pass draws the same nodes without touching them, so whatever the lost context held
  // must have been restored for them.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "first context" : "re-created context");
    drawFrames(1);
    expectGreyQuadrantsAt(0, 0);
    expectGreyQuadrantsAt(20, 0);
    expectGreyQuadrantsAt(20, 20);
    expectGreyQuadrantsAt(40, 40);
    if (pass == 0) {
      engine::GLProgram* program = grayProgram();
      ASSERT_TRUE(recreateContextAndReload());
      // The nodes keep plain pointers to the program, so the reload has to rebuild that object and
      // not put a new one in the cache.
      EXPECT_EQ(grayProgram(), program) << "rebuilt in place";
      EXPECT_EQ(sprite->getShaderProgram(), program);
      EXPECT_EQ(batch->getShaderProgram(), program);
      EXPECT_EQ(atlas->getShaderProgram(), program);
    }
  }
}

TEST_F(GrayModeTest, KeepsTheTexturesOwnAlpha) {
  // Half-transparent red over the black clear colour: grey x alpha.
  Sprite* s = Sprite::create(writePicture("half.png", 8, 8, testsupport::fillRgba(8, 8, {255, 0, 0, 128})));
  s->setAnchorPoint(Vec2(0, 0));
  s->SetRenderMode(1);
  scene()->addChild(s);
  drawFrames(1);
  Rgba8 p = pixelAt(4, 4);
  // Grey of full red, 0.299 x 255, times the alpha 128 / 255 leaves 0.299 x 128 = 38.3, so 38. The
  // black behind adds nothing.
  int expected = static_cast<int>(std::lround(0.299 * 128));
  EXPECT_NEAR(p.r, expected, 1) << testsupport::toString(p);
  EXPECT_NEAR(p.g, expected, 1);
  EXPECT_NEAR(p.b, expected, 1);
}

TEST_F(GrayModeTest, BatchedSpritesTakeTheBatchNodesMode) {
  std::string file = colours();
  SpriteBatchNode* batch = SpriteBatchNode::create(file);
  Sprite* s = Sprite::create(file);
  s->setAnchorPoint(Vec2(0, 0));
  s->SetRenderMode(1);  // ignored in a normal batch node
  batch->addChild(s);
  scene()->addChild(batch);
  drawFrames(1);
  // Full red and green show that the sprite's own gray mode had no influence on the batch's
  // drawing.
  EXPECT_EQ(pixelAt(4, 12), kRed);
  EXPECT_EQ(pixelAt(12, 12), kGreen);
}

TEST_F(GrayModeTest, ModeSwitchesProgramAndBlendFunction) {
  Sprite* s = Sprite::create(colours());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getRenderMode(), 0);
  EXPECT_EQ(s->getShaderProgram(), normalProgram());
  // Differs from the premultiplied function that the normal mode works out, so both keeping and
  // replacing it can be seen.
  const BlendFunc custom{GL_SRC_ALPHA, GL_ONE};

  s->setBlendFunc(custom);
  s->SetRenderMode(1);
  EXPECT_EQ(s->getShaderProgram(), grayProgram());
  EXPECT_EQ(s->getBlendFunc(), custom) << "switching to grey leaves the blend function";
  // The null program is a marker: had the second call chosen a program again, it would no longer
  // be null.
  s->setShaderProgram(nullptr);
  s->SetRenderMode(1);
  EXPECT_EQ(s->getShaderProgram(), nullptr) << "a second SetRenderMode(1) does nothing";

  // 2 is neither 0 nor 1 and still gets the normal program; the mode is kept as given and not
  // reduced to 0.
  s->SetRenderMode(2);
  EXPECT_EQ(s->getRenderMode(), 2);
  EXPECT_EQ(s->getShaderProgram(), normalProgram());
  EXPECT_EQ(s->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED) << "recomputed from the premultiplied texture";
  s->setBlendFunc(custom);
  s->SetRenderMode(2);
  EXPECT_EQ(s->getBlendFunc(), custom) << "the same mode again does nothing";
  // Modes 2 and 0 share a program, yet going from one to the other is a change of mode and
  // recomputes the blend function.
  s->SetRenderMode(0);
  EXPECT_EQ(s->getShaderProgram(), normalProgram());
  EXPECT_EQ(s->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);

  // Initialisation picks the program of the current mode.
  s->SetRenderMode(1);
  // Loads the file again by its bare name, which works because colours() wrote it earlier in this
  // test. Initialising anew must not set the mode back to 0.
  ASSERT_TRUE(s->initWithFile("colours.png"));
  EXPECT_EQ(s->getShaderProgram(), grayProgram());
  EXPECT_EQ(s->getRenderMode(), 1);
}

TEST_F(GrayModeTest, BatchAndAtlasModesFollowTheSameRules) {
  std::string file = colours();
  SpriteBatchNode* batch = SpriteBatchNode::create(file);
  WholeTextureAtlas* atlas = WholeTextureAtlas::create(file, 16, 16);
  const BlendFunc custom{GL_SRC_ALPHA, GL_ONE};
  // Set before the switch to gray so that one test shows both halves of the rule: the function
  // survives mode 1 and is replaced on leaving it.
  batch->setBlendFunc(custom);
  atlas->setBlendFunc(custom);
  batch->SetRenderMode(1);
  atlas->SetRenderMode(1);
  EXPECT_EQ(batch->getShaderProgram(), grayProgram());
  EXPECT_EQ(atlas->getShaderProgram(), grayProgram());
  EXPECT_EQ(batch->getBlendFunc(), custom);
  EXPECT_EQ(atlas->getBlendFunc(), custom);
  batch->SetRenderMode(3);
  atlas->SetRenderMode(3);
  EXPECT_EQ(batch->getRenderMode(), 3);
  EXPECT_EQ(atlas->getRenderMode(), 3);
  EXPECT_EQ(batch->getShaderProgram(), normalProgram());
  EXPECT_EQ(atlas->getShaderProgram(), normalProgram());
  EXPECT_EQ(batch->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
  EXPECT_EQ(atlas->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
}

TEST_F(GrayModeTest, AtlasNodeDrawsTintedInNormalMode) {
  WholeTextureAtlas* atlas = WholeTextureAtlas::create(colours(), 16, 16);
  // The tint multiplies each channel: white keeps only its green, and red, which has none, turns
  // black with its alpha unchanged.
  atlas->setColor(engine::Color3B(0, 255, 0));
  scene()->addChild(atlas);
  drawFrames(1);
  EXPECT_EQ(lastDrawCalls(), 1u);
  EXPECT_EQ(pixelAt(12, 4), kGreen) << "white tinted green";
  EXPECT_EQ(pixelAt(4, 12), Rgba8({0, 0, 0, 255})) << "red tinted green";
}

}  // namespace
