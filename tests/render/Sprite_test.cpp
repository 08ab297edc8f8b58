// Sprites drawn into the headless view and read back pixel by pixel.
#include "engine/2d/Scene.h"
#include "engine/2d/Sprite.h"
#include "engine/2d/SpriteBatchNode.h"
#include "engine/2d/SpriteFrame.h"
#include "engine/2d/SpriteFrameCache.h"
#include "engine/director/Director.h"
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
using namespace testsupport::colours;

namespace {

// Sprites are put into a small headless scene, drawn with drawFrames and judged by the colours
// read back, with y counted from the bottom. Most pictures have four differently coloured
// quadrants, so a turn, a flip or a wrong texture rect shows as colours in the wrong corner. The
// suites build on each other: single sprites, then sprites in a batch node, then frames from a
// sheet that SetUp writes and loads. The draw call count is checked where batching or drawing
// nothing matters, and the last test compares whole frames across a context re-creation.
class SpriteDrawTest : public testsupport::GlFixture {
 protected:
  // A 16 x 16 picture: red top-left, green top-right, blue bottom-left, white bottom-right.
  std::string quadrants(const std::string& name = "quad.png") {
    // The returned name goes straight to Sprite::create or SpriteBatchNode::create.
    return writePicture(name, 16, 16, testsupport::quadrantsRgba(16, 16, kRed, kGreen, kBlue, kWhite));
  }
  // Checks the four quadrants of a 16 x 16 picture drawn with its lower-left corner at (x, y).
  void expectQuadrantsAt(int x, int y, Rgba8 topLeft, Rgba8 topRight, Rgba8 bottomLeft, Rgba8 bottomRight) {
    // The samples are the middles of the 8 x 8 quadrants, well away from the seams where linear
    // filtering mixes colours. With y up, the top row is at y + 12.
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
  // The sprite covers x 12..27 and y 20..35, so (28, 36) is the first pixel diagonally past its
  // upper-right corner.
  EXPECT_EQ(pixelAt(28, 36), kBlack);
  EXPECT_EQ(lastDrawCalls(), 1u);
}

TEST_F(SpriteDrawTest, TintAndOpacityModulateTheTexture) {
  Sprite* s = Sprite::create(writePicture("white.png", 8, 8, testsupport::fillRgba(8, 8, kWhite)));
  ASSERT_NE(s, nullptr);
  s->setAnchorPoint(Vec2(0, 0));
  scene()->addChild(s);
  // The tint multiplies the texel: white times (255, 0, 0) leaves pure red.
  s->setColor(engine::Color3B(255, 0, 0));
  drawFrames(1);
  EXPECT_EQ(pixelAt(4, 4), kRed);
  s->setColor(engine::Color3B(255, 255, 255));
  // Over the black clear colour, white at opacity 128 gives 255 * 128 / 255 = 128. The tolerance
  // of 1 allows for rounding in the blend.
  s->setOpacity(128);
  drawFrames(1);
  Rgba8 p = pixelAt(4, 4);
  EXPECT_NEAR(p.r, 128, 1) << testsupport::toString(p);
  EXPECT_NEAR(p.g, 128, 1);
  EXPECT_NEAR(p.b, 128, 1);
}

TEST_F(SpriteDrawTest, RectangleOfAFileScaledAndRotated) {
  // The top-right (green) quadrant only, scaled x2: a 16 x 16 green square.
  Sprite* s = Sprite::create(quadrants(), engine::Rect(8, 0, 8, 8));
  ASSERT_NE(s, nullptr);
  // Rects of a picture count y from its top, so (8, 0) is the top-right quadrant. The content size
  // is that of the rect, and the later scale does not enter into it.
  EXPECT_EQ(s->getContentSize(), engine::Size(8, 8));
  s->setAnchorPoint(Vec2(0, 0));
  s->setPosition(Vec2(10, 10));
  s->setScale(2.0f);
  scene()->addChild(s);
  drawFrames(1);
  // Inside (linear filtering blends the edge texels with the neighbouring quadrants).
  EXPECT_EQ(pixelAt(12, 20), kGreen);
  EXPECT_EQ(pixelAt(23, 23), kGreen);
  // At scale 2 the sprite spans 10..25 on both axes, which makes 26 the first pixel outside.
  EXPECT_EQ(pixelAt(26, 26), kBlack);

  // The whole picture turned 90 degrees clockwise about its centre: top-left goes top-right.
  s->removeFromParent();
  Sprite* r = Sprite::create(quadrants());
  r->setPosition(Vec2(32, 32));
  // Positive angles turn clockwise. The anchor is the centre, so the square stays where it was,
  // with its lower-left corner at 32 - 8 = 24.
  r->setRotation(90);
  scene()->addChild(r);
  drawFrames(1);
  // A clockwise turn moves bottom-left to top-left and bottom-right to bottom-left, hence blue and
  // white on the left.
  expectQuadrantsAt(24, 24, kBlue, kRed, kWhite, kGreen);
}

TEST_F(SpriteDrawTest, FlipsMirrorThePicture) {
  Sprite* s = Sprite::create(quadrants());
  s->setAnchorPoint(Vec2(0, 0));
  scene()->addChild(s);
  s->setFlipX(true);
  drawFrames(1);
  expectQuadrantsAt(0, 0, kGreen, kRed, kWhite, kBlue);
  // The horizontal flip is cleared first, so the next check sees the vertical flip alone. Both
  // together would look like a half turn.
  s->setFlipX(false);
  s->setFlipY(true);
  drawFrames(1);
  expectQuadrantsAt(0, 0, kBlue, kWhite, kRed, kGreen);
}

// A sprite can be given a new picture by calling initWithFile again. Each property is first moved
// off its default, so a reset that is left out shows up; the position is the one value that must
// survive.
TEST_F(SpriteDrawTest, ReinitialisingResetsColourOpacityAnchorAndFlips) {
  Sprite* s = Sprite::create(quadrants());
  s->setColor(engine::Color3B(1, 2, 3));
  s->setOpacity(10);
  s->setAnchorPoint(Vec2(0, 1));
  s->setFlipX(true);
  s->setPosition(Vec2(5, 6));
  ASSERT_TRUE(s->initWithFile(writePicture("small.png", 4, 2, testsupport::fillRgba(4, 2, kRed))));
  EXPECT_EQ(s->getColor(), engine::Color3B(255, 255, 255));
  EXPECT_EQ(s->getOpacity(), 255);
  // The displayed opacity is checked apart from the sprite's own, since a stale value there would
  // still draw the new picture faintly.
  EXPECT_EQ(s->getDisplayedOpacity(), 255);
  EXPECT_EQ(s->getAnchorPoint(), Vec2(0.5f, 0.5f));
  EXPECT_FALSE(s->isFlipX());
  EXPECT_EQ(s->getContentSize(), engine::Size(4, 2));
  EXPECT_EQ(s->getPosition(), Vec2(5, 6)) << "the placement stays";
}

TEST_F(SpriteDrawTest, CreationFailsWithoutAPictureOrFrame) {
  EXPECT_EQ(Sprite::create("no-such.png"), nullptr);
  EXPECT_EQ(Sprite::createWithSpriteFrameName("no-such-frame"), nullptr);
  EXPECT_EQ(Sprite::createWithTexture(nullptr), nullptr);
  // A sprite without a picture is a valid node, unlike the three failed creations above, and can
  // be added to the scene.
  Sprite* empty = Sprite::create();
  ASSERT_NE(empty, nullptr);
  scene()->addChild(empty);
  drawFrames(1);
  EXPECT_EQ(lastDrawCalls(), 0u) << "an empty sprite draws nothing";
}

// A sprite placed by an explicit matrix instead of position/rotation/scale, as the skeletal
// clips' part sprites are.
class MatrixSprite : public Sprite {
 public:
  static MatrixSprite* create(const std::string& file, const engine::AffineTransform& m) {
    auto* s = new MatrixSprite();
    // The matrix is stored before initWithFile, so a transform asked for during initialisation
    // already uses it.
    s->m_matrix = m;
    if (!s->initWithFile(file)) {
      // The object is reference counted and starts with one reference, so a failed init gives it
      // up with release instead of delete.
      s->release();
      return nullptr;
    }
    s->autorelease();
    return s;
  }
  // Position, rotation and scale are ignored. Shifting by minus the anchor first makes the anchor
  // point land on the matrix's translation: for a 16 x 16 sprite, (8, 8) becomes (0, 0) and then
  // (tx, ty).
  engine::AffineTransform nodeToParentTransform() override {
    return m_matrix.translate(-m_obAnchorPointInPoints.x, -m_obAnchorPointInPoints.y);
  }

