/*
 * Reports go out from a fixed stack buffer before any replacement is loaded, so a failed load
 * can't suppress them; the texture variant builds on the frame variant and thus reports once.
 */
#include "engine/2d/MissingImageFallback.h"

#include "engine/2d/SpriteFrame.h"
#include "engine/base/EngineContext.h"
#include "engine/base/Log.h"
#include "engine/renderer/TextureCache.h"

#include <cstdio>

namespace engine {

SpriteFrame* createOpacityFrameAndLogError(const char* name) {
  char message[kMissingImageReportBuffer];
  // Null must not reach %s, which would be undefined; snprintf ends even cut text with a zero.
  std::snprintf(message, sizeof message, "could not find %s", name ? name : "");
  EngineContext::reportError(message, kMissingImageTag);

  Texture* white = TextureCache::getInstance()->addImage(kMissingImageReplacement);
  if (!white) {
    log("could not load the replacement picture %s", kMissingImageReplacement);
    return nullptr;
  }
  return SpriteFrame::createWithTexture(white, Rect(0, 0, 1, 1));
}

Texture* createOpacityTextureAndLogError(const char* name) {
  SpriteFrame* frame = createOpacityFrameAndLogError(name);
  return frame ? frame->getTexture() : nullptr;
}

void reportMissingSceneFrame(const char* sheetPath, const char* frameName) {
  char message[kSceneFrameReportBuffer];
  // Each null is replaced separately: a null sheet with frame a.png gives "lyti,
  // spriteSheet=,spriteFile=a.png".
  std::snprintf(message, sizeof message, "lyti, spriteSheet=%s,spriteFile=%s", sheetPath ? sheetPath : "",
                frameName ? frameName : "");
  EngineContext::reportError(message, kSceneFrameTag);
}

}  // namespace engine
