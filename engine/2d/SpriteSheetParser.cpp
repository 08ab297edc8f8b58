/*
 * Turns the bytes of a sheet into frame records in two stages. pugixml reads the XML, and
 * parseValue converts it recursively into a tree of PlistValue. Then parseSpriteSheet takes the
 * format and texture name from the metadata and has readFrame interpret each frame entry. A fault
 * in the structure of the tree refuses the whole sheet, while a fault in one frame's values only
 * puts its name on the skipped list. The converters between the two stages accept the null that
 * find returns for a missing key.
 */
#include "engine/2d/SpriteSheetParser.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstdlib>
#include <utility>

namespace engine {

// [SECTION] Property lists ---------------------------------------------------------------------

namespace {

// The part of the property-list format that sheets use.
struct PlistValue {
  enum class Type { None, String, Integer, Real, Bool, Dict, Array };
  Type type = Type::None;
  std::string text;
  double number = 0.0;
  bool flag = false;
  // A vector rather than a map keeps the entries in file order. Repeated keys are all kept, and
  // find returns the first of them.
  std::vector<std::pair<std::string, PlistValue>> dict;
  std::vector<PlistValue> array;

  const PlistValue* find(const char* key) const {
    for (const auto& kv : dict) {
      if (kv.first == key) return &kv.second;
    }
    return nullptr;
  }
};

// Bounds the recursion of parseValue so that deeply nested input cannot exhaust the stack. The
// root has depth 0, so depth 32 is still read and depth 33 refuses the sheet.
constexpr int kMaxPlistDepth = 32;

bool parseValue(const pugi::xml_node& node, PlistValue& out, int depth) {
  if (depth > kMaxPlistDepth) return false;
  std::string name = node.name();
  if (name == "dict") {
    out.type = PlistValue::Type::Dict;
    std::string key;
    bool haveKey = false;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
      // Skips whatever is not an element, such as comments and text between the tags.
      if (child.type() != pugi::node_element) continue;
      if (std::string(child.name()) == "key") {
        key = child.child_value();
        haveKey = true;
        continue;
      }
      if (!haveKey) return false;  // a value without its key
      PlistValue v;
      if (!parseValue(child, v, depth + 1)) return false;
      out.dict.emplace_back(key, std::move(v));
      haveKey = false;
    }
    // A last key with no value after it makes the dictionary invalid.
    return !haveKey;
  }
  if (name == "array") {
    out.type = PlistValue::Type::Array;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element) continue;
      PlistValue v;
      if (!parseValue(child, v, depth + 1)) return false;
      out.array.push_back(std::move(v));
    }
    return true;
  }
  if (name == "string") {
    out.type = PlistValue::Type::String;
    out.text = node.child_value();
    return true;
  }
  if (name == "integer" || name == "real") {
    out.type = name == "integer" ? PlistValue::Type::Integer : PlistValue::Type::Real;
    out.text = node.child_value();
    char* end = nullptr;
    out.number = std::strtod(out.text.c_str(), &end);
    // Fails only when no number could be read at all: "12px" gives 12, while an empty text or "px"
    // is refused.
    return end != out.text.c_str();
  }
  if (name == "true" || name == "false") {
    out.type = PlistValue::Type::Bool;
    out.flag = name == "true";
    return true;
  }
  // Other kinds (date, data) are kept as empty values; sheets do not use them.
  return true;
}

// Writes `out` only on success, so a caller can preset a default and ignore the result. Numbers
// written as strings are accepted too.
bool asNumber(const PlistValue* v, float& out) {
  if (!v) return false;
  double d = 0.0;
  if (v->type == PlistValue::Type::Integer || v->type == PlistValue::Type::Real) {
    d = v->number;
  } else if (v->type == PlistValue::Type::String) {
    char* end = nullptr;
    d = std::strtod(v->text.c_str(), &end);
    if (end == v->text.c_str()) return false;
  } else {
    return false;
  }
  // strtod also accepts "inf" and "nan", which are refused here. The limit on magnitude keeps
  // later conversions to float and int in range.
  if (!std::isfinite(d) || std::fabs(d) > 1.0e7) return false;
  out = static_cast<float>(d);
  return true;
}

