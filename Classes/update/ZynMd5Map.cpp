#include "Classes/update/ZynMd5Map.h"

#include <algorithm>
#include <cstring>

//----------------------------------------------------------------------------------------------
// Hashing: sixteen bytes a round in two multiply-mixed lanes (so two multiplications are in
// flight at once), joined and mixed again at the end; names are short paths with long common
// prefixes, so every byte counts.
//----------------------------------------------------------------------------------------------
uint64_t ZynMd5Map::hashOf(std::string_view name) {
  constexpr uint64_t kMul = 0x9e3779b97f4a7c15ull;
  constexpr uint64_t kMul2 = 0xc2b2ae3d27d4eb4full;
  const char* p = name.data();
  size_t n = name.size();
  uint64_t a = 0x243f6a8885a308d3ull ^ (n * kMul);
  uint64_t b = 0x13198a2e03707344ull;
  while (n >= 16) {
    uint64_t w1, w2;
    std::memcpy(&w1, p, 8);
    std::memcpy(&w2, p + 8, 8);
    a = (a ^ w1) * kMul;
    b = (b ^ w2) * kMul2;
    a ^= a >> 29;
    b ^= b >> 29;
    p += 16;
    n -= 16;
  }
  if (n >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    a = (a ^ w) * kMul;
    a ^= a >> 29;
    p += 8;
    n -= 8;
  }
  if (n > 0) {
    uint64_t w = 0;
    std::memcpy(&w, p, n);
    b = (b ^ w) * kMul2;
    b ^= b >> 29;
  }
  uint64_t h = a ^ ((b << 31) | (b >> 33));
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 31;
  h *= 0x94d049bb133111ebull;
  h ^= h >> 29;
  return h | 1;  // never 0, the mark of an empty slot
}

size_t ZynMd5Map::probe(std::string_view name, uint32_t tag) const {
  const size_t mask = m_vecSlots.size() - 1;
  size_t i = tag & mask;
  while (true) {
    const Slot& s = m_vecSlots[i];
    if (s.tag == 0 || (s.tag == tag && m_vecEntries[s.place - 1].first == name)) return i;
    i = (i + 1) & mask;
  }
}

void ZynMd5Map::grow(size_t minSlots) {
  size_t slots = m_vecSlots.empty() ? 16 : m_vecSlots.size();
  while (slots < minSlots) slots *= 2;
  if (slots == m_vecSlots.size()) return;
  std::vector<Slot> old;
  old.swap(m_vecSlots);
  m_vecSlots.assign(slots, Slot{0, 0});
  const size_t mask = slots - 1;
  for (const Slot& s : old) {
    if (s.tag == 0) continue;
    size_t i = s.tag & mask;  // names are unique: the first empty slot from home
    while (m_vecSlots[i].tag != 0) i = (i + 1) & mask;
    m_vecSlots[i] = s;
  }
}

void ZynMd5Map::growForOneMore() {
  if ((m_vecEntries.size() + 1) * 4 > m_vecSlots.size() * 3) grow(m_vecSlots.size() * 2);
}

void ZynMd5Map::reserve(size_t entries) {
  grow(entries + entries / 3 + 1);
  m_vecEntries.reserve(entries);
}

//----------------------------------------------------------------------------------------------
// Entries
//----------------------------------------------------------------------------------------------
std::string_view ZynMd5Map::adopt(std::string text) {
  m_store.push_back(std::move(text));
  return m_store.back();
}

std::string_view ZynMd5Map::keep(std::string_view bytes) {
  m_store.emplace_back(bytes);
  return m_store.back();
}

void ZynMd5Map::setView(std::string_view name, std::string_view md5) {
  growForOneMore();
  const uint32_t tag = tagOf(hashOf(name));
  Slot& s = m_vecSlots[probe(name, tag)];
  if (s.tag == 0) {
    m_vecEntries.emplace_back(name, md5);
    s = Slot{tag, static_cast<uint32_t>(m_vecEntries.size())};
  } else {
    m_vecEntries[s.place - 1].second = md5;
  }
}

//----------------------------------------------------------------------------------------------
// Batches. A manifest's names land in random slots of an index far larger than the caches, so
// one lookup at a time waits on memory for every name. The batch forms compute the hashes of
// up to kBatch names, ask for all their slots (and, for lookups, the entries and the texts they
// compare with) at once, and only then do the work, so the waits overlap.
//----------------------------------------------------------------------------------------------
namespace {
constexpr size_t kBatch = 32;
inline void prefetch(const void* p) { __builtin_prefetch(p, 0, 1); }
}  // namespace

void ZynMd5Map::prefetchSlot(uint64_t hash) const {
  prefetch(&m_vecSlots[tagOf(hash) & (m_vecSlots.size() - 1)]);
}

void ZynMd5Map::setViews(const Entry* entries, size_t count) {
  if ((m_vecEntries.size() + count) * 4 > m_vecSlots.size() * 3) grow((m_vecEntries.size() + count) * 2);
  uint64_t hashes[kBatch];
  for (size_t base = 0; base < count; base += kBatch) {
    const size_t n = std::min(kBatch, count - base);
    for (size_t i = 0; i < n; ++i) {
      hashes[i] = hashOf(entries[base + i].first);
      prefetchSlot(hashes[i]);
    }
    for (size_t i = 0; i < n; ++i) {
      const Entry& e = entries[base + i];
      const uint32_t tag = tagOf(hashes[i]);
      Slot& s = m_vecSlots[probe(e.first, tag)];
      if (s.tag == 0) {
        m_vecEntries.push_back(e);
        s = Slot{tag, static_cast<uint32_t>(m_vecEntries.size())};
      } else {
        m_vecEntries[s.place - 1].second = e.second;
      }
    }
  }
}

