// Pictures larger than the decoded-picture budget, wherever they are loaded: the file is refused
// from the size it claims (one log line naming that size), sprites show the white replacement and
// asynchronous loads call back with nothing. A picture at the budget loads as usual.
#include "engine/2d/MissingImageFallback.h"
#include "engine/2d/Sprite.h"
#include "engine/base/Scheduler.h"
#include "engine/director/Director.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/Texture.h"
#include "engine/renderer/TextureCache.h"
#include "support/GlFixture.h"

#include <android/android_log_stub.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Texture;
using engine::TextureCache;

namespace {

// The hook is a plain function pointer and can capture nothing, so the reports have to go to a
// global. Each entry holds the message first and the tag second, copied into strings of its own.
std::vector<std::pair<std::string, std::string>> g_reports;
void recordReport(const char* message, const char* tag) { g_reports.emplace_back(message, tag); }

class PictureBudgetTest : public testsupport::GlFixture {
 protected:
  void SetUp() override {
    testsupport::GlFixture::SetUp();
    g_reports.clear();
    engine::Director::getInstance()->exceptionLogHook = &recordReport;
    // The sprite test takes its expected content size of 2x2 from this picture.
    writePicture(engine::kMissingImageReplacement, 2, 2, testsupport::fillRgba(2, 2, testsupport::kWhite));
    // One side past the budget; a few KiB of file.
    writePicture("wide.png", engine::kDecodedPictureMaxSide + 1, 2,
                 testsupport::fillRgba(engine::kDecodedPictureMaxSide + 1, 2, testsupport::kRed));
    // Exactly at the limit, so it must still load. Together with the picture above it pins the
    // refusal to "larger than the budget", not "at least the budget".
    writePicture("edge.png", engine::kDecodedPictureMaxSide, 2,
                 testsupport::fillRgba(engine::kDecodedPictureMaxSide, 2, testsupport::kRed));
  }
  TextureCache* cache() { return TextureCache::getInstance(); }
  Texture* white() { return cache()->addImage(engine::kMissingImageReplacement); }
  // The captured lines that name the refused picture's size.
  static size_t linesNamingTheSize(const android_log::Capture& log) {
    // Counts lines, not occurrences. The literal is the budget of 4096 plus one, by 2, so it has
    // to change together with kDecodedPictureMaxSide.
    size_t n = 0;
    for (const auto& line : log.lines()) {
      if (line.text.find("4097x2") != std::string::npos) ++n;
    }
    return n;
  }
};

TEST_F(PictureBudgetTest, DisplayBoundIsTheBudgetOrTheGlLimitWhicheverIsSmaller) {
  const int maxTexture = engine::gl::getMaxTextureSize();
  ASSERT_GT(maxTexture, 0);
  // With a budget of 4096, a GL limit of 2048 gives 2048 and one of 8192 gives 4096.
  EXPECT_EQ(engine::displayPictureMaxSide(), std::min(engine::kDecodedPictureMaxSide, maxTexture));
}

TEST_F(PictureBudgetTest, SpriteOfALargerPictureShowsTheReplacement) {
  android_log::Capture log;
  engine::Sprite* sprite = engine::Sprite::create("wide.png");
  ASSERT_NE(sprite, nullptr);
  // Compared by pointer: the sprite must hold the very texture cached for the replacement, not a
  // second copy of it.
  EXPECT_EQ(sprite->getTexture(), white());
  EXPECT_EQ(sprite->getContentSize(), engine::Size(2, 2));
  EXPECT_EQ(linesNamingTheSize(log), 1u);
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].first, "could not find wide.png");
  EXPECT_EQ(cache()->textureForKey("wide.png"), nullptr) << "nothing cached for it";

  engine::Sprite* edge = engine::Sprite::create("edge.png");
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->getContentSize(), engine::Size(engine::kDecodedPictureMaxSide, 2));
  EXPECT_EQ(g_reports.size(), 1u) << "a picture at the budget is no failure";
}

TEST_F(PictureBudgetTest, AsyncLoadOfALargerPictureCallsBackWithNothing) {
  android_log::Capture log;
  int calls = 0;
  // A non-null marker that is compared but not dereferenced. If it started as null, the check for
  // null below would pass even when the callback had not written to it.
  Texture* result = reinterpret_cast<Texture*>(1);
  cache()->addImageAsync("wide.png", nullptr, [&](Texture* t) {
    ++calls;
    result = t;
  });
  Texture* edge = nullptr;
  cache()->addImageAsync("edge.png", nullptr, [&](Texture* t) { edge = t; });
  cache()->waitForLoaderIdle();
  // The loader has to be idle first: this single update is expected to hand over both finished
  // loads, so a load still in progress would miss it.
  engine::Director::getInstance()->getScheduler()->update(0.0f);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(linesNamingTheSize(log), 1u);
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->getPixelsWide(), engine::kDecodedPictureMaxSide);
}

}  // namespace
