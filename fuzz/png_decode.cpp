// fuzz-libs: engine_renderer
// fuzz-runs: 150000
// Pictures come from the game server (notice pictures, downloaded resources). Any byte string
// must decode into a picture of the size its header gives, or fail with a reason and nothing
// decoded, without reading out of bounds and without taking memory its data does not justify.
#include "engine/renderer/Image.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool premultiply : {true, false}) {
    engine::ImageData out;
    std::string error;
    if (engine::decodePng(data, size, out, &error, premultiply)) {
      if (out.width <= 0 || out.height <= 0 || out.width > engine::kMaxImageDimension ||
          out.height > engine::kMaxImageDimension)
        abort();
      if (out.pixels.size() != size_t(out.width) * size_t(out.height) * size_t(out.bytesPerPixel())) abort();
      if (out.premultipliedAlpha != (premultiply && out.hasAlpha)) abort();
    } else {
      if (error.empty() || !out.pixels.empty() || out.width != 0 || out.height != 0) abort();
    }
  }
  return 0;
}
