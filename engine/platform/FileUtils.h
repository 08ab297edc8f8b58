// FileUtils: where the engine finds its files.
//
// Two roots are settings of the host: the package root (read-only resources, the last search
// path) and the writable directory. Both default to the environment variables
// GAME_RESOURCE_ROOT / GAME_WRITABLE_PATH, else to the current directory. Stored paths always end
// with '/'.
//
// A relative name is looked up by trying each search path in order and, within each, each
// resolution folder in order; the resolution folder goes between the name's directory part and
// its file name ("a/b.png" with search path S and resolution "lyt/" -> S + "a/lyt/b.png"). The
// package root is always the last search path. The first existing file wins and is cached;
// purgeCachedEntries (and every change of search paths or orders) forgets the cache. A name not
// found comes back unchanged. Absolute names (starting with '/') are used as they are.
//
// Thread safety: any thread (state under a mutex); the engine uses it from the GL thread and
// the texture loader.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class FileUtils {
 public:
  static FileUtils* getInstance();
  static void destroyInstance();

  void setDefaultResourceRootPath(const std::string& path);
  std::string getDefaultResourceRootPath() const;
  std::string getWritablePath() const;
  void setWritablePath(const std::string& path);

  // Relative entries are taken relative to the package root; the package root is appended
  // unless it is among them.
  void setSearchPaths(const std::vector<std::string>& paths);
  std::vector<std::string> getSearchPaths() const;
  // Appended after the existing ones (so after the package root), or inserted first.
  void addSearchPath(const std::string& path, bool front = false);
  // Entries get a trailing '/'; the empty entry (no folder) is appended unless present.
  void setSearchResolutionsOrder(const std::vector<std::string>& orders);
  void addSearchResolutionsOrder(const std::string& order, bool front = false);
  std::vector<std::string> getSearchResolutionsOrder() const;

  std::string fullPathForFilename(const std::string& filename);
  // `filename` relative to the directory of `relativeFile`; absolute names unchanged.
  std::string fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile);
  // A regular file exists at the path (relative paths are relative to the package root).
  bool isFileExist(const std::string& path) const;
  bool isAbsolutePath(const std::string& path) const;
  // Reads the whole file found for `path`; false (out emptied) when missing or unreadable.
  bool getFileData(const std::string& path, std::vector<uint8_t>& out);
  // The file's bytes as text; empty when missing.
  std::string getStringFromFile(const std::string& path);
  void purgeCachedEntries();
  size_t cachedEntryCount() const;

 private:
  FileUtils();
  static std::string withSlash(std::string path);
  std::string resolveLocked(const std::string& filename);

  mutable std::mutex m_mutex;
  std::string m_strDefaultResRootPath;
  std::string m_strWritablePath;
  std::vector<std::string> m_searchPathArray;
  std::vector<std::string> m_searchResolutionsOrderArray;
  std::unordered_map<std::string, std::string> m_fullPathCache;
};

}  // namespace engine