 private:
  engine::AffineTransform m_matrix;
};

class BatchNodeTest : public SpriteDrawTest {};

TEST_F(BatchNodeTest, DrawsManySpritesWithOneDrawCall) {
  std::string file = quadrants();
  // A capacity of 4 for 16 sprites forces the batch to grow while children are added.
  SpriteBatchNode* batch = SpriteBatchNode::create(file, 4);
  ASSERT_NE(batch, nullptr);
  scene()->addChild(batch);
  // 4 x 4 sprites of 16 x 16 tile the 64 x 64 frame; more than the initial capacity.
  for (int i = 0; i < 16; ++i) {
    Sprite* s = Sprite::create(file);
    s->setAnchorPoint(Vec2(0, 0));
    // Column and row come from the index: i = 6 gives column 2, row 1, so (32, 16).
    s->setPosition(Vec2(float(i % 4) * 16, float(i / 4) * 16));
    batch->addChild(s);
    EXPECT_EQ(s->getBatchNode(), batch);
  }
  drawFrames(1);
  EXPECT_EQ(lastDrawCalls(), 1u);
  for (int i = 0; i < 16; ++i) expectQuadrantsAt((i % 4) * 16, (i / 4) * 16, kRed, kGreen, kBlue, kWhite);
}

TEST_F(BatchNodeTest, PlacesEachSpriteThroughItsOwnParentTransform) {
  std::string file = quadrants();
  SpriteBatchNode* batch = SpriteBatchNode::create(file);
  // The batch's own offset has to reach all sprites in it, so world positions below are batch
  // positions plus (8, 8).
  batch->setPosition(Vec2(8, 8));
  scene()->addChild(batch);
  // Rotated 90 degrees clockwise by matrix (y-up: x' = y, y' = -x), then moved to (16, 40).
  MatrixSprite* m = MatrixSprite::create(file, engine::AffineTransform(0, -1, 1, 0, 16, 40));
  ASSERT_NE(m, nullptr);
  batch->addChild(m);
  // A child sprite of a batched sprite, tinted, in the sprite's own space.
  Sprite* parent = Sprite::create(file);
  parent->setAnchorPoint(Vec2(0, 0));
  parent->setPosition(Vec2(32, 0));
  batch->addChild(parent);
  Sprite* child = Sprite::create(file, engine::Rect(0, 8, 8, 8));  // the blue quadrant
  child->setAnchorPoint(Vec2(0, 0));
  // The parents' positions add up: 16 + 32 + 8 = 56 across and 8 up, so the child covers x 56..63
  // and y 8..15, and (60, 12) lies in its middle.
  child->setPosition(Vec2(16, 0));
  child->setColor(engine::Color3B(0, 0, 128));
  parent->addChild(child);
  // The batch is handed down to a sprite added below a batched sprite, not just to direct
  // children. That keeps the whole tree in one draw call.
  EXPECT_EQ(child->getBatchNode(), batch);
  drawFrames(1);
  EXPECT_EQ(lastDrawCalls(), 1u);
  // The matrix sprite's centre lands at batch (16, 40) -> world (24, 48).
  expectQuadrantsAt(16, 40, kBlue, kRed, kWhite, kGreen);
  expectQuadrantsAt(40, 8, kRed, kGreen, kBlue, kWhite);
  EXPECT_EQ(pixelAt(60, 12), Rgba8({0, 0, 128, 255}));
}

TEST_F(BatchNodeTest, DrawsInZOrderAndSkipsInvisibleSprites) {
  std::string red = writePicture("r.png", 16, 16, testsupport::fillRgba(16, 16, kRed));
  std::string sheet = writePicture("s.png", 16, 16, testsupport::quadrantsRgba(16, 16, kRed, kGreen, kBlue, kWhite));
  SpriteBatchNode* batch = SpriteBatchNode::create(sheet);
  scene()->addChild(batch);
  Sprite* top = Sprite::create(sheet, engine::Rect(8, 0, 8, 8));  // green
  Sprite* bottom = Sprite::create(sheet, engine::Rect(0, 8, 8, 8));  // blue
  for (Sprite* s : {top, bottom}) {
    s->setAnchorPoint(Vec2(0, 0));
    s->setPosition(Vec2(0, 0));
  }
  // The front sprite is added first on purpose, so drawing in order of adding would show blue.
  batch->addChild(top, 2);
  batch->addChild(bottom, 1);
  drawFrames(1);
  EXPECT_EQ(pixelAt(4, 4), kGreen) << "the higher z-order in front, whatever the order of adding";
  top->setVisible(false);
  drawFrames(1);
  EXPECT_EQ(pixelAt(4, 4), kBlue);

  // A sprite of another texture, or another kind of node, is refused.
  Sprite* other = Sprite::create(red);
  batch->addChild(other);
  EXPECT_EQ(other->getParent(), nullptr);
  engine::Node* plain = engine::Node::create();
  batch->addChild(plain);
  EXPECT_EQ(plain->getParent(), nullptr);
  // The two refused nodes are not counted, while the hidden sprite still is: invisibility skips
  // drawing only.
  EXPECT_EQ(batch->getChildrenCount(), 2u);
}

TEST_F(BatchNodeTest, SpritesLeavingTheBatchDrawOnTheirOwn) {
  std::string file = quadrants();
  SpriteBatchNode* batch = SpriteBatchNode::create(file);
  scene()->addChild(batch);
  Sprite* s = Sprite::create(file);
  s->setAnchorPoint(Vec2(0, 0));
  // Leaving the batch drops the batch's reference. This one bridges the gap until the scene takes
  // its own, after which it is released.
  s->retain();
  batch->addChild(s);
  s->removeFromParentAndCleanup(false);
  // A batch pointer left behind would make the sprite wait for a batch that no longer draws it.
  EXPECT_EQ(s->getBatchNode(), nullptr);
  scene()->addChild(s);
  s->release();
  drawFrames(1);
  expectQuadrantsAt(0, 0, kRed, kGreen, kBlue, kWhite);
}

// [SECTION] Sheets

class SheetSpriteTest : public SpriteDrawTest {
 protected:
  // A 32 x 16 sheet: frame "plain" (16 x 16 quadrants) at (0, 0); frame "turned" stored rotated
  // clockwise at (16, 0) from a 8 x 16 picture (red top half, green bottom half, a blue top-left
  // pixel block); frame "trimmed": a 4 x 4 white block trimmed from an 8 x 8 picture with the
  // block in its upper-right quarter.
  void SetUp() override {
    SpriteDrawTest::SetUp();
    std::vector<uint8_t> sheet = testsupport::fillRgba(32, 16, {0, 0, 0, 0});
    testsupport::blitRgba(sheet, 32, testsupport::quadrantsRgba(16, 16, kRed, kGreen, kBlue, kWhite), 16, 16, 0, 0);
    // Equal colours side by side turn the four quadrants into two halves, red over green.
    std::vector<uint8_t> tall = testsupport::quadrantsRgba(8, 16, kRed, kRed, kGreen, kGreen);
    testsupport::blitRgba(tall, 8, testsupport::fillRgba(4, 4, kBlue), 4, 4, 0, 0);
    // Turning swaps the sides, so the 8 x 16 picture is copied as 16 wide and 8 high. It fills x
    // 16..31 and y 0..7, leaving room below for the white block at (24, 8).
    testsupport::blitRgba(sheet, 32, testsupport::rotateClockwise(tall, 8, 16), 16, 8, 16, 0);
    testsupport::blitRgba(sheet, 32, testsupport::fillRgba(4, 4, kWhite), 4, 4, 24, 8);
    writePicture("ui/sheet.png", 32, 16, sheet);
    // "turned" is listed with its upright size of 8 x 16. For "trimmed" the offset is (8 - 4) / 2
    // = 2 both ways, which puts the block in the upper-right corner of the original.
    ASSERT_TRUE(testsupport::writeSheetPlist(
        path("ui/sheet.plist"), "sheet.png",
        {testsupport::SheetFrame("plain", 0, 0, 16, 16), testsupport::SheetFrame("turned", 16, 0, 8, 16).rotate(),
         testsupport::SheetFrame("trimmed", 24, 8, 4, 4).trim(2, 2, 8, 8)}));
    ASSERT_TRUE(engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("ui/sheet.plist"));
  }
};

TEST_F(SheetSpriteTest, FramesDrawTheirPart) {
  Sprite* s = Sprite::createWithSpriteFrameName("plain");
  ASSERT_NE(s, nullptr);
  s->setAnchorPoint(Vec2(0, 0));
  scene()->addChild(s);
  drawFrames(1);
  expectQuadrantsAt(0, 0, kRed, kGreen, kBlue, kWhite);
  EXPECT_EQ(pixelAt(17, 4), kBlack) << "nothing of the neighbouring frame";
}

TEST_F(SheetSpriteTest, RotatedFrameDrawsUpright) {
  Sprite* s = Sprite::createWithSpriteFrameName("turned");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->isTextureRectRotated());
  // The size is that of the upright picture, not the 16 x 8 area on the sheet.
  EXPECT_EQ(s->getContentSize(), engine::Size(8, 16));
  s->setAnchorPoint(Vec2(0, 0));
  s->setPosition(Vec2(10, 10));
  scene()->addChild(s);
  drawFrames(1);
  // The sprite covers x 10..17 and y 10..25, and the blue block x 10..13 and y 22..25. A wrong
  // turning direction would move the block to another corner.
  EXPECT_EQ(pixelAt(11, 24), kBlue) << "top-left block";
  EXPECT_EQ(pixelAt(16, 22), kRed) << "upper half";
  EXPECT_EQ(pixelAt(12, 12), kGreen) << "lower half";
  EXPECT_EQ(pixelAt(17, 11), kGreen);
  EXPECT_EQ(pixelAt(18, 12), kBlack) << "8 wide";
  EXPECT_EQ(pixelAt(12, 26), kBlack) << "16 high";

