// SceneAttributes: the attributes of one element of a scene file, as node loaders read them.
//
// Each getter returns the value when the attribute is present and well formed, and nothing when
// it is absent. A malformed value also returns nothing and records the first error (ok() turns
// false, error() says which attribute and why); the reader then fails the whole read. Every
// attribute a getter looked at counts as used: the reader refuses an element with an attribute
// that nothing used (a misspelt or unknown property).
//
// Attributes are named by a SceneAttr (the names the engine's loaders and the reader know: an
// ask is one table look-up, and most asks are for attributes an element does not have) or, for
// custom loaders, by any other name (a scan of the element's attributes).
//
// Number syntax: decimal as strtod/strtol read it (no hexadecimal), surrounding spaces allowed,
// nothing else after it; floats must be finite single-precision values. Pairs are "a,b".
// Booleans are "true" or "false".
// Thread safety: GL thread only.
#pragma once

#include "engine/base/Types.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The common number forms, parsed inline by the getters; everything else takes the general path
// in SceneAttributes.cpp.
namespace scene_detail {

inline constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The plain decimal ("-12.375": sign, at most 15 digits, no exponent, nothing around it) that
// starts at `p` and ends right before `stop` (',' or the terminating NUL), in one pass. The
// digits make an integer that a double holds exactly, divided once by an exact power of ten:
// correctly rounded, so the same double strtod gives. False (nothing written) for every other
// form; `*end` is set to the stop character on success.
__attribute__((always_inline)) inline bool parsePlainUntil(const char* p, char stop, double* out, const char** end) {
  const bool negative = *p == '-';
  if (negative || *p == '+') ++p;
  const char* digits = p;
  uint64_t mantissa = 0;
  // More than 15 digits are refused below; until then the mantissa may wrap unseen.
  while (static_cast<unsigned>(*p - '0') < 10u) mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
  ptrdiff_t count = p - digits;
  ptrdiff_t fraction = 0;
  if (*p == '.') {
    const char* f = ++p;
    while (static_cast<unsigned>(*p - '0') < 10u) mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
    fraction = p - f;
    count += fraction;
  }
  if (*p != stop || count == 0 || count > 15) return false;
  const double v = fraction ? static_cast<double>(mantissa) / kPowersOfTen[fraction] : static_cast<double>(mantissa);
  *out = negative ? -v : v;
  *end = p;
  return true;
}

// "a,b" of two plain decimals; false for every other form.
__attribute__((always_inline)) inline bool parsePlainPair(const char* text, float* a, float* b) {
  double x = 0, y = 0;
  const char* end = nullptr;
  if (!parsePlainUntil(text, ',', &x, &end) || !parsePlainUntil(end + 1, '\0', &y, &end)) return false;
  *a = static_cast<float>(x);
  *b = static_cast<float>(y);
  return true;
}

// A plain integer (sign and up to 9 digits, nothing around it).
__attribute__((always_inline)) inline bool parsePlainInt(const char* p, int* out) {
  const bool negative = *p == '-';
  if (negative || *p == '+') ++p;
  const char* digits = p;
  unsigned v = 0;  // may wrap past 9 digits, which are refused
  while (static_cast<unsigned>(*p - '0') < 10u) v = v * 10 + static_cast<unsigned>(*p++ - '0');
  if (*p != '\0' || p == digits || p - digits > 9) return false;
  const int value = static_cast<int>(v);
  *out = negative ? -value : value;
  return true;
}

}  // namespace scene_detail

enum class SceneAttr : int16_t {
  // the reader's own
  Class, Member, MemberOf, Selector, ControlSelector, ControlEvents, Target,
  // every node
  Size, IgnoreAnchor, Anchor, Position, Scale, Rotation, Visible, Tag, Z, Color, Opacity,
  // layers and sprites
  TouchEnabled, File, Sheet, Frame, FlipX, FlipY,
  // labels, menus and menu items
  Text, Font, FontSize, Dimensions, HAlign, VAlign, Normal, Selected, Disabled, Enabled, NormalFrame,
  SelectedFrame, DisabledFrame, CharMap, ItemWidth, ItemHeight, StartChar,
  Count
};

// The attribute's name in scene files.
const char* sceneAttrName(SceneAttr attr);

namespace scene_detail {

// The SceneAttr of a name, or -1. A name (at most 15 bytes) is two words, zero-padded; one
// multiply spreads them over 128 cells where no two known names meet (the constructor checks
// it), then one compare of both words. No byte of the name is looked at one by one.
// Inline: it runs once per attribute of every element read.
struct NameTable {
  static constexpr size_t kCount = static_cast<size_t>(SceneAttr::Count);
  static constexpr uint64_t kMix = 0x9E3779B97F4A7C15ull;
  static constexpr uint64_t kSpread = 0x5c69467ec692b163ull;
  // Each cell holds the words of its name beside its id: the compare needs no second look-up.
  struct Cell {
    uint64_t w0, w1;
    int id;  // -1 for an empty cell
  };
  Cell cells[128];

