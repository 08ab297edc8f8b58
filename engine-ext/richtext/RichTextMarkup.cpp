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

// The newest component of each tag name, found by its name in constant time. A text of a few
// names keeps them in a short list; from the ninth name on they go into an open-addressed table
// of component indices with their names' hashes, whose names are those of the components
// themselves (no copies).
//
// The table's storage is kept per thread from one parse to the next (a large table freed and made
// again would cost its pages every time); a parse uses a prefix of it, of a size after the text's
// (64 slots at least), doubled whenever it is half full, so a short text clears only a short
// table. Storage of more than 64 Ki slots is given back when its parse ends.
class NewestByName {
 public:
  static constexpr size_t kNone = ~size_t(0);
  // `textBytes`: the size of the text, which bounds the number of tags.
  NewestByName(const std::vector<MarkupComponent>& components, size_t textBytes)
      : m_components(components), m_uTextBytes(textBytes) {}
  ~NewestByName() {
    if (m_pSlots == nullptr) return;
    if (m_pSlots->size() > kKeptSlots) std::vector<Slot>(kFirstSlots).swap(*m_pSlots);
    if (m_pScratch->size() > kKeptSlots / 2) std::vector<Slot>().swap(*m_pScratch);
  }
  NewestByName(const NewestByName&) = delete;
  NewestByName& operator=(const NewestByName&) = delete;

  size_t find(std::string_view name) const {
    if (m_pSlots == nullptr) {
      for (size_t k = 0; k < m_nFew; ++k) {
        if (sameName(m_components[m_few[k]].tag, name)) return m_few[k];
      }
      return kNone;
    }
    const std::vector<Slot>& slots = *m_pSlots;
    const uint32_t hash = hashOf(name);
    const size_t mask = m_size - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots[i];
      if (slot.index == 0) return kNone;
      if (slot.hash == hash && sameName(m_components[slot.index - 1].tag, name)) return slot.index - 1;
    }
  }
  // Whether a newer component of its name has been made since component `index`.
  bool isSuperseded(size_t index) const {
    return index / 64 < m_superseded.size() && (m_superseded[index / 64] >> (index % 64) & 1) != 0;
  }
  // Makes component `index` the newest of its name.
  void setNewest(size_t index) {
    if (m_pSlots == nullptr) {
      const std::string& name = m_components[index].tag;
      for (size_t k = 0; k < m_nFew; ++k) {
        if (sameName(m_components[m_few[k]].tag, name)) {
          markSuperseded(m_few[k]);
          m_few[k] = static_cast<uint32_t>(index);
          return;
        }
      }
      if (m_nFew < kFew) {
        m_few[m_nFew++] = static_cast<uint32_t>(index);
        return;
      }
      useTable();
    }
    insert(index);
  }

 private:
  struct Slot {
    uint32_t index = 0;  // component index + 1; 0 empty
    uint32_t hash = 0;
  };
  static constexpr size_t kFew = 8, kFirstSlots = 64, kKeptSlots = 64 * 1024;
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
  void markSuperseded(size_t index) {
    if (index / 64 >= m_superseded.size()) m_superseded.resize(index / 64 + 1, 0);
    m_superseded[index / 64] |= uint64_t(1) << (index % 64);
  }
  // Moves the short list into the table.
  void useTable() {
    Storage& st = storage();
    m_pSlots = &st.slots;
    m_pScratch = &st.scratch;
    if (m_pSlots->size() < kFirstSlots) m_pSlots->resize(kFirstSlots);
    while (m_size < m_pSlots->size() && m_size * 4 < m_uTextBytes) m_size *= 2;
    std::fill(m_pSlots->begin(), m_pSlots->begin() + std::ptrdiff_t(m_size), Slot());
    for (size_t k = 0; k < m_nFew; ++k) insert(m_few[k]);
  }
  void insert(size_t index) {
    if ((m_used + 1) * 2 > m_size) grow();
    std::vector<Slot>& slots = *m_pSlots;
    const std::string& name = m_components[index].tag;
    const uint32_t hash = hashOf(name);
    const size_t mask = m_size - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots[i];
      if (slot.index == 0) {
        ++m_used;
      } else if (slot.hash != hash || !sameName(m_components[slot.index - 1].tag, name)) {
        continue;
      } else {
        markSuperseded(slot.index - 1);
      }
      slot.index = static_cast<uint32_t>(index + 1);
      slot.hash = hash;
      return;
    }
  }
  void grow() {
    std::vector<Slot>& slots = *m_pSlots;
    m_pScratch->assign(slots.begin(), slots.begin() + std::ptrdiff_t(m_size));
    m_size *= 2;
    if (slots.size() < m_size) slots.resize(m_size);
    std::fill(slots.begin(), slots.begin() + std::ptrdiff_t(m_size), Slot());
    const size_t mask = m_size - 1;
    for (const Slot& slot : *m_pScratch) {
      if (slot.index == 0) continue;
      size_t i = slot.hash & mask;
      while (slots[i].index != 0) i = (i + 1) & mask;
      slots[i] = slot;
    }
  }

  const std::vector<MarkupComponent>& m_components;
  size_t m_uTextBytes;
  uint32_t m_few[kFew] = {};
  size_t m_nFew = 0;
  std::vector<uint64_t> m_superseded;  // a bit per component
  std::vector<Slot>* m_pSlots = nullptr;  // the table, once in use
  std::vector<Slot>* m_pScratch = nullptr;
  size_t m_size = kFirstSlots;  // slots in use: a power of two
  size_t m_used = 0;
};

// The parse of a text without "<br>"; false (and `out` unfinished) as soon as one turns up.
// Tags are removed as they are met, so everything before the current place is final plain text:
// the text is copied piece by piece instead of being cut in place.
bool parseWithoutLineBreakTags(std::string_view in, const std::string& paragraph, MarkupParse& out) {
  std::string& plain = out.plainText;
  NewestByName newestByName(out.components, in.size());
  std::vector<uint32_t> open;  // components opened and not yet closed by the quick path, in order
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
      const std::string_view name = tag.substr(2, tag.size() - 3);
      // Most markup closes what it opened last: when the latest component still open has the
      // name and none newer has, it is the newest of its name, with no look-up.
      size_t index = NewestByName::kNone;
      if (!open.empty() && !newestByName.isSuperseded(open.back()) && sameName(out.components[open.back()].tag, name)) {
        index = open.back();
        open.pop_back();
      } else {
        index = newestByName.find(name);
      }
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
    open.push_back(static_cast<uint32_t>(out.components.size() - 1));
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
