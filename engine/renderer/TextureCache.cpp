/*
 * Keeps textures in a map by full path or caller-chosen key, holding one reference to each.
 * Synchronous loads read, decode and upload in one call. Asynchronous ones queue a request for a
 * loader thread, which reads and decodes, then posts a function to the scheduler so that
 * completeAsync() uploads on the GL thread. m_mutex guards the queue, the stop flag and the busy
 * count; the map has no lock and the loader thread must not touch it.
 */
#include "engine/renderer/TextureCache.h"

#include "engine/base/EngineContext.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/Texture.h"

#include <limits>
#include <vector>

namespace engine {

namespace {
TextureCache* g_instance = nullptr;
// Gives each cache its own number. A result requested from cache 1 is thus not delivered to cache
// 2 when the instance was replaced meanwhile.
uint64_t g_nextSerial = 1;
}  // namespace

// One addImageAsync call. Ref counts are touched on the GL thread only: the loader thread
// fills `image`/`ok` and hands the request back.
struct TextureCache::AsyncRequest {
  std::string fullPath;
  Ref* target = nullptr;  // retained
  Scheduler* scheduler = nullptr;  // retained
  std::function<void(Texture*)> callback;
  ImageData image;
  bool ok = false;
  std::string error;
  int maxSide = kDecodedPictureMaxSide;  // read on the GL thread, where the GL limit is known
};

// [SECTION] Instance -------------------------------------------------------------------------

TextureCache* TextureCache::getInstance() {
  if (!g_instance) g_instance = new TextureCache();
  return g_instance;
}

void TextureCache::destroyInstance() {
  delete g_instance;
  g_instance = nullptr;
}

TextureCache::TextureCache() : m_uSerial(g_nextSerial++) {}

TextureCache::~TextureCache() {
  std::deque<std::shared_ptr<AsyncRequest>> dropped;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set under the lock, so the loader cannot miss it between testing its condition and going to
    // sleep.
    m_bStop = true;
    dropped.swap(m_queue);
  }
  m_wake.notify_all();
  // Joined without holding the lock, which the loader needs to finish its round. A request it is
  // working on is still posted, and the posted function releases its references.
  if (m_loader.joinable()) m_loader.join();
  // Requests that never reached the loader: their references are released here and their callbacks
  // are not called.
  for (auto& r : dropped) {
    if (r->target) r->target->release();
    if (r->scheduler) r->scheduler->release();
  }
  for (auto& kv : m_mapTextures) kv.second->release();
  m_mapTextures.clear();
}

std::string TextureCache::fullPathFor(const std::string& path) const {
  if (path.empty()) return path;
  return FileUtils::getInstance()->fullPathForFilename(path);
}

// [SECTION] Synchronous loading ----------------------------------------------------------------

Texture* TextureCache::addImage(const std::string& path) {
  if (path.empty()) return nullptr;
  std::string fullPath = fullPathFor(path);
  auto it = m_mapTextures.find(fullPath);
  // The pointer is borrowed: the cache owns the reference, so a caller that keeps the texture must
  // retain it. Failures are not stored, and the next call tries the file again.
  if (it != m_mapTextures.end()) return it->second;

  std::vector<uint8_t> bytes;
  if (!FileUtils::getInstance()->getFileData(fullPath, bytes)) {
    log("TextureCache: cannot read %s", path.c_str());
    return nullptr;
  }
  ImageData image;
  std::string error;
  if (!decodeImage(bytes.data(), bytes.size(), image, &error, true, displayPictureMaxSide())) {
    log("TextureCache: cannot decode %s: %s", path.c_str(), error.c_str());
    return nullptr;
  }
  auto* texture = new Texture();
  if (!texture->initWithImageData(image, fullPath)) {
    texture->release();
    return nullptr;
  }
  m_mapTextures.emplace(fullPath, texture);
  return texture;
}

