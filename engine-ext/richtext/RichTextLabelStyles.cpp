// Engine::RichTextLabel: the styles that give each cell its node (characters, underlines, links,
// pictures) and the layout of the nodes in lines.
#include "engine-ext/richtext/RichTextLabel.h"
#include "engine-ext/richtext/RichTextLabelParts.h"

#include "engine-ext/richtext/RTUnderline.h"
#include "engine-ext/richtext/StringExt.h"
#include "engine/2d/MenuItem.h"
#include "engine/2d/Sprite.h"
#include "engine/renderer/Font.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/script/ScriptConversions.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Engine {

using engine::Color3B;
using engine::Size;
using engine::TextHAlignment;
using engine::TextVAlignment;

namespace {

using rich_text_detail::clampValue;
using rich_text_detail::contentScale;
using rich_text_detail::LinkAddress;

// The styled tags, told apart without a string compare per cell.
enum class Tag { Other, Image, Font, Link, Underline };
// The length picks the candidate first, so at most four characters are compared. The match is
// exact and case-sensitive: "font" gives Font, while "Font" and "fonts" give Other.
Tag tagOf(const std::string& t) {
  switch (t.size()) {
    case 1: return t[0] == 'a' ? Tag::Link : t[0] == 'u' ? Tag::Underline : Tag::Other;
    case 3: return t[0] == 'i' && t[1] == 'm' && t[2] == 'g' ? Tag::Image : Tag::Other;
    case 4: return t[0] == 'f' && t[1] == 'o' && t[2] == 'n' && t[3] == 't' ? Tag::Font : Tag::Other;
    default: return Tag::Other;
  }
}

// Every double quote goes, inner ones too, so that "12" written in quotes reaches atoi as bare
// digits; with the quote left in front, atoi would return 0.
std::string withoutQuotes(const std::string& v) {
  std::string r;
  r.reserve(v.size());
  for (char c : v) {
    if (c != '"') r += c;
  }
  return r;
}

// The largest picture side in points that still fits a texture.
float maxSideInPoints() {
  // A reported size of zero or less falls back to 16384 pixels. Dividing by the content scale
  // turns pixels into points: 4096 pixels at scale 2 allow 2048 points.
  int maxSize = engine::gl::getMaxTextureSize();
  return (maxSize > 0 ? static_cast<float>(maxSize) : 16384.0f) / contentScale();
}

// Whether `bytes` are exactly one well-formed UTF-8 character, by the binding layer's rule (the
// one script strings are made with), so that a cell draws its character or one U+FFFD.
bool isOneCharacter(const char* bytes) {
  const size_t n = std::strlen(bytes);
  return n > 0 && engine::jsb::utf8CharacterLength(bytes, n) == n;
}

// What a cell shows: its character, or U+FFFD when its bytes are not one character.
std::string cellText(const RTMutableAttributedCell* cell) {
  const char* c = cell->m_szCharacter;
  // Shortcut for a single ASCII byte, without the UTF-8 check. The test of c[0] comes first, so
  // c[1] is read only when the string is not empty; an empty cell falls through and ends as
  // U+FFFD.
  if (c[0] > 0 && static_cast<unsigned char>(c[0]) < 0x80 && c[1] == 0) return std::string(1, c[0]);
  if (std::strcmp(cell->m_szCharacter, "\n") == 0 || isOneCharacter(cell->m_szCharacter)) return cell->m_szCharacter;
  return "\xEF\xBF\xBD";
}

}  // namespace

