// fuzz-libs: game_update
// The updater's manifest readers over arbitrary bytes: the packaged manifest, the
// downloaded-files manifest and the server file list, then the comparison and the written-out
// form, which must read back to the same table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Classes/update/ZynManifest.h"
#include "Classes/update/ZynMd5Map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  ZynMd5Map down, pack;
  std::string version;
  ZynManifest::ReadDownloaded(down, text);
  ZynManifest::ReadPackaged(pack, text, &version);

  size_t listed = 0;
  ZynManifest::ReadServerList(text, [&](std::string_view name, std::string_view md5, int32_t) {
    ++listed;
    const bool upToDate = ZynManifest::IsUpToDate(down, pack, name, md5);
    const std::string_view* got = down.find(name);
    if (got && upToDate != (*got == md5)) abort();
    down.set(name, md5);
    if (!ZynManifest::IsUpToDate(down, pack, name, md5)) abort();
  });

  // The written-out table reads back as the same table.
  const std::string written = down.serialize();
  ZynMd5Map again;
  ZynManifest::ReadDownloaded(again, written);
  if (again.size() != down.size()) abort();
  for (const auto& [name, md5] : down.sorted()) {
    const std::string_view* got = again.find(name);
    if (!got || *got != md5) abort();
  }
  (void)listed;
  return 0;
}
