// fuzz-libs: engine_renderer
// The picture decoder over arbitrary bytes: PNG or JPEG by content, never a crash, never a
// picture whose size and buffer disagree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/renderer/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::ImageData image;
  std::string error;
  bool ok = engine::decodeImage(data, size, image, &error);
  if (ok) {
    if (image.width <= 0 || image.height <= 0 || image.width > engine::kMaxImageDimension ||
        image.height > engine::kMaxImageDimension ||
        image.pixels.size() != size_t(image.width) * size_t(image.height) * size_t(image.bytesPerPixel())) {
      std::abort();
    }
  } else if (error.empty() || !image.pixels.empty()) {
    std::abort();
  }
  return 0;
}
