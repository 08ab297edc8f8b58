// Engine::RichTextLabel: creation, settings, and the steps of a rendering (cells, styles, layout,
// the characters' pictures, the one picture of the text).
#include "engine-ext/richtext/RichTextLabel.h"
#include "engine-ext/richtext/RichTextLabelParts.h"

#include "engine/2d/Menu.h"
#include "engine/2d/RenderTexture.h"
#include "engine/2d/Sprite.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/renderer/Font.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/GLView.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/Texture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Engine {

using engine::Color3B;
using engine::Size;
using engine::TextHAlignment;
using engine::TextVAlignment;

namespace {

// Matches the signature setMarkupLabelMaker takes, so a text label can build this class through
// the MarkupLabel interface alone. The result is autoreleased, or null when initialisation fails.
engine::MarkupLabel* makeForTextLabel(const std::string& text, const Size& dimensions, TextHAlignment alignment,
                                      const std::string& fontName, float fontSize, const Color3B& color) {
  return RichTextLabel::create(text, dimensions, alignment, fontName, fontSize, color);
}

// The constant exists for the left side of the comma: registering the maker while static objects
// are initialised. The value itself is just true.
[[maybe_unused]] const bool kMarkupInstalled = (engine::TextLabel::setMarkupLabelMaker(&makeForTextLabel), true);

}  // namespace

using rich_text_detail::clampValue;
using rich_text_detail::contentScale;

// [SECTION] Creation and settings ------------------------------------------------------------------

RichTextLabel* RichTextLabel::create(const std::string& text, const std::string& fontName, float fontSize,
                                     const Color3B& color) {
  // A zero box means no wrapping and a height that follows the number of lines.
  return create(text, Size::ZERO, TextHAlignment::LEFT, fontName, fontSize, color);
}

RichTextLabel* RichTextLabel::create(const std::string& text, const Size& dimensions, TextHAlignment alignment,
                                     const std::string& fontName, float fontSize, const Color3B& color) {
  // The new object starts with one reference. It is given back at once when initialisation fails,
  // otherwise handed to the autorelease pool, so a caller that keeps the label must retain it or
  // add it to a parent.
  auto* label = new RichTextLabel();
  if (!label->initWithString(text, dimensions, alignment, fontName, fontSize, color)) {
    label->release();
    return nullptr;
  }
  label->autorelease();
  return label;
}

// The link address and the atlas textures are held only during a rendering, and finish() in
// render() drops them. The menu and the components last as long as the label. The sprite is a
// child, so it is not released here.
RichTextLabel::~RichTextLabel() {
  if (m_pLinkAddress) m_pLinkAddress->release();
  for (GlyphPicture& g : m_vecGlyphs) {
    if (g.texture) g.texture->release();
  }
  if (m_pLinkMenu) m_pLinkMenu->release();
  if (m_pComponents) m_pComponents->release();
}

bool RichTextLabel::initWithString(const std::string& text, const std::string& fontName, float fontSize,
                                   const Color3B& color) {
  return initWithString(text, Size::ZERO, TextHAlignment::LEFT, fontName, fontSize, color);
}

bool RichTextLabel::initWithString(const std::string& text, const Size& dimensions, TextHAlignment alignment,
                                   const std::string& fontName, float fontSize, const Color3B& color) {
  if (!Layer::init()) return false;
  ignoreAnchorPointForPosition(false);
  setAnchorPoint(engine::Vec2(0.5f, 0.5f));
  // Negative sides become 0, which the layout reads as "no limit" on that side.
  m_tDimensions = Size(std::max(0.0f, dimensions.width), std::max(0.0f, dimensions.height));
  m_eHAlignment = alignment;
  m_eVAlignment = TextVAlignment::TOP;
  m_strFontName = fontName;
  // Kept in the range the "size" attribute is kept in, so that both draw alike.
  m_fFontSize = clampValue(fontSize, 1.0f, engine::kMaxFontPixelSize / contentScale());
  m_tTextColor = color;
  m_pDelegate = nullptr;
  // Has to be set before setText, because the parse receives it.
  m_strParagraph = "\n";
  // Comes last because it parses and renders at once with the settings stored above. A rendering
  // that fails does not make initialisation fail.
  setText(text);
  return true;
}

engine::Texture* RichTextLabel::getTexture() { return m_pSprite ? m_pSprite->getTexture() : nullptr; }

void RichTextLabel::setText(const std::string& text) {
  if (text.empty()) {
    // Cleared before the call because renderEmpty decides by m_strText: empty means no sprite at
    // all, anything else is drawn as it stands.
    m_strText.clear();
    renderEmpty();
    return;
  }
  // The same text again keeps its picture (it is not shown as written instead).
  if (text == m_strText) return;
  // Stored before rendering: if the parse leaves no characters, render() falls back to
  // renderEmpty, which draws this string.
  m_strText = text;
  extractTextStyle(text);
  render();
}

