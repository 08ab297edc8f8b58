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

#include <string>
#include <utility>
#include <vector>

namespace Engine {

using RTAttributes = std::vector<std::pair<std::string, std::string>>;

struct MarkupComponent {
  std::string tag;
  RTAttributes attributes;
  RTRange range;
};

struct MarkupParse {
  std::string plainText;
  std::vector<MarkupComponent> components;  // in the order their opening tags stand
};

// Parses `text`; `paragraph` is what a "<p" tag leaves ("\n" for labels). `out` is replaced.
void parseMarkup(const std::string& text, const std::string& paragraph, MarkupParse& out);

// Whether a text label takes the rich-text path: the text has a "<" and its first ">" comes after
// its first "<".
bool hasMarkup(const std::string& text);

}  // namespace Engine
