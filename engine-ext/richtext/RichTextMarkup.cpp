#include "engine-ext/richtext/RichTextMarkup.h"

#include "engine-ext/richtext/StringExt.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <tuple>

namespace Engine {

namespace {

// The next run of bytes other than `delimiter` at or after `i` (empty at the end); `i` moves past it.
inline std::string_view nextWord(std::string_view s, char delimiter, size_t& i) {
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

// The byte order words are read in, for finding the first matching byte of a word.
constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

uint64_t loadWord(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// The offset of the first byte of `w` that is zero, or 8.
inline size_t firstZeroByte(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  // Exact for the first zero byte; bytes after it may be flagged wrongly, which does not matter.
  const uint64_t flags = (w - kOnes) & ~w & kHighs;
  if (flags == 0) return 8;
  return kLittleEndian ? size_t(__builtin_ctzll(flags)) / 8 : size_t(__builtin_clzll(flags)) / 8;
}

// The first `c` in [from, end), or null. Text between tags and the tags themselves are mostly
// short: their first 32 bytes are looked at a word at a time before the rest is searched as a
// whole.
inline const char* findByte(const char* from, const char* end, char c) {
  const uint64_t pattern = 0x0101010101010101ull * static_cast<unsigned char>(c);
  const size_t left = size_t(end - from);
  const char* const wordsEnd = from + (std::min<size_t>(left, 32) & ~size_t(7));
  const char* p = from;
  for (; p < wordsEnd; p += 8) {
    const size_t at = firstZeroByte(loadWord(p) ^ pattern);
    if (at < 8) return p + at;
  }
  if (left > 32) return static_cast<const char*>(std::memchr(p, c, size_t(end - p)));
  for (; p < end; ++p) {
    if (*p == c) return p;
  }
  return nullptr;
}

inline bool sameBytes(const char* a, const char* b, size_t n) {
  if (n > 16) return std::memcmp(a, b, n) == 0;
  for (size_t k = 0; k < n; ++k) {
    if (a[k] != b[k]) return false;
  }
  return true;
}

inline bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && sameBytes(a.data(), b.data(), b.size());
}

// A hash of a tag name: names are short, so they are read as one or two words.
inline uint32_t hashOfName(std::string_view name) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  const char* p = name.data();
  size_t n = name.size();
  uint64_t h = n * kMul;
  for (; n > 8; p += 8, n -= 8) {
    h = (h ^ loadWord(p)) * kMul;
    h ^= h >> 29;
  }
  uint64_t tail = 0;
  if (n >= 4) {
    uint32_t first, last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + n - 4, 4);
    tail = first | uint64_t(last) << 32;
  } else if (n > 0) {
    tail = uint64_t(static_cast<unsigned char>(p[0])) | uint64_t(static_cast<unsigned char>(p[n / 2])) << 8 |
           uint64_t(static_cast<unsigned char>(p[n - 1])) << 16;
  }
  // The low bits pick the table slot: every input bit has to reach them.
  h ^= tail;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return static_cast<uint32_t>(h);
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
  NewestByName(const MarkupParse& parse, size_t textBytes) : m_parse(parse), m_uTextBytes(textBytes) {}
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
        if (sameName(nameOf(m_few[k]), name)) return m_few[k];
      }
      return kNone;
    }
    const std::vector<Slot>& slots = *m_pSlots;
    const uint32_t hash = hashOfName(name);
    const size_t mask = m_size - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots[i];
      if (slot.index == 0) return kNone;
      if (slot.hash == hash && sameName(nameOf(slot.index - 1), name)) return slot.index - 1;
    }
  }
  // The name of component `index` (the names are written past their end while the parse goes on).
  std::string_view nameOf(size_t index) const {
    const MarkupComponent& c = m_parse.components[index];
    return std::string_view(m_parse.names.data() + c.tagAt, c.tagSize);
  }
  // Starts bringing in the table's slot for a name of this hash, for a `setNewest` soon after.
  void prepare(uint32_t hash) const {
    if (m_pSlots != nullptr) __builtin_prefetch(m_pSlots->data() + (hash & (m_size - 1)), 1);
  }
  // Whether a newer component of its name has been made since component `index`.
  bool isSuperseded(size_t index) const {
    return index / 64 < m_superseded.size() && (m_superseded[index / 64] >> (index % 64) & 1) != 0;
  }
  // Makes component `index`, whose name has `hash`, the newest of its name.
  void setNewest(size_t index, uint32_t hash) {
    if (m_pSlots == nullptr) {
      const std::string_view name = nameOf(index);
      for (size_t k = 0; k < m_nFew; ++k) {
        if (sameName(nameOf(m_few[k]), name)) {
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
    insert(index, hash);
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
  // Empties `count` slots (all bytes zero) as one block.
  static void clear(Slot* slots, size_t count) { std::memset(static_cast<void*>(slots), 0, count * sizeof(Slot)); }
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
    clear(m_pSlots->data(), m_size);
    for (size_t k = 0; k < m_nFew; ++k) insert(m_few[k], hashOfName(nameOf(m_few[k])));
  }
  void insert(size_t index, uint32_t hash) {
    if ((m_used + 1) * 2 > m_size) grow();
    std::vector<Slot>& slots = *m_pSlots;
    const std::string_view name = nameOf(index);
    const size_t mask = m_size - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots[i];
      if (slot.index == 0) {
        ++m_used;
      } else if (slot.hash != hash || !sameName(nameOf(slot.index - 1), name)) {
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
    clear(slots.data(), m_size);
    const size_t mask = m_size - 1;
    for (const Slot& slot : *m_pScratch) {
      if (slot.index == 0) continue;
      size_t i = slot.hash & mask;
      while (slots[i].index != 0) i = (i + 1) & mask;
      slots[i] = slot;
    }
  }

  const MarkupParse& m_parse;
  size_t m_uTextBytes;
  uint32_t m_few[kFew] = {};
  size_t m_nFew = 0;
  std::vector<uint64_t> m_superseded;  // a bit per component
  std::vector<Slot>* m_pSlots = nullptr;  // the table, once in use
  std::vector<Slot>* m_pScratch = nullptr;
  size_t m_size = kFirstSlots;  // slots in use: a power of two
  size_t m_used = 0;
};

// A text written at its end, into a buffer made large enough up front for most texts (the plain
// text: the text's size, which only paragraphs longer than their tags go past), so that short
// pieces go in as one copy of a fixed size each. The text is cut to what was written at the end.
class ByteWriter {
 public:
  static constexpr size_t kSlack = 16;
  ByteWriter(std::string& s, size_t expected) : m_s(s) { m_s.resize(expected + kSlack); }
  ~ByteWriter() { m_s.resize(m_uUsed); }
  ByteWriter(const ByteWriter&) = delete;
  ByteWriter& operator=(const ByteWriter&) = delete;

  size_t size() const { return m_uUsed; }
  // Appends [from, from + n); `readable` bytes may be read from `from` on (at least n).
  void append(const char* from, size_t n, size_t readable) {
    if (m_uUsed + std::max(n, kSlack) > m_s.size()) grow(n);
    char* to = &m_s[m_uUsed];
    if (n <= kSlack && readable >= kSlack) {
      // The bytes past `n` are written over by what comes next, or cut at the end.
      std::memcpy(to, from, kSlack);
    } else {
      std::memcpy(to, from, n);
    }
    m_uUsed += n;
  }
  void append(char c) {
    if (m_uUsed + 1 > m_s.size()) grow(1);
    m_s[m_uUsed++] = c;
  }
  void append(const std::string& s) { append(s.data(), s.size(), s.size()); }

 private:
  void grow(size_t n) { m_s.resize(std::max(m_s.size() * 2, m_uUsed + std::max(n, kSlack))); }
  std::string& m_s;
  size_t m_uUsed = 0;
};

// The parse of a text without "<br>"; false (and `out` unfinished) as soon as one turns up.
// Tags are removed as they are met, so everything before the current place is final plain text:
// the text is copied piece by piece instead of being cut in place.
bool parseWithoutLineBreakTags(std::string_view in, const std::string& paragraph, MarkupParse& out) {
  ByteWriter plain(out.plainText, in.size());
  // Names are short: a quarter of the text is room for most.
  ByteWriter names(out.names, in.size() / 4);
  NewestByName newestByName(out, in.size());
  std::vector<uint32_t> open;  // components opened and not yet closed by the quick path, in order
  std::string withEntities;
  const char* const base = in.data();
  const char* const end = base + in.size();
  const char* p = base;
  while (p < end) {
    // A "<br>" can only stand where a tag ends: any "<" is followed by the first ">" after it.
    const char* const ltAt = findByte(p, end, '<');
    const char* const gtAt = ltAt ? findByte(ltAt + 1, end, '>') : nullptr;
    if (gtAt == nullptr) {
      plain.append(p, size_t(end - p), size_t(end - p));
      break;
    }
    if (gtAt - ltAt >= 3 && gtAt[-3] == '<' && gtAt[-2] == 'b' && gtAt[-1] == 'r') return false;
    plain.append(p, size_t(ltAt - p), size_t(end - p));
    std::string_view tag(ltAt, size_t(gtAt - ltAt) + 1);
    p = gtAt + 1;
    const int32_t position = static_cast<int32_t>(plain.size());
    const bool picture = tag.size() >= 4 && tag[1] == 'i' && tag[2] == 'm' && tag[3] == 'g';
    if (tag[1] == 'p') {
      plain.append(paragraph);
    } else if (picture) {
      plain.append(' ');
    }

    if (!picture && tag[1] == '/') {
      const std::string_view name = tag.substr(2, tag.size() - 3);
      // Most markup closes what it opened last: when the latest component still open has the
      // name and none newer has, it is the newest of its name, with no look-up.
      size_t index = NewestByName::kNone;
      if (!open.empty() && !newestByName.isSuperseded(open.back()) && sameName(newestByName.nameOf(open.back()), name)) {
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
    const char* tagSourceEnd = end;  // the tag's bytes may be read up to here
    if (std::memchr(tag.data(), '&', tag.size()) != nullptr) {
      withEntities.assign(tag);
      StringExt::StringReplace(withEntities, "&lt;", "<");
      StringExt::StringReplace(withEntities, "&gt;", ">");
      tag = withEntities;
      tagSourceEnd = withEntities.data() + withEntities.size();
    }
    // A picture tag loses its last two bytes (its "/>"), any other tag its ">".
    const std::string_view inner = picture ? tag.substr(1, tag.size() - 3) : tag.substr(1, tag.size() - 2);
    size_t at = 0;
    const std::string_view name = nextWord(inner, ' ', at);
    if (name.empty()) continue;
    const uint32_t hash = hashOfName(name);
    newestByName.prepare(hash);
    MarkupComponent& c = out.components.emplace_back();
    c.tagAt = static_cast<uint32_t>(names.size());
    c.tagSize = static_cast<uint32_t>(name.size());
    names.append(name.data(), name.size(), size_t(tagSourceEnd - name.data()));
    c.range = RTRange{position, picture ? 1 : 0};
    c.firstAttribute = static_cast<uint32_t>(out.attributes.size());
    for (std::string_view word = nextWord(inner, ' ', at); !word.empty(); word = nextWord(inner, ' ', at)) {
      if (out.attributes.capacity() == 0) out.attributes.reserve(in.size() / 32 + 4);
      readAttribute(word, out.attributes);
    }
    c.attributeCount = static_cast<uint32_t>(out.attributes.size() - c.firstAttribute);
    newestByName.setNewest(out.components.size() - 1, hash);
    open.push_back(static_cast<uint32_t>(out.components.size() - 1));
  }
  return true;
}

}  // namespace

void parseMarkup(const std::string& text, const std::string& paragraph, MarkupParse& out) {
  out.components.clear();
  out.plainText.clear();
  out.names.clear();
  out.attributes.clear();
  // Room for a tag every 16 bytes or so before the list has to grow (a component is small); the
  // attributes get room for one every 32 bytes when the first one turns up.
  out.components.reserve(text.size() / 16 + 4);
  if (parseWithoutLineBreakTags(text, paragraph, out)) return;
  // "<br>" -> "\n" first. The "\n" cannot join bytes into a new "<br>", so one pass finds them all.
  std::string source = text;
  StringExt::StringReplace(source, "<br>", "\n");
  out.components.clear();
  out.plainText.clear();
  out.names.clear();
  out.attributes.clear();
  parseWithoutLineBreakTags(source, paragraph, out);
}

}  // namespace Engine