// Needs every entry of `cells` to be an RTMutableAttributedCell, as the cast is unchecked.
// Components are applied in list order, and each font or underline component builds a new sprite
// from the label's defaults plus its own attributes, so attributes of several components are not
// merged.
void RichTextLabel::applyStyle(engine::ObjectArray* cells) {
  for (engine::Ref* r : *cells) {
    auto* cell = static_cast<RTMutableAttributedCell*>(r);
    if (cell->m_pComponents == nullptr || cell->m_pComponents->empty()) {
      applyDefaultStyle(cell);
      continue;
    }
    RTComponent* image = nullptr;
    for (engine::Ref* c : *cell->m_pComponents) {
      auto* component = static_cast<RTComponent*>(c);
      if (tagOf(component->m_strTag) == Tag::Image) {
        // The first picture component decides the whole cell: its other components, links
        // included, are then not applied.
        image = component;
        break;
      }
    }
    if (image) {
      applyImageStyle(image->m_vecAttributes, cell);
    } else {
      for (engine::Ref* c : *cell->m_pComponents) {
        auto* component = static_cast<RTComponent*>(c);
        switch (tagOf(component->m_strTag)) {
          case Tag::Font: applyFontStyle(component->m_vecAttributes, cell); break;
          case Tag::Link: applyLinkStyle(component->m_vecAttributes, cell); break;
          case Tag::Underline:
            // The font step comes first because the underline is attached to the node it makes.
            // Both read the same attributes, so "color" tints the text as well as the line.
            applyFontStyle(component->m_vecAttributes, cell);
            applyUnderlineStyle(component->m_vecAttributes, cell);
            break;
          default: break;
        }
      }
    }
    // Only tags without a style, or a picture without a file: the default style, so every
    // character is drawn.
    if (cell->m_pNode == nullptr) applyDefaultStyle(cell);
  }
}

void RichTextLabel::applyDefaultStyle(RTMutableAttributedCell* cell) {
  int32_t glyphSprite = -1;
  engine::Sprite* sprite = textSprite(cellText(cell), m_strFontName, m_fFontSize, m_tTextColor, &glyphSprite);
  // A cell without a text sprite still gets an empty node, because updateFrame skips cells whose
  // node is null and a line break there would be lost.
  if (sprite == nullptr) sprite = engine::Sprite::create();
  sprite->setAnchorPoint(engine::Vec2(0, 0));
  // A node without height would add nothing to its line in updateFrame, and a line of only such
  // nodes would collapse, so it takes the label's font size as height.
  if (sprite->getContentSize().height == 0) sprite->setContentSize(Size(sprite->getContentSize().width, m_fFontSize));
  cell->setNode(sprite);
  cell->m_nGlyphSprite = glyphSprite;
}

void RichTextLabel::applyFontStyle(const RTAttributes& attributes, RTMutableAttributedCell* cell) {
  // The cells of one component follow each other: its attributes are read once for all of them
  // (while rendering; the label's defaults do not change meanwhile).
  FontStyle& style = m_tFontStyle;
  // The address of the attribute list is the cache key. It is trusted only while rendering;
  // outside of it the list is read again on every call.
  if (!m_bRendering || style.attributes != &attributes) {
    // The font name changes in place: the previous character's font is no longer known by it.
    m_pLastFontName = nullptr;
    style.font = m_strFontName;
    style.size = m_fFontSize;
    style.color = m_tTextColor;
    const float maxSize = engine::kMaxFontPixelSize / contentScale();
    // If an attribute is repeated, the last one wins; attributes that are not given keep the
    // label's defaults set above.
    for (const auto& a : attributes) {
      if (a.first == "color") {
        style.color = applyColor(withoutQuotes(a.second));
      } else if (a.first == "size") {
        // Text that is not a number reads as 0 and is raised to 1. The upper bound is the pixel
        // limit in points, so the size stays within the limit after scaling.
        style.size = clampValue(static_cast<float>(std::atoi(withoutQuotes(a.second).c_str())), 1.0f, maxSize);
      } else if (a.first == "face") {
        style.font = withoutQuotes(a.second);
      }
    }
    style.attributes = m_bRendering ? &attributes : nullptr;
  }
  int32_t glyphSprite = -1;
  engine::Sprite* sprite = textSprite(cellText(cell), style.font, style.size, style.color, &glyphSprite);
  if (sprite == nullptr) sprite = engine::Sprite::create();
  sprite->setAnchorPoint(engine::Vec2(0, 0));
  if (sprite->getContentSize().height == 0) sprite->setContentSize(Size(sprite->getContentSize().width, m_fFontSize));
  cell->setNode(sprite);
  cell->m_nGlyphSprite = glyphSprite;
}

