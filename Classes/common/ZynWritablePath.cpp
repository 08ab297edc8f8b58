#include "Classes/common/ZynWritablePath.h"

#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// What a temporary file's name adds to the stored file's name. The backslash is refused in
// every name the rule lets through, so no stored file can be called like a temporary.
constexpr const char kTempSuffix[] = "\\part";
constexpr size_t kTempSuffixBytes = sizeof kTempSuffix - 1;

bool refuse(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return false;
}

// The components of `path` between its '/' separators, empty ones included.
std::vector<std::string> splitComponents(const std::string& path) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    parts.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

// An absolute folder path with "." and ".." folded and one '/' at the end, so that search
// paths such as "<root>../../Resources/" compare with the writable directory by their text.
std::string foldedFolder(const std::string& path) {
  std::vector<std::string> parts;
  for (const std::string& part : splitComponents(path)) {
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
  }
  std::string folded = "/";
  for (const std::string& part : parts) folded += part + "/";
  return folded;
}

// Files the program itself keeps in the writable directory.
bool isReservedName(const std::string& plain) {
  if (plain == ZynWritablePath::kDownManifest || plain == ZynWritablePath::kDownManifestBak) return true;
  const std::string store = engine::UserDefault::kFileName;
  return plain.compare(0, store.size(), store) == 0;  // the store and its side files
}

int openFresh(const std::string& temp) {
  return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

}  // namespace

// [SECTION] File helpers ------------------------------------------------------------------------

bool ZynWritablePath::WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void ZynWritablePath::SyncParentDir(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// [SECTION] Names ------------------------------------------------------------------------------

bool ZynWritablePath::Normalise(const std::string& name, std::string* plain, std::string* why) {
  if (name.empty()) return refuse(why, "it is empty");
  if (name.find('\0') != std::string::npos) return refuse(why, "it holds a NUL byte");
  if (name.find('\\') != std::string::npos) return refuse(why, "it holds a backslash");
  if (name.front() == '/') return refuse(why, "it is not relative");
  if (name.find("..") != std::string::npos) return refuse(why, "it holds \"..\"");
  std::string out;
  std::string last;
  for (const std::string& part : splitComponents(name)) {
    last = part;
    if (part.empty() || part == ".") continue;
    if (!out.empty()) out += '/';
    out += part;
  }
  if (out.empty()) return refuse(why, "it names no file");
  if (last.empty() || last == ".") return refuse(why, "it names a folder");
  if (plain) *plain = std::move(out);
  return true;
}

bool ZynWritablePath::MayWrite(const std::string& writableDir, const std::string& name, std::string* plain,
                               std::string* why, const Refusal& refusal) {
  std::string p;
  if (!Normalise(name, &p, why)) return false;
  // The plain form is never longer than the name; both must fit the folder helpers' copy.
  if (writableDir.size() + name.size() > kMaxFullPathBytes)
    return refuse(why, "the writable folder and the path are " + std::to_string(writableDir.size() + name.size()) +
                           " bytes, 256 or more");
  const std::vector<std::string> parts = splitComponents(p);
  for (const std::string& part : parts)
    if (part.size() > NAME_MAX)
      return refuse(why, "a component is " + std::to_string(part.size()) + " bytes, longer than " +
                             std::to_string(NAME_MAX));

  // The name and every folder it runs through.
  std::string prefix;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) prefix += '/';
    prefix += parts[i];
    const bool whole = i + 1 == parts.size();
    if (isReservedName(prefix))
      return refuse(why, whole ? "it names a file of the updater or of the settings"
                               : "its folder \"" + prefix + "\" names a file of the updater or of the settings");
    std::string reason;
    if (refusal && refusal(prefix, &reason))
      return refuse(why, whole ? reason : "its folder \"" + prefix + "\" is refused: " + reason);
  }

  // What already stands below the writable folder (whose own path may run through a link).
  std::string at = writableDir;
  for (size_t i = 0; i < parts.size(); ++i) {
    at += parts[i];
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) {
      if (errno == ENOENT) break;  // nothing below it exists either
      return refuse(why, "\"" + at + "\" cannot be examined: " + std::strerror(errno));
    }
    if (S_ISLNK(st.st_mode)) return refuse(why, "\"" + at + "\" is a symbolic link");
    if (i + 1 < parts.size() && !S_ISDIR(st.st_mode)) return refuse(why, "\"" + at + "\" is a file, not a folder");
    at += '/';
  }
  if (plain) *plain = std::move(p);
  return true;
}