  // The same in a batch node, and flipped horizontally.
  SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(s->getTexture());
  Sprite* b = Sprite::createWithSpriteFrameName("turned");
  b->setAnchorPoint(Vec2(0, 0));
  b->setPosition(Vec2(40, 10));
  // The flip must act on the upright picture. Applied to the stored, turned texels it would swap
  // top and bottom instead.
  b->setFlipX(true);
  batch->addChild(b);
  scene()->addChild(batch);
  drawFrames(1);
  EXPECT_EQ(pixelAt(47, 24), kBlue) << "block now top-right";
  EXPECT_EQ(pixelAt(41, 24), kRed);
  EXPECT_EQ(pixelAt(42, 12), kGreen);
}

TEST_F(SheetSpriteTest, TrimmedFrameKeepsItsPlaceInTheOriginalPicture) {
  Sprite* s = Sprite::createWithSpriteFrameName("trimmed");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getContentSize(), engine::Size(8, 8));
  s->setAnchorPoint(Vec2(0, 0));
  s->setPosition(Vec2(20, 20));
  scene()->addChild(s);
  drawFrames(1);
  // The 4 x 4 block starts 4 pixels into the original picture on both axes, so it covers 24..27.
  EXPECT_EQ(pixelAt(25, 25), kWhite) << "upper-right quarter of the 8 x 8 picture";
  EXPECT_EQ(pixelAt(27, 27), kWhite);
  EXPECT_EQ(pixelAt(22, 22), kBlack);
  EXPECT_EQ(pixelAt(22, 26), kBlack);
}