void RichTextLabel::setTextColor(const Color3B& color) {
  if (color == m_tTextColor) return;
  m_tTextColor = color;
  // The colour is part of the finished picture's pixels, so a change needs a whole new rendering,
  // though no new parse.
  render();
}

void RichTextLabel::setTextAlignment(TextHAlignment alignment) {
  if (alignment == m_eHAlignment) return;
  m_eHAlignment = alignment;
  render();
}

void RichTextLabel::setTextVAlignment(TextVAlignment alignment) {
  if (alignment == m_eVAlignment) return;
  m_eVAlignment = alignment;
  render();
}

// [SECTION] Rendering --------------------------------------------------------------------------------

void RichTextLabel::render() {
  if (m_strPlainText.empty()) {
    renderEmpty();
    return;
  }
  // Held by one reference that finish() releases, so every way out from here on has to go through
  // finish() or fail().
  auto* cells = new engine::ObjectArray();
  m_fRenderScale = contentScale();
  m_bRendering = true;
  // These caches compare addresses. Forgetting them keeps an entry from an earlier rendering from
  // matching a new object that happens to lie at the same address.
  m_pLastFontName = nullptr;
  m_tFontStyle.attributes = nullptr;
  m_tUnderlineStyle.attributes = nullptr;
  initMutableAttributedString(cells);
  m_vecGlyphSprites.reserve(cells->count());
  applyStyle(cells);
  Size size = updateFrame(cells);
  // Sizes are cut to whole points below, so the extra point keeps a fractional last column: a
  // width of 10.6 gives 11 points, where it would otherwise give 10.
  size.width += 1;

  // Ends a rendering on success and failure alike. m_vecGlyphSprites holds plain pointers to
  // sprites the cells own, so it is emptied before the cells are released.
  auto finish = [&] {
    m_bRendering = false;
    for (GlyphPicture& g : m_vecGlyphs) {
      if (g.texture) g.texture->release();
    }
    m_vecGlyphs.clear();
    m_mapGlyphIndex.clear();
    m_vecGlyphSprites.clear();
    m_vecGlyphFonts.clear();
    m_nLastFont = 0;
    m_vecGlyphFaces.clear();
    m_nLastFace = 0;
    m_pLastFontName = nullptr;
    m_tFontStyle.attributes = nullptr;
    m_tUnderlineStyle.attributes = nullptr;
    m_pLinkAttributes = nullptr;
    if (m_pLinkAddress) m_pLinkAddress->release();
    // Set to null so that neither the next rendering nor the destructor releases it a second time.
    m_pLinkAddress = nullptr;
    m_bGlyphsPacked = false;
    cells->release();
  };
  // Only the height is limited to the view's frame; without a view it stays as laid out.
  if (engine::GLView* view = engine::Director::getInstance()->getOpenGLView()) {
    size.height = std::min(size.height, view->getFrameSize().height);
  }
  int pointsWide = static_cast<int>(size.width), pointsHigh = static_cast<int>(size.height);
  // A rendering larger than the maximum texture is cut to it (what lies beyond is not drawn).
  if (const int maxSize = engine::gl::getMaxTextureSize(); maxSize > 0) {
    // Rounded down so that the pixels stay within the limit: a maximum of 4096 at scale 3 gives
    // 1365 points, or 4095 pixels.
    const int maxPoints = static_cast<int>(std::floor(static_cast<float>(maxSize) / contentScale()));
    pointsWide = std::min(pointsWide, maxPoints);
    pointsHigh = std::min(pointsHigh, maxPoints);
  }
  // When the first rendering cannot be made the label still gets a picture, an empty one.
  auto fail = [&] {
    if (m_pSprite == nullptr) showEmptyPicture();
    finish();
  };
  // Runs before either way of composing, since both need the characters' pixels. Nothing on show
  // has changed yet.
  if (!drawGlyphsInView(cells, static_cast<float>(pointsWide), static_cast<float>(pointsHigh))) {
    engine::log("RichTextLabel: the rendering of %gx%g points cannot be made; the previous picture stays",
                static_cast<double>(size.width), static_cast<double>(size.height));
    fail();
    return;
  }
  // The picture is what a render texture of that size would hold. When every cell can be put into
  // it on the CPU (characters and underlines on whole pixels), it is made there and uploaded
  // once; otherwise the cells are drawn into a render texture and read back.
  int pixelsWide = 0, pixelsHigh = 0;
  std::vector<uint8_t> canvas;
  engine::RenderTexture* rt = nullptr;
  bool onCpu = false;
  // If no pixel size can be found, onCpu stays false and rt stays null, which leads to the failure
  // branch below.
  if (engine::RenderTexture::pixelSizeFor(pointsWide, pointsHigh, pixelsWide, pixelsHigh)) {
    // Reserves room only, as composeCells expects an empty canvas. A picture of 200x100 pixels
    // takes 80,000 bytes.
    canvas.reserve(size_t(pixelsWide) * size_t(pixelsHigh) * 4);
    onCpu = composeCells(cells, canvas, pixelsWide, pixelsHigh, static_cast<float>(pointsWide),
                         static_cast<float>(pointsHigh));
    if (!onCpu) {
      // Swapping with a temporary really frees the memory, where clear() would keep the capacity
      // while the render texture is made.
      std::vector<uint8_t>().swap(canvas);
      rt = engine::RenderTexture::create(pointsWide, pointsHigh);
      // The characters drawn with GL need their atlas textures.
      if (rt) packGlyphPictures();
    }
  }
  // Made before anything else changes: when it cannot be made the previous picture and links stay.
  if (!onCpu && rt == nullptr) {
    engine::log("RichTextLabel: no render texture of %gx%g points; the previous picture stays",
                static_cast<double>(size.width), static_cast<double>(size.height));
    fail();
    return;
  }
  if (m_pLinkMenu == nullptr) {
    m_pLinkMenu = engine::Menu::create();
    m_pLinkMenu->ignoreAnchorPointForPosition(false);
    m_pLinkMenu->setAnchorPoint(engine::Vec2(0, 0));
    m_pLinkMenu->setPosition(0, 0);
    m_pLinkMenu->setContentSize(size);
    // Create returns an autoreleased menu, and this label does not add it as a child, so it needs
    // a reference of its own.
    m_pLinkMenu->retain();
  }
  m_pLinkMenu->removeAllChildrenWithCleanup(true);
  auto addLinkItems = [&] {
    for (engine::Ref* r : *cells) {
      auto* cell = static_cast<RTMutableAttributedCell*>(r);
      // A cell with a missing or hidden node gives no link, so a tap cannot hit a link where
      // nothing is drawn. The menu keeps the items alive once the cells are gone.
      if (cell->m_pLinkItem && cell->m_pNode && cell->m_pNode->isVisible()) m_pLinkMenu->addChild(cell->m_pLinkItem);
    }
  };

  auto* texture = new engine::Texture();
  bool made = false;
  if (onCpu) {
    addLinkItems();
    // The canvas is moved into the call and must not be used afterwards.
    made = texture->initWithData(std::move(canvas), engine::PixelFormat::RGBA8888, pixelsWide, pixelsHigh,
                                 Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh)), true);
  } else {
    // Drawing goes to the render texture only between begin() and end(), and the pixels are read
    // back after end().
    rt->begin();
    drawCells(cells, rt->getPixelsWide(), rt->getPixelsHigh(), static_cast<float>(pointsWide),
              static_cast<float>(pointsHigh));
    addLinkItems();
    rt->end();
    engine::Image* image = rt->getImage(true);
    made = image != nullptr && texture->initWithImage(image);
  }
  if (!made) {
    engine::log("RichTextLabel: the picture cannot be made; the previous picture stays");
    texture->release();
    fail();
    return;
  }
  texture->setHasPremultipliedAlpha(true);
  engine::Sprite* sprite = engine::Sprite::createWithTexture(texture);
  // The sprite holds its own reference by now; if there is no sprite, this frees the texture.
  texture->release();
  if (sprite == nullptr) {
    fail();
    return;
  }
  showPicture(sprite);
  finish();
}

