// ClipFixture: a GL view, a package root of generated skeletons, pictures and sheets, and a
// fresh skeleton manager and part-sprite pool for the movie-clip tests.
//
//   class MyTest : public ClipFixture {};
//   TEST_F(MyTest, Sample) {
//     writeSkeleton(12, SkeletonBuilder().symbol(3, 1, 1, 0, 0).action("walk", 2)...);
//     registerParts(12, {3});
//     writePicture("npc/textrue/12/1/3_1_1.png", 8, 8);
//     VexaMovieClip* clip = VexaMovieClip::create(12, false);
//   }
#pragma once

#include "Classes/skeleton/VexaMovieClip.h"
#include "Classes/skeleton/VexaSpriteNode.h"
#include "support/PngWriter.h"
#include "support/SkeletonBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace engine {
class GLView;
}

// One frame of a generated sheet: its name and its rectangle in the sheet picture (pixels,
// origin top-left).
struct SheetFrame {
  std::string name;
  int x, y, w, h;
  testsupport::Rgba8 color{255, 255, 255, 255};
};

class ClipFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // root() + rel.
  std::string path(const std::string& rel) const { return m_strRoot + rel; }
  const std::string& root() const { return m_strRoot; }

  void writeSkeleton(int id, const testsupport::SkeletonBuilder& builder);
  void registerParts(int id, std::initializer_list<int> parts);
  // A w x h picture of one colour at root() + rel.
  void writePicture(const std::string& rel, int w, int h, testsupport::Rgba8 color = {255, 255, 255, 255});
  // A sheet: the picture at pngRel (w x h) holding the frames, and its property list at plistRel.
  void writeSheet(const std::string& plistRel, const std::string& pngRel, int w, int h,
                  const std::vector<SheetFrame>& frames);

  // The full path of the picture file a sprite shows ("" for none), as the texture cache knows it.
  static std::string shownFile(const engine::Sprite* sprite);
  // Drains the autorelease pool (the end of a frame).
  static void endFrame();

  engine::GLView* view() const { return m_pView; }

 private:
  testsupport::TempDir m_dir{"clip"};  // package/ and writable/, removed after the test
  std::string m_strRoot;
  engine::GLView* m_pView = nullptr;
};
