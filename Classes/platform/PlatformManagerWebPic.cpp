// Notice-picture download of PlatformManager. The download itself comes with the notice
// pictures; until then the request is logged and nothing is fetched.
#include "Classes/platform/PlatformManager.h"

#include "engine/base/Log.h"

void PlatformManager::downloadWebViewPic(const char* picUrl, const char* filePath, const char* clickUrl,
                                         unsigned int index, unsigned int count) {
  engine::log("PlatformManager::downloadWebViewPic [%u/%u] %s -> %s: notice pictures are not built yet", index, count,
              picUrl ? picUrl : "", filePath ? filePath : "");
}