// Reached for an empty text, which leaves the label without a sprite, and for a text whose parse
// gave no characters, which is drawn as written, tags included.
void RichTextLabel::renderEmpty() {
  if (m_pSprite) removeChild(m_pSprite, true);
  m_pSprite = nullptr;
  engine::Sprite* sprite = m_strText.empty() ? nullptr : textSprite(m_strText, m_strFontName, m_fFontSize, m_tTextColor);
  if (sprite == nullptr) {
    // A text that cannot be drawn still gives a picture, an empty one.
    if (!m_strText.empty()) showEmptyPicture();
    return;
  }
  sprite->setPosition(0, 0);
  m_pSprite = sprite;
  addChild(sprite);
}

void RichTextLabel::showEmptyPicture() {
  auto* texture = new engine::Texture();
  // With the blending set in showPicture a clear pixel leaves the background as it is: 0 +
  // background x (1 - 0).
  const uint8_t clear[4] = {0, 0, 0, 0};
  if (!texture->initWithData(clear, sizeof clear, engine::PixelFormat::RGBA8888, 1, 1, Size(1, 1), true)) {
    texture->release();
    return;
  }
  engine::Sprite* sprite = engine::Sprite::createWithTexture(texture);
  texture->release();
  if (sprite != nullptr) showPicture(sprite);
}

// Expects an autoreleased sprite with premultiplied pixels; addChild makes the label its owner.
void RichTextLabel::showPicture(engine::Sprite* sprite) {
  sprite->setAnchorPoint(engine::Vec2(0, 0));
  // The colours already contain their alpha, so the source factor is one. Half-covered white is
  // stored as 128 and adds 128; multiplying by alpha again would add about 64 and darken the
  // edges.
  sprite->setBlendFunc(engine::BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
  if (m_pSprite) removeChild(m_pSprite, true);
  m_pSprite = sprite;
  addChild(sprite);
  // The label takes the picture's size, so its centre anchor refers to what is actually shown.
  setContentSize(sprite->getContentSize());
}

}  // namespace Engine
