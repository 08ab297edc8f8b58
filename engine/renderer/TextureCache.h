// TextureCache: textures by the full path of their picture file.
//
// addImage loads synchronously; addImageAsync decodes on the cache's loader thread and creates
// the GL texture on the GL thread (through the director scheduler's queue of GL-thread
// functions, so the callback runs during a later frame's scheduler update). Keys are full
// paths: names are resolved through the file utilities' search paths first.
//
// Thread safety: every member function is GL thread only; the loader thread touches only its
// own queue and plain pixel data.
#pragma once

#include "engine/base/Ref.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace engine {

class Image;
class Scheduler;
class Texture;

class TextureCache {
 public:
  static TextureCache* getInstance();
  // Stops the loader thread (pending loads are dropped: their targets are released on the GL
  // thread without a callback) and releases every texture.
  static void destroyInstance();

  // The cached texture of the picture, loading it first if needed. nullptr (logged) when the
  // file is missing or not a readable picture.
  Texture* addImage(const std::string& path);
  // As addImage, off the GL thread. `callback` runs on the GL thread with the texture, or with
  // nullptr when the picture could not be loaded; `target` (may be null) is retained until
  // then. An already cached picture calls back at once.
  void addImageAsync(const std::string& path, Ref* target, std::function<void(Texture*)> callback);
  // Caches a texture made from the image under `key` (or returns the one cached there).
  Texture* addUIImage(Image* image, const std::string& key);

  Texture* textureForKey(const std::string& key) const;
  // The key of a cached texture, or "".
  std::string keyForTexture(const Texture* texture) const;
  void removeTextureForKey(const std::string& key);
  void removeTexture(Texture* texture);
  void removeAllTextures();
  // Drops the textures nothing but the cache holds.
  void removeUnusedTextures();
  // Re-creates every live texture in place after a GL context re-creation.
  void reloadAllTextures();
  // Sum over the cached textures of width x height x bits per pixel / 8 (per texture), in
  // bytes; saturates at the largest 32-bit value.
  uint32_t DumpCachedTextureSize() const;

  // Visits the cached textures in key order.
  void forEachTexture(const std::function<void(const std::string& key, Texture* texture)>& fn) const;
  size_t getTextureCount() const { return m_mapTextures.size(); }
  // Loads queued or decoding on the loader thread (not counting completions waiting for the
  // GL thread).
  size_t getPendingAsyncCount() const;
  // Blocks until the loader thread has handed every queued load to the GL-thread queue
  // (tests, and shutdown paths that must not race the loader).
  void waitForLoaderIdle();

 private:
  TextureCache();
  ~TextureCache();

  struct AsyncRequest;
  void loaderMain();
  void completeAsync(const std::shared_ptr<AsyncRequest>& request);
  std::string fullPathFor(const std::string& path) const;

  std::map<std::string, Texture*> m_mapTextures;

  // Loader thread state (guarded by m_mutex).
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_idle;
  std::deque<std::shared_ptr<AsyncRequest>> m_queue;
  size_t m_uBusy = 0;
  bool m_bStop = false;
  std::thread m_loader;
  uint64_t m_uSerial;
};

}  // namespace engine
