// fuzz-libs: game_skeleton
//
// Skeleton files arrive with the package or through downloads. Any byte string must parse or be
// refused without reading out of bounds, allocating beyond the input's size or leaving records
// in the caller's configuration on failure.
#include "Classes/skeleton/VexaReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  _VexaSkeletonConfig config;
  config.symbols.push_back(_SymbolInfo{7, 7, 7, {}});
  const bool ok = VexaReader::readConfigFromMemory(data, size, config);
  if (!ok) {
    if (config.symbols.size() != 1 || !config.actions.empty()) std::abort();
    return 0;
  }
  // The format's invariant: every track holds exactly the action's frame count.
  size_t frames = 0;
  for (const _ActionInfo& action : config.actions)
    for (const _PartInfo& part : action.parts) {
      if (part.frames.size() != action.frameCount) std::abort();
      frames += part.frames.size();
    }
  // Every record came from bytes of the input.
  if ((config.symbols.size() - 1) * 11 + frames * 30 > size) std::abort();
  return 0;
}
