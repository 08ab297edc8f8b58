// fuzz-libs: engine_platform
// fuzz-runs: 80000
// The key-value store's file. Read: any byte string is a store or is refused with a reason.
// Write then read: what a store holds reads back exactly, from the values a read gave and from
// any keys and values a script can set (the input cut at its NUL bytes into key, value, ...).
#include "engine/platform/UserDefault.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

namespace {

using Values = std::map<std::string, std::string>;

void expectRoundTrip(const Values& values) {
  const std::string text = engine::UserDefault::storeXml(values);
  Values back;
  std::string error;
  if (!engine::UserDefault::parseStoreXml(text.data(), text.size(), back, &error)) abort();
  if (back != values) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  Values read;
  std::string error;
  if (engine::UserDefault::parseStoreXml(text, size, read, &error)) {
    // Keys and values are C texts in the store: what a read gives past a NUL is not kept.
    Values kept;
    for (const auto& kv : read) kept[kv.first.c_str()] = kv.second.c_str();
    expectRoundTrip(kept);
  } else if (error.empty() || !read.empty()) {
    abort();
  }

  Values set;
  std::string key;
  bool haveKey = false;
  size_t start = 0;
  for (size_t i = 0; i <= size; ++i) {
    if (i < size && data[i] != 0) continue;
    std::string piece(text + start, i - start);
    if (haveKey) set[key] = piece;
    else key = piece;
    haveKey = !haveKey;
    start = i + 1;
  }
  expectRoundTrip(set);
  return 0;
}
