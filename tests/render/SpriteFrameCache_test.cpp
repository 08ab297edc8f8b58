// Sprite sheets: frame values of every format, loading once, forgetting sheets, bad sheets.
#include "engine/2d/Sprite.h"
#include "engine/2d/SpriteFrame.h"
#include "engine/2d/SpriteFrameCache.h"
#include "engine/director/Director.h"
#include "engine/renderer/Texture.h"
#include "engine/renderer/TextureCache.h"
#include "support/GlFixture.h"
#include "support/SheetWriter.h"

#include <gtest/gtest.h>

using engine::Rect;
using engine::Size;
using engine::SpriteFrame;
using engine::SpriteFrameCache;
using engine::Vec2;
using testsupport::SheetFrame;

namespace {

// Small sheets and pictures are written to disk, loaded through the shared SpriteFrameCache, and
// then looked up by frame name. A sheet moves between two states here, loaded and forgotten, and
// the tests follow how loading, dropping unused frames and removing by file switch between them.
// The cache is a singleton, so the count and loaded checks see its whole content. Parameterised
// suites repeat the checks over the plist formats and over sheets that must be refused.
class SpriteFrameCacheTest : public testsupport::GlFixture {
 protected:
  // The picture sits beside the sheet: texture name a.png in sheets/a.plist is found as
  // sheets/a.png, so tests using writeSheet's defaults need no picture of their own.
  void SetUp() override {
    testsupport::GlFixture::SetUp();
    writePicture("sheets/a.png", 64, 32, testsupport::fillRgba(64, 32, {255, 255, 255, 255}));
  }
  SpriteFrameCache* cache() { return SpriteFrameCache::getInstance(); }
  // extra is plist text placed among the frame entries, which lets a test add entries SheetFrame
  // cannot express. The result tells whether the file was written, so callers assert it before
  // loading.
  bool writeSheet(const std::vector<SheetFrame>& frames, int format = 2, const std::string& extra = "",
                  const std::string& texture = "a.png", const std::string& name = "sheets/a.plist") {
    // path(name) gives the place on disk, while the cache is later asked for the same file by its
    // relative name.
    return testsupport::writeSheetPlist(path(name), texture, frames, format, extra);
  }
};

// The parameter is the plist format number handed to writeSheetPlist.
class SheetFormatTest : public testsupport::GlFixtureT<::testing::TestWithParam<int>> {};

TEST_P(SheetFormatTest, FramesCarryRectOffsetOriginalSizeAndRotationInPoints) {
  int format = GetParam();
  // With a scale of 2 a point is two pixels, so pixel and point getters must differ: the pixel
  // rect (2, 4, 10, 12) reads as (1, 2, 5, 6) in points.
  engine::Director::getInstance()->setContentScaleFactor(2.0f);
  writePicture("s.png", 64, 32, testsupport::fillRgba(64, 32, {1, 2, 3, 255}));
  SheetFrame plain("plain.png", 2, 4, 10, 12);
  // A 6 x 8 part of a 10 x 16 picture. The offset runs between the two centres with y up: (10 - 6)
  // / 2 = 2 puts the part at the right edge, and -(16 - 8) / 2 = -4 at the bottom.
  SheetFrame trimmed = SheetFrame("trimmed.png", 20, 0, 6, 8).trim(2, -4, 10, 16);
  // The size given is the upright one, 8 x 20. Turned on the sheet it takes 20 x 8, reaching x =
  // 60 of 64.
  SheetFrame turned = SheetFrame("turned.png", 40, 2, 8, 20).rotate();
  ASSERT_TRUE(testsupport::writeSheetPlist(path("s.plist"), "s.png", {plain, trimmed, turned}, format));
  ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("s.plist"));

