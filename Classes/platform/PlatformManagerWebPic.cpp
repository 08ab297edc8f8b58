// Notice pictures of PlatformManager: ten slots, a download only when a notice changed or its
// file is missing, the picture stored under the writable directory and its slot recorded in the
// key-value store.
//
// The picture's path comes from the game server through the scripts, and the writable directory
// is the first search path: a notice may therefore only be stored under a path that the writable
// directory's rule lets through (ZynWritablePath) and that cannot change what a lookup of the
// game's own files finds (isStorablePicturePath). The launch handler and the notice scene check
// stored paths by the same rule when they read them back.
#include "Classes/platform/PlatformManager.h"

#include "Classes/common/ZynFilePlatform.h"
#include "Classes/common/ZynWritablePath.h"
#include "Classes/update/ZynManifest.h"
#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/renderer/Image.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// [SECTION] The slot table ---------------------------------------------------------------------

struct WebPicEntry {
  int index = 0;
  std::string url;
  std::string filePath;
  std::string clickUrl;
  // The current list holds this slot (a shorter list, or none, withdraws it).
  bool listed = false;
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

bool isRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// [SECTION] Names a picture must not be found for -----------------------------------------------

// Which of a check's names the updater stored: its downloaded-files manifest (and the
// replacement that may still be waiting to be put in place) read once per check and compared
// with the few names the check asks about, so a large manifest costs one pass.
class DownloadedNames {
 public:
  using Names = std::set<std::string, std::less<>>;
  DownloadedNames(const std::string& writableDir, const Names& asked) {
    if (asked.empty()) return;
    for (const char* manifest : {ZynWritablePath::kDownManifest, ZynWritablePath::kDownManifestBak}) {
      std::ifstream in(writableDir + manifest, std::ios::binary);
      if (!in) continue;
      std::ostringstream text;
      text << in.rdbuf();
      const std::string bytes = text.str();
      ZynManifest::TokenReader reader(bytes);
      std::string_view name, md5;
      while (reader.next(name) && reader.next(md5)) {
        auto it = asked.find(name);
        if (it != asked.end()) m_listed.insert(*it);
      }
    }
  }
  bool contains(const std::string& name) const { return m_listed.count(name) != 0; }

 private:
  Names m_listed;
};

// Why a lookup of `name` must never find a notice picture; null when it may.
const char* protectedReason(const std::string& name, const DownloadedNames& downloaded) {
  if (endsWith(name, ".js") || endsWith(name, ".jsc")) return "a script";
  if (name == ZynWritablePath::kDownManifest || name == ZynWritablePath::kDownManifestBak || name == "upgrade/add.cfg")
    return "a manifest of the updater";
  if (startsWith(name, engine::UserDefault::kFileName)) return "the settings store";
  if (downloaded.contains(name)) return "a file the updater stored";
  return nullptr;
}

// The file a lookup of `name` finds now, other than `self` (the picture's own place); empty
// when there is none.
std::string otherFileFoundFor(const std::string& name, const std::string& writableDir, const std::string& self) {
  engine::FileUtils* fu = engine::FileUtils::getInstance();
  std::vector<std::string> searchPaths = fu->getSearchPaths();
  searchPaths.insert(searchPaths.begin(), writableDir);
  const size_t slash = name.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
  for (const std::string& searchPath : searchPaths)
    for (const std::string& order : fu->getSearchResolutionsOrder()) {
      const std::string candidate = searchPath + dir + order + file;
      if (candidate != self && isRegularFile(candidate)) return candidate;
    }
  return std::string();
}

// The notices' own refusal, of a plain name or a folder of one: a picture stored there would be
// what some lookup of a protected name, or of a name that already finds a file, finds instead.
bool shadowsAProtectedName(const std::string& writableDir, const std::string& plain, const DownloadedNames& downloaded,
                           std::string* why) {
  for (const std::string& name : ZynWritablePath::LookupNamesOf(writableDir, plain)) {
    const std::string lookup = name == plain ? std::string("a lookup of it")
                                             : "a lookup of \"" + name + "\", which would find it there,";
    if (const char* reason = protectedReason(name, downloaded)) {
      *why = (name == plain ? std::string("it") : "\"" + name + "\", whose lookup would find it there,") + " names " +
             reason;
      return true;
    }
    const std::string other = otherFileFoundFor(name, writableDir, writableDir + plain);
    if (!other.empty()) {
      *why = lookup + " finds " + other;
      return true;
    }
  }
  return false;
}

// [SECTION] Storing a picture ------------------------------------------------------------------

// The writable directory plus the plain path, when the path may hold a notice picture now;
// empty (and the reason) otherwise.
std::string pictureFile(const std::string& path, std::string* why) {
  std::string plain;
  if (!PlatformManager::isStorablePicturePath(path, why, &plain)) return std::string();
  return engine::FileUtils::getInstance()->getWritablePath() + plain;
}

}  // namespace

