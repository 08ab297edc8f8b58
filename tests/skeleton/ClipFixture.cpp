/*
 * Gives each clip test its own package and writable directories, a GL view and emptied caches, and
 * writes the skeletons, pictures and sheets the test needs. The writing helpers put their files
 * below m_strRoot and then purge the FileUtils entries, so that an earlier lookup cannot hide a
 * new file. SetUp and TearDown both clear the shared skeleton manager and the unused nodes, so
 * nothing carries over between tests.
 */
#include "ClipFixture.h"

#include "Classes/skeleton/ZynSkeletonMgr.h"
#include "engine/2d/SpriteFrameCache.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/GLView.h"
#include "engine/renderer/ShaderCache.h"
#include "engine/renderer/Texture.h"
#include "engine/renderer/TextureCache.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

void ClipFixture::SetUp() {
  m_strRoot = m_dir.file("package/");
  const std::string writable = m_dir.file("writable/");
  fs::create_directories(m_strRoot);
  fs::create_directories(writable);
  auto* files = engine::FileUtils::getInstance();
  files->setDefaultResourceRootPath(m_strRoot);
  files->setWritablePath(writable);
  files->setSearchPaths({writable});
  files->purgeCachedEntries();

  engine::GLView* view = engine::GLView::create(256, 256);
  ASSERT_NE(view, nullptr) << "no GL context";
  m_pView = view;
  // This reference keeps the view alive when endFrame() clears the autorelease pool; TearDown
  // gives it back.
  m_pView->retain();
  engine::Director::getInstance()->setOpenGLView(view);
  engine::ShaderCache::getInstance()->loadDefaultShaders();

  ZynSkeletonMgr::purgeSharedSkeletonMgr();
  VexaSpriteNode::CleanAllUnusedVexaNode();
}

// Nodes, skeletons, frames and textures go before the view, because deleting GL textures needs its
// context. The pool is cleared first to free waiting nodes, and again at the end for what the
// clean-up itself put there.
void ClipFixture::TearDown() {
  endFrame();
  VexaSpriteNode::CleanAllUnusedVexaNode();
  ZynSkeletonMgr::purgeSharedSkeletonMgr();
  engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
  engine::TextureCache::getInstance()->removeAllTextures();
  engine::Director::getInstance()->setOpenGLView(nullptr);
  // The pointer is null when SetUp stopped before it had a view.
  if (m_pView) m_pView->release();
  m_pView = nullptr;
  endFrame();
}

void ClipFixture::writeSkeleton(int id, const testsupport::SkeletonBuilder& builder) {
  ASSERT_TRUE(builder.writeSkeleton(m_strRoot, id));
  engine::FileUtils::getInstance()->purgeCachedEntries();
}

void ClipFixture::registerParts(int id, std::initializer_list<int> parts) {
  for (int part : parts) ZynSkeletonMgr::sharedSkeletonMgr()->AddSkeletonPart(id, part);
}

void ClipFixture::writePicture(const std::string& rel, int w, int h, testsupport::Rgba8 color) {
  fs::create_directories(fs::path(path(rel)).parent_path());
  ASSERT_TRUE(testsupport::writePng(path(rel), w, h, testsupport::fillRgba(w, h, color)));
  engine::FileUtils::getInstance()->purgeCachedEntries();
}

void ClipFixture::writeSheet(const std::string& plistRel, const std::string& pngRel, int w, int h,
                             const std::vector<SheetFrame>& frames) {
  // The sheet starts fully transparent, so pixels outside the frames show no colour.
  std::vector<uint8_t> px = testsupport::fillRgba(w, h, {0, 0, 0, 0});
  for (const SheetFrame& f : frames)
    testsupport::blitRgba(px, w, testsupport::fillRgba(f.w, f.h, f.color), f.w, f.h, f.x, f.y);
  fs::create_directories(fs::path(path(pngRel)).parent_path());
  ASSERT_TRUE(testsupport::writePng(path(pngRel), w, h, px));

  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n<key>frames</key>\n<dict>\n";
  for (const SheetFrame& f : frames) {
    // Writes one brace pair; a frame at (2, 3) of size 4 by 5 becomes "{{2,3},{4,5}}".
    auto pair = [](int a, int b) { return "{" + std::to_string(a) + "," + std::to_string(b) + "}"; };
    xml += "<key>" + f.name + "</key>\n<dict>\n<key>frame</key><string>{" + pair(f.x, f.y) + "," + pair(f.w, f.h) +
           "}</string>\n<key>offset</key><string>{0,0}</string>\n<key>rotated</key><false/>\n"
           "<key>sourceSize</key><string>" + pair(f.w, f.h) + "</string>\n</dict>\n";
  }
  // Only the file name of the picture is stored, without its directory: "ui/a.png" becomes
  // "a.png".
  xml += "</dict>\n<key>metadata</key>\n<dict>\n<key>format</key><integer>2</integer>\n<key>textureFileName</key><string>" +
         fs::path(pngRel).filename().string() + "</string>\n</dict>\n</dict>\n</plist>\n";
  fs::create_directories(fs::path(path(plistRel)).parent_path());
  // The temporary stream closes at the end of the statement, so the file is complete before
  // anything reads it.
  std::ofstream(path(plistRel)) << xml;
  engine::FileUtils::getInstance()->purgeCachedEntries();
}

// Finds the picture by looking up the texture's key in the cache. A null sprite or one without a
// texture gives an empty string.
std::string ClipFixture::shownFile(const engine::Sprite* sprite) {
  if (!sprite || !sprite->getTexture()) return "";
  return engine::TextureCache::getInstance()->keyForTexture(sprite->getTexture());
}

void ClipFixture::endFrame() { engine::AutoreleasePool::getInstance()->clear(); }
