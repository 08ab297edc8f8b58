// ZynAssetsMgr: keeps the game's downloadable resources in step with the resource server.
//
// Files in the writable directory are found before the packaged ones (the writable directory is
// the first search path), so a downloaded file replaces the packaged file of the same relative
// name. The updater
//   - persists the current resource version and the progress of an update in the key-value
//     store ("versionres", "versionc", "updirty", "oldbyte", "resmd5dirty"),
//   - on the first start of a new application version drops downloaded files that the new
//     package supersedes (InitAllDatas),
//   - tells whether an update is needed (CheckNeedUpdate),
//   - fetches the server's file list, compares it with the packaged manifest "upgrade/add.cfg"
//     and the downloaded-files manifest "downres.md5", and fetches, checks and stores the files
//     that differ, strictly one after another (StartDownLoad), retrying a failed step at once up
//     to four times.
//
// Crash safety: every file is stored through a synced temporary file and renamed into place;
// "downres.md5" gets a pending record for the file before it is replaced and the file's digest
// after, each in one write; the manifest is replaced as a whole through "downresbak.md5" with the
// "resmd5dirty" flag. A process killed at any moment leaves a state from which the next start
// (and update) completes correctly: a pending record without its digest after it removes the
// file at the next list arrival.
//
// Names from the server are outside input: a name that could leave the writable directory or
// that names the updater's own files is never written (DOWN_ERR_WRITE_FILE).
//
// The process-wide instance comes from GetInstance. Objects made otherwise (by the scripts) are
// separate updaters with the defaults only. Every request holds a reference on its updater.
// Thread safety: GL thread only (HTTP completions are delivered there).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes/common/ZynWritablePath.h"
#include "Classes/update/MD5.h"
#include "Classes/update/ZynMd5Map.h"
#include "Classes/update/ZynUpdateFiles.h"
#include "engine/base/Ref.h"

namespace engine {
class HttpClient;
class HttpResponse;
}  // namespace engine

class ZynAssetsMgr : public engine::Ref {
 public:
  struct STC_FILE_INFO {
    std::string name;  // relative path as listed by the server
    std::string md5;   // as listed
    int32_t size = 0;  // bytes as listed
  };

  enum DownState : int32_t {
    DOWN_STATE_IDLE = 0,
    DOWN_STATE_DOWNLOADING = 1,
    DOWN_STATE_FINISHED = 2,
    DOWN_STATE_FAILED = -1,
  };

  enum DownError : int32_t {
    DOWN_ERR_MD5_LIST = 1,
    DOWN_ERR_FILE_REQUEST = 2,
    DOWN_ERR_MD5_MISMATCH = 3,
    DOWN_ERR_MAKE_DIR = 4,
    DOWN_ERR_WRITE_FILE = 5,
  };

  // Names of the updater's files and keys.
  static constexpr const char* kPackManifest = "upgrade/add.cfg";
  // The downloaded-files manifest and its replacement, named where the writable folder's rule
  // keeps them from being written as other files.
  static constexpr const char* kDownManifest = ZynWritablePath::kDownManifest;
  static constexpr const char* kDownManifestBak = ZynWritablePath::kDownManifestBak;
  static constexpr const char* kKeyVersionRes = "versionres";
  static constexpr const char* kKeyVersionC = "versionc";
  static constexpr const char* kKeyUpDirty = "updirty";
  static constexpr const char* kKeyOldByte = "oldbyte";
  static constexpr const char* kKeyResMd5Dirty = "resmd5dirty";
  // The digest of a pending record: appended before a file is replaced and superseded by the
  // file's digest once it is stored. It is never a digest (those are 32 hexadecimal characters).
  static constexpr const char* kPendingMd5 = "-";
  // Consecutive failures of one step after which the update stops.
  static constexpr int32_t kMaxFailures = 5;

  // An updater with the defaults only (no start-up checks); see GetInstance.
  ZynAssetsMgr();
  ~ZynAssetsMgr() override;

  // The process-wide updater, created on the first call and then given its start-up checks.
  static ZynAssetsMgr* GetInstance();
  // The process-wide updater if it exists (no creation).
  static ZynAssetsMgr* PeekInstance() { return s_pAssetsMgr; }
  // Ends the engine's HTTP client (its worker and queued requests), retires the instance so no
  // late completion acts on it, tells the destroy listener (the script binding unlinks its
  // script object), releases it and forgets it; the next GetInstance makes a new one.
  static void DestroyInstance();

  // The start-up checks: completes a pending manifest replacement, runs the first-start work of
  // a new application version, reads the current version. Leaves the state idle, code 0.
  void InitAllDatas();
  // Sets the target version; true when "updirty" is set or `version` differs from the current
  // resource version. False, changing nothing, while an update runs.
  bool CheckNeedUpdate(const std::string& version);
  // The text after the last "-" of the current version (all of it without "-").
  std::string GetCurVersion() const;
  void SetExtenPath(const std::string& path) { m_strExtenPath = path; }

