/*
 * Builds sprite-sheet property lists by joining strings: small helpers wrap single values in tags,
 * frameXml lays out one frame for the chosen format, and sheetPlistText puts the frames and
 * metadata into a document. The whole text exists before a file is opened. Nothing is XML-escaped,
 * so frame names, aliases and the texture name must already be valid XML text.
 */
#include "support/SheetWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace testsupport {

namespace {

// Stream formatting drops trailing zeros (8 gives "8", 0.5 gives "0.5") but keeps six significant
// digits, so 1234567 becomes "1.23457e+06".
std::string num(float v) {
  std::ostringstream os;
  os << v;
  return os.str();
}

std::string point(float x, float y) { return "{" + num(x) + "," + num(y) + "}"; }
std::string rect(float x, float y, float w, float h) { return "{" + point(x, y) + "," + point(w, h) + "}"; }
std::string key(const std::string& k) { return "<key>" + k + "</key>"; }
std::string str(const std::string& s) { return "<string>" + s + "</string>"; }
std::string integer(int v) { return "<integer>" + std::to_string(v) + "</integer>"; }
std::string real(float v) { return "<real>" + num(v) + "</real>"; }
std::string boolean(bool b) { return b ? "<true/>" : "<false/>"; }

std::string frameXml(const SheetFrame& f, int format) {
  // Each axis falls back on its own: w = 8 with sourceW = 0 gives a source width of 8.
  int sw = f.sourceW > 0 ? f.sourceW : f.w;
  int sh = f.sourceH > 0 ? f.sourceH : f.h;
  std::string s = key(f.name) + "<dict>";
  // Format 0 stores separate numbers, the others brace strings. Values other than 0, 1 and 2 get
  // the format 3 layout, though the metadata records the number passed in.
  switch (format) {
    case 0:
      s += key("x") + integer(f.x) + key("y") + integer(f.y) + key("width") + integer(f.w) + key("height") +
           integer(f.h) + key("offsetX") + real(f.offsetX) + key("offsetY") + real(f.offsetY) +
           key("originalWidth") + integer(sw) + key("originalHeight") + integer(sh);
      break;
    case 1:
    case 2:
      // A frame at (8, 0) of size 4 x 8 gives "{{8,0},{4,8}}". Rotation never swaps width and
      // height; only the flag tells, and formats 0 and 1 leave it out.
      s += key("frame") + str(rect(f.x, f.y, f.w, f.h)) + key("offset") + str(point(f.offsetX, f.offsetY));
      if (format == 2) s += key("rotated") + boolean(f.rotated);
      // The colour rectangle starts at 0,0 whatever the trim offset is.
      s += key("sourceColorRect") + str(rect(0, 0, f.w, f.h)) + key("sourceSize") + str(point(sw, sh));
      break;
    default:
      s += key("aliases") + "<array>";
      for (const auto& a : f.aliases) s += str(a);
      s += "</array>";
      s += key("spriteOffset") + str(point(f.offsetX, f.offsetY)) + key("spriteSize") + str(point(f.w, f.h)) +
           key("spriteSourceSize") + str(point(sw, sh)) + key("textureRect") + str(rect(f.x, f.y, f.w, f.h)) +
           key("textureRotated") + boolean(f.rotated);
      break;
  }
  return s + "</dict>";
}

}  // namespace

std::string sheetPlistText(const std::string& textureFileName, const std::vector<SheetFrame>& frames, int format,
                           const std::string& extraFrameXml) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\"><dict>";
  s += key("frames") + "<dict>";
  for (const auto& f : frames) s += frameXml(f, format);
  s += extraFrameXml + "</dict>";
  s += key("metadata") + "<dict>" + key("format") + integer(format);
  if (!textureFileName.empty()) s += key("textureFileName") + str(textureFileName);
  s += "</dict></dict></plist>\n";
  return s;
}

bool writeTextFile(const std::string& path, const std::string& text) {
  // Binary mode keeps "\n" as it is on every platform.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // A failed open also sets the fail state, so this covers a missing directory, which is not
  // created here.
  if (!out) {
    ADD_FAILURE() << "cannot write " << path;
    return false;
  }
  return true;
}

bool writeSheetPlist(const std::string& path, const std::string& textureFileName, const std::vector<SheetFrame>& frames,
                     int format, const std::string& extraFrameXml) {
  return writeTextFile(path, sheetPlistText(textureFileName, frames, format, extraFrameXml));
}

}  // namespace testsupport
