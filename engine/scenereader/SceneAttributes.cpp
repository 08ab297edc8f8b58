#include "engine/scenereader/SceneAttributes.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>

namespace engine {

using scene_detail::parsePlainUntil;
using scene_detail::parsePlainPair;
using scene_detail::parsePlainInt;

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Trims spaces around [first, last).
void trim(const char*& first, const char*& last) {
  while (first < last && isSpace(*first)) ++first;
  while (last > first && isSpace(last[-1])) --last;
}

// Splits "a,b" or "a,b,c" into exactly `count` ranges.
bool splitList(const char* text, size_t count, const char** first, const char** last) {
  // Works on ranges of the original text and copies nothing. With count 2, "10, 20" gives "10" and
  // " 20", whose space the number parsers trim; "1,2,3" fails at its second comma and "1" fails at
  // the end. After a failure some ranges are unset and must not be read.
  size_t part = 0;
  first[0] = text;
  const char* p = text;
  for (; *p; ++p) {
    if (*p != ',') continue;
    if (part + 1 == count) return false;  // too many parts
    last[part++] = p;
    first[part] = p + 1;
  }
  last[part] = p;
  return part + 1 == count;
}

}  // namespace

// The usual form of scene values, "-12.375": at most 15 digits, no exponent. The digits make an
// integer that a double holds exactly, divided once by an exact power of ten: correctly rounded,
// so the same double strtod gives. False (nothing written) for every other form.
static bool parsePlainDecimal(const char* first, const char* last, double* out) {
  static const double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char* p = first;
  // Reads a character at once, so the range must not be empty; parseSceneFloat has ruled that out.
  const bool negative = *p == '-';
  if (negative || *p == '+') ++p;
  const char* digits = p;
  // For "-12.375" the digits collect to 12375 with 3 after the point, and 12375 / 1000 is 12.375,
  // negated at the end. ".5" and "5." pass as well, but a lone sign or point has no digits and
  // fails.
  uint64_t mantissa = 0;
  while (p < last && static_cast<unsigned>(*p - '0') < 10u) mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
  const ptrdiff_t whole = p - digits;
  ptrdiff_t fraction = 0;
  if (p < last && *p == '.') {
    const char* f = ++p;
    while (p < last && static_cast<unsigned>(*p - '0') < 10u) mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
    fraction = p - f;
  }
  // 15 digits at most: the mantissa stays exact in a double (and its uint64_t did not overflow).
  if (p != last || whole + fraction == 0 || whole + fraction > 15) return false;
  // The digit limit also bounds the index: fraction is at most 15, the last entry of kPowers.
  const double v = static_cast<double>(mantissa) / kPowers[fraction];
  *out = negative ? -v : v;
  return true;
}

bool parseSceneFloat(const char* first, const char* last, float* out) {
  if (first < last && (isSpace(*first) || isSpace(last[-1]))) trim(first, last);
  if (first == last) return false;
  double plain = 0;
  // At most 15 digits means a magnitude below 1e15, so this path needs no finite or range check
  // before narrowing to float.
  if (parsePlainDecimal(first, last, &plain)) {
    *out = static_cast<float>(plain);
    return true;
  }
  if (*first == '+') ++first;  // from_chars takes no plus sign
  double v = 0;
  auto [end, ec] = std::from_chars(first, last, v);
  // Requiring the whole range to be consumed rejects trailing text such as "12px".
  if (ec != std::errc() || end != last) return false;
  // from_chars accepts "inf" and "nan", which are refused here. The bound lies just under the
  // largest float, so the narrowing below stays in range.
  if (!std::isfinite(v) || std::fabs(v) > 3.4e38) return false;
  *out = static_cast<float>(v);
  return true;
}

bool parseSceneInt(const char* first, const char* last, int* out) {
  trim(first, last);
  if (first == last) return false;
  if (*first == '+') ++first;
  int v = 0;
  auto [end, ec] = std::from_chars(first, last, v);
  // A value beyond int, such as "2147483648", comes back as an error code and fails instead of
  // wrapping.
  if (ec != std::errc() || end != last) return false;
  *out = v;
  return true;
}

