#include "Classes/update/ZynManifest.h"

#include <limits>

namespace {

// Entries in a manifest of this many bytes, roughly (a name, a digest and a size per line).
size_t estimateEntries(size_t bytes) { return bytes / 48 + 1; }

}  // namespace

// Entries go into the table a batch at a time (see ZynMd5Map::setViews).
constexpr size_t kBatch = 64;

namespace {

// Reads the entries left in `reader` into `map`: "name md5 size" triples when kWithSize (the
// size is skipped), else "name md5" pairs; stops at the first incomplete one. Answers how many.
template <bool kWithSize>
size_t readEntries(ZynMd5Map& map, ZynManifest::TokenReader& reader) {
  std::string_view name, md5, size;
  ZynMd5Map::Entry batch[kBatch];
  size_t n = 0, pending = 0;
  while (reader.next(name) && reader.next(md5) && (!kWithSize || reader.next(size))) {
    batch[pending++] = {name, md5};
    if (pending == kBatch) {
      map.setViews(batch, pending);
      pending = 0;
    }
    ++n;
  }
  map.setViews(batch, pending);
  return n;
}

}  // namespace

size_t ZynManifest::ReadPackaged(ZynMd5Map& map, std::string text, std::string* version) {
  const std::string_view kept = map.adopt(std::move(text));
  TokenReader reader(kept);
  std::string_view first;
  if (!reader.next(first)) return 0;
  if (version) version->assign(first);
  map.reserve(map.size() + estimateEntries(kept.size()));
  return readEntries<true>(map, reader);
}

size_t ZynManifest::ReadDownloaded(ZynMd5Map& map, std::string text) {
  const std::string_view kept = map.adopt(std::move(text));
  TokenReader reader(kept);
  map.reserve(map.size() + estimateEntries(kept.size()));
  return readEntries<false>(map, reader);
}

size_t ZynManifest::CollectOutdated(
    const ZynMd5Map& down, const ZynMd5Map& pack, std::string_view text,
    const std::function<void(std::string_view, std::string_view, int32_t)>& fn) {
  TokenReader reader(text);
  std::string_view first;
  if (!reader.next(first)) return 0;
  std::string_view names[kBatch], md5s[kBatch];
  int32_t sizes[kBatch];
  uint64_t hashes[kBatch];
  const std::string_view* inDown[kBatch];
  const std::string_view* inPack[kBatch];
  size_t total = 0;
  bool more = true;
  while (more) {
    size_t n = 0;
    std::string_view size;
    while (n < kBatch && (more = reader.next(names[n]) && reader.next(md5s[n]) && reader.next(size))) {
      sizes[n] = ParseSize(size);
      ++n;
    }
    if (n == 0) break;
    // One hash per name for both tables.
    for (size_t i = 0; i < n; ++i) hashes[i] = ZynMd5Map::HashOf(names[i]);
    down.findBatch(names, hashes, n, inDown);
    pack.findBatch(names, hashes, n, inPack);
    for (size_t i = 0; i < n; ++i) {
      // the rule of IsUpToDate: a downloaded entry decides alone
      const bool upToDate = inDown[i] ? *inDown[i] == md5s[i] : (inPack[i] && *inPack[i] == md5s[i]);
      if (!upToDate) fn(names[i], md5s[i], sizes[i]);
    }
    total += n;
  }
  return total;
}

bool ZynManifest::IsUpToDate(const ZynMd5Map& down, const ZynMd5Map& pack,
                             std::string_view name, std::string_view md5) {
  if (const std::string_view* got = down.find(name)) return *got == md5;
  const std::string_view* packed = pack.find(name);
  return packed && *packed == md5;
}

int32_t ZynManifest::ParseSize(std::string_view token) {
  size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
    negative = token[i] == '-';
    ++i;
  }
  int64_t value = 0;
  constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
    value = value * 10 + (token[i] - '0');
    if (value > kLimit) value = kLimit;  // saturate; further digits change nothing
  }
  if (negative) return static_cast<int32_t>(-value);  // -2^31 fits
  return value >= kLimit ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(value);
}