TEST_F(SheetSpriteTest, DisplayFrameSwitchesPictureAndReportsIt) {
  Sprite* s = Sprite::createWithSpriteFrameName("plain");
  engine::SpriteFrame* turned = engine::SpriteFrameCache::getInstance()->spriteFrameByName("turned");
  EXPECT_FALSE(s->isFrameDisplayed(turned));
  s->setDisplayFrame(turned);
  EXPECT_TRUE(s->isFrameDisplayed(turned));
  EXPECT_EQ(s->getContentSize(), engine::Size(8, 16));
  // The reported frame is compared by its values and not by its address, so it need not be the
  // cache's own object.
  engine::SpriteFrame* shown = s->displayFrame();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->getRect(), turned->getRect());
  EXPECT_TRUE(shown->isRotated());
}

// [SECTION] Context re-creation

TEST_F(SheetSpriteTest, RecreatedContextDrawsTheSamePictureAfterReload) {
  Sprite* plain = Sprite::create(quadrants());
  plain->setAnchorPoint(Vec2(0, 0));
  scene()->addChild(plain);
  SpriteBatchNode* batch = SpriteBatchNode::create("ui/sheet.png");
  Sprite* turned = Sprite::createWithSpriteFrameName("turned");
  turned->setAnchorPoint(Vec2(0, 0));
  turned->setPosition(Vec2(20, 0));
  batch->addChild(turned);
  scene()->addChild(batch);
  Sprite* trimmed = Sprite::createWithSpriteFrameName("trimmed");
  trimmed->setPosition(Vec2(40, 40));
  scene()->addChild(trimmed);
  // The pointer is kept so that the check after the reload can tell an object rebuilt in place
  // from a replacement.
  engine::GLProgram* program = plain->getShaderProgram();

  drawFrames(1);
  std::vector<uint8_t> before = readFrame();
  ASSERT_TRUE(recreateContextAndReload());
  drawFrames(1);
  EXPECT_EQ(plain->getShaderProgram(), program) << "the same program object, rebuilt in place";
  // Textures, programs and buffers all feed the picture, so byte equality with the earlier frame
  // covers them together.
  EXPECT_EQ(readFrame(), before);
  // One draw call each for the plain sprite, the batch and the trimmed sprite.
  EXPECT_EQ(lastDrawCalls(), 3u);
}

}  // namespace