bool parseSceneFloat(const char* text, float* out) { return text && parseSceneFloat(text, text + std::strlen(text), out); }
bool parseSceneInt(const char* text, int* out) { return text && parseSceneInt(text, text + std::strlen(text), out); }

namespace scene_detail {

namespace {
// The position in this list is the SceneAttr value, so the order must match the enum. The
// assertion below checks the count only, not the order.
constexpr const char* kNames[] = {
    "class", "member", "memberOf", "selector", "controlSelector", "controlEvents", "target",
    "size", "ignoreAnchor", "anchor", "position", "scale", "rotation", "visible", "tag", "z", "color", "opacity",
    "touchEnabled", "file", "sheet", "frame", "flipX", "flipY",
    "text", "font", "fontSize", "dimensions", "hAlign", "vAlign", "normal", "selected", "disabled", "enabled",
    "normalFrame", "selectedFrame", "disabledFrame", "charMap", "itemWidth", "itemHeight", "startChar",
};
static_assert(std::size(kNames) == static_cast<size_t>(SceneAttr::Count), "one name per SceneAttr");
}  // namespace

NameTable::NameTable() {
  // An empty cell is marked by -1, since 0 is the id of "class".
  for (Cell& c : cells) c = Cell{0, 0, -1};
  for (size_t i = 0; i < std::size(kNames); ++i) {
    const size_t size = std::strlen(kNames[i]);
    assert(size > 0 && size < 16 && "attribute name longer than its two words");
    // Zero padding gives each name two fixed 8-byte words: "z" fills one byte of the first and
    // leaves the second 0. The limit of 15 characters keeps at least one NUL.
    char padded[16] = {};
    std::memcpy(padded, kNames[i], size);
    uint64_t w0, w1;
    std::memcpy(&w0, padded, 8);
    std::memcpy(&w1, padded + 8, 8);
    Cell& cell = cells[hash(w0, w1)];
    // A cell holds one name and collisions are not chained, so a name added to kNames may need a
    // different hash.
    assert(cell.id < 0 && "two attribute names share a cell");
    cell = Cell{w0, w1, static_cast<int>(i)};
  }
}

const NameTable kNameTable;

}  // namespace scene_detail

using scene_detail::kNameTable;
using scene_detail::kNames;

const char* sceneAttrName(SceneAttr attr) {
  auto i = static_cast<size_t>(attr);
  return i < std::size(kNames) ? kNames[i] : "";
}

// A null name is treated as an empty one. The id is found once here, so the getters and fail can
// pass the key on without repeating the lookup.
SceneAttributes::Key::Key(const char* name) : other(name ? name : "") { id = kNameTable.idOf(other, std::strlen(other)); }

SceneAttributes::SceneAttributes() {
  for (int16_t& s : m_slots) s = 0;
  m_vecItems.reserve(16);
}

bool SceneAttributes::add(const char* name, const char* value) { return add(name, std::strlen(name), value); }

bool SceneAttributes::addOther(const char* name, size_t length, const char* value, int id) {
  if (isFull()) return false;
  if (id >= 0 ? m_slots[id] != 0 : (m_bHasOthers && findOther(name))) return false;
  Item& item = m_vecItems.emplace_back();
  item.name = name;
  item.value = value;
  item.nameLength = length;
  item.id = id;
  if (id < 0)
    m_bHasOthers = true;
  else {
    m_slots[id] = static_cast<int16_t>(m_vecItems.size());
    m_uPresent |= 1ull << id;
  }
  return true;
}

const SceneAttributes::Item* SceneAttributes::findOther(const char* name) const {
  const size_t length = std::strlen(name);
  for (const Item& item : m_vecItems)
    if (item.id < 0 && item.nameLength == length && std::memcmp(item.name, name, length) == 0) return &item;
  return nullptr;
}

std::optional<std::string> SceneAttributes::stringOf(Key key) {
  const char* t = text(key);
  if (!t) return std::nullopt;
  return std::string(t);
}

