// Replacements for missing pictures, so that sprite creation succeeds and the problem reaches
// the error-report server instead of leaving a hole (or a crash) in the scene.
//
// Both functions first report "could not find <name>" (cut to 511 characters) through the
// director's exceptionLogHook with the tag "Not Find Png"; without a hook the report is dropped.
// The replacement comes from the game's "white.png" (loaded through the texture cache):
//   - createOpacityFrameAndLogError: a new autoreleased sprite frame of the rectangle (0, 0, 1, 1)
//     of "white.png" (for a missing sprite frame);
//   - createOpacityTextureAndLogError: that frame's texture, the whole "white.png" (for a missing
//     picture file).
// When "white.png" itself cannot be loaded there is no replacement: both return nullptr (after
// the report) and the sprite creation fails as it would without the fallback.
// Thread safety: GL thread only.
#pragma once

#include <cstddef>

namespace engine {

class SpriteFrame;
class Texture;

// Tag and name of the missing-image reports and replacement.
constexpr const char* kMissingImageTag = "Not Find Png";
constexpr const char* kMissingImageReplacement = "white.png";
// Size of the report's text buffer (the text is cut to one less).
constexpr size_t kMissingImageReportBuffer = 512;

SpriteFrame* createOpacityFrameAndLogError(const char* name);
Texture* createOpacityTextureAndLogError(const char* name);

// For the scene-file reader: a sprite-frame property names a sheet and a frame the sheet does
// not have. Reports "lyti, spriteSheet=<sheet path>,spriteFile=<frame>" (cut to 1,023
// characters) through the director's exceptionLogHook with the tag "load lyt"; without a hook
// the report is dropped. `sheetPath` is the sheet as loaded (joined to the reader's root path).
constexpr const char* kSceneFrameTag = "load lyt";
constexpr size_t kSceneFrameReportBuffer = 1024;
void reportMissingSceneFrame(const char* sheetPath, const char* frameName);

}  // namespace engine
