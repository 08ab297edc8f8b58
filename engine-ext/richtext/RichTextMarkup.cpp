#include "engine-ext/richtext/RichTextMarkup.h"

#include "engine-ext/richtext/StringExt.h"

#include <cstring>
#include <string_view>

namespace Engine {

namespace {

bool startsWith(std::string_view s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

// The words of a tag's inner text (split at spaces), as views into it.
void splitWords(std::string_view inner, char delimiter, std::vector<std::string_view>& out) {
  out.clear();
  size_t i = 0;
  while (i < inner.size()) {
    while (i < inner.size() && inner[i] == delimiter) ++i;
    size_t start = i;
    while (i < inner.size() && inner[i] != delimiter) ++i;
    if (i > start) out.push_back(inner.substr(start, i - start));
  }
}

// Attribute words split at "=": key = the first part, value = the others joined by one "=".
void readAttributes(const std::vector<std::string_view>& words, std::vector<std::string_view>& parts,
                    RTAttributes& out) {
  for (size_t i = 1; i < words.size(); ++i) {
    splitWords(words[i], '=', parts);
    if (parts.size() < 2) continue;
    std::string value(parts[1]);
    for (size_t k = 2; k < parts.size(); ++k) {
      value += '=';
      value.append(parts[k]);
    }
    out.emplace_back(std::string(parts[0]), std::move(value));
  }
}

}  // namespace

bool hasMarkup(const std::string& text) {
  size_t lt = text.find('<');
  if (lt == std::string::npos) return false;
  size_t gt = text.find('>');
  return gt != std::string::npos && gt > lt;
}

void parseMarkup(const std::string& text, const std::string& paragraph, MarkupParse& out) {
  out.components.clear();
  std::string& plain = out.plainText;
  plain.clear();
  plain.reserve(text.size());

  // "<br>" -> "\n" first. The "\n" cannot join bytes into a new "<br>", so one pass finds them all.
  std::string source;
  std::string_view in = text;
  if (text.find("<br>") != std::string::npos) {
    source = text;
    StringExt::StringReplace(source, "<br>", "\n");
    in = source;
  }

  // Tags are removed as they are met, so everything before the current place is final plain
  // text: the text is copied piece by piece instead of being cut in place. The newest component
  // of each name is remembered (names are few: a short list beats hashing).
  std::vector<size_t> newestByName;  // indices of the newest component of each name
  std::vector<std::string_view> words, parts;
  std::string withEntities;
  size_t i = 0;
  while (i < in.size()) {
    size_t lt = in.find('<', i);
    size_t gt = lt == std::string_view::npos ? std::string_view::npos : in.find('>', lt + 1);
    if (gt == std::string_view::npos) {
      plain.append(in.substr(i));
      break;
    }
    plain.append(in.substr(i, lt - i));
    std::string_view tag = in.substr(lt, gt - lt + 1);
    i = gt + 1;
    const int32_t position = static_cast<int32_t>(plain.size());
    const bool picture = startsWith(tag, "<img");
    if (startsWith(tag, "<p")) {
      plain += paragraph;
    } else if (picture) {
      plain += ' ';
    }

    if (!picture && startsWith(tag, "</")) {
      std::string_view name = tag.substr(2, tag.size() - 3);
      for (size_t index : newestByName) {
        MarkupComponent& c = out.components[index];
        if (c.tag == name) {
          c.range.length = position - c.range.location;
          break;
        }
      }
      continue;
    }
    // "&lt;" and "&gt;" inside the tag stand for the brackets.
    if (tag.find('&') != std::string_view::npos) {
      withEntities.assign(tag);
      StringExt::StringReplace(withEntities, "&lt;", "<");
      StringExt::StringReplace(withEntities, "&gt;", ">");
      tag = withEntities;
    }
    // A picture tag loses its last two bytes (its "/>"), any other tag its ">".
    std::string_view inner = picture ? tag.substr(1, tag.size() - 3) : tag.substr(1, tag.size() - 2);
    splitWords(inner, ' ', words);
    if (words.empty()) continue;
    MarkupComponent c;
    c.tag.assign(words[0]);
    c.range = RTRange{position, picture ? 1 : 0};
    readAttributes(words, parts, c.attributes);
    out.components.push_back(std::move(c));
    const size_t newest = out.components.size() - 1;
    bool known = false;
    for (size_t& index : newestByName) {
      if (out.components[index].tag == out.components[newest].tag) {
        index = newest;
        known = true;
        break;
      }
    }
    if (!known) newestByName.push_back(newest);
  }
}

}  // namespace Engine
