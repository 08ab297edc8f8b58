#include "Classes/update/ZynUpdateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "Classes/common/ZynFilePlatform.h"
#include "engine/base/Log.h"
#include "engine/platform/UserDefault.h"

namespace {

// write() until done; false on an error or when nothing more can be written.
bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Makes a completed rename durable: syncs the directory that holds `path`.
void syncParentDir(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

//----------------------------------------------------------------------------------------------
// Names
//----------------------------------------------------------------------------------------------
bool ZynUpdateFiles::IsStorableName(const std::string& name, const std::string& writableDir) {
  if (name.empty() || name[0] == '/') return false;
  if (name.find('\0') != std::string::npos || name.find('\\') != std::string::npos) return false;
  if (name.find("..") != std::string::npos) return false;
  if (writableDir.size() + name.size() > kMaxPathBytes) return false;

  // The same file may be named with "./" or doubled separators; compare the plain form.
  std::string plain;
  size_t i = 0;
  while (i <= name.size()) {
    size_t j = name.find('/', i);
    if (j == std::string::npos) j = name.size();
    const std::string_view part(name.data() + i, j - i);
    if (!part.empty() && part != ".") {
      if (!plain.empty()) plain += '/';
      plain.append(part);
    }
    i = j + 1;
  }
  if (plain.empty()) return false;
  if (plain == "downres.md5" || plain == "downresbak.md5") return false;
  const std::string store = engine::UserDefault::kFileName;
  if (plain.compare(0, store.size(), store) == 0) return false;  // the store and its side files
  return true;
}

//----------------------------------------------------------------------------------------------
// Writing
//----------------------------------------------------------------------------------------------
std::string ZynUpdateFiles::TempPathFor(const std::string& path) { return path + " .part"; }

bool ZynUpdateFiles::WriteSynced(const std::string& path, const char* data, size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = writeAll(fd, data, size) && ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (!ok) ::unlink(path.c_str());
  return ok;
}

bool ZynUpdateFiles::StoreFile(const std::string& path, const char* data, size_t size) {
  const std::string temp = TempPathFor(path);
  if (!WriteSynced(temp, data, size)) return false;
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  syncParentDir(path);
  return true;
}

bool ZynUpdateFiles::AppendRecord(const std::string& path, const char* data, size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct stat st {};
  const off_t before = ::fstat(fd, &st) == 0 ? st.st_size : -1;
  // One write call: a process killed around it leaves the record whole or absent.
  ssize_t n;
  do {
    n = ::write(fd, data, size);
  } while (n < 0 && errno == EINTR);
  bool ok = n == static_cast<ssize_t>(size);
  // A short append (a full device) is cut off, so no half record shifts the pairs after it.
  if (!ok && n > 0 && before >= 0 && ::ftruncate(fd, before) != 0) {
    engine::log("updater: cannot cut a short record off %s", path.c_str());
  }
  if (ok) ok = ::fdatasync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  return ok;
}

//----------------------------------------------------------------------------------------------
// Directories, removal, rename
//----------------------------------------------------------------------------------------------
bool ZynUpdateFiles::MakeAllDir(const std::string& path) { return ZynFilePlatform::MakeAllDir(path.c_str()); }

bool ZynUpdateFiles::DeleteFile(const std::string& path) { return ZynFilePlatform::DeleteFileDo(path.c_str()); }

bool ZynUpdateFiles::RenameFile(const std::string& from, const std::string& to) {
  if (!ZynFilePlatform::RenameFileDo(from.c_str(), to.c_str())) return false;
  syncParentDir(to);
  return true;
}

bool ZynUpdateFiles::IsFileExist(const std::string& path) { return ZynFilePlatform::IsFileExist(path.c_str()); }

//----------------------------------------------------------------------------------------------
// Stores in pieces
//----------------------------------------------------------------------------------------------
ZynUpdateFiles::StoreStream::StoreStream(std::string path) : m_strPath(std::move(path)), m_strTemp(TempPathFor(m_strPath)) {
  // The temporary file as WriteSynced makes it.
  m_fd = ::open(m_strTemp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

ZynUpdateFiles::StoreStream::~StoreStream() { Abandon(); }

void ZynUpdateFiles::StoreStream::Abandon() {
  if (m_fd < 0) return;
  ::close(m_fd);
  m_fd = -1;
  ::unlink(m_strTemp.c_str());
}

bool ZynUpdateFiles::StoreStream::Append(const char* data, size_t size) {
  if (m_fd < 0 || m_bFailed) return false;
  if (!writeAll(m_fd, data, size)) {
    m_bFailed = true;
    return false;
  }
  m_uWritten += size;
#if defined(__linux__) && defined(SYNC_FILE_RANGE_WRITE)
  // Starts writing the bytes so far to the device without waiting, so the sync of the commit
  // waits only for the last of them instead of the whole file.
  if (m_uWritten - m_uFlushStarted >= kFlushStep) {
    ::sync_file_range(m_fd, static_cast<off_t>(m_uFlushStarted), static_cast<off_t>(m_uWritten - m_uFlushStarted),
                      SYNC_FILE_RANGE_WRITE);
    m_uFlushStarted = m_uWritten;
  }
#endif
  return true;
}

bool ZynUpdateFiles::StoreStream::Commit() {
  if (m_fd < 0 || m_bFailed || ::fsync(m_fd) != 0) {
    Abandon();
    return false;
  }
  const int fd = m_fd;
  m_fd = -1;
  if (::close(fd) != 0 || ::rename(m_strTemp.c_str(), m_strPath.c_str()) != 0) {
    ::unlink(m_strTemp.c_str());
    return false;
  }
  syncParentDir(m_strPath);
  return true;
}

static_assert(ZynUpdateFiles::kMaxPathBytes + 1 == ZynFilePlatform::kMakeAllDirBufferSize,
              "stored names must fit the path helpers' working copy");
