#include "Classes/common/ZynFilePlatform.h"

#include "engine/platform/FileUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

bool ZynFilePlatform::DeleteFileDo(const char* path) {
  if (!path) return false;
  if (std::remove(path) == 0) return true;
  return !engine::FileUtils::getInstance()->isFileExist(path);
}

bool ZynFilePlatform::RenameFileDo(const char* oldPath, const char* newPath) {
  return oldPath && newPath && std::rename(oldPath, newPath) == 0;
}

bool ZynFilePlatform::IsDirExist(const char* path) {
  // Only a directory counts: a plain file where a directory of a path should be must not pass
  // for one (the files meant to go inside it could never be written).
  struct stat st;
  return path && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool ZynFilePlatform::IsFileExist(const char* path) { return path && ::access(path, R_OK) == 0; }

bool ZynFilePlatform::DirCreate(const char* path) { return path && ::mkdir(path, 0777) == 0; }

bool ZynFilePlatform::MakeAllDir(const char* path) {
  if (!path) return false;
  // The working copy has a fixed size; a longer path is refused before anything is touched
  // (every caller passes the writable directory and a short relative name).
  size_t len = std::strlen(path);
  if (len >= static_cast<size_t>(kMakeAllDirBufferSize)) return false;
  char copy[kMakeAllDirBufferSize];
  std::memcpy(copy, path, len + 1);

  // The last separator ends the directory to make; "a/b/file.png" makes "a/b", "a/b/" makes "a/b".
  char* cut = nullptr;
  for (char* p = copy + len; p-- > copy;) {
    if (*p == '/' || *p == '\\') {
      cut = p;
      break;
    }
  }
  if (!cut) return false;
  *cut = '\0';
  if (IsDirExist(copy)) return true;
  // The parents first (each level works on its own copy); an empty prefix has no separator and
  // does not exist, so "/name" ends here with false.
  if (!MakeAllDir(copy)) return false;
  DirCreate(copy);
  return true;
}

void ZynFilePlatform::RedirectFirstPath() {
  engine::FileUtils* fu = engine::FileUtils::getInstance();
  std::string writable = fu->getWritablePath();
  MakeAllDir(writable.c_str());
  fu->setSearchPaths({writable, "../../Resources/"});
  fu->addSearchResolutionsOrder("lyt/");
}