std::vector<std::string> ZynWritablePath::LookupNamesOf(const std::string& writableDir, const std::string& plain) {
  engine::FileUtils* fu = engine::FileUtils::getInstance();
  std::vector<std::string> searchPaths = fu->getSearchPaths();
  searchPaths.insert(searchPaths.begin(), writableDir);
  const std::vector<std::string> orders = fu->getSearchResolutionsOrder();

  std::vector<std::string> names{plain};
  const std::string dirOfFile = foldedFolder(writableDir + plain);
  // The file's full path in folded form, without the '/' foldedFolder puts at the end.
  const std::string full = dirOfFile.substr(0, dirOfFile.size() - 1);
  for (const std::string& searchPath : searchPaths) {
    const std::string folder = foldedFolder(searchPath);
    if (full.size() <= folder.size() || full.compare(0, folder.size(), folder) != 0) continue;
    const std::string rest = full.substr(folder.size());
    const size_t slash = rest.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "" : rest.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? rest : rest.substr(slash + 1);
    for (const std::string& order : orders) {
      if (dir.size() < order.size() || dir.compare(dir.size() - order.size(), order.size(), order) != 0) continue;
      std::string found = dir.substr(0, dir.size() - order.size()) + file;
      if (std::find(names.begin(), names.end(), found) == names.end()) names.push_back(std::move(found));
    }
  }
  return names;
}

// [SECTION] Writing ----------------------------------------------------------------------------

std::string ZynWritablePath::TempPathFor(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  // Within NAME_MAX even for the longest file name.
  const size_t keep = std::min(path.size() - start, static_cast<size_t>(NAME_MAX) - kTempSuffixBytes);
  return path.substr(0, start + keep) + kTempSuffix;
}

void ZynWritablePath::RemoveTemporaryOf(const std::string& path) {
  const std::string temp = TempPathFor(path);
  struct stat st {};
  if (::lstat(temp.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(temp.c_str());
}

bool ZynWritablePath::Store(const std::string& path, const char* data, size_t size, std::string* why) {
  Stream stream(path);
  if (!stream.IsOpen()) return refuse(why, stream.Why());
  stream.Append(data, size);
  return stream.Commit(why);
}

ZynWritablePath::Stream::Stream(std::string path) : m_strPath(std::move(path)), m_strTemp(TempPathFor(m_strPath)) {
  m_fd = openFresh(m_strTemp);
  // A temporary of an earlier, interrupted store (or whatever else was put there, a link
  // included) is removed, never written through; the temporary is then made afresh.
  if (m_fd < 0 && errno == EEXIST && ::unlink(m_strTemp.c_str()) == 0) m_fd = openFresh(m_strTemp);
  if (m_fd < 0) m_strWhy = "cannot make the temporary file " + m_strTemp + ": " + std::strerror(errno);
}

ZynWritablePath::Stream::~Stream() { Abandon(); }

void ZynWritablePath::Stream::Abandon() {
  if (m_fd < 0) return;
  ::close(m_fd);
  m_fd = -1;
  ::unlink(m_strTemp.c_str());
}

bool ZynWritablePath::Stream::Append(const char* data, size_t size) {
  if (m_fd < 0 || m_bFailed) return false;
  if (!WriteAll(m_fd, data, size)) {
    m_bFailed = true;
    return false;
  }
  m_uWritten += size;
#if defined(__linux__) && defined(SYNC_FILE_RANGE_WRITE)
  if (m_uWritten - m_uFlushStarted >= kFlushStep) {
    ::sync_file_range(m_fd, static_cast<off_t>(m_uFlushStarted), static_cast<off_t>(m_uWritten - m_uFlushStarted),
                      SYNC_FILE_RANGE_WRITE);
    m_uFlushStarted = m_uWritten;
  }
#endif
  return true;
}

bool ZynWritablePath::Stream::Commit(std::string* why) {
  if (m_fd < 0) return refuse(why, m_strWhy.empty() ? "the file was already written" : m_strWhy);
  if (m_bFailed || ::fsync(m_fd) != 0) {
    Abandon();
    return refuse(why, "writing " + m_strTemp + " failed");
  }
  const int fd = m_fd;
  m_fd = -1;
  if (::close(fd) != 0) {
    ::unlink(m_strTemp.c_str());
    return refuse(why, "writing " + m_strTemp + " failed");
  }
  if (::rename(m_strTemp.c_str(), m_strPath.c_str()) != 0) {
    const int error = errno;
    ::unlink(m_strTemp.c_str());
    return refuse(why, "cannot move the file to " + m_strPath + ": " + std::strerror(error));
  }
  SyncParentDir(m_strPath);
  return true;
}
