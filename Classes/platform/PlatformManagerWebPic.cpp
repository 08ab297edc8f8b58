// Notice pictures of PlatformManager: ten slots, a download only when a notice changed or its
// file is missing, the picture stored under the writable directory and its slot recorded in the
// key-value store.
//
// The picture's path comes from the game server through the scripts, and the writable directory
// is the first search path: a notice may therefore only be stored under a path that cannot
// replace the game's own files (isStorablePicturePath).
#include "Classes/platform/PlatformManager.h"

#include "Classes/common/ZynFilePlatform.h"
#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// [SECTION] The slot table ---------------------------------------------------------------------

struct WebPicEntry {
  int index = 0;
  std::string url;
  std::string filePath;
  std::string clickUrl;
};

WebPicEntry g_webPics[PlatformManager::kWebPicSlots];

std::string key(const char* format, int slot) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, slot);
  return buffer;
}

bool endsWith(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// [SECTION] Storing a picture ------------------------------------------------------------------

// Writes `size` bytes to `path` through a temporary file renamed into place, so a failed or
// short write leaves the previous picture (and reports false).
bool writeWhole(const std::string& path, const char* data, size_t size) {
  const std::string tmp = path + ".part";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    engine::log("PlatformManager: cannot write the notice picture %s: %s", tmp.c_str(), std::strerror(errno));
    return false;
  }
  bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  ok = std::fflush(f) == 0 && ok;
  ok = ::fsync(::fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    engine::log("PlatformManager: writing the notice picture %s failed", tmp.c_str());
    ::unlink(tmp.c_str());
    return false;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    engine::log("PlatformManager: cannot move the notice picture to %s: %s", path.c_str(), std::strerror(errno));
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool PlatformManager::isStorablePicturePath(const std::string& path, std::string* why) {
  auto refuse = [why](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  if (path.empty()) return refuse("it is empty");
  if (path.size() >= kWebPicMaxPathBytes) return refuse("it is 255 bytes or longer");
  if (path.find('\0') != std::string::npos) return refuse("it holds a NUL byte");
  if (path.find('\\') != std::string::npos) return refuse("it holds a backslash");
  if (path.front() == '/') return refuse("it is not relative");
  if (path.find("..") != std::string::npos) return refuse("it holds \"..\"");
  if (path.back() == '/') return refuse("it names a folder");
  if (endsWith(path, ".js") || endsWith(path, ".jsc")) return refuse("it names a script");
  // The updater's manifests and the key-value store (with their temporary forms) live there too.
  if (startsWith(path, "downres.md5") || startsWith(path, "downresbak.md5") ||
      startsWith(path, engine::UserDefault::kFileName))
    return refuse("it names a file of the updater or of the settings");
  const std::string packaged = engine::FileUtils::getInstance()->getDefaultResourceRootPath() + path;
  if (engine::FileUtils::getInstance()->isFileExist(packaged)) return refuse("the package ships a file of that name");
  return true;
}

// [SECTION] The two operations -----------------------------------------------------------------

void PlatformManager::downloadWebViewPic(std::string url, std::string filePath, std::string clickUrl, int index,
                                         int count) {
  engine::UserDefault* store = engine::UserDefault::getInstance();
  // No notices: every slot is empty (the files and the other keys stay).
  if (count == 0) {
    for (int slot = 0; slot < kWebPicSlots; ++slot) store->setIntegerForKey(key("WEB_PIC_INDEX_%d", slot).c_str(), -1);
    store->flush();
    return;
  }
  if (index < 0 || index >= kWebPicSlots || count < 0) {
    engine::log("PlatformManager::downloadWebViewPic: notice %d of %d ignored: the slots are 0 to %d", index, count,
                kWebPicSlots - 1);
    return;
  }
  std::string why;
  if (!isStorablePicturePath(filePath, &why)) {
    engine::log("PlatformManager::downloadWebViewPic: notice %d refused: its path \"%s\" cannot be stored (%s)", index,
                filePath.c_str(), why.c_str());
    return;
  }

  WebPicEntry& entry = g_webPics[index];
  entry.index = index;
  entry.url = url;
  entry.filePath = filePath;
  entry.clickUrl = clickUrl;
  for (int slot = count; slot < kWebPicSlots; ++slot) store->setIntegerForKey(key("WEB_PIC_INDEX_%d", slot).c_str(), -1);
  store->flush();

  // The stored keys are what was last downloaded successfully.
  const std::string storedUrl = store->getStringForKey(key("WEB_PIC_URL_%d", index).c_str(), "0");
  const std::string storedClick = store->getStringForKey(key("WEB_PIC_CLICK_URL_%d", index).c_str(), "0");
  const std::string file = engine::FileUtils::getInstance()->getWritablePath() + filePath;
  if (storedUrl == url && ZynFilePlatform::IsFileExist(file.c_str()) && storedClick == clickUrl) return;

  PlatformManager* manager = getSharedManager();
  if (!manager) {
    engine::log("PlatformManager::downloadWebViewPic: no platform manager; notice %d not fetched", index);
    return;
  }
  auto* request = new engine::HttpRequest();
  request->setRequestType(engine::HttpRequest::Type::GET);
  request->setUrl(url);
  request->setTag(std::to_string(index));
  request->setResponseCallback(manager, &PlatformManager::onDownloadWebViewPicCallBack);
  engine::HttpClient::getInstance()->send(request);
  request->release();
}

void PlatformManager::onDownloadWebViewPicCallBack(engine::HttpClient* /*node*/, engine::HttpResponse* response) {
  if (!response || !response->getHttpRequest()) return;
  const engine::HttpRequest* request = response->getHttpRequest();
  const int slot = std::atoi(request->getTag().c_str());
  if (slot < 0 || slot >= kWebPicSlots) {
    engine::log("PlatformManager: a notice picture answer for slot %d ignored", slot);
    return;
  }
  if (!response->isSucceed()) return;

  const WebPicEntry entry = g_webPics[slot];
  // The slot was refilled with another picture while this one was on its way: the newer
  // request stores its own.
  if (entry.url != request->getUrl()) {
    engine::log("PlatformManager: the notice picture %s of slot %d is no longer wanted", request->getUrl().c_str(), slot);
    return;
  }
  const std::string file = engine::FileUtils::getInstance()->getWritablePath() + entry.filePath;
  if (!ZynFilePlatform::MakeAllDir(file.c_str())) return;
  const std::vector<char>& body = *response->getResponseData();
  if (!writeWhole(file, body.data(), body.size())) return;

  engine::UserDefault* store = engine::UserDefault::getInstance();
  const int k = entry.index;
  store->setIntegerForKey(key("WEB_PIC_INDEX_%d", k).c_str(), k);
  store->setStringForKey(key("WEB_PIC_FILE_PATH_%d", k).c_str(), entry.filePath);
  store->setStringForKey(key("WEB_PIC_CLICK_URL_%d", k).c_str(), entry.clickUrl);
  store->setStringForKey(key("WEB_PIC_URL_%d", k).c_str(), entry.url);
  store->flush();
}
