// ZynMd5Map: the updater's table of relative file name -> md5 text.
//
// Manifests hold up to a few hundred thousand entries and are read whole at every update, so
// the table keeps the manifest text it was read from and points into it instead of copying
// every name and digest; names added later are copied into storage of the table's own. The
// entries (name and md5 views) sit in one array in the order they came; lookups go through an
// open-addressing hash index of 8-byte slots (part of the name's hash and the entry's place), so
// reading a manifest allocates nothing per entry and the memory a table touches grows with its
// entries, not with the index's spare room. `sorted` gives the entries in ascending byte order
// of their names, the order in which they are written out and walked.
//
// Views returned by `find`/`sorted` stay valid until `clear` or the table's destruction; a
// later `set` of the same name may replace the md5 view.
// Thread safety: none; the updater uses it on the GL thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ZynMd5Map {
 public:
  using Entry = std::pair<std::string_view, std::string_view>;

  ZynMd5Map() = default;
  // Views point into the table's own storage, so a copy would point into the original's.
  ZynMd5Map(const ZynMd5Map&) = delete;
  ZynMd5Map& operator=(const ZynMd5Map&) = delete;
  ZynMd5Map(ZynMd5Map&&) = default;
  ZynMd5Map& operator=(ZynMd5Map&&) = default;

  // Keeps `text` for the table's lifetime and returns a view of the kept bytes; views into it
  // may then be given to `setView`.
  std::string_view adopt(std::string text);
  // Sets name -> md5 with views that point into adopted text (no copy).
  void setView(std::string_view name, std::string_view md5);
  // Sets name -> md5, copying both (the later of two sets of one name wins).
  void set(std::string_view name, std::string_view md5);

  // Sets each entry's name -> md5 (views into adopted text), in order: the same as `setView`
  // per entry, but the index slots are fetched ahead for a whole batch at once.
  void setViews(const Entry* entries, size_t count);

  // The md5 stored for `name`, or nullptr.
  const std::string_view* find(std::string_view name) const;
  // `found[i]` = find(names[i]) for a batch, with the memory of the whole batch fetched ahead.
  void findBatch(const std::string_view* names, size_t count, const std::string_view** found) const;
  // The same with `hashes[i]` = HashOf(names[i]) given (one hash for lookups in several tables).
  void findBatch(const std::string_view* names, const uint64_t* hashes, size_t count,
                 const std::string_view** found) const;
  // The hash the index files `name` under (never 0).
  static uint64_t HashOf(std::string_view name) { return hashOf(name); }
  bool contains(std::string_view name) const { return find(name) != nullptr; }
  bool erase(std::string_view name);

  size_t size() const { return m_vecEntries.size(); }
  bool empty() const { return m_vecEntries.empty(); }
  void clear();
  // Makes room for `entries` names without growing the index again.
  void reserve(size_t entries);

  // All entries in ascending byte order of their names.
  std::vector<Entry> sorted() const;
  // The entries in name order, each as name "\n" md5 "\n" (the downloaded-files manifest).
  std::string serialize() const;

 private:
  // An index slot: the low 32 bits of the name's hash (odd, so never 0) and the entry's place
  // + 1; a tag of 0 marks an empty slot. A slot's home is tag & mask.
  struct Slot {
    uint32_t tag;
    uint32_t place;
  };

  static uint64_t hashOf(std::string_view name);
  static uint32_t tagOf(uint64_t hash) { return static_cast<uint32_t>(hash); }
  // The slot holding `name`, or the empty slot where it would go.
  size_t probe(std::string_view name, uint32_t tag) const;
  void prefetchSlot(uint64_t hash) const;
  void grow(size_t minSlots);
  // Room for one more entry in the index.
  void growForOneMore();
  std::string_view keep(std::string_view bytes);

  std::vector<Slot> m_vecSlots;      // a power of two in size, at most 3/4 full
  std::vector<Entry> m_vecEntries;  // in the order they came; erase moves the last into the gap
  // Texts and copied strings the views point into; a deque never moves its elements.
  std::deque<std::string> m_store;
};