bool PlatformManager::isStorablePicturePath(const std::string& path, std::string* why, std::string* plain) {
  const std::string writable = engine::FileUtils::getInstance()->getWritablePath();
  // Every name a lookup of the path or of one of its folders could give.
  DownloadedNames::Names asked;
  std::string normal;
  if (ZynWritablePath::Normalise(path, &normal)) {
    for (size_t slash = normal.find('/'); slash != std::string::npos; slash = normal.find('/', slash + 1))
      for (std::string& name : ZynWritablePath::LookupNamesOf(writable, normal.substr(0, slash))) asked.insert(name);
    for (std::string& name : ZynWritablePath::LookupNamesOf(writable, normal)) asked.insert(name);
  }
  const DownloadedNames downloaded(writable, asked);
  std::string reason;
  const bool ok = ZynWritablePath::MayWrite(writable, path, plain, &reason,
                                            [&](const std::string& name, std::string* refusal) {
                                              return shadowsAProtectedName(writable, name, downloaded, refusal);
                                            });
  if (!ok && why) *why = reason;
  return ok;
}

// [SECTION] The two operations -----------------------------------------------------------------

void PlatformManager::downloadWebViewPic(std::string url, std::string filePath, std::string clickUrl, int index,
                                         int count) {
  engine::UserDefault* store = engine::UserDefault::getInstance();
  // No notices: every slot is empty (the files and the other keys stay), and an answer still on
  // its way for any of them is no longer wanted.
  if (count == 0) {
    for (int slot = 0; slot < kWebPicSlots; ++slot) {
      store->setIntegerForKey(key("WEB_PIC_INDEX_%d", slot).c_str(), -1);
      g_webPics[slot].listed = false;
    }
    store->flush();
    return;
  }
  if (index < 0 || index >= kWebPicSlots || count < 0) {
    engine::log("PlatformManager::downloadWebViewPic: notice %d of %d ignored: the slots are 0 to %d", index, count,
                kWebPicSlots - 1);
    return;
  }
  std::string why;
  const std::string file = pictureFile(filePath, &why);
  if (file.empty()) {
    engine::log("PlatformManager::downloadWebViewPic: notice %d refused: its path \"%s\" cannot be stored (%s)", index,
                filePath.c_str(), why.c_str());
    return;
  }

  WebPicEntry& entry = g_webPics[index];
  entry.index = index;
  entry.url = url;
  entry.filePath = filePath;
  entry.clickUrl = clickUrl;
  entry.listed = true;
  // The slots the list no longer holds are withdrawn, with any answer on its way for them.
  for (int slot = count; slot < kWebPicSlots; ++slot) {
    store->setIntegerForKey(key("WEB_PIC_INDEX_%d", slot).c_str(), -1);
    g_webPics[slot].listed = false;
  }
  store->flush();

  // The stored keys are what was last downloaded successfully.
  const std::string storedUrl = store->getStringForKey(key("WEB_PIC_URL_%d", index).c_str(), "0");
  const std::string storedClick = store->getStringForKey(key("WEB_PIC_CLICK_URL_%d", index).c_str(), "0");
  if (storedUrl == url && ZynFilePlatform::IsFileExist(file.c_str()) && storedClick == clickUrl) return;

  // The slot is downloaded again: what an interrupted store of it left goes, for the picture it
  // fetches now and for the one it holds.
  ZynWritablePath::RemoveTemporaryOf(file);
  std::string storedFile = store->getStringForKey(key("WEB_PIC_FILE_PATH_%d", index).c_str(), "");
  std::string storedPlain;
  if (!storedFile.empty() && isStorablePicturePath(storedFile, nullptr, &storedPlain))
    ZynWritablePath::RemoveTemporaryOf(engine::FileUtils::getInstance()->getWritablePath() + storedPlain);

  PlatformManager* manager = getSharedManager();
  if (!manager) {
    engine::log("PlatformManager::downloadWebViewPic: no platform manager; notice %d not fetched", index);
    return;
  }
  auto* request = new engine::HttpRequest();
  request->setRequestType(engine::HttpRequest::Type::GET);
  request->setUrl(url);
  request->setTag(std::to_string(index));
  request->setMaxBodySize(kWebPicMaxBodyBytes);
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
  // The list no longer holds the slot: its picture was withdrawn while on its way.
  if (!entry.listed) {
    engine::log("PlatformManager: the notice picture %s of slot %d was withdrawn", request->getUrl().c_str(), slot);
    return;
  }
  // The slot was refilled with another picture while this one was on its way: the newer
  // request stores its own.
  if (entry.url != request->getUrl()) {
    engine::log("PlatformManager: the notice picture %s of slot %d is no longer wanted", request->getUrl().c_str(), slot);
    return;
  }
  // What stands in the writable directory may have changed since the request was sent.
  std::string why;
  const std::string file = pictureFile(entry.filePath, &why);
  if (file.empty()) {
    engine::log("PlatformManager: the notice picture of slot %d is not stored: its path \"%s\" cannot be stored (%s)",
                slot, entry.filePath.c_str(), why.c_str());
    return;
  }
  // Stored pictures are decoded at every start, before any script runs: only a picture that
  // decodes, at a size a notice cell can use, is kept.
  const std::vector<char>& body = *response->getResponseData();
  engine::ImageData picture;
  std::string decodeError;
  if (!engine::decodeImage(reinterpret_cast<const uint8_t*>(body.data()), body.size(), picture, &decodeError, false,
                           kWebPicMaxSide)) {
    engine::log("PlatformManager: the notice picture of slot %d is not stored: it is no PNG or JPEG of at most %d x %d "
                "pixels (%s)",
                slot, kWebPicMaxSide, kWebPicMaxSide, decodeError.c_str());
    return;
  }
  picture = engine::ImageData();
  if (!ZynFilePlatform::MakeAllDir(file.c_str())) {
    engine::log("PlatformManager: the notice picture of slot %d is not stored: the folders of %s cannot be made", slot,
                file.c_str());
    return;
  }
  if (!ZynWritablePath::Store(file, body.data(), body.size(), &why)) {
    engine::log("PlatformManager: the notice picture of slot %d is not stored: %s", slot, why.c_str());
    return;
  }

  engine::UserDefault* store = engine::UserDefault::getInstance();
  const int k = entry.index;
  store->setIntegerForKey(key("WEB_PIC_INDEX_%d", k).c_str(), k);
  store->setStringForKey(key("WEB_PIC_FILE_PATH_%d", k).c_str(), entry.filePath);
  store->setStringForKey(key("WEB_PIC_CLICK_URL_%d", k).c_str(), entry.clickUrl);
  store->setStringForKey(key("WEB_PIC_URL_%d", k).c_str(), entry.url);
  store->flush();
}