  SpriteFrame* f = SpriteFrameCache::getInstance()->spriteFrameByName("plain.png");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->getRectInPixels(), Rect(2, 4, 10, 12));
  EXPECT_EQ(f->getRect(), Rect(1, 2, 5, 6));
  EXPECT_EQ(f->getOriginalSize(), Size(5, 6));
  EXPECT_EQ(f->getOffset(), Vec2(0, 0));
  EXPECT_FALSE(f->isRotated());
  // The frame must share the texture cache's object, not hold a second texture of the same file.
  EXPECT_EQ(f->getTexture(), engine::TextureCache::getInstance()->textureForKey("s.png"));

  f = SpriteFrameCache::getInstance()->spriteFrameByName("trimmed.png");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->getOffsetInPixels(), Vec2(2, -4));
  EXPECT_EQ(f->getOffset(), Vec2(1, -2));
  EXPECT_EQ(f->getOriginalSizeInPixels(), Size(10, 16));

  f = SpriteFrameCache::getInstance()->spriteFrameByName("turned.png");
  ASSERT_NE(f, nullptr);
  // Format 0 and 1 cannot say "rotated".
  EXPECT_EQ(f->isRotated(), format >= 2);
  // The size stays the upright one, (40, 2, 8, 20) halved, whether or not the format can record
  // the rotation.
  EXPECT_EQ(f->getRect(), Rect(20, 1, 4, 10));
}

INSTANTIATE_TEST_SUITE_P(Formats, SheetFormatTest, ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& i) { return "format" + std::to_string(i.param); });

// An alias is another name for the same frame object, so removing by one alias takes away the real
// name and the remaining alias too.
TEST_F(SpriteFrameCacheTest, AliasesOfFormatThreeFindTheirFrame) {
  SheetFrame f("real.png", 0, 0, 4, 4);
  f.aliases = {"alias-a", "alias-b"};
  ASSERT_TRUE(writeSheet({f}, 3));
  ASSERT_TRUE(cache()->addSpriteFramesWithFile("sheets/a.plist"));
  EXPECT_EQ(cache()->spriteFrameByName("alias-b"), cache()->spriteFrameByName("real.png"));
  cache()->removeSpriteFrameByName("alias-a");
  EXPECT_EQ(cache()->spriteFrameByName("real.png"), nullptr);
  EXPECT_EQ(cache()->spriteFrameByName("alias-b"), nullptr);
}

// The loaded mark, not the file's content, decides whether a sheet is read. The test changes the
// file under a loaded sheet, then drops the frame to clear the mark.
TEST_F(SpriteFrameCacheTest, ALoadedSheetIsNotReadAgainUntilItsFramesAreDropped) {
  ASSERT_TRUE(writeSheet({SheetFrame("one", 0, 0, 4, 4)}));
  ASSERT_TRUE(cache()->addSpriteFramesWithFile("sheets/a.plist"));
  EXPECT_TRUE(cache()->isSpriteFramesFileLoaded("sheets/a.plist"));
  // The file changes on disk; a second load does not read it.
  ASSERT_TRUE(writeSheet({SheetFrame("one", 8, 8, 2, 2), SheetFrame("two", 0, 0, 4, 4)}));
  // Skipping the read still counts as success, so callers may ask for a sheet repeatedly.
  ASSERT_TRUE(cache()->addSpriteFramesWithFile("sheets/a.plist"));
  EXPECT_EQ(cache()->spriteFrameByName("two"), nullptr);
  EXPECT_EQ(cache()->spriteFrameByName("one")->getRect(), Rect(0, 0, 4, 4));

  // A frame held elsewhere survives; the sheet lost a frame and is forgotten...
  SpriteFrame* held = cache()->spriteFrameByName("one");
  // This extra reference is what makes the frame count as used in the first
  // removeUnusedSpriteFrames.
  held->retain();
  drawFrames(1);  // the frame's autorelease reference goes at the end of a frame
  cache()->removeUnusedSpriteFrames();
  EXPECT_EQ(cache()->spriteFrameByName("one"), held);
  EXPECT_TRUE(cache()->isSpriteFramesFileLoaded("sheets/a.plist")) << "nothing was dropped";
  held->release();
  // Now the cache holds the last reference, which is its test for an unused frame.
  cache()->removeUnusedSpriteFrames();
  EXPECT_EQ(cache()->spriteFrameByName("one"), nullptr);
  EXPECT_FALSE(cache()->isSpriteFramesFileLoaded("sheets/a.plist"));
  // ...so it loads again, now from the new file.
  ASSERT_TRUE(cache()->addSpriteFramesWithFile("sheets/a.plist"));
  ASSERT_NE(cache()->spriteFrameByName("two"), nullptr);
  EXPECT_EQ(cache()->spriteFrameByName("one")->getRect(), Rect(8, 8, 2, 2));
}

