/*
 * Turns resource names into full paths and reads whole files. A read goes through getFileData,
 * which has resolveLocked try the cache and then probe the disk, and opens the path that comes
 * back. Path settings and the cache share one mutex, and setters that affect lookups empty the
 * cache in the same locked section, so a cached path can't outlive the settings it came from.
 */
#include "engine/platform/FileUtils.h"

#include "engine/base/Log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {
FileUtils* g_fileUtils = nullptr;

// stat follows symbolic links, so a link to a regular file counts, while a directory does not.
bool isRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string currentDir() {
  char buf[4096];
  if (::getcwd(buf, sizeof buf)) return buf;
  return ".";
}
}  // namespace

FileUtils* FileUtils::getInstance() {
  if (!g_fileUtils) g_fileUtils = new FileUtils();
  return g_fileUtils;
}

void FileUtils::destroyInstance() {
  delete g_fileUtils;
  g_fileUtils = nullptr;
}

FileUtils::FileUtils() {
  // An empty variable counts as unset.
  const char* root = std::getenv("GAME_RESOURCE_ROOT");
  const char* writable = std::getenv("GAME_WRITABLE_PATH");
  m_strDefaultResRootPath = withSlash(root && *root ? root : currentDir());
  m_strWritablePath = withSlash(writable && *writable ? writable : currentDir());
  m_searchPathArray.push_back(m_strDefaultResRootPath);
  m_searchResolutionsOrderArray.push_back("");
}

// An empty path stays empty instead of becoming "/", because the empty resolution entry must add
// nothing to a candidate path.
std::string FileUtils::withSlash(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

// [SECTION] settings
void FileUtils::setDefaultResourceRootPath(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::string root = withSlash(path);
  // The root is the last search path: move it along.
  for (auto& p : m_searchPathArray)
    if (p == m_strDefaultResRootPath) p = root;
  // Set after the loop, which needs the old root to recognise its entries.
  m_strDefaultResRootPath = root;
  m_fullPathCache.clear();
}

std::string FileUtils::getDefaultResourceRootPath() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_strDefaultResRootPath;
}

std::string FileUtils::getWritablePath() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_strWritablePath;
}

void FileUtils::setWritablePath(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_strWritablePath = withSlash(path);
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_fullPathCache.clear();
  m_searchPathArray.clear();
  bool hasRoot = false;
  for (const std::string& p : paths) {
    // With root "/res/", "hd" becomes "/res/hd/", "/sd" becomes "/sd/", and an empty entry becomes
    // the root itself and so sets hasRoot.
    std::string full = withSlash(!p.empty() && p[0] == '/' ? p : m_strDefaultResRootPath + p);
    if (full == m_strDefaultResRootPath) hasRoot = true;
    m_searchPathArray.push_back(full);
  }
  if (!hasRoot) m_searchPathArray.push_back(m_strDefaultResRootPath);
}

std::vector<std::string> FileUtils::getSearchPaths() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_searchPathArray;
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::string full = withSlash(!path.empty() && path[0] == '/' ? path : m_strDefaultResRootPath + path);
  // A file in the new folder may take precedence over a cached hit.
  m_fullPathCache.clear();
  if (front)
    m_searchPathArray.insert(m_searchPathArray.begin(), full);
  else
    m_searchPathArray.push_back(full);
}

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& orders) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_fullPathCache.clear();
  m_searchResolutionsOrderArray.clear();
  bool hasEmpty = false;
  for (const std::string& o : orders) {
    if (o.empty()) hasEmpty = true;
    m_searchResolutionsOrderArray.push_back(withSlash(o));
  }
  if (!hasEmpty) m_searchResolutionsOrderArray.push_back("");
}

void FileUtils::addSearchResolutionsOrder(const std::string& order, bool front) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_fullPathCache.clear();
  if (front)
    m_searchResolutionsOrderArray.insert(m_searchResolutionsOrderArray.begin(), withSlash(order));
  else
    m_searchResolutionsOrderArray.push_back(withSlash(order));
}

std::vector<std::string> FileUtils::getSearchResolutionsOrder() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_searchResolutionsOrderArray;
}

// [SECTION] lookup
bool FileUtils::isAbsolutePath(const std::string& path) const { return !path.empty() && path[0] == '/'; }

// The caller must hold m_mutex, as this reads the search lists and writes the cache.
std::string FileUtils::resolveLocked(const std::string& filename) {
  if (filename.empty()) return filename;
  if (filename[0] == '/') return filename;
  // Hits are served without a new disk check, so a file deleted since still resolves to its old
  // path until a purge. Misses are not stored, so a file that appears later is found.
  auto cached = m_fullPathCache.find(filename);
  if (cached != m_fullPathCache.end()) return cached->second;

  // "ui/icons/ok.png" splits into "ui/icons/" and "ok.png"; the slash stays with dir so the parts
  // join as they are.
  size_t slash = filename.find_last_of('/');
  std::string dir = slash == std::string::npos ? "" : filename.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? filename : filename.substr(slash + 1);
  // Search paths are the outer loop, so a plain file in an earlier path beats a
  // resolution-specific one in a later path. With 3 paths and 2 resolutions, a miss costs 6 stat
  // calls.
  for (const std::string& searchPath : m_searchPathArray) {
    for (const std::string& resolution : m_searchResolutionsOrderArray) {
      std::string candidate = searchPath + dir + resolution + file;
      if (isRegularFile(candidate)) {
        m_fullPathCache[filename] = candidate;
        return candidate;
      }
    }
  }
  return filename;
}

std::string FileUtils::fullPathForFilename(const std::string& filename) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return resolveLocked(filename);
}

// Works on the strings alone, without a disk check: "b.png" with "ui/a.plist" gives "ui/b.png".
std::string FileUtils::fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile) {
  if (isAbsolutePath(filename)) return filename;
  size_t slash = relativeFile.find_last_of('/');
  return (slash == std::string::npos ? std::string() : relativeFile.substr(0, slash + 1)) + filename;
}

// Search paths and resolution folders are not consulted, so this can be false for a name that
// getFileData finds.
bool FileUtils::isFileExist(const std::string& path) const {
  if (path.empty()) return false;
  if (isAbsolutePath(path)) return isRegularFile(path);
  std::lock_guard<std::mutex> lock(m_mutex);
  return isRegularFile(m_strDefaultResRootPath + path);
}

bool FileUtils::getFileData(const std::string& path, std::vector<uint8_t>& out) {
  out.clear();
  if (path.empty()) return false;
  // The lock is released once this returns, so a slow read does not block other lookups.
  std::string full = fullPathForFilename(path);
  FILE* f = std::fopen(full.c_str(), "rb");
  if (!f) {
    log("FileUtils: could not open file %s", full.c_str());
    return false;
  }
  bool ok = true;
  uint8_t buf[65536];
  // fread returns 0 both at the end and on an error, so ferror decides below. A 100000-byte file
  // can arrive as 65536 and then 34464 bytes.
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  if (std::ferror(f)) {
    log("FileUtils: could not read file %s", full.c_str());
    out.clear();
    ok = false;
  }
  std::fclose(f);
  return ok;
}

// An empty result can mean an empty file or a failed read; getFileData tells them apart.
std::string FileUtils::getStringFromFile(const std::string& path) {
  std::vector<uint8_t> data;
  if (!getFileData(path, data)) return std::string();
  return std::string(data.begin(), data.end());
}

void FileUtils::purgeCachedEntries() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_fullPathCache.clear();
}

size_t FileUtils::cachedEntryCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_fullPathCache.size();
}

}  // namespace engine