Texture* TextureCache::addUIImage(Image* image, const std::string& key) {
  if (image == nullptr) return nullptr;
  if (!key.empty()) {
    auto it = m_mapTextures.find(key);
    // An existing entry wins and `image` is ignored; remove the key first to replace the picture.
    if (it != m_mapTextures.end()) return it->second;
  }
  auto* texture = new Texture();
  if (!texture->initWithImage(image)) {
    texture->release();
    return nullptr;
  }
  if (key.empty()) {
    // Without a key nothing is cached, so the caller must retain the texture to keep it.
    texture->autorelease();
    return texture;
  }
  m_mapTextures.emplace(key, texture);
  return texture;
}

// [SECTION] Asynchronous loading -------------------------------------------------------------

void TextureCache::addImageAsync(const std::string& path, Ref* target, std::function<void(Texture*)> callback) {
  std::string fullPath = fullPathFor(path);
  auto it = m_mapTextures.find(fullPath);
  if (it != m_mapTextures.end() || path.empty()) {
    // An empty path or a cached texture is answered at once, before addImageAsync() returns.
    if (callback) callback(path.empty() ? nullptr : it->second);
    return;
  }
  auto request = std::make_shared<AsyncRequest>();
  request->fullPath = fullPath;
  request->target = target;
  // Keeps the target alive until its callback has run or the request is dropped.
  if (target) target->retain();
  request->scheduler = EngineContext::getScheduler();
  request->scheduler->retain();
  request->callback = std::move(callback);
  request->maxSide = displayPictureMaxSide();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(request);
    // The thread starts with the first request and then serves all later ones. Requests for the
    // same path are not merged; completeAsync() sorts them out.
    if (!m_loader.joinable()) m_loader = std::thread(&TextureCache::loaderMain, this);
  }
  m_wake.notify_one();
}

void TextureCache::loaderMain() {
  for (;;) {
    std::shared_ptr<AsyncRequest> request;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_wake.wait(lock, [this] { return m_bStop || !m_queue.empty(); });
      if (m_bStop) return;
      request = m_queue.front();
      m_queue.pop_front();
      // Raised under the same lock as the pop, so the pending count has no gap: 1 queued + 0 busy
      // becomes 0 queued + 1 busy.
      ++m_uBusy;
    }
    std::vector<uint8_t> bytes;
    if (!readFileBytes(request->fullPath, bytes)) {
      request->error = "cannot read the file";
    } else {
      request->ok = decodeImage(bytes.data(), bytes.size(), request->image, &request->error, true, request->maxSide);
    }
    // Copied because the posted function may run after this cache is deleted and so must not
    // capture `this`.
    uint64_t serial = m_uSerial;
    request->scheduler->performFunctionInGLThread([request, serial] {
      if (g_instance && g_instance->m_uSerial == serial) {
        g_instance->completeAsync(request);
      } else {
        // The cache that took the request is gone: drop the result, keep the counts right.
        if (request->target) request->target->release();
      }
      // Released at the end of the frame, not inside the scheduler's own update.
      request->scheduler->autorelease();
    });
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // Lowered after the result was posted, so whoever wakes from waitForLoaderIdle() finds it
      // already with the scheduler.
      --m_uBusy;
    }
    m_idle.notify_all();
  }
}

void TextureCache::completeAsync(const std::shared_ptr<AsyncRequest>& request) {
  Texture* texture = nullptr;
  // The path may have been cached while the request was under way, by addImage() or by an equal
  // request. That texture is used and the decoded picture is dropped.
  auto it = m_mapTextures.find(request->fullPath);
  if (it != m_mapTextures.end()) {
    texture = it->second;
  } else if (request->ok) {
    auto* t = new Texture();
    if (t->initWithImageData(request->image, request->fullPath)) {
      m_mapTextures.emplace(request->fullPath, t);
      texture = t;
    } else {
      t->release();
    }
  } else {
    log("TextureCache: cannot load %s: %s", request->fullPath.c_str(), request->error.c_str());
  }
  // Frees the decoded pixels before the callback runs. The callback is also called on failure,
  // with nullptr.
  request->image = ImageData();
  if (request->callback) request->callback(texture);
  if (request->target) request->target->release();
  request->target = nullptr;
}