  NameTable();
  static unsigned hash(uint64_t w0, uint64_t w1) { return static_cast<unsigned>(((w0 + w1 * kMix) * kSpread) >> 57); }
  // `name` has `size` bytes, and the 16 bytes from `name` may be read (those past `size` are
  // not looked at).
  __attribute__((always_inline)) int idOfReadable16(const char* name, size_t size) const {
    if (size == 0 || size > 15) return -1;
    uint64_t w0, w1;
    std::memcpy(&w0, name, sizeof w0);
    std::memcpy(&w1, name + 8, sizeof w1);
    // Little-endian: the name's bytes are the low ones of each word.
    if (size >= 8) {
      w1 = size == 8 ? 0 : w1 & (~0ull >> (64 - 8 * (size - 8)));
    } else {
      w0 &= ~0ull >> (64 - 8 * size);
      w1 = 0;
    }
    const Cell& cell = cells[hash(w0, w1)];
    // An empty cell has zero words, which no name (at least one byte) has.
    return cell.w0 == w0 && cell.w1 == w1 ? cell.id : -1;
  }
  // Any name of `size` bytes.
  int idOf(const char* name, size_t size) const {
    if (size == 0 || size > 15) return -1;
    char copy[16] = {};
    std::memcpy(copy, name, size);
    return idOfReadable16(copy, size);
  }
};
extern const NameTable kNameTable;

}  // namespace scene_detail

class SceneAttributes {
 public:
  // An attribute as getters take it: a SceneAttr or any other name.
  struct Key {
    Key(SceneAttr attr) : id(static_cast<int>(attr)) {}  // NOLINT: implicit
    Key(const char* other);                              // NOLINT: implicit
    const char* name() const { return other ? other : sceneAttrName(static_cast<SceneAttr>(id)); }
    int id;  // -1 for a name that is no SceneAttr
    const char* other = nullptr;
  };

  SceneAttributes();
  SceneAttributes(const SceneAttributes&) = delete;
  SceneAttributes& operator=(const SceneAttributes&) = delete;

  // The most attributes one element holds.
  static constexpr size_t kMaxAttributes = INT16_MAX;

  // `name` and `value` are not copied: they must outlive the use of this object (the reader's
  // document holds them). False, and nothing added, when the element already has the name or
  // already holds kMaxAttributes attributes (isFull tells the two apart).
  bool add(const char* name, const char* value);
  // The same with the name's length known (`name` still NUL-terminated at `nameLength`).
  bool add(const char* name, size_t nameLength, const char* value) {
    return addAs(scene_detail::kNameTable.idOf(name, nameLength), name, nameLength, value);
  }
  // The same for a name whose 16 bytes from `name` may be read (a name inside the reader's
  // padded buffer): no copy before the look-up.
  bool addReadable16(const char* name, size_t nameLength, const char* value) {
    return addAs(scene_detail::kNameTable.idOfReadable16(name, nameLength), name, nameLength, value);
  }
  // Keeps the storage for the next element.
  void clear() {
    for (const Item& item : m_vecItems)
      if (item.id >= 0) m_slots[item.id] = 0;
    m_vecItems.clear();
    m_uPresent = 0;
    m_bHasOthers = false;
    if (!m_strError.empty()) m_strError.clear();
  }
  // The attributes added, in order.
  size_t count() const { return m_vecItems.size(); }
  // Whether no further attribute can be added.
  bool isFull() const { return m_vecItems.size() >= kMaxAttributes; }
  const char* nameAt(size_t i) const { return m_vecItems[i].name; }
  const char* valueAt(size_t i) const { return m_vecItems[i].value; }