// A missing value, or one of another kind, reads as false, so an absent rotation flag means not
// rotated.
bool asBool(const PlistValue* v) {
  if (!v) return false;
  if (v->type == PlistValue::Type::Bool) return v->flag;
  if (v->type == PlistValue::Type::Integer || v->type == PlistValue::Type::Real) return v->number != 0.0;
  if (v->type == PlistValue::Type::String) return v->text == "true" || v->text == "1";
  return false;
}

// Reads exactly `count` numbers from texts like "{1,2}" or "{{1,2},{3,4}}".
bool parseNumbers(const PlistValue* v, float* out, int count) {
  if (!v || v->type != PlistValue::Type::String) return false;
  const char* p = v->text.c_str();
  int n = 0;
  while (*p) {
    // Braces and commas count merely as separators and their nesting is not checked:
    // "{{1,2},{3,4}}" and "1 2 3 4" both give 1, 2, 3, 4.
    if (*p == '{' || *p == '}' || *p == ',' || *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') {
      ++p;
      continue;
    }
    // Checked before the store, so a text with too many numbers cannot write past the caller's
    // array.
    if (n == count) return false;
    char* end = nullptr;
    double d = std::strtod(p, &end);
    // The test of `end` refuses stray characters and also guarantees that each round moves
    // forward.
    if (end == p || !std::isfinite(d) || std::fabs(d) > 1.0e7) return false;
    out[n++] = static_cast<float>(d);
    p = end;
  }
  return n == count;
}

bool parseRect(const PlistValue* v, Rect& r) {
  // Read into a local array first, because parseNumbers may have stored some values before it
  // fails; `r` then stays unchanged.
  float f[4];
  if (!parseNumbers(v, f, 4)) return false;
  r = Rect(f[0], f[1], f[2], f[3]);
  return true;
}

bool parseVec(const PlistValue* v, float& x, float& y) {
  float f[2];
  if (!parseNumbers(v, f, 2)) return false;
  x = f[0];
  y = f[1];
  return true;
}

struct FrameValues {
  Rect rect;
  bool rotated = false;
  Vec2 offset;
  Size originalSize;
  std::vector<std::string> aliases;
};

