#include "engine-ext/richtext/RichTextMarkup.h"

#include "engine-ext/richtext/StringExt.h"

#include <cstring>
#include <unordered_map>

namespace Engine {

namespace {

bool startsWith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

void replaceEntities(std::string& tag) {
  if (tag.find('&') == std::string::npos) return;
  StringExt::StringReplace(tag, "&lt;", "<");
  StringExt::StringReplace(tag, "&gt;", ">");
}

// Attribute words split at "=": key = the first part, value = the others joined by one "=".
void readAttributes(const std::vector<std::string>& words, RTAttributes& out) {
  std::vector<std::string> parts;
  for (size_t i = 1; i < words.size(); ++i) {
    parts.clear();
    StringExt::StringTokenize(words[i], "=", parts);
    if (parts.size() < 2) continue;
    std::string value = parts[1];
    for (size_t k = 2; k < parts.size(); ++k) {
      value += '=';
      value += parts[k];
    }
    out.emplace_back(std::move(parts[0]), std::move(value));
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
  const std::string* input = &text;
  if (text.find("<br>") != std::string::npos) {
    source = text;
    StringExt::StringReplace(source, "<br>", "\n");
    input = &source;
  }
  const std::string& in = *input;

  // Tags are removed as they are met, so everything before the current place is final plain
  // text: the text is copied piece by piece instead of being cut in place.
  std::unordered_map<std::string, size_t> newestByName;
  std::vector<std::string> words;
  std::string tag;
  size_t i = 0;
  while (i < in.size()) {
    size_t lt = in.find('<', i);
    size_t gt = lt == std::string::npos ? std::string::npos : in.find('>', lt + 1);
    if (gt == std::string::npos) {
      plain.append(in, i, std::string::npos);
      break;
    }
    plain.append(in, i, lt - i);
    tag.assign(in, lt, gt - lt + 1);
    i = gt + 1;
    const int32_t position = static_cast<int32_t>(plain.size());
    const bool picture = startsWith(tag, "<img");
    if (startsWith(tag, "<p")) {
      plain += paragraph;
    } else if (picture) {
      plain += ' ';
    }

    if (!picture && startsWith(tag, "</")) {
      std::string name = tag.substr(2, tag.size() - 3);
      auto it = newestByName.find(name);
      if (it != newestByName.end()) {
        MarkupComponent& c = out.components[it->second];
        c.range.length = position - c.range.location;
      }
      continue;
    }
    replaceEntities(tag);
    // A picture tag loses its last two bytes (its "/>"), any other tag its ">".
    std::string inner = picture ? tag.substr(1, tag.size() - 3) : tag.substr(1, tag.size() - 2);
    words.clear();
    StringExt::StringTokenize(inner, " ", words);
    if (words.empty()) continue;
    MarkupComponent c;
    c.tag = words[0];
    c.range = RTRange{position, picture ? 1 : 0};
    readAttributes(words, c.attributes);
    newestByName[c.tag] = out.components.size();
    out.components.push_back(std::move(c));
  }
}

}  // namespace Engine