void RichTextLabel::applyLinkStyle(const RTAttributes& attributes, RTMutableAttributedCell* cell) {
  // The address belongs to the component: the items of its cells share one copy of it.
  if (!m_bRendering || m_pLinkAttributes != &attributes || m_pLinkAddress == nullptr) {
    // Without an "href" the address stays empty and the cell still becomes a link. Quotes are kept
    // here, since handleLinkTouch strips them when the link is tapped.
    std::string address;
    for (const auto& a : attributes) {
      if (a.first == "href") address = a.second;
    }
    if (m_pLinkAddress) m_pLinkAddress->release();
    // The new object's first reference belongs to m_pLinkAddress, which is why the previous
    // address is released before the pointer is overwritten.
    m_pLinkAddress = new LinkAddress(std::move(address));
    m_pLinkAttributes = m_bRendering ? &attributes : nullptr;
  }
  // A node made by an earlier font or underline component is kept, so the link adds only its menu
  // item. The item has no place or size until updateFrame copies them from the node.
  if (cell->m_pNode == nullptr) applyDefaultStyle(cell);
  engine::MenuItem* item = engine::MenuItem::create(this, menu_selector(RichTextLabel::handleLinkTouch));
  item->setUserObject(m_pLinkAddress);
  if (!m_bRendering) {
    // Outside rendering nothing is shared with a next cell, so the label gives up its reference
    // here. This has to follow setUserObject, which leaves the item holding the address.
    m_pLinkAddress->release();
    m_pLinkAddress = nullptr;
  }
  cell->setLinkItem(item);
}

void RichTextLabel::applyUnderlineStyle(const RTAttributes& attributes, RTMutableAttributedCell* cell) {
  if (cell->m_pNode == nullptr) return;
  UnderlineStyle& style = m_tUnderlineStyle;
  if (!m_bRendering || style.attributes != &attributes) {
    style.color = m_tTextColor;
    style.lines = 1;
    for (const auto& a : attributes) {
      // No "line" attribute means one line; "0" or text that is not a number means none.
      if (a.first == "line") {
        style.lines =
            clampValue(std::atoi(withoutQuotes(a.second).c_str()), 0, static_cast<int>(RTUnderline::kMaxLines));
      } else if (a.first == "color") {
        style.color = applyColor(withoutQuotes(a.second));
      }
    }
    style.attributes = m_bRendering ? &attributes : nullptr;
  }
  const Color3B color = style.color;
  const int lines = style.lines;
  auto* underline = new RTUnderline();
  underline->setAnchorPoint(engine::Vec2(0, 0));
  underline->setPosition(0, 0);
  // The width is cut to whole points, 12.7 becoming 12. The max keeps a negative width away from
  // the unsigned conversion, whose result would be undefined.
  underline->setLength(static_cast<uint32_t>(std::max(0.0f, cell->m_pNode->getContentSize().width)));
  underline->setLineNumber(static_cast<uint32_t>(lines));
  underline->setColor(color);
  cell->m_pNode->addChild(underline);
  // Drops the reference from `new`, leaving the parent node as the owner.
  underline->release();
}

void RichTextLabel::applyImageStyle(const RTAttributes& attributes, RTMutableAttributedCell* cell) {
  std::string file;
  float width = 0, height = 0;
  const float maxSide = maxSideInPoints();
  for (const auto& a : attributes) {
    if (a.first == "src") {
      file = withoutQuotes(a.second);
    } else if (a.first == "width") {
      // Zero, also the result for text that is not a number, means "not given" and keeps the
      // picture's own size on that axis.
      width = clampValue(static_cast<float>(std::atoi(withoutQuotes(a.second).c_str())), 0.0f, maxSide);
    } else if (a.first == "height") {
      height = clampValue(static_cast<float>(std::atoi(withoutQuotes(a.second).c_str())), 0.0f, maxSide);
    }
  }
  // Returning without a node, here or when the sprite cannot be made, lets applyStyle fall back to
  // the default style.
  if (file.empty()) return;
  engine::Sprite* sprite = engine::Sprite::create(file);
  if (sprite == nullptr) return;
  sprite->setAnchorPoint(engine::Vec2(0, 0));
  const Size s = sprite->getContentSize();
  // Each axis is scaled alone, so the proportions change if only one is given: a 64 by 64 picture
  // with width 32 gets scales 0.5 and 1. The zero tests also prevent a division by zero.
  sprite->setScaleX(width == 0 || s.width == 0 ? 1.0f : width / s.width);
  sprite->setScaleY(height == 0 || s.height == 0 ? 1.0f : height / s.height);
  if (s.height == 0) sprite->setContentSize(Size(s.width, m_fFontSize));
  cell->setNode(sprite);
}

// [SECTION] Layout -----------------------------------------------------------------------------------

