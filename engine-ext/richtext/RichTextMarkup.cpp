#include "engine-ext/richtext/RichTextMarkup.h"

#include "engine-ext/richtext/StringExt.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <tuple>

namespace Engine {

namespace {

bool startsWith(std::string_view s, const char* prefix, size_t n) { return s.size() >= n && std::memcmp(s.data(), prefix, n) == 0; }

// The next run of bytes other than `delimiter` at or after `i` (empty at the end); `i` moves past it.
std::string_view nextWord(std::string_view s, char delimiter, size_t& i) {
  while (i < s.size() && s[i] == delimiter) ++i;
  const size_t start = i;
  while (i < s.size() && s[i] != delimiter) ++i;
  return s.substr(start, i - start);
}

// An attribute word split at runs of "=": key = the first part, value = the others joined by one
// "="; false when the word has fewer than two parts.
bool readAttribute(std::string_view word, RTAttributes& out) {
  size_t i = 0;
  const std::string_view key = nextWord(word, '=', i);
  std::string_view rest = word.substr(i);
  while (!rest.empty() && rest.front() == '=') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == '=') rest.remove_suffix(1);
  if (key.empty() || rest.empty()) return false;
  if (std::memchr(rest.data(), '=', rest.size()) == nullptr) {
    out.emplace_back(std::piecewise_construct, std::forward_as_tuple(key.data(), key.size()),
                     std::forward_as_tuple(rest.data(), rest.size()));
    return true;
  }
  std::string value;
  value.reserve(rest.size());
  for (size_t k = 0; k < rest.size(); ++k) {
    // A run of "=" inside the value stands as one.
    if (rest[k] == '=' && rest[k - 1] == '=') continue;
    value += rest[k];
  }
  out.emplace_back(std::string(key.data(), key.size()), std::move(value));
  return true;
}

}  // namespace

bool hasMarkup(const std::string& text) {
  size_t lt = text.find('<');
  if (lt == std::string::npos) return false;
  size_t gt = text.find('>');
  return gt != std::string::npos && gt > lt;
}

namespace {

bool sameName(const std::string& a, std::string_view b) {
  return a.size() == b.size() && (b.empty() || (a[0] == b[0] && std::memcmp(a.data(), b.data(), b.size()) == 0));
}

// The first ">" in [from, end), or null. Tags are short: their first bytes are looked at one by
// one before the rest is searched as a whole.
const char* closerAfter(const char* from, const char* end) {
  const char* const near = from + std::min<size_t>(16, size_t(end - from));
  for (const char* p = from; p < near; ++p) {
    if (*p == '>') return p;
  }
  return near < end ? static_cast<const char*>(std::memchr(near, '>', size_t(end - near))) : nullptr;
}

// The newest component of each tag name, found by its name in constant time: an open-addressed
// table of component indices with their names' hashes, whose names are those of the components
// themselves (no copies).
//
// The table's storage is kept per thread from one parse to the next (a large table freed and made
// again would cost its pages every time); a parse uses a prefix of it, of a size after the text's
// (64 slots at least), doubled whenever it is half full, so a short text clears only a short table. Storage of more
// than 64 Ki slots is given back when its parse ends.
class NewestByName {
 public:
  static constexpr size_t kNone = ~size_t(0);
  // `textBytes`: the size of the text, which bounds the number of tags; as much of the kept
  // storage as a text of that size might fill is used from the start.
  NewestByName(const std::vector<MarkupComponent>& components, size_t textBytes)
      : m_components(components), m_slots(storage().slots), m_scratch(storage().scratch) {
    if (m_slots.size() < kFirstSlots) m_slots.resize(kFirstSlots);
    while (m_size < m_slots.size() && m_size * 4 < textBytes) m_size *= 2;
    std::fill(m_slots.begin(), m_slots.begin() + std::ptrdiff_t(m_size), Slot());
  }
  ~NewestByName() {
    if (m_slots.size() > kKeptSlots) std::vector<Slot>(kFirstSlots).swap(m_slots);
    if (m_scratch.size() > kKeptSlots / 2) std::vector<Slot>().swap(m_scratch);
  }
  NewestByName(const NewestByName&) = delete;
  NewestByName& operator=(const NewestByName&) = delete;

