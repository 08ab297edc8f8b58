// TextLabel: the engine's TTF label, a sprite whose texture is its text rendered with a system
// font (Texture::initWithString, engine/renderer/Font.h).
//
// Font size and box (dimensions) are in points; the rendering is made at points x the
// director's content scale factor, so the label shows at its size in points. A box side of 0
// is unbounded: no wrapping for width 0, the text's own height for height 0. The glyphs are
// white and take the node's colour and opacity like any sprite.
//
// Every change of text, font name, font size, box or alignment runs updateTexture() at once;
// a setter given the value the label already has does nothing. A text that grows past the GL
// maximum texture size on a side the box leaves open shows as much of itself as fits. When the
// texture cannot be made (no font, a box over the maximum texture size, no GL context)
// updateTexture answers false; the label keeps what it showed while that shows the text it
// holds (a new font or box that failed), and shows nothing otherwise: it never shows a picture
// of a text it no longer holds. The new setting is kept for the next update.
// An empty text shows nothing (no texture) and has the box's size.
//
// Markup: a text that holds a tag (a "<" with its first ">" after it) is shown through a rich-text
// label made from the label's settings (installed with setMarkupLabelMaker by the rich-text
// module): the label shows that label's picture and holds its link menu as a child, so link items
// lie over their characters and take taps. Link taps reach the label's link delegate, which the
// label owns. A text without markup goes back to the plain rendering and drops the rich label and
// its links.
//
// Stroke: with the stroke on, every texture update redraws the rendering with copies of the label
// in the stroke colour around a circle (one every `step` degrees, at a distance of a tenth of the
// font size), the label itself on top, into one new texture. A stroke whose render texture cannot
// be made keeps the unstroked texture.
//
// Thread safety: GL thread only.
#pragma once

#include "engine/2d/LabelProtocol.h"
#include "engine/2d/RichTextLabelDelegate.h"
#include "engine/2d/Sprite.h"
#include "engine/base/DelegateOwner.h"
#include "engine/renderer/Font.h"

#include <string>
#include <vector>

namespace engine {

class Menu;
class Texture;

// What a text label needs of the rich-text label that shows a markup text.
class MarkupLabel {
 public:
  // The rich-text label as an engine object (the text label retains and releases it so).
  virtual Node* markupNode() = 0;
  // Its picture; null when none could be made.
  virtual Texture* markupTexture() = 0;
  // Its link menu; null when it has none.
  virtual Menu* markupLinkMenu() = 0;
  virtual void setMarkupDelegate(RichTextLabelDelegate* delegate) = 0;
  virtual void setMarkupVAlignment(TextVAlignment alignment) = 0;

 protected:
  ~MarkupLabel() = default;
};

// Makes a rich-text label (autoreleased) of a text with sizes in points; null on failure.
using MarkupLabelMaker = MarkupLabel* (*)(const std::string& text, const Size& dimensions, TextHAlignment hAlignment,
                                          const std::string& fontName, float fontSize, const Color3B& color);

class TextLabel : public Sprite, public LabelProtocol, public RichTextLabelDelegate {
 public:
  // The rich-text module installs its maker at start-up; without one markup shows as written.
  static void setMarkupLabelMaker(MarkupLabelMaker maker);
  static MarkupLabelMaker getMarkupLabelMaker();
  // Whether a text takes the markup path.
  static bool textHoldsMarkup(const std::string& text);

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

  // -- stroke ----------------------------------------------------------------------------------
  // Turns the stroke on with the colour; nothing is redrawn until the next texture update.
  void setStroke(const Color3B& color);
  // As setStroke, with the angle between two copies (0 or less: 45 degrees).
  void setStrokeAtt(const Color3B& color, int step);
  void stroke() { updateTexture(); }
  // Black, 45 degrees, redrawn.
  void strokeDefault();
  // Off, redrawn.
  void unStroke();
  bool isStroked() const { return m_bStroke; }
  const Color3B& getStrokeColor() const { return m_tStrokeColor; }
  int getStrokeStep() const { return m_nStrokeStep; }
  // Redraws the label's current texture with a stroke of `color`, a copy every `step` degrees.
  static void createStrokeLabel(TextLabel* label, const Color3B& color, int step);

  // -- links -----------------------------------------------------------------------------------
  // The label owns the delegate: the one installed before is destroyed (unless it is the same).
  void setDelegate(RichTextLabelDelegate* delegate);
  RichTextLabelDelegate* getDelegate() const { return m_pLinkDelegate; }
  // Passes a link tap to the link delegate with this label.
  void rtLabelDidSelectLinkWithURL(TextLabel* label, const std::string& url) override;
  // The rich-text label behind the current picture, or null.
  MarkupLabel* getRichTextLabel() const { return m_pRichTextLabel; }

 protected:
  bool updateMarkupTexture();
  void dropRichTextLabel();
  // A failed update: answers false, and drops a picture that shows another text than the one held.
  bool failedUpdate();

  std::string m_strString;
  std::string m_strPictureText;  // the text the current picture shows
  std::string m_strFontName = kDefaultFontName;
  float m_fFontSize = kDefaultFontSize;
  Size m_tDimensions;
  TextHAlignment m_eHAlignment = TextHAlignment::LEFT;
  TextVAlignment m_eVAlignment = TextVAlignment::TOP;

  bool m_bStroke = false;
  Color3B m_tStrokeColor{0, 0, 0};
  int m_nStrokeStep = 45;
  MarkupLabel* m_pRichTextLabel = nullptr;          // retained (through markupNode)
  RichTextLabelDelegate* m_pLinkDelegate = nullptr;  // owned, through m_owner
  DelegateOwner m_owner;
};

}  // namespace engine
