// fuzz-libs: engine_2d
// Sprite sheets come with the package and through downloads. Any byte string must parse into
// frames that are whole (named, with no negative position or size) or be refused with a
// reason; no texture is involved.
#include "engine/2d/SpriteSheetParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::SpriteSheetData sheet;
  std::string error;
  if (!engine::parseSpriteSheet(data, size, sheet, &error)) {
    if (error.empty() || !sheet.frames.empty()) abort();
    return 0;
  }
  if (sheet.format < 0 || sheet.format > 3) abort();
  for (const engine::SheetFrame& f : sheet.frames) {
    if (f.name.empty()) abort();
    if (!(f.rect.origin.x >= 0 && f.rect.origin.y >= 0 && f.rect.size.width >= 0 && f.rect.size.height >= 0))
      abort();
    if (!(f.originalSize.width >= 0 && f.originalSize.height >= 0)) abort();
    for (const std::string& alias : f.aliases)
      if (alias.empty()) abort();
  }
  return 0;
}