  size_t find(std::string_view name) const {
    const uint32_t hash = hashOf(name);
    const size_t mask = m_size - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = m_slots[i];
      if (slot.index == 0) return kNone;
      if (slot.hash == hash && sameName(m_components[slot.index - 1].tag, name)) return slot.index - 1;
    }
  }
  // Makes component `index` the newest of its name.
  void setNewest(size_t index) {
    if ((m_used + 1) * 2 > m_size) grow();
    const std::string& name = m_components[index].tag;
    const uint32_t hash = hashOf(name);
    const size_t mask = m_size - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = m_slots[i];
      if (slot.index == 0) {
        ++m_used;
      } else if (slot.hash != hash || !sameName(m_components[slot.index - 1].tag, name)) {
        continue;
      }
      slot.index = static_cast<uint32_t>(index + 1);
      slot.hash = hash;
      return;
    }
  }

 private:
  struct Slot {
    uint32_t index = 0;  // component index + 1; 0 empty
    uint32_t hash = 0;
  };
  static constexpr size_t kFirstSlots = 64, kKeptSlots = 64 * 1024;
  struct Storage {
    std::vector<Slot> slots, scratch;
  };
  static Storage& storage() {
    static thread_local Storage s;
    return s;
  }
  static uint32_t hashOf(std::string_view name) {
    return static_cast<uint32_t>(std::hash<std::string_view>()(name));
  }
  void grow() {
    m_scratch.assign(m_slots.begin(), m_slots.begin() + std::ptrdiff_t(m_size));
    m_size *= 2;
    if (m_slots.size() < m_size) m_slots.resize(m_size);
    std::fill(m_slots.begin(), m_slots.begin() + std::ptrdiff_t(m_size), Slot());
    const size_t mask = m_size - 1;
    for (const Slot& slot : m_scratch) {
      if (slot.index == 0) continue;
      size_t i = slot.hash & mask;
      while (m_slots[i].index != 0) i = (i + 1) & mask;
      m_slots[i] = slot;
    }
  }

  const std::vector<MarkupComponent>& m_components;
  std::vector<Slot>& m_slots;
  std::vector<Slot>& m_scratch;
  size_t m_size = kFirstSlots;  // slots in use: a power of two
  size_t m_used = 0;
};

// The parse of a text without "<br>"; false (and `out` unfinished) as soon as one turns up.
// Tags are removed as they are met, so everything before the current place is final plain text:
// the text is copied piece by piece instead of being cut in place.
bool parseWithoutLineBreakTags(std::string_view in, const std::string& paragraph, MarkupParse& out) {
  std::string& plain = out.plainText;
  NewestByName newestByName(out.components, in.size());
  std::string withEntities;
  const char* const base = in.data();
  const size_t n = in.size();
  size_t i = 0;
  while (i < n) {
    // A "<br>" can only stand where a tag ends: any "<" is followed by the first ">" after it.
    const auto* ltAt = static_cast<const char*>(std::memchr(base + i, '<', n - i));
    const auto* gtAt = ltAt ? closerAfter(ltAt + 1, base + n) : nullptr;
    if (gtAt == nullptr) {
      plain.append(base + i, n - i);
      break;
    }
    if (gtAt - ltAt >= 3 && gtAt[-3] == '<' && gtAt[-2] == 'b' && gtAt[-1] == 'r') return false;
    const size_t lt = size_t(ltAt - base), gt = size_t(gtAt - base);
    plain.append(base + i, lt - i);
    std::string_view tag = in.substr(lt, gt - lt + 1);
    i = gt + 1;
    const int32_t position = static_cast<int32_t>(plain.size());
    const bool picture = startsWith(tag, "<img", 4);
    if (tag[1] == 'p') {
      plain += paragraph;
    } else if (picture) {
      plain += ' ';
    }

    if (!picture && tag[1] == '/') {
      const size_t index = newestByName.find(tag.substr(2, tag.size() - 3));
      if (index != NewestByName::kNone) {
        MarkupComponent& c = out.components[index];
        c.range.length = position - c.range.location;
      }
      continue;
    }
    // "&lt;" and "&gt;" inside the tag stand for the brackets.
    if (std::memchr(tag.data(), '&', tag.size()) != nullptr) {
      withEntities.assign(tag);
      StringExt::StringReplace(withEntities, "&lt;", "<");
      StringExt::StringReplace(withEntities, "&gt;", ">");
      tag = withEntities;
    }
    // A picture tag loses its last two bytes (its "/>"), any other tag its ">".
    const std::string_view inner = picture ? tag.substr(1, tag.size() - 3) : tag.substr(1, tag.size() - 2);
    size_t at = 0;
    const std::string_view name = nextWord(inner, ' ', at);
    if (name.empty()) continue;
    MarkupComponent& c = out.components.emplace_back();
    c.tag = std::string(name.data(), name.size());
    c.range = RTRange{position, picture ? 1 : 0};
    for (std::string_view word = nextWord(inner, ' ', at); !word.empty(); word = nextWord(inner, ' ', at)) {
      // Room for two at once: tags mostly have one or two attributes.
      if (c.attributes.capacity() == 0) c.attributes.reserve(2);
      readAttribute(word, c.attributes);
    }
    newestByName.setNewest(out.components.size() - 1);
  }
  return true;
}

}  // namespace

void parseMarkup(const std::string& text, const std::string& paragraph, MarkupParse& out) {
  out.components.clear();
  out.plainText.clear();
  out.plainText.reserve(text.size());
  // Room for a tag every 32 bytes or so before the list has to grow.
  out.components.reserve(text.size() / 32 + 4);
  if (parseWithoutLineBreakTags(text, paragraph, out)) return;
  // "<br>" -> "\n" first. The "\n" cannot join bytes into a new "<br>", so one pass finds them all.
  std::string source = text;
  StringExt::StringReplace(source, "<br>", "\n");
  out.components.clear();
  out.plainText.clear();
  parseWithoutLineBreakTags(source, paragraph, out);
}

}  // namespace Engine