std::optional<float> SceneAttributes::numberOf(Key key) {
  const char* t = text(key);
  if (!t) return std::nullopt;
  float v = 0;
  double plain = 0;
  const char* end = nullptr;
  // Whatever the plain parser refuses goes to the full one, so surrounding spaces and forms such
  // as "1e2" still work.
  if (parsePlainUntil(t, '\0', &plain, &end)) return static_cast<float>(plain);
  if (!parseSceneFloat(t, &v)) {
    fail(key, "is not a finite number");
    return std::nullopt;
  }
  return v;
}

std::optional<int> SceneAttributes::integerOf(Key key) {
  const char* t = text(key);
  if (!t) return std::nullopt;
  int v = 0;
  if (parsePlainInt(t, &v)) return v;
  if (!parseSceneInt(t, &v)) {
    fail(key, "is not a 32-bit integer");
    return std::nullopt;
  }
  return v;
}

std::optional<uint8_t> SceneAttributes::byteOf(Key key) {
  const char* t = text(key);
  if (!t) return std::nullopt;
  int v = 0;
  // The range is checked while the value is still an int; narrowed first, 256 would become 0.
  if (!parseSceneInt(t, &v) || v < 0 || v > 255) {
    fail(key, "is not an integer from 0 to 255");
    return std::nullopt;
  }
  return static_cast<uint8_t>(v);
}

std::optional<bool> SceneAttributes::booleanOf(Key key) {
  const char* t = text(key);
  if (!t) return std::nullopt;
  // The match is exact: "True", "1" or " true" is an error.
  if (std::strcmp(t, "true") == 0) return true;
  if (std::strcmp(t, "false") == 0) return false;
  fail(key, "is neither true nor false");
  return std::nullopt;
}

std::optional<Vec2> SceneAttributes::vec2Of(Key key) {
  const char* t = text(key);
  if (!t) return std::nullopt;
  Vec2 v;
  if (parsePlainPair(t, &v.x, &v.y)) return v;
  const char* first[2];
  const char* last[2];
  // The order of the tests matters: the ranges are read only after splitList has filled them.
  if (!splitList(t, 2, first, last) || !parseSceneFloat(first[0], last[0], &v.x) ||
      !parseSceneFloat(first[1], last[1], &v.y)) {
    fail(key, "is not a pair of finite numbers \"x,y\"");
    return std::nullopt;
  }
  return v;
}

std::optional<Size> SceneAttributes::sizeOf(Key key) {
  const char* t = text(key);
  if (!t) return std::nullopt;
  float w = 0, h = 0;
  // A negative size falls through to the full parse, which reads both numbers again and reports
  // the error, so the message is written in one place.
  if (parsePlainPair(t, &w, &h) && w >= 0 && h >= 0) return Size(w, h);
  const char* first[2];
  const char* last[2];
  if (!splitList(t, 2, first, last) || !parseSceneFloat(first[0], last[0], &w) ||
      !parseSceneFloat(first[1], last[1], &h) || w < 0 || h < 0) {
    fail(key, "is not a size \"w,h\" of two finite numbers, neither negative");
    return std::nullopt;
  }
  return Size(w, h);
}

std::optional<Color3B> SceneAttributes::colorOf(Key key) {
  const char* t = text(key);
  if (!t) return std::nullopt;
  const char* first[3];
  const char* last[3];
  int c[3] = {0, 0, 0};
  bool good = splitList(t, 3, first, last);
  // Testing `good` first stops at the first bad part and keeps the loop off the ranges when the
  // split failed.
  for (int i = 0; good && i < 3; ++i) good = parseSceneInt(first[i], last[i], &c[i]) && c[i] >= 0 && c[i] <= 255;
  if (!good) {
    fail(key, "is not a colour \"r,g,b\" of integers from 0 to 255");
    return std::nullopt;
  }
  return Color3B(static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2]));
}

void SceneAttributes::fail(Key key, const char* why) {
  // The first error is kept and later ones are dropped, so callers may go on reading after a
  // failure. A message reads: attribute 'fontSize' is not a finite number.
  if (!m_strError.empty()) return;
  m_strError = "attribute '";
  m_strError += key.name();
  m_strError += "' ";
  m_strError += why;
}

}  // namespace engine
