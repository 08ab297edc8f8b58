// TextLabel: the engine's TTF label, a sprite whose texture is its text rendered with a system
// font (Texture::initWithString, engine/renderer/Font.h).
//
// Font size and box (dimensions) are in points; the rendering is made at points x the
// director's content scale factor, so the label shows at its size in points. A box side of 0
// is unbounded: no wrapping for width 0, the text's own height for height 0. The glyphs are
// white and take the node's colour and opacity like any sprite.
//
// Every change of text, font name, font size, box or alignment runs updateTexture() at once;
// a setter given the value the label already has does nothing. When the texture cannot be made
// (no font, a rendering over the GL maximum texture size, no GL context) updateTexture answers
// false and the label keeps what it showed; the new setting is kept for the next update.
// An empty text shows nothing (no texture) and has the box's size.
//
// Thread safety: GL thread only.
#pragma once

#include "engine/2d/LabelProtocol.h"
#include "engine/2d/Sprite.h"
#include "engine/renderer/Font.h"

#include <string>

namespace engine {

class TextLabel : public Sprite, public LabelProtocol {
 public:
  static constexpr const char* kDefaultFontName = "DejaVu Sans";
  static constexpr float kDefaultFontSize = 12.0f;

  // All autoreleased; nullptr when initialisation fails.
  static TextLabel* create();
  static TextLabel* create(const std::string& text, const std::string& fontName, float fontSize);
  static TextLabel* create(const std::string& text, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextHAlignment hAlignment);
  static TextLabel* create(const std::string& text, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment);

  TextLabel();
  ~TextLabel() override;

  // An empty label in the default font.
  bool init() override;
  // False when the first rendering fails.
  virtual bool initWithString(const std::string& text, const std::string& fontName, float fontSize,
                              const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment);

  void setString(const std::string& text) override;
  const std::string& getString() const override { return m_strString; }

  void setFontName(const std::string& fontName);
  const std::string& getFontName() const { return m_strFontName; }
  // Points; a size that is not positive is refused (logged).
  void setFontSize(float fontSize);
  float getFontSize() const { return m_fFontSize; }
  // Points; negative sides count as 0.
  void setDimensions(const Size& dimensions);
  const Size& getDimensions() const { return m_tDimensions; }
  void setHorizontalAlignment(TextHAlignment alignment);
  TextHAlignment getHorizontalAlignment() const { return m_eHAlignment; }
  void setVerticalAlignment(TextVAlignment alignment);
  TextVAlignment getVerticalAlignment() const { return m_eVAlignment; }

  // Renders the text and shows it: the texture becomes the rendering and the texture rectangle
  // its whole content size. False, changing nothing, when the texture cannot be made.
  virtual bool updateTexture();

 protected:
  std::string m_strString;
  std::string m_strFontName = kDefaultFontName;
  float m_fFontSize = kDefaultFontSize;
  Size m_tDimensions;
  TextHAlignment m_eHAlignment = TextHAlignment::LEFT;
  TextVAlignment m_eVAlignment = TextVAlignment::TOP;
};

}  // namespace engine
