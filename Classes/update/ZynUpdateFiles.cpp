/*
 * Turns the updater's file requests into POSIX calls or hands them to the shared path helpers,
 * keeping no state between calls. Whole-file stores and name checks go to ZynWritablePath, while
 * WriteSynced and AppendRecord drive a descriptor of their own. Failures come back as false, so a
 * caller has to look at the result before it relies on the file.
 */
#include "Classes/update/ZynUpdateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Classes/common/ZynFilePlatform.h"
#include "Classes/common/ZynWritablePath.h"
#include "engine/base/Log.h"

//----------------------------------------------------------------------------------------------
// Names
//----------------------------------------------------------------------------------------------
bool ZynUpdateFiles::IsStorableName(const std::string& name, const std::string& writableDir) {
  return ZynWritablePath::MayWrite(writableDir, name);
}

//----------------------------------------------------------------------------------------------
// Writing
//----------------------------------------------------------------------------------------------
std::string ZynUpdateFiles::TempPathFor(const std::string& path) { return ZynWritablePath::TempPathFor(path); }

bool ZynUpdateFiles::WriteSynced(const std::string& path, const char* data, size_t size) {
  // Never through a link put in the file's place.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  // The && skips the sync once a write has failed.
  bool ok = ZynWritablePath::WriteAll(fd, data, size) && ::fsync(fd) == 0;
  // Closing comes first and unconditionally, so the descriptor is released on failure too; close
  // can also report a delayed write error.
  if (::close(fd) != 0) ok = false;
  // O_TRUNC has already dropped the old content, so removal loses nothing more.
  if (!ok) ::unlink(path.c_str());
  return ok;
}

bool ZynUpdateFiles::StoreFile(const std::string& path, const char* data, size_t size) {
  return ZynWritablePath::Store(path, data, size);
}

bool ZynUpdateFiles::AppendRecord(const std::string& path, const char* data, size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct stat st {};
  // Must be read before the write; -1 means the size is unknown and rules out the cut below.
  const off_t before = ::fstat(fd, &st) == 0 ? st.st_size : -1;
  // One write call: a process killed around it leaves the record whole or absent.
  ssize_t n;
  // An interrupted write that returned -1 appended nothing, so repeating it cannot double the
  // record.
  do {
    n = ::write(fd, data, size);
  } while (n < 0 && errno == EINTR);
  // With 1000 bytes in the file and 30 of 80 written, n is 30, ok is false and the file is cut
  // back to 1000.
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
  // The new name lives in the directory, so the directory itself needs syncing for the rename to
  // survive a power loss.
  ZynWritablePath::SyncParentDir(to);
  return true;
}

bool ZynUpdateFiles::IsFileExist(const std::string& path) { return ZynFilePlatform::IsFileExist(path.c_str()); }

// The extra byte is the terminator: 255 + 1 = 256.
static_assert(ZynUpdateFiles::kMaxPathBytes == ZynWritablePath::kMaxFullPathBytes &&
                  ZynUpdateFiles::kMaxPathBytes + 1 == ZynFilePlatform::kMakeAllDirBufferSize,
              "stored names must fit the path helpers' working copy");
