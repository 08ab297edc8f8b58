#include "Classes/update/ZynMd5Map.h"

#include <algorithm>
#include <cstring>

//----------------------------------------------------------------------------------------------
// Hashing: eight bytes at a time, multiply-mixed; names are short paths with long common
// prefixes, so every byte counts.
//----------------------------------------------------------------------------------------------
uint64_t ZynMd5Map::hashOf(std::string_view name) {
  constexpr uint64_t kMul = 0x9e3779b97f4a7c15ull;
  const char* p = name.data();
  size_t n = name.size();
  uint64_t h = 0x243f6a8885a308d3ull ^ (n * kMul);
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * kMul;
    h ^= h >> 29;
    p += 8;
    n -= 8;
  }
  if (n > 0) {
    uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = (h ^ w) * kMul;
    h ^= h >> 29;
  }
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 31;
  return h | 1;  // never 0, the mark of an empty slot
}

size_t ZynMd5Map::probe(std::string_view name, uint64_t hash) const {
  const size_t mask = m_vecSlots.size() - 1;
  size_t i = static_cast<size_t>(hash) & mask;
  while (true) {
    const Slot& s = m_vecSlots[i];
    if (s.hash == 0 || (s.hash == hash && s.name == name)) return i;
    i = (i + 1) & mask;
  }
}

void ZynMd5Map::grow(size_t minSlots) {
  size_t slots = m_vecSlots.empty() ? 16 : m_vecSlots.size();
  while (slots < minSlots) slots *= 2;
  if (slots == m_vecSlots.size()) return;
  std::vector<Slot> old;
  old.swap(m_vecSlots);
  m_vecSlots.assign(slots, Slot{0, {}, {}});
  for (const Slot& s : old) {
    if (s.hash != 0) m_vecSlots[probe(s.name, s.hash)] = s;
  }
}

void ZynMd5Map::reserve(size_t entries) { grow(entries + entries / 3 + 1); }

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
  if ((m_nCount + 1) * 4 > m_vecSlots.size() * 3) grow(m_vecSlots.size() * 2);
  const uint64_t hash = hashOf(name);
  Slot& s = m_vecSlots[probe(name, hash)];
  if (s.hash == 0) {
    s = Slot{hash, name, md5};
    ++m_nCount;
  } else {
    s.md5 = md5;
  }
}

//----------------------------------------------------------------------------------------------
// Batches. A manifest's names land in random slots of an index far larger than the caches, so
// one lookup at a time waits on memory for every name. The batch forms compute the hashes of
// up to kBatch names, ask for all their slots (and, for lookups, the texts they compare with)
// at once, and only then do the work, so the waits overlap.
//----------------------------------------------------------------------------------------------
namespace {
constexpr size_t kBatch = 32;
inline void prefetch(const void* p) { __builtin_prefetch(p, 0, 1); }
}  // namespace

void ZynMd5Map::prefetchSlot(uint64_t hash) const {
  prefetch(&m_vecSlots[static_cast<size_t>(hash) & (m_vecSlots.size() - 1)]);
}

void ZynMd5Map::setViews(const Entry* entries, size_t count) {
  if ((m_nCount + count) * 4 > m_vecSlots.size() * 3) grow((m_nCount + count) * 2);
  uint64_t hashes[kBatch];
  for (size_t base = 0; base < count; base += kBatch) {
    const size_t n = std::min(kBatch, count - base);
    for (size_t i = 0; i < n; ++i) {
      hashes[i] = hashOf(entries[base + i].first);
      prefetchSlot(hashes[i]);
    }
    for (size_t i = 0; i < n; ++i) {
      const Entry& e = entries[base + i];
      Slot& s = m_vecSlots[probe(e.first, hashes[i])];
      if (s.hash == 0) {
        s = Slot{hashes[i], e.first, e.second};
        ++m_nCount;
      } else {
        s.md5 = e.second;
      }
    }
  }
}

