#include "engine-ext/richtext/RichTextMarkup.h"

#include "engine-ext/richtext/StringExt.h"

#include <cstring>
#include <string_view>
#include <tuple>

namespace Engine {

namespace {

bool startsWith(std::string_view s, const char* prefix, size_t n) { return s.size() >= n && std::memcmp(s.data(), prefix, n) == 0; }

// The next run of bytes other than `delimiter` at or after `i` (empty at the end); `i` moves past it.
std::string_view nextWord(std::string_view s, char delimiter, size_t& i) {
  while (i < s.size() && s[i] == delimiter) ++i;
  const size_t start = i;
  while (i < s.size() && s[i] != delimiter) ++i;
  return s.substr(start, i - start);
}

// An attribute word split at runs of "=": key = the first part, value = the others joined by one
// "="; false when the word has fewer than two parts.
bool readAttribute(std::string_view word, RTAttributes& out) {
  size_t i = 0;
  const std::string_view key = nextWord(word, '=', i);
  std::string_view rest = word.substr(i);
  while (!rest.empty() && rest.front() == '=') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == '=') rest.remove_suffix(1);
  if (key.empty() || rest.empty()) return false;
  if (std::memchr(rest.data(), '=', rest.size()) == nullptr) {
    out.emplace_back(std::piecewise_construct, std::forward_as_tuple(key.data(), key.size()),
                     std::forward_as_tuple(rest.data(), rest.size()));
    return true;
  }
  std::string value;
  value.reserve(rest.size());
  for (size_t k = 0; k < rest.size(); ++k) {
    // A run of "=" inside the value stands as one.
    if (rest[k] == '=' && rest[k - 1] == '=') continue;
    value += rest[k];
  }
  out.emplace_back(std::string(key.data(), key.size()), std::move(value));
  return true;
}

}  // namespace

bool hasMarkup(const std::string& text) {
  size_t lt = text.find('<');
  if (lt == std::string::npos) return false;
  size_t gt = text.find('>');
  return gt != std::string::npos && gt > lt;
}

namespace {

bool sameName(const std::string& a, std::string_view b) {
  return a.size() == b.size() && (b.empty() || (a[0] == b[0] && std::memcmp(a.data(), b.data(), b.size()) == 0));
}

// The parse of a text without "<br>"; false (and `out` unfinished) as soon as one turns up.
// Tags are removed as they are met, so everything before the current place is final plain text:
// the text is copied piece by piece instead of being cut in place.
bool parseWithoutLineBreakTags(std::string_view in, const std::string& paragraph, MarkupParse& out) {
  std::string& plain = out.plainText;
  // The newest component of each name (names are few: a short list beats hashing).
  std::vector<size_t> newestByName;
  std::string withEntities;
  const char* const base = in.data();
  const size_t n = in.size();
  size_t i = 0;
  while (i < n) {
    // A "<br>" can only stand where a tag ends: any "<" is followed by the first ">" after it.
    const auto* ltAt = static_cast<const char*>(std::memchr(base + i, '<', n - i));
    const auto* gtAt = ltAt ? static_cast<const char*>(std::memchr(ltAt + 1, '>', size_t(base + n - ltAt - 1))) : nullptr;
    if (gtAt == nullptr) {
      plain.append(base + i, n - i);
      break;
    }
    if (gtAt - ltAt >= 3 && gtAt[-3] == '<' && gtAt[-2] == 'b' && gtAt[-1] == 'r') return false;
    const size_t lt = size_t(ltAt - base), gt = size_t(gtAt - base);
    plain.append(base + i, lt - i);
    std::string_view tag = in.substr(lt, gt - lt + 1);
    i = gt + 1;
    const int32_t position = static_cast<int32_t>(plain.size());
    const bool picture = startsWith(tag, "<img", 4);
    if (tag[1] == 'p') {
      plain += paragraph;
    } else if (picture) {
      plain += ' ';
    }

    if (!picture && tag[1] == '/') {
      std::string_view name = tag.substr(2, tag.size() - 3);
      for (size_t index : newestByName) {
        MarkupComponent& c = out.components[index];
        if (sameName(c.tag, name)) {
          c.range.length = position - c.range.location;
          break;
        }
      }
      continue;
    }
    // "&lt;" and "&gt;" inside the tag stand for the brackets.
    if (std::memchr(tag.data(), '&', tag.size()) != nullptr) {
      withEntities.assign(tag);
      StringExt::StringReplace(withEntities, "&lt;", "<");
      StringExt::StringReplace(withEntities, "&gt;", ">");
      tag = withEntities;
    }
    // A picture tag loses its last two bytes (its "/>"), any other tag its ">".
    const std::string_view inner = picture ? tag.substr(1, tag.size() - 3) : tag.substr(1, tag.size() - 2);
    size_t at = 0;
    const std::string_view name = nextWord(inner, ' ', at);
    if (name.empty()) continue;
    MarkupComponent& c = out.components.emplace_back();
    c.tag = std::string(name.data(), name.size());
    c.range = RTRange{position, picture ? 1 : 0};
    for (std::string_view word = nextWord(inner, ' ', at); !word.empty(); word = nextWord(inner, ' ', at)) {
      // Room for two at once: tags mostly have one or two attributes.
      if (c.attributes.capacity() == 0) c.attributes.reserve(2);
      readAttribute(word, c.attributes);
    }
    const size_t newest = out.components.size() - 1;
    bool known = false;
    for (size_t& index : newestByName) {
      if (sameName(out.components[index].tag, c.tag)) {
        index = newest;
        known = true;
        break;
      }
    }
    if (!known) newestByName.push_back(newest);
  }
  return true;
}

}  // namespace

void parseMarkup(const std::string& text, const std::string& paragraph, MarkupParse& out) {
  out.components.clear();
  out.plainText.clear();
  out.plainText.reserve(text.size());
  // Room for a tag every 32 bytes or so before the list has to grow.
  out.components.reserve(text.size() / 32 + 4);
  if (parseWithoutLineBreakTags(text, paragraph, out)) return;
  // "<br>" -> "\n" first. The "\n" cannot join bytes into a new "<br>", so one pass finds them all.
  std::string source = text;
  StringExt::StringReplace(source, "<br>", "\n");
  out.components.clear();
  out.plainText.clear();
  parseWithoutLineBreakTags(source, paragraph, out);
}

}  // namespace Engine
