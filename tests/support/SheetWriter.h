// Sprite-sheet property lists for tests.
//
//   testsupport::writeSheetPlist(dir + "/sheet.plist", "sheet.png",
//       {{"a.png", 0, 0, 8, 4}, testsupport::SheetFrame{"b.png", 8, 0, 4, 8}.rotate()});
//
// Values are in pixels, as sheets hold them. Frames are written in the chosen format
// (0, 1, 2 or 3); `extraFrameXml` is pasted inside the frames dictionary verbatim, for
// malformed entries.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct SheetFrame {
  std::string name;
  int x = 0, y = 0, w = 0, h = 0;  // the rectangle in the texture (unrotated width/height)
  bool rotated = false;
  float offsetX = 0.0f, offsetY = 0.0f;  // trimmed centre relative to the original's centre
  int sourceW = 0, sourceH = 0;          // original size (0: the rectangle's size)
  std::vector<std::string> aliases;      // format 3 only

  SheetFrame() = default;
  SheetFrame(std::string n, int px, int py, int pw, int ph) : name(std::move(n)), x(px), y(py), w(pw), h(ph) {}
  SheetFrame& rotate() { rotated = true; return *this; }
  SheetFrame& trim(float ox, float oy, int sw, int sh) {
    offsetX = ox; offsetY = oy; sourceW = sw; sourceH = sh;
    return *this;
  }
};

// The property-list text of a sheet. An empty texture name leaves it out of the metadata.
std::string sheetPlistText(const std::string& textureFileName, const std::vector<SheetFrame>& frames, int format = 2,
                           const std::string& extraFrameXml = "");
// Writes it; false (and a test failure) when the file cannot be written.
bool writeSheetPlist(const std::string& path, const std::string& textureFileName, const std::vector<SheetFrame>& frames,
                     int format = 2, const std::string& extraFrameXml = "");
// Writes any text file (for hand-made malformed sheets).
bool writeTextFile(const std::string& path, const std::string& text);

}  // namespace testsupport
