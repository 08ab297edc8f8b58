// fuzz-libs: engine_ext_richtext
// The rich-text markup parser over arbitrary bytes: every component's range lies inside the plain
// text, and the plain text is never longer than the text with its paragraphs and pictures.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine-ext/richtext/RichTextMarkup.h"
#include "engine-ext/richtext/StringExt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Engine::MarkupParse parse;
  Engine::parseMarkup(text, "\n", parse);
  const int32_t plain = static_cast<int32_t>(parse.plainText.size());
  if (parse.plainText.size() > text.size()) std::abort();
  for (const Engine::MarkupComponent& c : parse.components) {
    if (parse.tagOf(c).empty() || c.range.location < 0 || c.range.location > plain || c.range.length < 0 ||
        c.range.location + c.range.length > plain) {
      std::abort();
    }
  }
  // The cell walk over the plain text never reads past it.
  for (int32_t pos = 0; pos < plain;) {
    char buffer[8];
    int32_t length = sizeof buffer;
    Engine::StringExt::StringGetUTF8Character(parse.plainText, pos, buffer, length);
    if (length <= 0 || pos + length > plain) std::abort();
    pos += length;
  }
  return 0;
}