void ZynMd5Map::findBatch(const std::string_view* names, size_t count,
                          const std::string_view** found) const {
  uint64_t hashes[kBatch];
  for (size_t base = 0; base < count; base += kBatch) {
    const size_t n = std::min(kBatch, count - base);
    for (size_t i = 0; i < n; ++i) hashes[i] = hashOf(names[base + i]);
    findBatch(names + base, hashes, n, found + base);
  }
}

void ZynMd5Map::findBatch(const std::string_view* names, const uint64_t* allHashes, size_t count,
                          const std::string_view** found) const {
  if (m_vecEntries.empty()) {
    for (size_t i = 0; i < count; ++i) found[i] = nullptr;
    return;
  }
  const size_t mask = m_vecSlots.size() - 1;
  uint32_t candidate[kBatch];  // the entry's place + 1 of the first slot with the same tag, or 0
  for (size_t base = 0; base < count; base += kBatch) {
    const size_t n = std::min(kBatch, count - base);
    const uint64_t* hashes = allHashes + base;
    for (size_t i = 0; i < n; ++i) prefetchSlot(hashes[i]);
    // First slot with the same tag (almost always the one), and its entry fetched ahead.
    for (size_t i = 0; i < n; ++i) {
      const uint32_t tag = tagOf(hashes[i]);
      size_t j = tag & mask;
      while (m_vecSlots[j].tag != 0 && m_vecSlots[j].tag != tag) j = (j + 1) & mask;
      candidate[i] = m_vecSlots[j].tag != 0 ? m_vecSlots[j].place : 0;
      if (candidate[i] != 0) prefetch(&m_vecEntries[candidate[i] - 1]);
    }
    // Then the texts it compares with and gives.
    for (size_t i = 0; i < n; ++i) {
      if (candidate[i] == 0) continue;
      const Entry& e = m_vecEntries[candidate[i] - 1];
      prefetch(e.first.data());
      prefetch(e.second.data());
    }
    for (size_t i = 0; i < n; ++i) {
      if (candidate[i] == 0) {
        found[base + i] = nullptr;
        continue;
      }
      const Entry& e = m_vecEntries[candidate[i] - 1];
      if (e.first == names[base + i]) {
        found[base + i] = &e.second;
      } else {
        // Another name with the same tag came first in the run: the full probe.
        const Slot& s = m_vecSlots[probe(names[base + i], tagOf(hashes[i]))];
        found[base + i] = s.tag == 0 ? nullptr : &m_vecEntries[s.place - 1].second;
      }
    }
  }
}

void ZynMd5Map::set(std::string_view name, std::string_view md5) {
  growForOneMore();
  const uint32_t tag = tagOf(hashOf(name));
  Slot& s = m_vecSlots[probe(name, tag)];
  if (s.tag == 0) {
    const std::string_view keptName = keep(name);
    m_vecEntries.emplace_back(keptName, keep(md5));
    s = Slot{tag, static_cast<uint32_t>(m_vecEntries.size())};
  } else if (m_vecEntries[s.place - 1].second != md5) {
    m_vecEntries[s.place - 1].second = keep(md5);
  }
}

const std::string_view* ZynMd5Map::find(std::string_view name) const {
  if (m_vecEntries.empty()) return nullptr;
  const Slot& s = m_vecSlots[probe(name, tagOf(hashOf(name)))];
  return s.tag == 0 ? nullptr : &m_vecEntries[s.place - 1].second;
}

bool ZynMd5Map::erase(std::string_view name) {
  if (m_vecEntries.empty()) return false;
  const size_t mask = m_vecSlots.size() - 1;
  size_t hole = probe(name, tagOf(hashOf(name)));
  if (m_vecSlots[hole].tag == 0) return false;
  const uint32_t place = m_vecSlots[hole].place;
  // Backward-shift deletion: move later members of the probe run into the hole, so lookups
  // never need tombstones.
  size_t i = hole;
  while (true) {
    i = (i + 1) & mask;
    const Slot& s = m_vecSlots[i];
    if (s.tag == 0) break;
    const size_t home = s.tag & mask;
    // s may fill the hole when its home is not cyclically within (hole, i].
    const bool homeInRange = hole < i ? (home > hole && home <= i) : (home > hole || home <= i);
    if (!homeInRange) {
      m_vecSlots[hole] = s;
      hole = i;
    }
  }
  m_vecSlots[hole] = Slot{0, 0};
  // The last entry moves into the gap; its slot learns the new place.
  const uint32_t last = static_cast<uint32_t>(m_vecEntries.size());
  if (place != last) {
    m_vecEntries[place - 1] = m_vecEntries[last - 1];
    size_t j = tagOf(hashOf(m_vecEntries[place - 1].first)) & mask;
    while (m_vecSlots[j].place != last) j = (j + 1) & mask;
    m_vecSlots[j].place = place;
  }
  m_vecEntries.pop_back();
  return true;
}

void ZynMd5Map::clear() {
  m_vecSlots.clear();
  m_vecEntries.clear();
  m_store.clear();
}

//----------------------------------------------------------------------------------------------
// Ordered output
//----------------------------------------------------------------------------------------------
std::vector<ZynMd5Map::Entry> ZynMd5Map::sorted() const {
  std::vector<Entry> out(m_vecEntries);
  // string_view compares bytes as unsigned char: ascending byte value.
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
  return out;
}

std::string ZynMd5Map::serialize() const {
  const std::vector<Entry> entries = sorted();
  size_t total = 0;
  for (const Entry& e : entries) total += e.first.size() + e.second.size() + 2;
  std::string out;
  out.reserve(total);
  for (const Entry& e : entries) {
    out.append(e.first).push_back('\n');
    out.append(e.second).push_back('\n');
  }
  return out;
}
