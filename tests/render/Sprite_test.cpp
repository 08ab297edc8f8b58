// Sprites drawn into the headless view and read back pixel by pixel.
#include "engine/2d/Scene.h"
#include "engine/2d/Sprite.h"
#include "engine/2d/SpriteBatchNode.h"
#include "engine/2d/SpriteFrame.h"
#include "engine/2d/SpriteFrameCache.h"
#include "engine/base/Director.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/ShaderCache.h"
#include "engine/renderer/Texture.h"
#include "engine/renderer/TextureCache.h"
#include "support/GlFixture.h"
#include "support/SheetWriter.h"

#include <gtest/gtest.h>

using engine::Sprite;
using engine::SpriteBatchNode;
using engine::Vec2;
using testsupport::Rgba8;

namespace {

const Rgba8 kRed{255, 0, 0, 255};
const Rgba8 kGreen{0, 255, 0, 255};
const Rgba8 kBlue{0, 0, 255, 255};
const Rgba8 kWhite{255, 255, 255, 255};
const Rgba8 kBlack{0, 0, 0, 255};

class SpriteDrawTest : public testsupport::GlFixture {
 protected:
  // A 16 x 16 picture: red top-left, green top-right, blue bottom-left, white bottom-right.
  std::string quadrants(const std::string& name = "quad.png") {
    return writePicture(name, 16, 16, testsupport::quadrantsRgba(16, 16, kRed, kGreen, kBlue, kWhite));
  }
  // Checks the four quadrants of a 16 x 16 picture drawn with its lower-left corner at (x, y).
  void expectQuadrantsAt(int x, int y, Rgba8 topLeft, Rgba8 topRight, Rgba8 bottomLeft, Rgba8 bottomRight) {
    EXPECT_EQ(pixelAt(x + 4, y + 12), topLeft) << "top-left";
    EXPECT_EQ(pixelAt(x + 12, y + 12), topRight) << "top-right";
    EXPECT_EQ(pixelAt(x + 4, y + 4), bottomLeft) << "bottom-left";
    EXPECT_EQ(pixelAt(x + 12, y + 4), bottomRight) << "bottom-right";
  }
};

TEST_F(SpriteDrawTest, DrawsPictureUprightAtItsPosition) {
  Sprite* s = Sprite::create(quadrants());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getContentSize(), engine::Size(16, 16));
  s->setPosition(Vec2(20, 28));  // anchor (0.5, 0.5): lower-left corner at (12, 20)
  scene()->addChild(s);
  drawFrames(1);
  expectQuadrantsAt(12, 20, kRed, kGreen, kBlue, kWhite);
  EXPECT_EQ(pixelAt(11, 20), kBlack) << "outside the sprite stays the clear colour";
  EXPECT_EQ(pixelAt(28, 36), kBlack);
  EXPECT_EQ(lastDrawCalls(), 1u);
}

}  // namespace
