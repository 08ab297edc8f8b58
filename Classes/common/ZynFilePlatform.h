// ZynFilePlatform: the few file operations the game makes itself, and the set-up of the
// engine's search paths at launch.
//
// Paths are C strings as the C library takes them. Every operation reports only through its
// result; none logs. Stateless: any thread.
#pragma once

class ZynFilePlatform {
 public:
  // True when remove(path) succeeds, or when it fails and the engine's file utilities see no
  // file at the path (deleting a missing file succeeds).
  static bool DeleteFileDo(const char* path);
  // True exactly when rename(oldPath, newPath) succeeds.
  static bool RenameFileDo(const char* oldPath, const char* newPath);
  // A directory exists at the path (a link to one counts; a plain file does not).
  static bool IsDirExist(const char* path);
  // The path exists and is readable (access R_OK).
  static bool IsFileExist(const char* path);
  // mkdir(path, 0777) succeeded.
  static bool DirCreate(const char* path);
  // Makes every missing directory of the path up to its last separator ('/' or '\\'): true once
  // each level was found or asked to be made (even if the last mkdir failed); false when the path
  // has no separator with a non-empty directory before it, or is longer than the 255 bytes a
  // working copy holds (nothing is touched then).
  static bool MakeAllDir(const char* path);
  // The writable directory is made, the search paths become exactly [writable directory,
  // "../../Resources/"] (the package root stays last), and "lyt/" joins the resolution order.
  static void RedirectFirstPath();

  // Size of MakeAllDir's working copy, terminating NUL included.
  static constexpr int kMakeAllDirBufferSize = 256;
};
