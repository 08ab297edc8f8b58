// Engine::RichTextLabel: the parse of its text into components, the cells of a rendering and the
// components they carry, and colour values.
#include "engine-ext/richtext/RichTextLabel.h"
#include "engine-ext/richtext/RichTextLabelParts.h"

#include "engine-ext/richtext/RichTextMarkup.h"
#include "engine-ext/richtext/StringExt.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace Engine {

using engine::Color3B;
using engine::Size;
using engine::TextHAlignment;
using engine::TextVAlignment;

// [SECTION] Parse and cells ------------------------------------------------------------------------

void RichTextLabel::extractTextStyle(const std::string& text) {
  MarkupParse parse;
  parseMarkup(text, m_strParagraph, parse);
  m_strPlainText = std::move(parse.plainText);
  auto* components = new engine::ObjectArray();
  components->reserve(parse.components.size());
  for (const MarkupComponent& c : parse.components) {
    // The parse is dropped afterwards: its attributes move into the components.
    auto* component = new RTComponent();
    component->m_strTag.assign(parse.tagOf(c));
    const auto first = parse.attributes.begin() + std::ptrdiff_t(c.firstAttribute);
    component->m_vecAttributes.assign(std::make_move_iterator(first),
                                      std::make_move_iterator(first + std::ptrdiff_t(c.attributeCount)));
    component->m_tRange = c.range;
    components->addObject(component);
    component->release();
  }
  if (m_pComponents) m_pComponents->release();
  m_pComponents = components;
}

