// GL fixture: a headless GL view (EGL surfaceless + pbuffer) set as the director's view, with
// a running scene, a temporary package root for picture/sheet fixtures, explicit-dt frames and
// pixel read-back.
//
//   class MyTest : public testsupport::GlFixture {};
//   TEST_F(MyTest, Draws) {
//     writePicture("a.png", 2, 2, testsupport::fillRgba(2, 2, {255, 0, 0, 255}));
//     auto* s = engine::Sprite::create("a.png");
//     s->setPosition(1, 1);
//     scene()->addChild(s);
//     drawFrames(1);
//     EXPECT_EQ(pixelAt(0, 0), (testsupport::Rgba8{255, 0, 0, 255}));
//   }
//
// One point is one pixel (design resolution = frame size, content scale factor 1) unless a
// test changes it. When EGL does not work the fixture fails the test loudly (never skips).
// For parameterised tests derive from GlFixtureT<::testing::TestWithParam<T>>.
#pragma once

#include "support/PngWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class GLView;
class Scene;
class Sprite;
}  // namespace engine

namespace testsupport {

// The fixture's work, usable without deriving from it.
class GlHarness {
 public:
  // Creates the view (width x height pixels), the director set-up and a temp package root.
  // Returns false with `error` set when EGL or the view cannot be set up.
  bool setUp(int width, int height, std::string* error);
  // Releases the scene, the director, the caches and the view, removes the temp dir.
  void tearDown();

  engine::GLView* view() const { return m_pView; }
  engine::Scene* scene() const { return m_pScene; }
  const std::string& resourceDir() const { return m_strDir; }

  // Runs n frames of the director with an explicit dt.
  void drawFrames(int n = 1, float dt = 1.0f / 30.0f);
  // A pixel of the frame (pixels, origin bottom-left).
  Rgba8 pixelAt(int x, int y) const;
  // The whole frame as RGBA rows from the bottom.
  std::vector<uint8_t> readFrame() const;
  // Draw calls made by the last drawFrames call.
  unsigned lastDrawCalls() const { return m_uLastDrawCalls; }

  // Writes a PNG below the package root; returns its name (relative to the root).
  std::string writePicture(const std::string& name, int w, int h, const std::vector<uint8_t>& rgba);
  std::string path(const std::string& name) const { return m_strDir + name; }
  // A sprite of one colour from a w x h picture written as `name`, anchored at its lower-left
  // corner (autoreleased; at the origin).
  engine::Sprite* solidSprite(const std::string& name, int w, int h, Rgba8 colour);

  // Drops the GL context, makes a new one and reloads as the renderer does when its surface
  // was re-created: primitives, state cache, default shaders, textures, GL defaults.
  bool recreateContextAndReload();

 private:
  engine::GLView* m_pView = nullptr;  // retained
  engine::Scene* m_pScene = nullptr;  // retained
  std::string m_strDir;
  unsigned m_uLastDrawCalls = 0;
};

template <typename Base = ::testing::Test>
class GlFixtureT : public Base {
 protected:
  explicit GlFixtureT(int width = 64, int height = 64) : m_nWidth(width), m_nHeight(height) {}

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(m_gl.setUp(m_nWidth, m_nHeight, &error)) << "GL set-up failed: " << error;
  }
  void TearDown() override { m_gl.tearDown(); }

  engine::GLView* view() const { return m_gl.view(); }
  engine::Scene* scene() const { return m_gl.scene(); }
  const std::string& resourceDir() const { return m_gl.resourceDir(); }
  void drawFrames(int n = 1, float dt = 1.0f / 30.0f) { m_gl.drawFrames(n, dt); }
  Rgba8 pixelAt(int x, int y) const { return m_gl.pixelAt(x, y); }
  std::vector<uint8_t> readFrame() const { return m_gl.readFrame(); }
  unsigned lastDrawCalls() const { return m_gl.lastDrawCalls(); }
  std::string writePicture(const std::string& name, int w, int h, const std::vector<uint8_t>& rgba) {
    return m_gl.writePicture(name, w, h, rgba);
  }
  std::string path(const std::string& name) const { return m_gl.path(name); }
  engine::Sprite* solidSprite(const std::string& name, int w, int h, Rgba8 colour) {
    return m_gl.solidSprite(name, w, h, colour);
  }
  bool recreateContextAndReload() { return m_gl.recreateContextAndReload(); }

  GlHarness m_gl;
  int m_nWidth;
  int m_nHeight;
};

using GlFixture = GlFixtureT<>;

// One harness for the whole process (benchmarks that draw): set up at the first call with a
// 1280 x 720 view and never torn down; a failed set-up is printed and aborts.
GlHarness& processGlHarness();

}  // namespace testsupport
