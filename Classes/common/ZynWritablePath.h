// ZynWritablePath: the one rule for what may be written under the writable directory from
// outside input, and the one way such a file is written.
//
// Both the updater (names from the resource server's list or a script) and the notice pictures
// (paths from the game server through the scripts) write there, and the writable directory is
// the first search path, so what lands there decides what the game loads. A name may be
// written only when:
//   - its plain form ("." and empty components dropped: "./a" is "a", "a//b" is "a/b") is a
//     relative name with at least one component, without "..", a NUL byte or a backslash;
//   - the writable directory plus the name is shorter than kMaxFullPathBytes + 1 bytes (the
//     folder helpers' working copy) and no component is longer than NAME_MAX;
//   - it is none of the files the program keeps there itself (the downloaded-files manifest, its
//     replacement, the settings store and its side files), and none of its leading folders is;
//   - no component below the writable directory is a symbolic link (the writable directory's own
//     path may run through one) and no leading folder is an existing non-folder;
//   - the caller's own refusal (optional) takes neither the name nor any of its leading folders.
//
// Store (and Stream, for bytes that come in pieces) writes a file's bytes through a temporary
// file made afresh (O_CREAT | O_EXCL | O_NOFOLLOW) under a name that holds a backslash, which no
// name the rule lets through can hold, so a temporary never takes the place of a stored file; a
// temporary left by a process that was killed is removed when the same file is stored again.
//
// Thread safety: stateless; the callers use it on the GL thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class ZynWritablePath {
 public:
  // Longest writable directory plus name (bytes, without the terminator).
  static constexpr size_t kMaxFullPathBytes = 255;
  // Files the program keeps in the writable directory.
  static constexpr const char* kDownManifest = "downres.md5";
  static constexpr const char* kDownManifestBak = "downresbak.md5";

  // A caller's further refusal of a plain name (the whole name, or one of its leading folders):
  // true to refuse, with the reason in `why`.
  using Refusal = std::function<bool(const std::string& plain, std::string* why)>;

  // The plain form of `name`; false with the reason when the name is not a relative name of at
  // least one component without "..", NUL or backslash.
  static bool Normalise(const std::string& name, std::string* plain, std::string* why = nullptr);

  // Whether `name` may be written at `writableDir` (ending with '/') + its plain form, by the
  // rule above. `plain` gets the plain form, `why` the reason of a refusal.
  static bool MayWrite(const std::string& writableDir, const std::string& name, std::string* plain = nullptr,
                       std::string* why = nullptr, const Refusal& refusal = {});

  // Every relative name whose lookup through the engine's file utilities could find the file
  // `writableDir` + `plain` (plain form): for each search path that holds it (the writable
  // directory counts as one in any case) and each resolution folder that its folder part ends
  // with, the name without that folder. Always holds `plain` itself.
  static std::vector<std::string> LookupNamesOf(const std::string& writableDir, const std::string& plain);

  // The temporary file Store writes for `path`, in the same folder.
  static std::string TempPathFor(const std::string& path);
  // Removes a temporary that an interrupted Store of `path` left (a file or a link; a folder
  // stays).
  static void RemoveTemporaryOf(const std::string& path);
  // The file at `path` with exactly these bytes: written to a fresh temporary, synced, renamed
  // over `path`. False (old file untouched, no temporary left) when any step fails, with the
  // reason in `why`.
  static bool Store(const std::string& path, const char* data, size_t size, std::string* why = nullptr);

  // write() until every byte is written; false on an error or when nothing more can be written.
  static bool WriteAll(int fd, const char* data, size_t size);
  // Makes a completed rename durable: syncs the folder that holds `path`.
  static void SyncParentDir(const std::string& path);

  // Store for bytes that come in pieces (a download written as it arrives): the same fresh
  // temporary, written piece by piece, then synced and renamed over the target by Commit. A
  // stream that fails or goes away without Commit removes its temporary, so the old file (or
  // none) stays and no partial one. Append and Commit may run on different threads, one after
  // the other.
  class Stream {
   public:
    explicit Stream(std::string path);
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // False when the temporary file could not be made (the reason in Why()).
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& Why() const { return m_strWhy; }
    // False (and every later Append and Commit too) when a write fails.
    bool Append(const char* data, size_t size);
    // Syncs, closes and renames the temporary file over the target; false (the temporary file
    // removed, the reason in `why`) when any step fails. Once only.
    bool Commit(std::string* why = nullptr);

   private:
    void Abandon();

    // Writing the bytes to the device is started every so many bytes, so the sync of the commit
    // waits only for the last of them instead of the whole file.
    static constexpr size_t kFlushStep = size_t(4) << 20;

    std::string m_strPath;
    std::string m_strTemp;
    std::string m_strWhy;
    int m_fd = -1;
    bool m_bFailed = false;
    size_t m_uWritten = 0;
    size_t m_uFlushStarted = 0;  // bytes whose writing to the device has been started
  };
};