void RichTextLabel::initMutableAttributedString(engine::ObjectArray* cells) {
  const std::string& plain = m_strPlainText;
  const int32_t size = static_cast<int32_t>(plain.size());
  std::vector<RTMutableAttributedCell*> made;
  made.reserve(plain.size());
  cells->reserve(cells->count() + plain.size());
  for (int32_t pos = 0; pos < size;) {
    char character[8] = {0};
    int32_t length = 0;
    const char lead = plain[size_t(pos)];
    const bool entity = lead == '&';
    if (static_cast<unsigned char>(lead) < 0x80 && !entity) {
      // One byte: the character itself.
      character[0] = lead;
      length = 1;
    } else if (entity && plain.compare(static_cast<size_t>(pos), 4, "&lt;") == 0) {
      character[0] = '<';
      length = 4;
    } else if (entity && plain.compare(static_cast<size_t>(pos), 4, "&gt;") == 0) {
      character[0] = '>';
      length = 4;
    } else {
      length = sizeof character;
      StringExt::StringGetUTF8Character(plain, pos, character, length);
      if (length <= 0) break;
    }
    auto* cell = new RTMutableAttributedCell();
    cell->setCharacter(character);
    cell->m_tRange = RTRange{pos, length};
    cells->addObject(cell);
    cell->release();
    made.push_back(cell);
    pos += length;
  }
  if (m_pComponents == nullptr || made.empty()) return;
  const size_t cellCount = made.size();
  const engine::ObjectArray& components = *m_pComponents;
  // The cells follow each other in the text: those inside a component are one run of them.
  auto runOf = [&made](const RTRange& cr) {
    const int64_t end = int64_t(cr.location) + cr.length;
    auto first = std::lower_bound(made.begin(), made.end(), cr.location,
                                  [](const RTMutableAttributedCell* cell, int32_t location) {
                                    return cell->m_tRange.location < location;
                                  });
    auto last = std::upper_bound(first, made.end(), end, [](int64_t e, const RTMutableAttributedCell* cell) {
      return e < int64_t(cell->m_tRange.location) + cell->m_tRange.length;
    });
    return std::pair<uint32_t, uint32_t>(static_cast<uint32_t>(first - made.begin()),
                                         static_cast<uint32_t>(last - made.begin()));
  };
  std::vector<uint8_t> held(cellCount, 0);
  // Text nests its components a few deep: every cell takes all that cover it, in the order of the
  // component list. As soon as one cell turns out to be covered by more than
  // kMaxComponentsPerCell, that is undone and the bounded way below is taken (the work until then
  // is bounded by the cells times the bound as well).
  bool deep = false;
  for (engine::Ref* r : components) {
    auto* component = static_cast<RTComponent*>(r);
    if (component->m_tRange.length <= 0) continue;
    const auto [first, last] = runOf(component->m_tRange);
    for (uint32_t i = first; i < last && !deep; ++i) {
      if (held[i] == kMaxComponentsPerCell) {
        deep = true;
      } else {
        ++held[i];
        made[i]->addComponent(component);
      }
    }
    if (deep) break;
  }
  if (!deep) return;
  for (RTMutableAttributedCell* cell : made) {
    if (cell->m_pComponents == nullptr) continue;
    cell->m_pComponents->release();
    cell->m_pComponents = nullptr;
  }
  std::fill(held.begin(), held.end(), uint8_t(0));
  // Each cell gets the newest (innermost) kMaxComponentsPerCell of the components covering it, in
  // the order of the component list; outer ones past that are dropped for that cell. The
  // components are gone through from the newest, and cells that are full already are skipped
  // through "next cell not yet full" links (followed and shortened as in a disjoint-set forest),
  // so the work is bounded by the cells times the bound, however deep the nesting.
  std::vector<uint32_t> nextOpen(cellCount + 1);
  for (size_t i = 0; i <= cellCount; ++i) nextOpen[i] = static_cast<uint32_t>(i);
  auto openFrom = [&nextOpen](uint32_t i) {
    while (nextOpen[i] != i) {
      nextOpen[i] = nextOpen[nextOpen[i]];
      i = nextOpen[i];
    }
    return i;
  };
  std::vector<std::pair<uint32_t, RTComponent*>> given;  // (cell, component), newest components first
  for (size_t k = components.count(); k-- > 0;) {
    auto* component = static_cast<RTComponent*>(components.objectAtIndex(k));
    if (component->m_tRange.length <= 0) continue;
    const auto [first, lastIndex] = runOf(component->m_tRange);
    for (uint32_t i = openFrom(first); i < lastIndex; i = openFrom(i + 1)) {
      given.emplace_back(i, component);
      if (++held[i] == kMaxComponentsPerCell) nextOpen[i] = i + 1;
    }
  }
  if (given.empty()) return;
  // Oldest first within each cell.
  std::vector<uint32_t> start(cellCount + 1, 0);
  for (size_t i = 0; i < cellCount; ++i) start[i + 1] = start[i] + held[i];
  std::vector<RTComponent*> ordered(given.size());
  for (const auto& [cell, component] : given) ordered[start[cell] + --held[cell]] = component;
  for (size_t i = 0; i < cellCount; ++i) {
    for (uint32_t k = start[i]; k < start[i + 1]; ++k) made[i]->addComponent(ordered[k]);
  }
}

Color3B RichTextLabel::applyColor(const std::string& value) const {
  if (!value.empty() && value[0] == '#') {
    uint8_t parts[3] = {0, 0, 0};
    for (int p = 0; p < 3; ++p) {
      // Characters 2-3, 4-5, 6-7, read as hexadecimal digits for as long as they are; whatever the
      // value lacks counts as 0.
      unsigned v = 0;
      for (size_t i = 1 + 2 * size_t(p); i < 3 + 2 * size_t(p) && i < value.size(); ++i) {
        char c = value[i];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) break;
        v = v * 16 + unsigned(d);
      }
      parts[p] = static_cast<uint8_t>(v & 0xFF);
    }
    return Color3B(parts[0], parts[1], parts[2]);
  }
  static const struct {
    const char* name;
    Color3B color;
  } kNames[] = {{"white", {255, 255, 255}}, {"yellow", {255, 255, 0}}, {"blue", {0, 0, 255}},
                {"green", {0, 255, 0}},     {"red", {255, 0, 0}},      {"magenta", {255, 0, 255}},
                {"black", {0, 0, 0}},       {"orange", {255, 127, 0}}, {"gray", {166, 166, 166}}};
  for (const auto& n : kNames) {
    if (value == n.name) return n.color;
  }
  return m_tTextColor;
}

}  // namespace Engine
