// The records a skeleton file is parsed into (see VexaReader for the file layout).
//
// Plain values, copied into vectors. A part id (0..255) ties together a symbol, the part's track
// in each action, a clip's sprite for that part and the part's suit; (texId1, texId2) name one
// picture of a part.
#pragma once

#include "engine/base/Types.h"

#include <cstdint>
#include <string>
#include <vector>

// One part picture and its pivot. `anchor` is in half points (pixels of a picture drawn at a
// content scale of 2), x from the picture's left edge, y downward from its top edge.
struct _SymbolInfo {
  uint8_t partId = 0;
  uint8_t texId1 = 0;
  uint8_t texId2 = 0;
  engine::Point anchor;
};

// One frame of one part: x' = a*x + c*y + tx, y' = b*x + d*y + ty in a y-down system, the
// translation in half points; `alpha` 0 (transparent) .. 1 (opaque); the picture shown.
struct _FrameInfo {
  float a = 0.0f;
  float b = 0.0f;
  float c = 0.0f;
  float d = 0.0f;
  float tx = 0.0f;
  float ty = 0.0f;
  float alpha = 0.0f;
  uint8_t texId1 = 0;
  uint8_t texId2 = 0;
};

// The track of one part in one action: exactly the action's frameCount frames.
struct _PartInfo {
  uint8_t partId = 0;
  uint8_t zOrder = 0;  // drawing order among the clip's parts
  std::vector<_FrameInfo> frames;
};

// One named action. Names are raw bytes, compared byte by byte.
struct _ActionInfo {
  std::string name;
  uint16_t frameCount = 0;
  std::vector<_PartInfo> parts;
};

// One whole skeleton file: symbols and actions in file order (duplicates kept; users take the
// first match).
struct _VexaSkeletonConfig {
  std::vector<_SymbolInfo> symbols;
  std::vector<_ActionInfo> actions;
};