  // Starts an update of the target version from `baseUrl` (which ends with its own separator);
  // `listName` is the server list's name under the version folder. Nothing while downloading.
  void StartDownLoad(const std::string& baseUrl, const std::string& listName);
  // CheckNeedUpdate(version) (answer unused), then the two-argument form.
  void StartDownLoad(const std::string& baseUrl, const std::string& listName, const std::string& version);
  // Stores the body of `url` as the writable directory + `fileName`; no state changes. A name
  // that may be stored has its body written to the file's temporary file as it arrives (on the
  // HTTP worker), and the answer renames it into place.
  void DownloadfileTo(const std::string& url, const std::string& fileName);

  int32_t GetCurDownState() const { return m_nDownState; }
  int32_t GetLastErrorCode() const { return m_nLastErrorCode; }
  int32_t GetTotalFiles() const { return m_nTotalFiles; }
  int32_t GetCompleteFile() const { return m_nCompleteFiles; }
  int32_t GetTotalByte() const { return m_nTotalByte; }
  // Complete bytes over total bytes (both as unsigned), 0 when the total is 0.
  float GetDownProgress() const;

  // Read-only views for tests and tools.
  const std::string& GetTargetVersion() const { return m_strTargetVersion; }
  const std::vector<STC_FILE_INFO>& GetDownFiles() const { return m_vecDownFiles; }
  int32_t GetCompleteByte() const { return m_nCompleteByte; }
  int32_t GetFailCount() const { return m_nFailCount; }

  // Completion operations (GL thread, called by the HTTP client).
  void OnMD5InfoDownCallback(engine::HttpClient* client, engine::HttpResponse* response);
  void OnMD5FileDownCallback(engine::HttpClient* client, engine::HttpResponse* response);
  void OnSingleDownCallback(engine::HttpClient* client, engine::HttpResponse* response);

  // Internal steps, public for the start-up and the tests.
  bool CheckFirstInstallMD5(const std::string& manifestPath);
  bool CleanOldDownloadRes();
  void BuildCheckMD5Data();
  void CleanupCheckMD5Data();
  bool CompareFileMD5(const std::string& name, const std::string& md5) const;
  void SerializeMD5Data();
  void CheckResDownloadMD5Dirty();
  // The most body bytes accepted for a file the server list gives with `listedSize` bytes:
  // the size and a margin (an eighth and 64 KiB), so a lying server cannot fill the memory;
  // a body of another size then fails its digest check anyway.
  static size_t BodyLimitForListedSize(int32_t listedSize);

 private:
  using ResponseHandler = void (ZynAssetsMgr::*)(engine::HttpClient*, engine::HttpResponse*);

  void RequestDownloadFile(const std::string& path, ResponseHandler handler, STC_FILE_INFO* entry = nullptr);
  void DownloadFile(const std::string& url, ResponseHandler handler);
  void SendRequest(const std::string& url, ResponseHandler handler, STC_FILE_INFO* entry);
  // A single-file request whose body is written to the target's temporary file as it arrives.
  void SendStreamedRequest(const std::string& url, std::shared_ptr<ZynUpdateFiles::StoreStream> stream);
  void DownloadCurProgress();
  void SetLastErrorCode(int32_t code);
  std::string CalculateMD5(const std::vector<char>& body);
  void AddNewDownloadMD5(const std::string& name, const std::string& md5);
  bool AppendManifestRecord(const std::string& name, const std::string& md5);
  void ResolvePendingRecords();
  // Replaces "downres.md5" by the downloaded table through the backup; false when the backup
  // could not be written (the old manifest stays). The tables keep their contents.
  bool WriteManifest();
  void FinishMd5Download();
  void CleanCountInfo();
  // Checks, makes the directories for and stores one received file; 0 or the error code.
  int32_t StoreDownloadedFile(const STC_FILE_INFO& entry, const std::vector<char>& body);
  // True when a response belongs to the running update of this updater.
  bool IsCurrentResponse(engine::HttpResponse* response) const;

  static std::string WritablePath();

  static ZynAssetsMgr* s_pAssetsMgr;

  std::string m_strCurVersion;
  std::string m_strTargetVersion;
  std::string m_strBaseUrl;
  std::string m_strTargetDir;
  std::string m_strExtenPath;
  std::vector<STC_FILE_INFO> m_vecDownFiles;
  int32_t m_nTotalFiles = 0;
  int32_t m_nCompleteFiles = 0;
  int32_t m_nTotalByte = 0;
  int32_t m_nCompleteByte = 0;
  MD5 m_md5;
  int32_t m_nLastErrorCode = 0;
  int32_t m_nDownState = DOWN_STATE_IDLE;
  int32_t m_nFailCount = 0;
  std::string m_strMd5ListPath;
  ZynMd5Map m_mapDownMD5;
  ZynMd5Map m_mapPackMD5;
  std::string m_strSingleFileName;

  // Each StartDownLoad begins a new update; its requests carry the number in their tag, so a
  // response of an earlier update can never act on the running one.
  uint32_t m_uUpdateSerial = 0;
  // Set by DestroyInstance: completions still on their way to a destroyed instance do nothing.
  bool m_bRetired = false;
};