// One frame entry of the given format, in pixels. False for an incomplete or bad entry.
bool readFrame(const PlistValue& d, int format, FrameValues& f) {
  if (d.type != PlistValue::Type::Dict) return false;
  float ox = 0, oy = 0, w = 0, h = 0;
  switch (format) {
    case 0: {
      float x, y, rw, rh;
      // The four rectangle values are required. Offsets that are missing or unreadable keep their
      // preset 0, and an original size falls back to the rectangle's own.
      if (!asNumber(d.find("x"), x) || !asNumber(d.find("y"), y) || !asNumber(d.find("width"), rw) ||
          !asNumber(d.find("height"), rh)) {
        return false;
      }
      f.rect = Rect(x, y, rw, rh);
      asNumber(d.find("offsetX"), ox);
      asNumber(d.find("offsetY"), oy);
      if (!asNumber(d.find("originalWidth"), w)) w = rw;
      if (!asNumber(d.find("originalHeight"), h)) h = rh;
      // Format 0 takes a negative original size by its magnitude, so -64 becomes 64 and passes the
      // sign check at the end.
      w = std::fabs(w);
      h = std::fabs(h);
      break;
    }
    case 1:
    case 2: {
      if (!parseRect(d.find("frame"), f.rect)) return false;
      // An absent offset means zero, but one that is present and unreadable rejects the frame.
      if (d.find("offset") && !parseVec(d.find("offset"), ox, oy)) return false;
      // Format 1 does not read the rotation, so its frames stay unrotated.
      if (format == 2) f.rotated = asBool(d.find("rotated"));
      if (!d.find("sourceSize")) {
        w = f.rect.size.width;
        h = f.rect.size.height;
      } else if (!parseVec(d.find("sourceSize"), w, h)) {
        return false;
      }
      break;
    }
    case 3: {
      if (!parseRect(d.find("textureRect"), f.rect)) return false;
      float sw, sh;
      // A readable spriteSize replaces the size in textureRect: {{2,2},{30,40}} with {28,38} gives
      // position (2, 2) and size 28 x 38. This comes before the original size falls back to the
      // rectangle's size.
      if (d.find("spriteSize") && parseVec(d.find("spriteSize"), sw, sh)) f.rect.size = Size(sw, sh);
      if (d.find("spriteOffset") && !parseVec(d.find("spriteOffset"), ox, oy)) return false;
      if (!d.find("spriteSourceSize")) {
        w = f.rect.size.width;
        h = f.rect.size.height;
      } else if (!parseVec(d.find("spriteSourceSize"), w, h)) {
        return false;
      }
      f.rotated = asBool(d.find("textureRotated"));
      if (const PlistValue* a = d.find("aliases")) {
        // A value that is not an array has an empty `array`, so it simply yields no aliases.
        for (const auto& alias : a->array) {
          if (alias.type == PlistValue::Type::String && !alias.text.empty()) f.aliases.push_back(alias.text);
        }
      }
      break;
    }
    default:
      return false;
  }
  // Offsets are left out of this check because a trimmed part can lie to either side of the
  // original's centre.
  if (f.rect.origin.x < 0 || f.rect.origin.y < 0 || f.rect.size.width < 0 || f.rect.size.height < 0 || w < 0 ||
      h < 0) {
    return false;
  }
  f.offset = Vec2(ox, oy);
  f.originalSize = Size(w, h);
  return true;
}

}  // namespace

// [SECTION] Sheets -----------------------------------------------------------------------------

bool parseSpriteSheet(const uint8_t* data, size_t size, SpriteSheetData& out, std::string* error) {
  // Clears results of an earlier use. A refusal further down may leave some fields filled, so
  // `out` is meaningful only after true.
  out = SpriteSheetData();
  auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_buffer(data, size);
  // pugixml returns an empty node for a missing child, so the chained lookup needs just one test
  // at the end.
  pugi::xml_node rootDict = doc.child("plist").child("dict");
  PlistValue root;
  if (!parsed || !rootDict || !parseValue(rootDict, root, 0)) return fail("is not a property list");
  const PlistValue* frames = root.find("frames");
  if (!frames || frames->type != PlistValue::Type::Dict) return fail("has no frames");
  int format = 0;
  const PlistValue* metadata = root.find("metadata");
  if (metadata && metadata->type == PlistValue::Type::Dict) {
    float f = 0;
    // Without a readable number the format stays 0. A fraction is cut off, so 2.9 counts as 2.
    if (asNumber(metadata->find("format"), f)) format = static_cast<int>(f);
    const PlistValue* name = metadata->find("textureFileName");
    if (!name || name->text.empty()) name = metadata->find("realTextureFileName");
    if (name && name->type == PlistValue::Type::String) out.textureFileName = name->text;
  }
  if (format < 0 || format > 3) return fail("has the unsupported format " + std::to_string(format));
  out.format = format;

  for (const auto& kv : frames->dict) {
    FrameValues f;
    if (kv.first.empty() || !readFrame(kv.second, format, f)) {
      out.skipped.push_back(kv.first);
      continue;
    }
    out.frames.push_back(SheetFrame{kv.first, f.rect, f.rotated, f.offset, f.originalSize, std::move(f.aliases)});
  }
  return true;
}

}  // namespace engine