size_t TextureCache::getPendingAsyncCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_queue.size() + m_uBusy;
}

void TextureCache::waitForLoaderIdle() {
  std::unique_lock<std::mutex> lock(m_mutex);
  // Waits for reading and decoding only; the callbacks come when the scheduler runs the posted
  // functions.
  m_idle.wait(lock, [this] { return m_bStop || (m_queue.empty() && m_uBusy == 0); });
}

// [SECTION] Look-up and removal ----------------------------------------------------------------

Texture* TextureCache::textureForKey(const std::string& key) const {
  // The key is tried as given first, since addUIImage() keys need not be paths, and then as a file
  // name resolved to its full path. Nothing is loaded on a miss.
  auto it = m_mapTextures.find(key);
  if (it != m_mapTextures.end()) return it->second;
  it = m_mapTextures.find(fullPathFor(key));
  return it == m_mapTextures.end() ? nullptr : it->second;
}

std::string TextureCache::keyForTexture(const Texture* texture) const {
  // A linear search through the map; a texture that is not cached gives an empty string.
  for (const auto& kv : m_mapTextures) {
    if (kv.second == texture) return kv.first;
  }
  return std::string();
}

void TextureCache::removeTextureForKey(const std::string& key) {
  auto it = m_mapTextures.find(key);
  if (it == m_mapTextures.end()) it = m_mapTextures.find(fullPathFor(key));
  if (it == m_mapTextures.end()) return;
  // Taken before the erase, which invalidates the iterator. The release comes last because it may
  // destroy the texture.
  Texture* t = it->second;
  m_mapTextures.erase(it);
  t->release();
}

void TextureCache::removeTexture(Texture* texture) {
  if (texture == nullptr) return;
  for (auto it = m_mapTextures.begin(); it != m_mapTextures.end();) {
    if (it->second == texture) {
      it = m_mapTextures.erase(it);
      texture->release();
    } else {
      ++it;
    }
  }
}

void TextureCache::removeAllTextures() {
  std::map<std::string, Texture*> all;
  // The map is already empty while the textures are released. Those still held elsewhere live on,
  // but a later addImage() loads a new one.
  all.swap(m_mapTextures);
  for (auto& kv : all) kv.second->release();
}

void TextureCache::removeUnusedTextures() {
  for (auto it = m_mapTextures.begin(); it != m_mapTextures.end();) {
    // A count of 1 is the cache's own reference. A texture just returned by addImage() and not yet
    // retained counts as unused too.
    if (it->second->getReferenceCount() == 1) {
      Texture* t = it->second;
      it = m_mapTextures.erase(it);
      t->release();
    } else {
      ++it;
    }
  }
}

void TextureCache::reloadAllTextures() {
  // Goes through the live textures, not the map, so uncached ones such as rendered text are
  // restored too. A failed reload does not stop the rest.
  Texture::forEachLiveTexture([](Texture* t) { t->reload(); });
}

uint32_t TextureCache::DumpCachedTextureSize() const {
  uint64_t total = 0;
  for (const auto& kv : m_mapTextures) {
    const Texture* t = kv.second;
    // Example: 1024x1024 RGBA8888 is 1048576 * 32 / 8 = 4194304 bytes. The sum is 64-bit and is
    // capped at the uint32_t maximum on return instead of wrapping.
    total += uint64_t(t->getPixelsWide()) * uint64_t(t->getPixelsHigh()) * t->getBitsPerPixel() / 8;
  }
  return total > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                      : static_cast<uint32_t>(total);
}

void TextureCache::forEachTexture(const std::function<void(const std::string&, Texture*)>& fn) const {
  // Walks the map itself, not a copy, so `fn` must not remove the entry it is given.
  for (const auto& kv : m_mapTextures) fn(kv.first, kv.second);
}

}  // namespace engine