// Losing one frame is enough to clear the mark, even though another frame of the sheet stays.
// Otherwise a later load would be skipped and "lost" could not come back.
TEST_F(SpriteFrameCacheTest, DroppingSomeFramesOfASheetForgetsTheSheet) {
  ASSERT_TRUE(writeSheet({SheetFrame("kept", 0, 0, 4, 4), SheetFrame("lost", 4, 0, 4, 4)}));
  ASSERT_TRUE(cache()->addSpriteFramesWithFile("sheets/a.plist"));
  engine::Sprite* user = engine::Sprite::createWithSpriteFrameName("kept");
  ASSERT_NE(user, nullptr);
  // The sprite is not in the scene, so without this reference it would go with the autorelease
  // pool in drawFrames.
  user->retain();
  // The sprite holds the texture, not the frame: both frames are unused.
  SpriteFrame* kept = cache()->spriteFrameByName("kept");
  // The test's own reference keeps "kept" in the cache; the sprite made from it would not.
  kept->retain();
  drawFrames(1);
  cache()->removeUnusedSpriteFrames();
  EXPECT_EQ(cache()->spriteFrameByName("lost"), nullptr);
  EXPECT_FALSE(cache()->isSpriteFramesFileLoaded("sheets/a.plist"));
  ASSERT_TRUE(cache()->addSpriteFramesWithFile("sheets/a.plist"));
  EXPECT_NE(cache()->spriteFrameByName("lost"), nullptr);
  // The pointer stays valid up to here through the test's reference, whatever the reload did with
  // the cache entry.
  kept->release();
  user->release();
}

TEST_F(SpriteFrameCacheTest, RemovingASheetDropsOnlyItsFrames) {
  ASSERT_TRUE(writeSheet({SheetFrame("a1", 0, 0, 4, 4), SheetFrame("shared", 4, 0, 4, 4)}));
  // Both sheets define "shared", at x = 4 in a and x = 8 in b, so its rect shows whose frame is
  // stored.
  ASSERT_TRUE(writeSheet({SheetFrame("b1", 0, 0, 4, 4), SheetFrame("shared", 8, 0, 4, 4)}, 2, "", "a.png",
                         "sheets/b.plist"));
  ASSERT_TRUE(cache()->addSpriteFramesWithFile("sheets/a.plist"));
  ASSERT_TRUE(cache()->addSpriteFramesWithFile("sheets/b.plist"));
  EXPECT_EQ(cache()->spriteFrameByName("shared")->getRect(), Rect(8, 0, 4, 4)) << "the later sheet wins";
  // The name "shared" is listed in a's file as well, so removal has to go by the sheet that now
  // owns the frame, not by the names in the file.
  cache()->removeSpriteFramesFromFile("sheets/a.plist");
  EXPECT_EQ(cache()->spriteFrameByName("a1"), nullptr);
  EXPECT_NE(cache()->spriteFrameByName("shared"), nullptr) << "now b's frame, kept with b";
  EXPECT_NE(cache()->spriteFrameByName("b1"), nullptr);
  EXPECT_FALSE(cache()->isSpriteFramesFileLoaded("sheets/a.plist"));
  EXPECT_TRUE(cache()->isSpriteFramesFileLoaded("sheets/b.plist"));
}

TEST_F(SpriteFrameCacheTest, TextureNameDefaultsToTheSheetsPng) {
  ASSERT_TRUE(writeSheet({SheetFrame("f", 0, 0, 4, 4)}, 2, "", ""));
  ASSERT_TRUE(cache()->addSpriteFramesWithFile("sheets/a.plist"));
  EXPECT_EQ(cache()->spriteFrameByName("f")->getTexture(),
            engine::TextureCache::getInstance()->textureForKey("sheets/a.png"));
}

// The metadata names a picture that is not written, so loading can succeed only through the second
// argument. The width of 8 tells other.png from the 64 wide a.png.
TEST_F(SpriteFrameCacheTest, ExplicitTextureOverridesTheMetadata) {
  writePicture("other.png", 8, 8, testsupport::fillRgba(8, 8, {0, 0, 0, 255}));
  ASSERT_TRUE(writeSheet({SheetFrame("f", 0, 0, 4, 4)}, 2, "", "missing.png"));
  ASSERT_TRUE(cache()->addSpriteFramesWithFile("sheets/a.plist", "other.png"));
  EXPECT_EQ(cache()->spriteFrameByName("f")->getTexture()->getPixelsWide(), 8);
}