void ZynMd5Map::findBatch(const std::string_view* names, size_t count,
                          const std::string_view** found) const {
  if (m_nCount == 0) {
    for (size_t i = 0; i < count; ++i) found[i] = nullptr;
    return;
  }
  const size_t mask = m_vecSlots.size() - 1;
  uint64_t hashes[kBatch];
  size_t candidate[kBatch];
  for (size_t base = 0; base < count; base += kBatch) {
    const size_t n = std::min(kBatch, count - base);
    for (size_t i = 0; i < n; ++i) {
      hashes[i] = hashOf(names[base + i]);
      prefetchSlot(hashes[i]);
    }
    // First slot with the same hash (almost always the one), and its texts fetched ahead.
    for (size_t i = 0; i < n; ++i) {
      size_t j = static_cast<size_t>(hashes[i]) & mask;
      while (m_vecSlots[j].hash != 0 && m_vecSlots[j].hash != hashes[i]) j = (j + 1) & mask;
      candidate[i] = j;
      if (m_vecSlots[j].hash != 0) {
        prefetch(m_vecSlots[j].name.data());
        prefetch(m_vecSlots[j].md5.data());
      }
    }
    for (size_t i = 0; i < n; ++i) {
      const Slot& c = m_vecSlots[candidate[i]];
      if (c.hash == 0) {
        found[base + i] = nullptr;
      } else if (c.name == names[base + i]) {
        found[base + i] = &c.md5;
      } else {
        const Slot& s = m_vecSlots[probe(names[base + i], hashes[i])];  // a 64-bit hash collision
        found[base + i] = s.hash == 0 ? nullptr : &s.md5;
      }
    }
  }
}

void ZynMd5Map::set(std::string_view name, std::string_view md5) {
  if ((m_nCount + 1) * 4 > m_vecSlots.size() * 3) grow(m_vecSlots.size() * 2);
  const uint64_t hash = hashOf(name);
  Slot& s = m_vecSlots[probe(name, hash)];
  if (s.hash == 0) {
    s = Slot{hash, keep(name), keep(md5)};
    ++m_nCount;
  } else if (s.md5 != md5) {
    s.md5 = keep(md5);
  }
}

const std::string_view* ZynMd5Map::find(std::string_view name) const {
  if (m_nCount == 0) return nullptr;
  const Slot& s = m_vecSlots[probe(name, hashOf(name))];
  return s.hash == 0 ? nullptr : &s.md5;
}

bool ZynMd5Map::erase(std::string_view name) {
  if (m_nCount == 0) return false;
  const size_t mask = m_vecSlots.size() - 1;
  size_t hole = probe(name, hashOf(name));
  if (m_vecSlots[hole].hash == 0) return false;
  // Backward-shift deletion: move later members of the probe run into the hole, so lookups
  // never need tombstones.
  size_t i = hole;
  while (true) {
    i = (i + 1) & mask;
    const Slot& s = m_vecSlots[i];
    if (s.hash == 0) break;
    const size_t home = static_cast<size_t>(s.hash) & mask;
    // s may fill the hole when its home is not cyclically within (hole, i].
    const bool homeInRange = hole < i ? (home > hole && home <= i) : (home > hole || home <= i);
    if (!homeInRange) {
      m_vecSlots[hole] = s;
      hole = i;
    }
  }
  m_vecSlots[hole] = Slot{0, {}, {}};
  --m_nCount;
  return true;
}

void ZynMd5Map::clear() {
  m_vecSlots.clear();
  m_nCount = 0;
  m_store.clear();
}

//----------------------------------------------------------------------------------------------
// Ordered output
//----------------------------------------------------------------------------------------------
std::vector<ZynMd5Map::Entry> ZynMd5Map::sorted() const {
  std::vector<Entry> out;
  out.reserve(m_nCount);
  for (const Slot& s : m_vecSlots) {
    if (s.hash != 0) out.emplace_back(s.name, s.md5);
  }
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