  bool has(Key key) const { return find(key) != nullptr; }
  // Whether any of the SceneAttrs in `mask` (bitOf each) is present: one test for a group of
  // attributes that elements rarely have.
  static constexpr uint64_t bitOf(SceneAttr attr) { return 1ull << static_cast<int>(attr); }
  bool hasAnyOf(uint64_t mask) const { return (m_uPresent & mask) != 0; }
  // The raw text, or null when absent.
  const char* text(Key key) {
    Item* item = find(key);
    if (!item) return nullptr;
    item->used = true;
    return item->value;
  }
  // Loaders ask for many attributes an element does not have, and most values are plain
  // decimals: both answers are given inline (the getters writing to `*out` below).
  std::optional<std::string> string(Key key) { return has(key) ? stringOf(key) : std::nullopt; }
  std::optional<float> number(Key key) { return optionalOf<float>(key, &SceneAttributes::number); }
  std::optional<int> integer(Key key) { return optionalOf<int>(key, &SceneAttributes::integer); }
  // The same getters writing to `*out` (untouched when they return false; a malformed value
  // records the error as above): the engaged flag of a returned optional goes through memory,
  // which the per-node loaders pay for on every element.
  __attribute__((always_inline)) bool number(Key key, float* out) {
    Item* item = find(key);
    if (!item) return false;
    double v = 0;
    const char* end = nullptr;
    if (scene_detail::parsePlainUntil(item->value, '\0', &v, &end)) {
      item->used = true;
      *out = static_cast<float>(v);
      return true;
    }
    return store(numberOf(key), out);
  }
  __attribute__((always_inline)) bool integer(Key key, int* out) {
    Item* item = find(key);
    if (!item) return false;
    if (scene_detail::parsePlainInt(item->value, out)) {
      item->used = true;
      return true;
    }
    return store(integerOf(key), out);
  }
  __attribute__((always_inline)) bool vec2(Key key, Vec2* out) {
    Item* item = find(key);
    if (!item) return false;
    float x = 0, y = 0;
    if (scene_detail::parsePlainPair(item->value, &x, &y)) {
      item->used = true;
      out->x = x;
      out->y = y;
      return true;
    }
    return store(vec2Of(key), out);
  }
  __attribute__((always_inline)) bool size(Key key, Size* out) {
    Item* item = find(key);
    if (!item) return false;
    float w = 0, h = 0;
    if (scene_detail::parsePlainPair(item->value, &w, &h) && w >= 0 && h >= 0) {
      item->used = true;
      out->width = w;
      out->height = h;
      return true;
    }
    return store(sizeOf(key), out);
  }
  // 0 to 255.
  std::optional<uint8_t> byte(Key key) { return has(key) ? byteOf(key) : std::nullopt; }
  std::optional<bool> boolean(Key key) { return has(key) ? booleanOf(key) : std::nullopt; }
  // "x,y"
  std::optional<Vec2> vec2(Key key) { return optionalOf<Vec2>(key, &SceneAttributes::vec2); }
  // "w,h", neither negative.
  std::optional<Size> size(Key key) { return optionalOf<Size>(key, &SceneAttributes::size); }
  // "r,g,b", each 0 to 255.
  std::optional<Color3B> color(Key key) { return has(key) ? colorOf(key) : std::nullopt; }

  // Records an error about the attribute (the first error is kept).
  void fail(Key key, const char* why);
  bool ok() const { return m_strError.empty(); }
  const std::string& error() const { return m_strError; }
  // The first attribute no getter looked at, or null.
  const char* firstUnused() const {
    for (const Item& item : m_vecItems)
      if (!item.used) return item.name;
    return nullptr;
  }

 private:
  std::optional<std::string> stringOf(Key key);
  std::optional<float> numberOf(Key key);
  std::optional<int> integerOf(Key key);
  std::optional<uint8_t> byteOf(Key key);
  std::optional<bool> booleanOf(Key key);
  std::optional<Vec2> vec2Of(Key key);
  std::optional<Size> sizeOf(Key key);
  std::optional<Color3B> colorOf(Key key);

  template <typename T>
  std::optional<T> optionalOf(Key key, bool (SceneAttributes::*get)(Key, T*)) {
    T v{};
    if (!(this->*get)(key, &v)) return std::nullopt;
    return v;
  }
  template <typename T>
  static bool store(const std::optional<T>& v, T* out) {
    if (!v) return false;
    *out = *v;
    return true;
  }

  struct Item {
    const char* name;
    const char* value;
    size_t nameLength;
    int id;  // SceneAttr, -1 for other names
    bool used;
  };
  const Item* find(const Key& key) const {
    if (key.id >= 0) {
      if (!((m_uPresent >> key.id) & 1)) return nullptr;
      return &m_vecItems[static_cast<size_t>(m_slots[key.id] - 1)];
    }
    return m_bHasOthers ? findOther(key.other) : nullptr;
  }
  Item* find(const Key& key) { return const_cast<Item*>(static_cast<const SceneAttributes*>(this)->find(key)); }
  const Item* findOther(const char* name) const;
  bool addOther(const char* name, size_t nameLength, const char* value, int id);
  // Inline for the usual case, a known name not yet given.
  bool addAs(int id, const char* name, size_t nameLength, const char* value) {
    if (id < 0 || m_slots[id] != 0 || m_vecItems.size() >= kMaxAttributes) return addOther(name, nameLength, value, id);
    Item& item = m_vecItems.emplace_back();
    item.name = name;
    item.value = value;
    item.nameLength = nameLength;
    item.id = id;
    m_slots[id] = static_cast<int16_t>(m_vecItems.size());
    m_uPresent |= 1ull << id;
    return true;
  }

  std::vector<Item> m_vecItems;
  int16_t m_slots[static_cast<int>(SceneAttr::Count)];  // item index + 1 per SceneAttr, 0 when absent
  static_assert(static_cast<int>(SceneAttr::Count) <= 64, "one presence bit per SceneAttr");
  uint64_t m_uPresent = 0;  // bit per SceneAttr given
  bool m_bHasOthers = false;
  std::string m_strError;
};

// Number parsing shared by the attribute getters (exposed for tests and for loaders with their
// own formats). False when `text` is not one well-formed value.
bool parseSceneFloat(const char* text, float* out);
bool parseSceneInt(const char* text, int* out);
// The same over [first, last).
bool parseSceneFloat(const char* first, const char* last, float* out);
bool parseSceneInt(const char* first, const char* last, int* out);

}  // namespace engine
