// Sprite-sheet parsing: the frames a sheet's property list describes, apart from any texture.
//
// A sheet is an XML property list with a "frames" dictionary (frame formats 0 to 3, given by
// "format" in the "metadata" dictionary) and the name of its texture in the metadata. Sheets
// come from the package or from downloads: a sheet that is no property list, has no frames or
// an unknown format is refused; a frame that is incomplete or has negative sizes or positions
// is left out (its name listed in `skipped`), never half-trusted.
// Any thread: touches no engine state.
#pragma once

#include "engine/base/Types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// One frame, in pixels of the texture.
struct SheetFrame {
  std::string name;
  Rect rect;
  bool rotated = false;
  Vec2 offset;
  Size originalSize;
  std::vector<std::string> aliases;
};

struct SpriteSheetData {
  int format = 0;
  // "textureFileName" of the metadata, else "realTextureFileName"; empty when it names none.
  std::string textureFileName;
  std::vector<SheetFrame> frames;    // the well-formed frames, in file order
  std::vector<std::string> skipped;  // names of the frames left out
};

// Parses `size` bytes of a sheet. False, with what is wrong in `error` (a phrase to follow the
// sheet's name: "is not a property list", "has no frames", "has the unsupported format N"),
// when the bytes are not a sheet.
bool parseSpriteSheet(const uint8_t* data, size_t size, SpriteSheetData& out, std::string* error);

}  // namespace engine
