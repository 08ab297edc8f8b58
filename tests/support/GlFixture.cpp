/*
 * Sets up a headless GL environment for tests: a temporary package root, a view, the director and
 * a running scene. setUp must succeed before frames are drawn or pixels read, and tearDown undoes
 * it in an order that keeps the view until the caches are gone. Picture helpers write PNG files
 * below the temporary root, where the engine's file lookup is pointed. The harness holds its own
 * references to the view and the scene between the two calls.
 */
#include "support/GlFixture.h"

#include "engine/2d/Scene.h"
#include "engine/2d/Sprite.h"
#include "engine/2d/SpriteFrameCache.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/DrawPrimitives.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/GLView.h"
#include "engine/renderer/ShaderCache.h"
#include "engine/renderer/TextureCache.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

// Leak checks of processes that render text: fontconfig's configuration parser loses a few
// hundred bytes once per process inside the library (not reachable from our code, nothing we
// can free). Compiled into every test executable that uses the GL fixture.
#if defined(__SANITIZE_ADDRESS__)
#define GAME_GL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GAME_GL_TEST_ASAN 1
#endif
#endif
#ifdef GAME_GL_TEST_ASAN
// LeakSanitizer looks this function up by name, so it needs C linkage and exactly this spelling.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace testsupport {

bool GlHarness::setUp(int width, int height, std::string* error) {
  const char* tmp = std::getenv("GAME_TEST_TMP");
  std::string base = (tmp && *tmp) ? tmp : "/tmp";
  std::filesystem::create_directories(base);
  std::string templ = base + "/gl-XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) {
    if (error) *error = "cannot make a temp dir below " + base;
    return false;
  }
  // The trailing slash matters: file names are appended to this string directly. It is stored
  // before the view is made, so tearDown can remove the directory even when setUp fails later.
  m_strDir = std::string(buf.data()) + "/";
  engine::FileUtils::getInstance()->setDefaultResourceRootPath(m_strDir);
  engine::FileUtils::getInstance()->setWritablePath(m_strDir);

  engine::GLView* view = engine::GLView::create(static_cast<float>(width), static_cast<float>(height));
  if (!view) {
    if (error) *error = "GLView::create failed (EGL surfaceless display, context or pbuffer; see the log)";
    return false;
  }
  view->retain();
  m_pView = view;
  engine::Director* director = engine::Director::getInstance();
  director->setContentScaleFactor(1.0f);
  director->setOpenGLView(view);
  engine::drawPrimitivesInit();
  m_pScene = engine::Scene::create();
  m_pScene->retain();
  director->runWithScene(m_pScene);
  return true;
}

// Works after a partly failed setUp too, since the scene, view and directory are each checked. The
// view is released after the caches and primitives, and the second pool clear catches objects
// autoreleased while those were destroyed.
void GlHarness::tearDown() {
  engine::Director::resetForTests();
  if (m_pScene) m_pScene->release();
  m_pScene = nullptr;
  engine::AutoreleasePool::getInstance()->clear();
  engine::SpriteFrameCache::destroyInstance();
  engine::TextureCache::destroyInstance();
  engine::drawPrimitivesFree();
  engine::ShaderCache::destroyInstance();
  engine::AutoreleasePool::getInstance()->clear();
  if (m_pView) m_pView->release();
  m_pView = nullptr;
  if (!m_strDir.empty()) {
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing.
    std::filesystem::remove_all(m_strDir, ec);
  }
}

void GlHarness::drawFrames(int n, float dt) {
  unsigned before = engine::gl::getDrawCalls();
  unsigned total = 0;
  for (int i = 0; i < n; ++i) {
    // Taken anew for each frame, so the stored result covers the last frame alone: three frames of
    // 5 calls leave 5, not 15. With n = 0 it is 0.
    before = engine::gl::getDrawCalls();
    engine::Director::getInstance()->mainLoop(dt);
    total = engine::gl::getDrawCalls() - before;
  }
  m_uLastDrawCalls = total;
}

Rgba8 GlHarness::pixelAt(int x, int y) const {
  std::vector<uint8_t> px;
  if (!m_pView || !m_pView->readPixels(x, y, 1, 1, px)) {
    // Marks the test as failed but lets it go on, with a default Rgba8 as the result.
    ADD_FAILURE() << "cannot read pixel (" << x << ", " << y << ")";
    return Rgba8{};
  }
  return Rgba8{px[0], px[1], px[2], px[3]};
}

std::vector<uint8_t> GlHarness::readFrame() const {
  std::vector<uint8_t> px;
  if (!m_pView) return px;
  const engine::Size& s = m_pView->getFrameSize();
  if (!m_pView->readPixels(0, 0, static_cast<int>(s.width), static_cast<int>(s.height), px)) {
    ADD_FAILURE() << "cannot read the frame";
  }
  return px;
}

std::string GlHarness::writePicture(const std::string& name, int w, int h, const std::vector<uint8_t>& rgba) {
  std::filesystem::path p(m_strDir + name);
  // Lets a name contain folders, such as "ui/a.png".
  std::filesystem::create_directories(p.parent_path());
  writePng(p.string(), w, h, rgba);
  return name;
}

engine::Sprite* GlHarness::solidSprite(const std::string& name, int w, int h, Rgba8 colour) {
  engine::Sprite* s = engine::Sprite::create(writePicture(name, w, h, fillRgba(w, h, colour)));
  if (s) s->setAnchorPoint(engine::Vec2(0, 0));
  return s;
}

bool GlHarness::recreateContextAndReload() {
  if (!m_pView || !m_pView->recreateContext()) return false;
  engine::drawPrimitivesInit();
  // Cached GL state describes the lost context, so it is dropped before shaders and textures are
  // loaded into the new one.
  engine::invalidateStateCache();
  engine::ShaderCache::getInstance()->reloadDefaultShaders();
  engine::TextureCache::getInstance()->reloadAllTextures();
  engine::Director::getInstance()->setDefaultValues();
  return true;
}

GlHarness& processGlHarness() {
  // The function-local static runs the lambda once, even with concurrent first calls.
  static GlHarness* harness = [] {
    auto* h = new GlHarness();
    std::string error;
    if (!h->setUp(1280, 720, &error)) {
      std::fprintf(stderr, "GL set-up failed: %s\n", error.c_str());
      std::abort();
    }
    return h;
  }();
  return *harness;
}

}  // namespace testsupport
