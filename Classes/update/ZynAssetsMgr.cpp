#include "Classes/update/ZynAssetsMgr.h"

#include <cstdlib>
#include <string_view>

#include "Classes/update/ZynManifest.h"
#include "Classes/update/ZynUpdateFiles.h"
#include "Classes/update/ZynUpdatePlatform.h"
#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/base/ScriptEngineManager.h"

ZynAssetsMgr* ZynAssetsMgr::s_pAssetsMgr = nullptr;

namespace {

engine::UserDefault* store() { return engine::UserDefault::getInstance(); }

// The whole file as text; false when it is missing or unreadable.
bool readText(const std::string& path, std::string& out) {
  std::vector<uint8_t> bytes;
  if (!engine::FileUtils::getInstance()->getFileData(path, bytes)) return false;
  out.assign(bytes.begin(), bytes.end());
  return true;
}

// Sums of listed sizes are kept in 32 bits as the counters are; they wrap like the device's
// unsigned arithmetic instead of overflowing a signed value.
int32_t add32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

//----------------------------------------------------------------------------------------------
// [SECTION] Instance and lifetime
//----------------------------------------------------------------------------------------------
ZynAssetsMgr::ZynAssetsMgr() { m_md5.reset(); }

ZynAssetsMgr::~ZynAssetsMgr() {
  // Only the process-wide updater is remembered; a script-made one going away changes nothing.
  if (s_pAssetsMgr == this) s_pAssetsMgr = nullptr;
}

ZynAssetsMgr* ZynAssetsMgr::GetInstance() {
  if (!s_pAssetsMgr) {
    s_pAssetsMgr = new ZynAssetsMgr();
    s_pAssetsMgr->InitAllDatas();
  }
  return s_pAssetsMgr;
}

void ZynAssetsMgr::DestroyInstance() {
  engine::HttpClient::destroyInstance();
  ZynAssetsMgr* old = s_pAssetsMgr;
  if (!old) return;
  s_pAssetsMgr = nullptr;
  // Completions already handed to the GL thread still hold the old instance until they are
  // dropped; retired, it answers none of them. Its script object is unlinked now, so calls
  // through it answer "Invalid Native Object" at once, whoever destroyed the instance.
  old->m_bRetired = true;
  engine::ScriptEngineManager::nativeObjectDestroyed(old);
  old->release();
}

std::string ZynAssetsMgr::WritablePath() { return engine::FileUtils::getInstance()->getWritablePath(); }

//----------------------------------------------------------------------------------------------
// [SECTION] Start-up checks and versions
//----------------------------------------------------------------------------------------------
void ZynAssetsMgr::InitAllDatas() {
  m_nDownState = DOWN_STATE_IDLE;
  m_nLastErrorCode = 0;
  CheckResDownloadMD5Dirty();

  const std::string seen = store()->getStringForKey(kKeyVersionC, "");
  const std::string appVersion = ZynUpdatePlatform::AppVersion();
  if (seen != appVersion) {
    CheckFirstInstallMD5(kPackManifest);
    store()->setStringForKey(kKeyVersionC, appVersion);
    store()->flush();
  }
  m_strCurVersion = store()->getStringForKey(kKeyVersionRes, "");
}

bool ZynAssetsMgr::CheckFirstInstallMD5(const std::string& manifestPath) {
  if (!CleanOldDownloadRes()) {
    engine::log("ERROR : Can't clean old download files!");
    // "versionc" is not written yet, so the next start does this work again.
    std::exit(0);
  }
  std::string text;
  if (readText(manifestPath, text)) {
    ZynManifest::TokenReader reader(text);
    std::string_view version;
    if (reader.next(version)) {
      m_strCurVersion.assign(version);
      store()->setStringForKey(kKeyVersionRes, m_strCurVersion);
      store()->flush();
    }
  }
  return true;
}

bool ZynAssetsMgr::CleanOldDownloadRes() {
  BuildCheckMD5Data();
  const std::string dir = WritablePath();
  std::vector<std::string> removed;
  bool failed = false;
  for (const auto& [name, md5] : m_mapDownMD5.sorted()) {
    const std::string_view* packed = m_mapPackMD5.find(name);
    if (!packed || *packed == md5) continue;
    const std::string fileName(name);
    // A name that could leave the writable directory was never stored by this updater; it is
    // dropped from the manifest without touching the file system.
    if (ZynUpdateFiles::IsStorableName(fileName, dir) && !ZynUpdateFiles::DeleteFile(dir + fileName)) {
      failed = true;
      continue;
    }
    removed.push_back(fileName);
  }
  if (!failed && !removed.empty()) {
    for (const std::string& name : removed) m_mapDownMD5.erase(name);
    SerializeMD5Data();
  }
  return !failed;
}

bool ZynAssetsMgr::CheckNeedUpdate(const std::string& version) {
  if (m_nDownState == DOWN_STATE_DOWNLOADING) return false;
  m_strTargetVersion = version;
  m_strTargetDir = version + "/";
  m_strCurVersion = store()->getStringForKey(kKeyVersionRes, "");
  if (store()->getBoolForKey(kKeyUpDirty, false)) return true;
  return version != m_strCurVersion;
}

std::string ZynAssetsMgr::GetCurVersion() const {
  const size_t dash = m_strCurVersion.rfind('-');
  return dash == std::string::npos ? m_strCurVersion : m_strCurVersion.substr(dash + 1);
}

float ZynAssetsMgr::GetDownProgress() const {
  if (m_nTotalByte == 0) return 0.0f;
  return static_cast<float>(static_cast<uint32_t>(m_nCompleteByte)) /
         static_cast<float>(static_cast<uint32_t>(m_nTotalByte));
}

//----------------------------------------------------------------------------------------------
// [SECTION] Manifests
//----------------------------------------------------------------------------------------------
void ZynAssetsMgr::CleanupCheckMD5Data() {
  m_mapDownMD5.clear();
  m_mapPackMD5.clear();
}

void ZynAssetsMgr::BuildCheckMD5Data() {
  CleanupCheckMD5Data();
  std::string text;
  // The downloaded-files manifest is read where it is written, in the writable directory.
  if (readText(WritablePath() + kDownManifest, text)) ZynManifest::ReadDownloaded(m_mapDownMD5, std::move(text));
  ResolvePendingRecords();
  text.clear();
  if (readText(kPackManifest, text)) ZynManifest::ReadPackaged(m_mapPackMD5, std::move(text), nullptr);
}

// A pending record whose file was not recorded afterwards means the process ended somewhere
// around the store: the file may hold the old bytes or the new ones. It is removed (with a
// temporary left half written), so the packaged file counts again and a later update fetches it
// afresh, and the manifest is written without the record.
void ZynAssetsMgr::ResolvePendingRecords() {
  const std::string dir = WritablePath();
  std::vector<std::string> resolved;
  for (const auto& [name, md5] : m_mapDownMD5.sorted()) {
    if (md5 != kPendingMd5) continue;
    const std::string fileName(name);
    if (ZynUpdateFiles::IsStorableName(fileName, dir)) {
      // A process ended while writing leaves the temporary too; nothing else would remove it
      // when the file is not fetched again.
      ZynUpdateFiles::DeleteFile(ZynUpdateFiles::TempPathFor(dir + fileName));
      if (!ZynUpdateFiles::DeleteFile(dir + fileName)) continue;
    }
    resolved.push_back(fileName);
  }
  if (resolved.empty()) return;
  for (const std::string& name : resolved) m_mapDownMD5.erase(name);
  WriteManifest();
}

bool ZynAssetsMgr::CompareFileMD5(const std::string& name, const std::string& md5) const {
  return ZynManifest::IsUpToDate(m_mapDownMD5, m_mapPackMD5, name, md5);
}

void ZynAssetsMgr::SerializeMD5Data() {
  if (WriteManifest()) CleanupCheckMD5Data();
}

bool ZynAssetsMgr::WriteManifest() {
  const std::string dir = WritablePath();
  const std::string text = m_mapDownMD5.serialize();
  // The backup is complete and synced before the flag says so; when it cannot be written, the
  // old manifest stays in force and the tables keep their contents.
  if (!ZynUpdateFiles::WriteSynced(dir + kDownManifestBak, text.data(), text.size())) {
    engine::log("updater: cannot write %s", kDownManifestBak);
    return false;
  }
  store()->setBoolForKey(kKeyResMd5Dirty, true);
  store()->flush();
  CheckResDownloadMD5Dirty();
  return true;
}

void ZynAssetsMgr::CheckResDownloadMD5Dirty() {
  if (!store()->getBoolForKey(kKeyResMd5Dirty, false)) return;
  const std::string dir = WritablePath();
  const std::string bak = dir + kDownManifestBak;
  if (ZynUpdateFiles::IsFileExist(bak)) {
    if (!ZynUpdateFiles::RenameFile(bak, dir + kDownManifest)) return;  // retried next start
  }
  store()->setBoolForKey(kKeyResMd5Dirty, false);
  store()->flush();
}

void ZynAssetsMgr::AddNewDownloadMD5(const std::string& name, const std::string& md5) {
  if (!AppendManifestRecord(name, md5)) {
    // Not listed on disk: the pending record before it stands, so the next list arrival
    // removes the file unless this update completes and writes the whole manifest.
    engine::log("updater: cannot append to %s", kDownManifest);
  }
  m_mapDownMD5.set(name, md5);
}

bool ZynAssetsMgr::AppendManifestRecord(const std::string& name, const std::string& md5) {
  std::string record;
  record.reserve(name.size() + md5.size() + 2);
  record.append(name).append("\n").append(md5).append("\n");
  return ZynUpdateFiles::AppendRecord(WritablePath() + kDownManifest, record.data(), record.size());
}

//----------------------------------------------------------------------------------------------
// [SECTION] Requests
//----------------------------------------------------------------------------------------------
void ZynAssetsMgr::SendRequest(const std::string& url, ResponseHandler handler, STC_FILE_INFO* entry) {
  auto* request = new engine::HttpRequest();
  request->setRequestType(engine::HttpRequest::Type::GET);
  request->setUrl(url);
  request->setTag(std::to_string(m_uUpdateSerial));
  request->setUserData(entry);
  if (entry) request->setMaxBodySize(BodyLimitForListedSize(entry->size));
  request->setResponseCallback(this, handler);  // the request holds a reference on the updater
  engine::HttpClient::getInstance()->send(request);
  request->release();
}

size_t ZynAssetsMgr::BodyLimitForListedSize(int32_t listedSize) {
  const size_t listed = listedSize > 0 ? static_cast<size_t>(listedSize) : 0;
  return listed + listed / 8 + 64 * 1024;
}

void ZynAssetsMgr::RequestDownloadFile(const std::string& path, ResponseHandler handler, STC_FILE_INFO* entry) {
  SendRequest(m_strBaseUrl + path, handler, entry);
}

void ZynAssetsMgr::DownloadFile(const std::string& url, ResponseHandler handler) {
  SendRequest(url, handler, nullptr);
}

bool ZynAssetsMgr::IsCurrentResponse(engine::HttpResponse* response) const {
  if (m_bRetired || m_nDownState != DOWN_STATE_DOWNLOADING || !response) return false;
  engine::HttpRequest* request = response->getHttpRequest();
  return request && request->getTag() == std::to_string(m_uUpdateSerial);
}

std::string ZynAssetsMgr::CalculateMD5(const std::vector<char>& body) {
  m_md5.reset();
  m_md5.update(body.data(), body.size());
  return m_md5.toString();
}

//----------------------------------------------------------------------------------------------
// [SECTION] The download sequence
//----------------------------------------------------------------------------------------------
void ZynAssetsMgr::CleanCountInfo() {
  m_vecDownFiles.clear();
  m_nTotalFiles = 0;
  m_nCompleteFiles = 0;
  m_nTotalByte = 0;
  m_nCompleteByte = 0;
  m_nFailCount = 0;
}

void ZynAssetsMgr::StartDownLoad(const std::string& baseUrl, const std::string& listName) {
  if (m_nDownState == DOWN_STATE_DOWNLOADING || m_bRetired) return;
  CleanCountInfo();
  ++m_uUpdateSerial;
  m_nDownState = DOWN_STATE_DOWNLOADING;
  m_strBaseUrl = baseUrl;
  store()->setBoolForKey(kKeyUpDirty, true);
  store()->flush();
  m_strMd5ListPath = m_strTargetDir + listName;
  RequestDownloadFile(m_strMd5ListPath, &ZynAssetsMgr::OnMD5InfoDownCallback);
}

void ZynAssetsMgr::StartDownLoad(const std::string& baseUrl, const std::string& listName,
                                 const std::string& version) {
  if (m_nDownState == DOWN_STATE_DOWNLOADING) return;
  CheckNeedUpdate(version);
  StartDownLoad(baseUrl, listName);
}

void ZynAssetsMgr::OnMD5InfoDownCallback(engine::HttpClient*, engine::HttpResponse* response) {
  if (!IsCurrentResponse(response)) return;
  if (!response->isSucceed()) {
    engine::log("updater: file list request failed: %s", response->getErrorBuffer());
    SetLastErrorCode(DOWN_ERR_MD5_LIST);
    return;
  }
  m_nFailCount = 0;
  ZynUpdatePlatform::PushEvent("RESOURCE_MD5_DOWN");
  BuildCheckMD5Data();

  const std::vector<char>& body = *response->getResponseData();
  const std::string_view text(body.data(), body.size());
  ZynManifest::CollectOutdated(m_mapDownMD5, m_mapPackMD5, text,
                               [this](std::string_view name, std::string_view md5, int32_t size) {
                                 m_vecDownFiles.push_back(STC_FILE_INFO{std::string(name), std::string(md5), size});
                                 ++m_nTotalFiles;
                                 m_nTotalByte = add32(m_nTotalByte, size);
                               });

  const int32_t oldByte = store()->getIntegerForKey(kKeyOldByte, 0);
  m_nCompleteByte = oldByte;
  m_nTotalByte = add32(m_nTotalByte, oldByte);

  if (m_vecDownFiles.empty()) {
    FinishMd5Download();
    return;
  }
  ZynUpdatePlatform::PushEvent("RESOURCE_FILE_START");
  DownloadCurProgress();
}

void ZynAssetsMgr::DownloadCurProgress() {
  if (m_nCompleteFiles < 0 || static_cast<size_t>(m_nCompleteFiles) >= m_vecDownFiles.size()) return;
  STC_FILE_INFO& entry = m_vecDownFiles[static_cast<size_t>(m_nCompleteFiles)];
  RequestDownloadFile(m_strTargetDir + m_strExtenPath + entry.name, &ZynAssetsMgr::OnMD5FileDownCallback, &entry);
}

int32_t ZynAssetsMgr::StoreDownloadedFile(const STC_FILE_INFO& entry, const std::vector<char>& body) {
  const std::string dir = WritablePath();
  if (!ZynUpdateFiles::IsStorableName(entry.name, dir)) {
    engine::log("updater: refusing to store %s", entry.name.c_str());
    return DOWN_ERR_WRITE_FILE;
  }
  const std::string path = dir + entry.name;
  if (!ZynUpdateFiles::MakeAllDir(path)) return DOWN_ERR_MAKE_DIR;
  // The manifest first says the file is changing, then the file is replaced, then the manifest
  // records its digest: a process ended in between never leaves a digest listed for bytes that
  // are not on disk, nor a stored file that nothing lists.
  const std::string_view* listed = m_mapDownMD5.find(entry.name);
  const std::string previous = listed ? std::string(*listed) : std::string();
  if (!AppendManifestRecord(entry.name, kPendingMd5)) return DOWN_ERR_WRITE_FILE;
  m_mapDownMD5.set(entry.name, kPendingMd5);
  if (!ZynUpdateFiles::StoreFile(path, body.data(), body.size())) {
    // The old file is untouched: its record stands again.
    if (!previous.empty() && previous != kPendingMd5 && AppendManifestRecord(entry.name, previous))
      m_mapDownMD5.set(entry.name, previous);
    return DOWN_ERR_WRITE_FILE;
  }
  return 0;
}

void ZynAssetsMgr::OnMD5FileDownCallback(engine::HttpClient*, engine::HttpResponse* response) {
  if (!IsCurrentResponse(response)) return;
  if (static_cast<size_t>(m_nCompleteFiles) >= m_vecDownFiles.size()) return;
  // The entry of the request is the one being fetched (one request at a time).
  const STC_FILE_INFO entry = m_vecDownFiles[static_cast<size_t>(m_nCompleteFiles)];
  if (!response->isSucceed()) {
    engine::log("updater: file request failed: %s", response->getErrorBuffer());
    engine::log("updater: file: %s", entry.name.c_str());
    SetLastErrorCode(DOWN_ERR_FILE_REQUEST);
    return;
  }
  const std::vector<char>& body = *response->getResponseData();
  if (CalculateMD5(body) != entry.md5) {
    SetLastErrorCode(DOWN_ERR_MD5_MISMATCH);
    return;
  }
  if (const int32_t error = StoreDownloadedFile(entry, body)) {
    SetLastErrorCode(error);
    return;
  }

  m_nFailCount = 0;
  ++m_nCompleteFiles;
  m_nCompleteByte = add32(m_nCompleteByte, entry.size);
  AddNewDownloadMD5(entry.name, entry.md5);
  ZynUpdatePlatform::PushEvent("RESOURCE_FILE_END");

  if (m_nCompleteFiles == m_nTotalFiles) {
    SerializeMD5Data();
    FinishMd5Download();
    return;
  }
  store()->setIntegerForKey(kKeyOldByte, m_nCompleteByte);
  store()->flush();
  DownloadCurProgress();
}

void ZynAssetsMgr::FinishMd5Download() {
  store()->setStringForKey(kKeyVersionRes, m_strTargetVersion);
  store()->setBoolForKey(kKeyUpDirty, false);
  store()->setIntegerForKey(kKeyOldByte, 0);
  store()->flush();
  m_strCurVersion = m_strTargetVersion;
  m_nDownState = DOWN_STATE_FINISHED;
}

void ZynAssetsMgr::SetLastErrorCode(int32_t code) {
  ++m_nFailCount;
  if (m_nFailCount >= kMaxFailures) {
    m_nDownState = DOWN_STATE_FAILED;
    m_nLastErrorCode = code;
    return;
  }
  if (code == DOWN_ERR_MD5_LIST) {
    RequestDownloadFile(m_strMd5ListPath, &ZynAssetsMgr::OnMD5InfoDownCallback);
  } else {
    DownloadCurProgress();
  }
}

//----------------------------------------------------------------------------------------------
// [SECTION] Single-file download
//----------------------------------------------------------------------------------------------
void ZynAssetsMgr::DownloadfileTo(const std::string& url, const std::string& fileName) {
  if (m_bRetired) return;
  m_strSingleFileName = fileName;
  // A large file would otherwise be held whole in memory and written only after the transfer.
  const std::string dir = WritablePath();
  if (ZynUpdateFiles::IsStorableName(fileName, dir)) {
    auto stream = std::make_shared<ZynUpdateFiles::StoreStream>(dir + fileName);
    if (stream->IsOpen()) {
      SendStreamedRequest(url, std::move(stream));
      return;
    }
  }
  DownloadFile(url, &ZynAssetsMgr::OnSingleDownCallback);
}

void ZynAssetsMgr::SendStreamedRequest(const std::string& url, std::shared_ptr<ZynUpdateFiles::StoreStream> stream) {
  auto* request = new engine::HttpRequest();
  request->setRequestType(engine::HttpRequest::Type::GET);
  request->setUrl(url);
  request->setTag(std::to_string(m_uUpdateSerial));
  // The answer finds its stream here; the sink keeps it alive as long as the request lives, and
  // a request that goes without its answer (a failure, the client destroyed) removes the file.
  request->setUserData(stream.get());
  request->setBodySink([stream](const char* data, size_t size) { return stream->Append(data, size); });
  request->setResponseCallback(this, &ZynAssetsMgr::OnSingleDownCallback);
  engine::HttpClient::getInstance()->send(request);
  request->release();
}

void ZynAssetsMgr::OnSingleDownCallback(engine::HttpClient*, engine::HttpResponse* response) {
  if (m_bRetired || !response || !response->isSucceed()) return;
  engine::HttpRequest* request = response->getHttpRequest();
  if (request && request->getBodySink()) {
    // Written as it arrived: the temporary file goes into place.
    static_cast<ZynUpdateFiles::StoreStream*>(request->getUserData())->Commit();
    return;
  }
  const std::string dir = WritablePath();
  if (!ZynUpdateFiles::IsStorableName(m_strSingleFileName, dir)) {
    engine::log("updater: refusing to store %s", m_strSingleFileName.c_str());
    return;
  }
  const std::vector<char>& body = *response->getResponseData();
  ZynUpdateFiles::StoreFile(dir + m_strSingleFileName, body.data(), body.size());
}
