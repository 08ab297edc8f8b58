/*
 * Keeps frames in a name map that holds one reference per entry, with side maps from alias to
 * frame name and from a sheet's full path to the names it added. The addSpriteFramesWithFile forms
 * differ in where the texture comes from and meet in loadSheet, which reads, parses, settles the
 * texture and then registers the frames. Removal of chosen frames goes through eraseFrame, which
 * keeps the aliases in step. Dropping frames by use or by texture also forgets the sheets
 * concerned, so that they can be read again.
 */
#include "engine/2d/SpriteFrameCache.h"

#include "engine/2d/SpriteFrame.h"
#include "engine/2d/SpriteSheetParser.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Texture.h"
#include "engine/renderer/TextureCache.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>

namespace engine {

// [SECTION] Paths ------------------------------------------------------------------------------

namespace {

// The sheet path with its extension replaced by ".png" (or ".png" appended).
std::string defaultTexturePath(const std::string& plist) {
  size_t dot = plist.find_last_of('.');
  size_t slash = plist.find_last_of('/');
  // A dot before the last slash belongs to a folder: "ui/a.b/sheet" gives "ui/a.b/sheet.png",
  // while "ui/icons.plist" gives "ui/icons.png".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return plist + ".png";
  return plist.substr(0, dot) + ".png";
}

// `file` relative to the folder of `sheet` (kept as a relative name, so search paths apply).
std::string siblingPath(const std::string& sheet, const std::string& file) {
  // An absolute name is kept whole. Otherwise "ui/icons.plist" with "icons.png" gives
  // "ui/icons.png".
  if (!file.empty() && file[0] == '/') return file;
  size_t slash = sheet.find_last_of('/');
  if (slash == std::string::npos) return file;
  return sheet.substr(0, slash + 1) + file;
}

SpriteFrameCache* g_instance = nullptr;

}  // namespace

// [SECTION] Cache ------------------------------------------------------------------------------

SpriteFrameCache* SpriteFrameCache::getInstance() {
  if (!g_instance) g_instance = new SpriteFrameCache();
  return g_instance;
}

void SpriteFrameCache::destroyInstance() {
  delete g_instance;
  g_instance = nullptr;
}

SpriteFrameCache::~SpriteFrameCache() { removeSpriteFrames(); }

bool SpriteFrameCache::isSpriteFramesFileLoaded(const std::string& plist) const {
  // Resolves the path the same way as loadSheet, since the map is keyed by full path.
  return m_mapLoadedSheets.count(FileUtils::getInstance()->fullPathForFilename(plist)) != 0;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) { return loadSheet(plist, nullptr, ""); }

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile) {
  // An empty texture name goes straight to the ".png" path here, without consulting the sheet's
  // metadata as the one-argument form does.
  return loadSheet(plist, nullptr, textureFile.empty() ? defaultTexturePath(plist) : textureFile);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture* texture) {
  // Refused here because loadSheet takes a null texture to mean that it must find one itself.
  if (texture == nullptr) {
    log("SpriteFrameCache: no texture for %s", plist.c_str());
    return false;
  }
  return loadSheet(plist, texture, "");
}

// Every step that can fail comes before the first frame is registered, so a false result leaves
// the frame, alias and sheet maps unchanged.
bool SpriteFrameCache::loadSheet(const std::string& plist, Texture* texture, const std::string& textureFile) {
  if (plist.empty()) return false;
  FileUtils* fu = FileUtils::getInstance();
  std::string fullPath = fu->fullPathForFilename(plist);
  // For a sheet already loaded, the texture arguments have no effect.
  if (m_mapLoadedSheets.count(fullPath)) return true;

  std::vector<uint8_t> bytes;
  if (!fu->getFileData(fullPath, bytes)) {
    log("SpriteFrameCache: cannot read sheet %s", plist.c_str());
    return false;
  }
  SpriteSheetData sheet;
  std::string error;
  if (!parseSpriteSheet(bytes.data(), bytes.size(), sheet, &error)) {
    log("SpriteFrameCache: %s %s", plist.c_str(), error.c_str());
    return false;
  }

  // The first non-empty choice wins: the caller's file, the name in the metadata, then the ".png"
  // path. A failed load does not fall back to the next choice.
  if (!texture) {
    std::string texturePath = textureFile;
    if (texturePath.empty() && !sheet.textureFileName.empty()) texturePath = siblingPath(plist, sheet.textureFileName);
    if (texturePath.empty()) texturePath = defaultTexturePath(plist);
    texture = TextureCache::getInstance()->addImage(texturePath);
    if (!texture) {
      log("SpriteFrameCache: cannot load the texture %s of %s", texturePath.c_str(), plist.c_str());
      return false;
    }
  }

  for (const std::string& name : sheet.skipped) {
    log("SpriteFrameCache: %s: frame \"%s\" is malformed, skipped", plist.c_str(), name.c_str());
  }
  std::vector<std::string> names;
  for (const SheetFrame& f : sheet.frames) {
    SpriteFrame* frame = SpriteFrame::createWithTextureInPixels(texture, f.rect, f.rotated, f.offset, f.originalSize);
    if (!frame) continue;
    addSpriteFrame(frame, f.name);
    // A name a sheet loaded earlier also had now belongs to this sheet only.
    for (auto& loaded : m_mapLoadedSheets) {
      // Without this, removing the earlier sheet would erase the frame that this sheet has just
      // stored under the shared name.
      auto& list = loaded.second;
      for (auto n = list.begin(); n != list.end();) n = *n == f.name ? list.erase(n) : std::next(n);
    }
    names.push_back(f.name);
    for (const auto& alias : f.aliases) m_mapAliases[alias] = f.name;
  }
  // Recorded even when the list is empty, so a sheet whose frames were all skipped still counts as
  // loaded.
  m_mapLoadedSheets[fullPath] = std::move(names);
  return true;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
  if (frame == nullptr || name.empty()) return;
  // Retained before the old entry is released: adding the same frame again under its name could
  // otherwise destroy it.
  frame->retain();
  auto it = m_mapFrames.find(name);
  if (it != m_mapFrames.end()) {
    it->second->release();
    it->second = frame;
  } else {
    m_mapFrames.emplace(name, frame);
  }
}