// name becomes the test's suffix and so may hold only letters, digits and underscores; text is the
// whole content of the file.
struct BadSheetCase {
  const char* name;
  std::string text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadSheetCase. Failure messages then show the case name instead of the object's bytes.
void PrintTo(const BadSheetCase& c, std::ostream* os) { *os << c.name; }

// The tags balance at every depth, so the text is not refused for a missing end tag.
std::string deeplyNested(int depth) {
  std::string s = "<plist><dict><key>frames</key>";
  for (int i = 0; i < depth; ++i) s += "<array>";
  for (int i = 0; i < depth; ++i) s += "</array>";
  return s + "</dict></plist>";
}

class BadSheetTest : public testsupport::GlFixtureT<::testing::TestWithParam<BadSheetCase>> {};

TEST_P(BadSheetTest, FailsWithoutFramesOrMark) {
  // The picture exists, so a case that names bad.png cannot fail for want of a texture.
  writePicture("bad.png", 4, 4, testsupport::fillRgba(4, 4, {0, 0, 0, 255}));
  ASSERT_TRUE(testsupport::writeTextFile(path("bad.plist"), GetParam().text));
  EXPECT_FALSE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("bad.plist"));
  EXPECT_FALSE(SpriteFrameCache::getInstance()->isSpriteFramesFileLoaded("bad.plist"));
  // A failed load must leave nothing behind; this counts the frames of the whole cache, which has
  // to be empty when the test begins.
  EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, BadSheetTest,
    ::testing::Values(
        BadSheetCase{"notXml", "{{this is not xml"},
        BadSheetCase{"noPlist", "<dict><key>frames</key><dict/></dict>"},
        BadSheetCase{"noFrames", "<plist><dict><key>metadata</key><dict/></dict></plist>"},
        BadSheetCase{"valueWithoutKey", "<plist><dict><key>frames</key><dict><dict/></dict></dict></plist>"},
        BadSheetCase{"unknownFormat", testsupport::sheetPlistText("bad.png", {SheetFrame("f", 0, 0, 1, 1)}, 7)},
        BadSheetCase{"missingTexture", testsupport::sheetPlistText("gone.png", {SheetFrame("f", 0, 0, 1, 1)}, 2)},
        BadSheetCase{"tooDeep", deeplyNested(200)}),
    [](const ::testing::TestParamInfo<BadSheetCase>& i) { return std::string(i.param.name); });

TEST_F(SpriteFrameCacheTest, MalformedFramesAreSkippedAndTheRestLoads) {
  // Each entry breaks one thing: no rect, three numbers, six numbers, a negative width, a value
  // that is not a number, a width of 1e30 that no int can hold, and a string where a dictionary
  // belongs.
  std::string bad =
      "<key>noRect</key><dict><key>offset</key><string>{0,0}</string></dict>"
      "<key>shortRect</key><dict><key>frame</key><string>{{1,2},{3}}</string></dict>"
      "<key>longRect</key><dict><key>frame</key><string>{{1,2},{3,4},{5,6}}</string></dict>"
      "<key>negative</key><dict><key>frame</key><string>{{0,0},{-4,4}}</string></dict>"
      "<key>nan</key><dict><key>frame</key><string>{{nan,0},{4,4}}</string></dict>"
      "<key>huge</key><dict><key>frame</key><string>{{0,0},{1e30,4}}</string></dict>"
      "<key>notDict</key><string>x</string>";
  ASSERT_TRUE(writeSheet({SheetFrame("good", 0, 0, 4, 4)}, 2, bad));
  ASSERT_TRUE(cache()->addSpriteFramesWithFile("sheets/a.plist"));
  // One bad entry costs only itself: of the eight entries "good" alone is stored, and the load
  // still reports success.
  EXPECT_EQ(cache()->getSpriteFrameCount(), 1u);
  EXPECT_NE(cache()->spriteFrameByName("good"), nullptr);
}

TEST_F(SpriteFrameCacheTest, MissingSheetFails) {
  EXPECT_FALSE(cache()->addSpriteFramesWithFile("sheets/none.plist"));
  EXPECT_FALSE(cache()->addSpriteFramesWithFile(""));
  // The cast picks the overload that takes a texture object rather than a texture name.
  EXPECT_FALSE(cache()->addSpriteFramesWithFile("sheets/a.plist", static_cast<engine::Texture*>(nullptr)));
}

}  // namespace
