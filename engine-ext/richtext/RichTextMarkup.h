// The rich-text markup language, parsed by a pure function (no engine state; any thread).
//
// The language: every "<br>" becomes "\n" first. A tag is a "<" and the first ">" after it; every
// tag is taken out of the text. A tag beginning "<p" leaves the paragraph text in its place, one
// beginning "<img" leaves one space (the picture's cell), every other tag leaves nothing. Inside a
// tag "&lt;" and "&gt;" stand for "<" and ">"; the words between the brackets, split at spaces,
// are the tag name and its attributes (key=value, split at runs of "=", values as written, quotes
// kept). An opening tag's component covers nothing until a closing tag "</name>" closes the newest
// component of that name, stretching it to where the closing tag stands; a picture tag (its last
// two bytes, normally "/>", dropped) covers its one space and is never closed. A tag without any
// word makes no component. Ranges are bytes of the finished plain text, where "&lt;" and "&gt;"
// of the text itself are kept as written (the cells show them as one character).
#pragma once

#include "engine-ext/richtext/RTRange.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

using RTAttributes = std::vector<std::pair<std::string, std::string>>;

// A component of a parse: its name and attributes are kept by the parse, all components' one after
// another (read them through MarkupParse::tagOf and attributesOf).
struct MarkupComponent {
  uint32_t tagAt = 0, tagSize = 0;  // bytes of MarkupParse::names
  uint32_t firstAttribute = 0, attributeCount = 0;  // entries of MarkupParse::attributes
  RTRange range;
};

// Some consecutive attributes of a parse.
struct MarkupAttributes {
  const RTAttributes::value_type* first = nullptr;
  size_t count = 0;
  const RTAttributes::value_type* begin() const { return first; }
  const RTAttributes::value_type* end() const { return first + count; }
  size_t size() const { return count; }
  const RTAttributes::value_type& operator[](size_t i) const { return first[i]; }
};

struct MarkupParse {
  std::string plainText;
  std::vector<MarkupComponent> components;  // in the order their opening tags stand
  std::string names;                        // the components' names
  RTAttributes attributes;                  // the components' attributes

  std::string_view tagOf(const MarkupComponent& c) const { return std::string_view(names).substr(c.tagAt, c.tagSize); }
  MarkupAttributes attributesOf(const MarkupComponent& c) const {
    return MarkupAttributes{attributes.data() + c.firstAttribute, c.attributeCount};
  }
};

// Parses `text`; `paragraph` is what a "<p" tag leaves ("\n" for labels). `out` is replaced.
void parseMarkup(const std::string& text, const std::string& paragraph, MarkupParse& out);

// Whether a text label takes the rich-text path: the text has a "<" and its first ">" comes after
// its first "<".
bool hasMarkup(const std::string& text);

}  // namespace Engine
