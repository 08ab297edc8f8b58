/*
 * Turns a label's settings into one sprite texture. Creation and the changing setters store the
 * new value first and then run updateTexture(), which takes the plain or the markup path, records
 * which text the picture shows and bakes in the stroke last. Both paths report failure through
 * failedUpdate(), which compares that record with the held text to decide whether the old picture
 * may stay. The rich label behind a markup picture is held by one reference, taken in
 * updateMarkupTexture() and given back in dropRichTextLabel() or the destructor.
 */
#include "engine/2d/TextLabel.h"

#include "engine/2d/Menu.h"
#include "engine/2d/RenderTexture.h"
#include "engine/base/Log.h"
#include "engine/base/EngineContext.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/Texture.h"

#include <cmath>

namespace engine {

namespace {

float contentScale() { return EngineContext::getContentScale(); }

// Each side is clamped on its own: (-5, 20) becomes (0, 20). A NaN side fails the comparison and
// becomes 0 too.
Size nonNegative(const Size& s) {
  return Size(s.width > 0.0f ? s.width : 0.0f, s.height > 0.0f ? s.height : 0.0f);
}

MarkupLabelMaker g_markupLabelMaker = nullptr;

}  // namespace

// Shared by all labels. Labels already showing a text are not redrawn; they meet the new maker at
// their next update.
void TextLabel::setMarkupLabelMaker(MarkupLabelMaker maker) { g_markupLabelMaker = maker; }
MarkupLabelMaker TextLabel::getMarkupLabelMaker() { return g_markupLabelMaker; }

bool TextLabel::textHoldsMarkup(const std::string& text) {
  size_t lt = text.find('<');
  if (lt == std::string::npos) return false;
  size_t gt = text.find('>');
  return gt != std::string::npos && gt > lt;
}

TextLabel* TextLabel::create() {
  auto* label = new TextLabel();
  if (!label->init()) {
    // The label still holds the one reference it was created with, so this release destroys it.
    label->release();
    return nullptr;
  }
  label->autorelease();
  return label;
}

TextLabel* TextLabel::create(const std::string& text, const std::string& fontName, float fontSize) {
  return create(text, fontName, fontSize, Size::ZERO, TextHAlignment::LEFT, TextVAlignment::TOP);
}

TextLabel* TextLabel::create(const std::string& text, const std::string& fontName, float fontSize,
                             const Size& dimensions, TextHAlignment hAlignment) {
  return create(text, fontName, fontSize, dimensions, hAlignment, TextVAlignment::TOP);
}

TextLabel* TextLabel::create(const std::string& text, const std::string& fontName, float fontSize,
                             const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
  auto* label = new TextLabel();
  if (!label->initWithString(text, fontName, fontSize, dimensions, hAlignment, vAlignment)) {
    label->release();
    return nullptr;
  }
  label->autorelease();
  return label;
}

TextLabel::TextLabel() = default;

TextLabel::~TextLabel() {
  if (m_pRichTextLabel) m_pRichTextLabel->markupNode()->release();
  m_owner.release(m_pLinkDelegate);
}

bool TextLabel::init() {
  return initWithString("", kDefaultFontName, kDefaultFontSize, Size::ZERO, TextHAlignment::LEFT,
                        TextVAlignment::TOP);
}

bool TextLabel::initWithString(const std::string& text, const std::string& fontName, float fontSize,
                               const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
  // Qualified on purpose: a plain init() would dispatch to TextLabel::init(), which calls this
  // method again without end.
  if (!Sprite::init()) return false;
  // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
  if (!(fontSize > 0.0f)) {
    log("TextLabel: font size %g is not positive", static_cast<double>(fontSize));
    return false;
  }
  // The fields are set directly, not through the setters, so that the label renders once and not
  // once per setting.
  m_strString = text;
  m_strFontName = fontName;
  m_fFontSize = fontSize;
  m_tDimensions = nonNegative(dimensions);
  m_eHAlignment = hAlignment;
  m_eVAlignment = vAlignment;
  return updateTexture();
}

// [SECTION] Settings -----------------------------------------------------------------------------

void TextLabel::setString(const std::string& text) {
  // Compares the rendered text, not getString(), which a subclass may override: TextField answers
  // with its input text there. As the new value is stored even when rendering fails, setting it
  // again does not retry; stroke() does.
  if (text == m_strString) return;
  m_strString = text;
  updateTexture();
}

void TextLabel::setFontName(const std::string& fontName) {
  if (fontName == m_strFontName) return;
  m_strFontName = fontName;
  updateTexture();
}

void TextLabel::setFontSize(float fontSize) {
  if (!(fontSize > 0.0f)) {
    log("TextLabel: font size %g is not positive", static_cast<double>(fontSize));
    return;
  }
  if (fontSize == m_fFontSize) return;
  m_fFontSize = fontSize;
  updateTexture();
}

void TextLabel::setDimensions(const Size& dimensions) {
  // Clamped before the comparison, so a width of -5 on a label whose width is already 0 counts as
  // no change.
  Size d = nonNegative(dimensions);
  if (d == m_tDimensions) return;
  m_tDimensions = d;
  updateTexture();
}

void TextLabel::setHorizontalAlignment(TextHAlignment alignment) {
  if (alignment == m_eHAlignment) return;
  m_eHAlignment = alignment;
  updateTexture();
}

void TextLabel::setVerticalAlignment(TextVAlignment alignment) {
  if (alignment == m_eVAlignment) return;
  m_eVAlignment = alignment;
  updateTexture();
}

// [SECTION] Rendering ----------------------------------------------------------------------------

bool TextLabel::updateTexture() {
  if (g_markupLabelMaker && textHoldsMarkup(m_strString)) {
    if (!updateMarkupTexture()) return failedUpdate();
  } else {
    const float scale = contentScale();
    if (m_strString.empty()) {
      setTexture(nullptr);
      setTextureRect(Rect(0, 0, m_tDimensions.width, m_tDimensions.height));
    } else {
      // Size and box are scaled together: at a content scale of 2, 12 points in a box 100 wide
      // render as 24 in a box 200 wide. An open side stays 0, and so unbounded.
      auto* texture = new Texture();
      // A text that grows past the largest texture shows as much of itself as fits.
      if (!texture->initWithString(m_strString, m_strFontName, m_fFontSize * scale, m_tDimensions * scale,
                                   m_eHAlignment, m_eVAlignment, TextOverflow::Clip)) {
        texture->release();
        return failedUpdate();
      }
      setTexture(texture);
      // Gives up the creating reference; the sprite's own keeps the texture alive for the size
      // read below.
      texture->release();
      Size size = texture->getContentSize();
      setTextureRect(Rect(0, 0, size.width, size.height));
    }
    // Plain text now: the links of an earlier markup text go with its rich label.
    dropRichTextLabel();
  }
  // Recorded only after a successful rendering, as failedUpdate() relies on it. The stroke comes
  // afterwards because it draws copies of the picture just set; if it fails, the update still
  // counts as done.
  m_strPictureText = m_strString;
  if (m_bStroke) createStrokeLabel(this, m_tStrokeColor, m_nStrokeStep);
  return true;
}

bool TextLabel::failedUpdate() {
  // The picture may stay only while it shows the text the label holds (a new font or box that
  // cannot be rendered); a picture of an earlier text goes, and the label shows nothing.
  if (m_strPictureText != m_strString) {
    log("TextLabel: the text cannot be rendered; the label shows nothing");
    setTexture(nullptr);
    setTextureRect(Rect(0, 0, m_tDimensions.width, m_tDimensions.height));
    dropRichTextLabel();
    // The empty picture now stands for the held text, so another failure with the same text leaves
    // the label as it is and logs nothing.
    m_strPictureText = m_strString;
  }
  return false;
}

// Needs an installed maker, which updateTexture() checks. Both failure exits come before the label
// is touched, and the autoreleased rich label then needs no release.
bool TextLabel::updateMarkupTexture() {
  MarkupLabel* rich = g_markupLabelMaker(m_strString, m_tDimensions, m_eHAlignment, m_strFontName, m_fFontSize,
                                         Color3B(255, 255, 255));
  if (rich == nullptr) return false;
  rich->setMarkupVAlignment(m_eVAlignment);
  Texture* texture = rich->markupTexture();
  // A rich label whose picture could not be made changes nothing here.
  if (texture == nullptr) {
    log("TextLabel: the rich text has no picture; the label keeps what it showed");
    return false;
  }
  rich->setMarkupDelegate(this);
  // Keeps the autoreleased rich label beyond this frame; dropRichTextLabel() or the destructor
  // releases it.
  rich->markupNode()->retain();
  setTexture(texture);
  Size size = texture->getContentSize();
  setTextureRect(Rect(0, 0, size.width, size.height));
  // The blend function for colours already multiplied by their alpha.
  setBlendFunc(BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
  if (Menu* menu = rich->markupLinkMenu()) {
    // A node has one parent at a time, so the menu must leave its present one before it joins the
    // label.
    if (menu->getParent()) menu->removeFromParentAndCleanup(true);
    addChild(menu);
  }
  // Must run before the assignment below: it drops whatever m_pRichTextLabel points to, which
  // would otherwise be the new rich label.
  dropRichTextLabel();
  m_pRichTextLabel = rich;
  return true;
}

void TextLabel::dropRichTextLabel() {
  if (m_pRichTextLabel == nullptr) return;
  MarkupLabel* old = m_pRichTextLabel;
  // Cleared before the calls below, so that code they reach no longer finds the outgoing rich
  // label.
  m_pRichTextLabel = nullptr;
  if (Menu* menu = old->markupLinkMenu()) {
    if (menu->getParent() == this) removeChild(menu, true);
  }
  // Others may still hold the rich label after the release; without this it would go on reporting
  // taps here.
  old->setMarkupDelegate(nullptr);
  old->markupNode()->release();
}

// [SECTION] Stroke ---------------------------------------------------------------------------------

void TextLabel::setStroke(const Color3B& color) {
  m_bStroke = true;
  m_tStrokeColor = color;
}

void TextLabel::setStrokeAtt(const Color3B& color, int step) {
  m_bStroke = true;
  m_tStrokeColor = color;
  m_nStrokeStep = step > 0 ? step : 45;
}

void TextLabel::strokeDefault() {
  m_bStroke = true;
  m_tStrokeColor = Color3B(0, 0, 0);
  m_nStrokeStep = 45;
  stroke();
}

void TextLabel::unStroke() {
  m_bStroke = false;
  // The stroke is part of the texture, so removing it takes a fresh rendering of the text.
  updateTexture();
}

// Works on the texture the label has now, so a second direct call strokes the stroked picture.
// updateTexture() avoids this by rendering the text anew first.
void TextLabel::createStrokeLabel(TextLabel* label, const Color3B& color, int step) {
  if (label == nullptr || label->m_strString.empty() || label->getTexture() == nullptr) return;
  if (step <= 0) step = 45;
  // The margin for the copies: font size 20 gives 2, so a 100 x 30 texture gets a render texture
  // of 106 x 36.
  const float w = static_cast<float>(static_cast<double>(label->m_fFontSize) * 0.1);
  const Size t = label->getTexture()->getContentSize();
  RenderTexture* rt = RenderTexture::create(static_cast<int>(t.width + 2 * w + 2), static_cast<int>(t.height + 2 * w + 2));
  if (rt == nullptr) {
    log("TextLabel: no render texture for the stroke; the label stays unstroked");
    return;
  }
  // The label itself is the brush: its position, visibility, colour and blend function are changed
  // for the drawing and must all be put back.
  const Vec2 position = label->getPosition();
  const bool visible = label->isVisible();
  const Color3B colour = label->getColor();
  const BlendFunc blend = label->getBlendFunc();
  label->setVisible(true);
  const Vec2 c(t.width + 3 * w, t.height + 3 * w);
  const Vec2 a = label->getAnchorPoint();

  rt->begin();
  label->setColor(color);
  label->setBlendFunc(BlendFunc{GL_ONE, GL_ONE});
  for (int theta = 0;; theta += step) {
    float r = static_cast<float>(theta) * 0.017453292f;
    label->setPosition(static_cast<float>((c.x + w * std::sin(double(r))) * a.x),
                       static_cast<float>((c.y + w * std::cos(double(r))) * a.y));
    label->visit();
    // Tested after drawing, so at least one copy is made. Step 45 draws 0 to 315, eight copies,
    // and stops because 315 > 314; a ninth at 360 would repeat the first.
    if (theta > 359 - step) break;
  }
  label->setPosition(c.x * a.x, c.y * a.y);
  label->setColor(colour);
  label->setBlendFunc(BlendFunc{GL_ONE, GL_ONE});
  label->visit();
  rt->end();

  label->setPosition(position);
  Image* image = rt->getImage(true);
  auto* texture = new Texture();
  if (image && texture->initWithImage(image)) {
    label->setTexture(texture);
    label->setContentSize(texture->getContentSize());
  } else {
    log("TextLabel: the stroked picture cannot be made; the label stays unstroked");
  }
  // After a success the label holds its own reference; after a failure this destroys the unused
  // texture.
  texture->release();
  label->setBlendFunc(blend);
  // Read back from the label, since after a failure it still has the unstroked texture.
  Size size = label->getTexture()->getContentSize();
  label->setTextureRect(Rect(0, 0, size.width, size.height));
  label->setVisible(visible);
}

// [SECTION] Links ----------------------------------------------------------------------------------

void TextLabel::setDelegate(RichTextLabelDelegate* delegate) { m_owner.replace(m_pLinkDelegate, delegate); }

void TextLabel::rtLabelDidSelectLinkWithURL(TextLabel* /*label*/, const std::string& url) {
  if (m_pLinkDelegate == nullptr) return;
  // The delegate may set a new text (dropping the rich label that reports) or a new delegate;
  // a delegate replaced from inside its own call goes when the call has returned.
  RefPtr<TextLabel> keep(this);
  // Declared after `keep`, so it ends first: a delegate waiting to be destroyed goes while the
  // label and its m_owner still exist.
  DelegateOwner::Call call(m_owner);
  m_pLinkDelegate->rtLabelDidSelectLinkWithURL(this, url);
}

}  // namespace engine