Size RichTextLabel::updateFrame(engine::ObjectArray* cells) {
  struct LineSize {
    float width, height;
  };
  // Two passes over the same cells: the first records the size of each line, the second places the
  // nodes. Alignment needs the widths and the total height before the first node can be placed.
  std::vector<LineSize> lines;
  const float maxWidth = m_tDimensions.width > 0 ? m_tDimensions.width : FLT_MAX;
  float lineWidth = 0, lineHeight = 0, widest = 0, total = 0;
  // Pictures are sized by their scale while their content size stays as loaded, so the scale has
  // to be counted in.
  auto cellSize = [](RTMutableAttributedCell* cell) {
    engine::Node* n = cell->m_pNode;
    return Size(n->getContentSize().width * n->getScaleX(), n->getContentSize().height * n->getScaleY());
  };
  for (engine::Ref* r : *cells) {
    auto* cell = static_cast<RTMutableAttributedCell*>(r);
    if (cell->m_pNode == nullptr) continue;
    Size s = cellSize(cell);
    // The cell that breaks the line opens the next one. With a limit of 100, a line at 90 and a
    // cell of 20, the line is recorded as 90 wide and the new one starts at 20. A first cell wider
    // than the limit records an empty line before it, and the placing pass steps over that line in
    // the same way.
    if (std::strcmp(cell->m_szCharacter, "\n") == 0 || lineWidth + s.width > maxWidth) {
      lines.push_back({lineWidth, lineHeight});
      widest = std::max(widest, lineWidth);
      total += lineHeight;
      lineWidth = s.width;
      lineHeight = s.height;
    } else {
      lineWidth += s.width;
      lineHeight = std::max(lineHeight, s.height);
    }
  }
  // The last line has no break after it and is recorded here. Without cells `lines` stays empty,
  // and the return below protects the access to lines[0].
  if (lineHeight > 0) {
    lines.push_back({lineWidth, lineHeight});
    widest = std::max(widest, lineWidth);
    total += lineHeight;
  }
  // A dimension of zero or less means "fit the text": the widest line or the sum of the line
  // heights is used and returned.
  const float W = m_tDimensions.width > 0 ? m_tDimensions.width : widest;
  const float H = m_tDimensions.height > 0 ? m_tDimensions.height : total;
  if (lines.empty()) return Size(W, H);

  auto xStart = [&](const LineSize& l) {
    switch (m_eHAlignment) {
      case TextHAlignment::CENTER: return (W - l.width) * 0.5f;
      case TextHAlignment::RIGHT: return W - l.width;
      default: return 0.0f;
    }
  };
  size_t index = 0;
  float y = 0;
  // `y` is the offset of the current line's top from the top of the box, negative going down. For
  // a box of 100 and 40 of text, centering starts at -30 and bottom alignment at -60.
  if (m_eVAlignment == TextVAlignment::CENTER) y = (total - H) * 0.5f;
  else if (m_eVAlignment == TextVAlignment::BOTTOM) y = total - H;
  float x = xStart(lines[0]);
  for (engine::Ref* r : *cells) {
    auto* cell = static_cast<RTMutableAttributedCell*>(r);
    engine::Node* node = cell->m_pNode;
    if (node == nullptr) continue;
    // The current line's top is already below the box. Since `y` no longer changes after this, the
    // remaining cells are hidden as well.
    if (H + y < 0) {
      node->setVisible(false);
      continue;
    }
    Size s = cellSize(cell);
    if (std::strcmp(cell->m_szCharacter, "\n") != 0 && x + s.width <= W) {
      // Nodes have their anchor at the lower left, so those of different heights share the line's
      // bottom edge. With H 100, `y` -20 and a line height of 30, that edge is at 50.
      node->setPosition(x, H + y - lines[index].height);
    } else {
      // The next recorded line; rounding may break where the measuring did not, but never past
      // the lines it recorded.
      y -= lines[index].height;
      if (index + 1 < lines.size()) ++index;
      x = xStart(lines[index]);
      node->setPosition(x, H + y - lines[index].height);
    }
    x += s.width;
    if (engine::MenuItem* item = cell->m_pLinkItem) {
      // The link item takes over the node's rectangle, so the area that can be tapped follows the
      // character wherever the layout puts it.
      item->setPosition(node->getPosition());
      item->setAnchorPoint(node->getAnchorPoint());
      item->setContentSize(node->getContentSize());
    }
  }
  return Size(W, H);
}

}  // namespace Engine
