// SpriteFrameCache: sprite frames by name, loaded from sprite sheets.
//
// A sheet is an XML property list ("frames" and "metadata" dictionaries; frame formats 0 to
// 3) with the texture it describes. A sheet already loaded is not read again until its frames
// were dropped by removeUnusedSpriteFrames (or the sheet was removed), so it can be loaded
// again after that.
//
// Sheets come from the package or from downloads: a malformed sheet or frame is logged and
// skipped, never half-trusted (frames with bad rectangles are left out).
// Thread safety: GL thread only.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace engine {

class SpriteFrame;
class Texture;

class SpriteFrameCache {
 public:
  static SpriteFrameCache* getInstance();
  static void destroyInstance();

  // Loads the frames of the sheet. The texture is the one named in the sheet's metadata
  // (relative to the sheet's folder), else the sheet's path with ".png" for ".plist". False
  // (logged) when the sheet or its texture cannot be read; true at once for a loaded sheet.
  bool addSpriteFramesWithFile(const std::string& plist);
  bool addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile);
  bool addSpriteFramesWithFile(const std::string& plist, Texture* texture);
  bool isSpriteFramesFileLoaded(const std::string& plist) const;

  // Caches `frame` (retained) under `name`, replacing what was there.
  void addSpriteFrame(SpriteFrame* frame, const std::string& name);
  // The frame of the name (or of an alias of it), or nullptr.
  SpriteFrame* spriteFrameByName(const std::string& name) const;
  SpriteFrame* getSpriteFrameByName(const std::string& name) const { return spriteFrameByName(name); }

  void removeSpriteFrames();
  // Drops the frames nothing but the cache holds, and forgets the sheets that lost frames.
  void removeUnusedSpriteFrames();
  void removeSpriteFrameByName(const std::string& name);
  // Drops the frames of the sheet and forgets it.
  void removeSpriteFramesFromFile(const std::string& plist);
  void removeSpriteFramesFromTexture(Texture* texture);

  size_t getSpriteFrameCount() const { return m_mapFrames.size(); }

 private:
  SpriteFrameCache() = default;
  ~SpriteFrameCache();

  bool loadSheet(const std::string& plist, Texture* texture, const std::string& textureFile);
  // By value: callers may pass a name stored in the maps it erases from.
  void eraseFrame(std::string name);

  std::map<std::string, SpriteFrame*> m_mapFrames;  // retained
  std::map<std::string, std::string> m_mapAliases;  // alias -> frame name
  // Sheets loaded (by full path) and the frame names each one added.
  std::map<std::string, std::vector<std::string>> m_mapLoadedSheets;
};

}  // namespace engine
