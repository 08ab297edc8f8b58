#include "engine/2d/TextLabel.h"

#include "engine/director/Director.h"
#include "engine/base/Log.h"
#include "engine/renderer/Texture.h"

namespace engine {

namespace {

float contentScale() {
  float s = Director::getInstance()->getContentScaleFactor();
  return s > 0.0f ? s : 1.0f;
}

Size nonNegative(const Size& s) {
  return Size(s.width > 0.0f ? s.width : 0.0f, s.height > 0.0f ? s.height : 0.0f);
}

}  // namespace

TextLabel* TextLabel::create() {
  auto* label = new TextLabel();
  if (!label->init()) {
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
TextLabel::~TextLabel() = default;

bool TextLabel::init() {
  return initWithString("", kDefaultFontName, kDefaultFontSize, Size::ZERO, TextHAlignment::LEFT,
                        TextVAlignment::TOP);
}

bool TextLabel::initWithString(const std::string& text, const std::string& fontName, float fontSize,
                               const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
  if (!Sprite::init()) return false;
  if (!(fontSize > 0.0f)) {
    log("TextLabel: font size %g is not positive", static_cast<double>(fontSize));
    return false;
  }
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
  const float scale = contentScale();
  if (m_strString.empty()) {
    setTexture(nullptr);
    setTextureRect(Rect(0, 0, m_tDimensions.width, m_tDimensions.height));
    return true;
  }
  auto* texture = new Texture();
  if (!texture->initWithString(m_strString, m_strFontName, m_fFontSize * scale, m_tDimensions * scale, m_eHAlignment,
                               m_eVAlignment)) {
    texture->release();
    return false;
  }
  setTexture(texture);
  texture->release();
  Size size = texture->getContentSize();
  setTextureRect(Rect(0, 0, size.width, size.height));
  return true;
}

}  // namespace engine