SpriteFrame* SpriteFrameCache::spriteFrameByName(const std::string& name) const {
  // A real frame name wins over an equal alias. Aliases are followed one step only, and the frame
  // is returned without an extra retain.
  auto it = m_mapFrames.find(name);
  if (it != m_mapFrames.end()) return it->second;
  auto alias = m_mapAliases.find(name);
  if (alias == m_mapAliases.end()) return nullptr;
  it = m_mapFrames.find(alias->second);
  return it == m_mapFrames.end() ? nullptr : it->second;
}

void SpriteFrameCache::eraseFrame(std::string name) {
  auto it = m_mapFrames.find(name);
  if (it == m_mapFrames.end()) return;
  SpriteFrame* f = it->second;
  // The entry goes before the release, so the map never holds a pointer to a destroyed frame.
  m_mapFrames.erase(it);
  f->release();
  // The alias map is keyed by alias, so finding those that point to this frame takes a full scan.
  for (auto a = m_mapAliases.begin(); a != m_mapAliases.end();) {
    a = a->second == name ? m_mapAliases.erase(a) : std::next(a);
  }
}

void SpriteFrameCache::removeSpriteFrames() {
  std::map<std::string, SpriteFrame*> all;
  // The map is emptied before any frame is released, so nothing reached from a frame's destruction
  // can find a released entry.
  all.swap(m_mapFrames);
  for (auto& kv : all) kv.second->release();
  m_mapAliases.clear();
  m_mapLoadedSheets.clear();
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
  std::set<std::string> dropped;
  for (auto it = m_mapFrames.begin(); it != m_mapFrames.end();) {
    // A count of 1 is the cache's own reference. Names are only collected here, because eraseFrame
    // changes the map being walked.
    if (it->second->getReferenceCount() == 1) dropped.insert(it->first);
    ++it;
  }
  for (const auto& name : dropped) eraseFrame(name);
  if (dropped.empty()) return;
  for (auto it = m_mapLoadedSheets.begin(); it != m_mapLoadedSheets.end();) {
    // One lost frame is enough to forget the sheet. Its other frames stay cached, and loading the
    // sheet again replaces them with new ones.
    bool lost = false;
    for (const auto& name : it->second) {
      if (dropped.count(name)) {
        lost = true;
        break;
      }
    }
    it = lost ? m_mapLoadedSheets.erase(it) : std::next(it);
  }
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
  // Given an alias, this removes the frame it stands for, and with it the frame's other aliases.
  auto alias = m_mapAliases.find(name);
  eraseFrame(alias != m_mapAliases.end() ? alias->second : name);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
  auto it = m_mapLoadedSheets.find(FileUtils::getInstance()->fullPathForFilename(plist));
  if (it == m_mapLoadedSheets.end()) return;
  // The names are moved out first, because erasing the entry destroys the list it holds.
  std::vector<std::string> names = std::move(it->second);
  m_mapLoadedSheets.erase(it);
  for (const auto& name : names) eraseFrame(name);
}

void SpriteFrameCache::removeSpriteFramesFromTexture(Texture* texture) {
  // Gathered first, since erasing inside the loop would invalidate its iterator.
  std::vector<std::string> names;
  for (const auto& kv : m_mapFrames) {
    if (kv.second->getTexture() == texture) names.push_back(kv.first);
  }
  for (const auto& name : names) eraseFrame(name);
  if (names.empty()) return;
  std::set<std::string> dropped(names.begin(), names.end());
  for (auto it = m_mapLoadedSheets.begin(); it != m_mapLoadedSheets.end();) {
    bool lost = false;
    for (const auto& name : it->second) lost = lost || dropped.count(name);
    it = lost ? m_mapLoadedSheets.erase(it) : std::next(it);
  }
}

}  // namespace engine
