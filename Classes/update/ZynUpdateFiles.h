// ZynUpdateFiles: the updater's own file operations under the writable directory.
//
// The updater stores bytes that come from the resource server, so every store is written to a
// temporary file, checked (each write and the close), synced and only then renamed over the
// target: a failed or interrupted store leaves the old file (or none) and no partial one.
// Manifest records are appended in one write each, and a short append is cut off again, so the
// downloaded-files manifest never holds half a record.
//
// Names listed by the server are checked by `IsStorableName` before anything is written.
// Thread safety: stateless; the updater calls these on the GL thread.
#pragma once

#include "Classes/common/ZynWritablePath.h"

#include <cstddef>
#include <string>

class ZynUpdateFiles {
 public:
  // Longest path (bytes, without the terminator) the path helpers take (ZynFilePlatform's
  // working copy).
  static constexpr size_t kMaxPathBytes = 255;

  // True when `name`, a relative name from a server list or a script, may be stored at
  // `writableDir` + name: ZynWritablePath's rule for the writable directory (a plain relative
  // name, within kMaxPathBytes, no link below the writable directory, not one of the updater's
  // own files "downres.md5", "downresbak.md5" nor the key-value store's "UserDefault.xml" and its
  // side files). The updater may store packaged names, scripts and "lyt/" files.
  static bool IsStorableName(const std::string& name, const std::string& writableDir);

  // The file at `path` with exactly these bytes, through a synced temporary file renamed over
  // it (ZynWritablePath::Store). False (the old file untouched, no temporary left) when any
  // step fails.
  static bool StoreFile(const std::string& path, const char* data, size_t size);
  // Writes `path` itself (created or truncated, never through a link), checks every write and
  // the close and syncs it.
  // False when any step fails; a partly written file is removed again.
  static bool WriteSynced(const std::string& path, const char* data, size_t size);
  // Appends the bytes in one write; a short append is truncated away. False when the file could
  // not be opened or the bytes were not all written.
  static bool AppendRecord(const std::string& path, const char* data, size_t size);

  // ZynFilePlatform's helpers for std::string paths: every missing directory up to the last
  // separator; removal where a missing file counts as removed; rename (then synced);
  // readable existence.
  static bool MakeAllDir(const std::string& path);
  static bool DeleteFile(const std::string& path);
  static bool RenameFile(const std::string& from, const std::string& to);
  static bool IsFileExist(const std::string& path);

  // Name of the temporary file that StoreFile writes for `path`. It holds a backslash, which no
  // storable name can, so it never collides with a listed file.
  static std::string TempPathFor(const std::string& path);

  // StoreFile for bytes that come in pieces (a download written as it arrives).
  using StoreStream = ZynWritablePath::Stream;
};
