// Engine::RichTextLabel: a markup text (engine-ext/richtext/RichTextMarkup.h) drawn as one picture.
//
// setText parses the text once; every rendering then makes one cell per character, gives each a
// node (a sprite of that character in its font, size and colour, or a picture sprite), underline
// nodes and link items, lays the cells out in lines inside the box, draws them all into one render
// texture and shows the result as one sprite. Colour or alignment changes render again from the
// same parse. Sizes are points; textures are made at points x the content scale factor.
//
// Layout: a line breaks at "\n" and before the first character that would not fit the box width
// (0: no wrapping); the characters of a line share its bottom edge; lines are aligned in the box
// (width 0: the widest line) and the block of lines vertically in the box height (0: all lines);
// lines wholly below the box are not drawn and their links not placed.
//
// Links: an "a" element's characters get plain menu items over them, gathered in the link menu,
// which the owner shows (the text label adds it as its child); a tap reports the "href" (one pair of
// surrounding double quotes removed) to the delegate. A cell no style reaches (tags without a style,
// a picture without "src") gets the default style, so every character is drawn.
//
// Bounds: a rendering larger than the GL maximum texture size is cut to it; only the characters
// that fall inside the rendering get pictures, at most 64 MiB of them a rendering; a cell holds
// the innermost 64 components that cover it. Attribute values are kept in a sane range: a font
// "size" (and the label's own font size) in 1 .. 1024 pixels, a "line" count in 0 .. 64, picture
// sizes in 0 .. the maximum texture size.
//
// Failure: when a rendering cannot be made (no render texture of its size, or its characters past
// the picture bound), nothing is drawn and the previous picture and links stay; a label without a
// previous picture gets an empty one (one clear pixel), so it always has a picture.
//
// Thread safety: GL thread only.
//
// Its code, by role: RichTextLabel.cpp (creation, settings, the steps of a rendering),
// RichTextLabelMarkup.cpp (the parse, cells and colours), RichTextLabelStyles.cpp (styles and
// layout), RichTextGlyphs.cpp (the characters' pictures and their atlas), RichTextCompose.cpp
// (the cells drawn into the picture, on the CPU or with GL), RichTextLabelTouches.cpp (links).
#pragma once

#include "engine-ext/richtext/RTComponent.h"
#include "engine-ext/richtext/RTMutableAttributedCell.h"
#include "engine/2d/Layer.h"
#include "engine/2d/RichTextLabelDelegate.h"
#include "engine/2d/TextLabel.h"
#include "engine/renderer/Font.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {
class Menu;
class Sprite;
class Texture;
}  // namespace engine

namespace Engine {

class RichTextLabel : public engine::Layer, public engine::MarkupLabel {
 public:
  // Autoreleased; null when initialisation fails.
  static RichTextLabel* create(const std::string& text, const std::string& fontName, float fontSize,
                               const engine::Color3B& color);
  static RichTextLabel* create(const std::string& text, const engine::Size& dimensions,
                               engine::TextHAlignment alignment, const std::string& fontName, float fontSize,
                               const engine::Color3B& color);
  ~RichTextLabel() override;

  virtual bool initWithString(const std::string& text, const std::string& fontName, float fontSize,
                              const engine::Color3B& color);
  virtual bool initWithString(const std::string& text, const engine::Size& dimensions,
                              engine::TextHAlignment alignment, const std::string& fontName, float fontSize,
                              const engine::Color3B& color);
  // The picture's texture, or null without a picture.
  virtual engine::Texture* getTexture();
  // Parses `text` into the plain text and the component list.
  virtual void extractTextStyle(const std::string& text);

  void setText(const std::string& text);
  const std::string& getText() const { return m_strText; }
  void setTextColor(const engine::Color3B& color);
  const engine::Color3B& getTextColor() const { return m_tTextColor; }
  void setTextAlignment(engine::TextHAlignment alignment);
  engine::TextHAlignment getTextAlignment() const { return m_eHAlignment; }
  void setTextVAlignment(engine::TextVAlignment alignment);
  engine::TextVAlignment getTextVAlignment() const { return m_eVAlignment; }

  // The most components one cell holds: of more that cover it, the innermost (newest) count.
  static constexpr size_t kMaxComponentsPerCell = 64;
  // Appends one new cell per character of the plain text to `cells` and hands each the
  // components that cover it (at most kMaxComponentsPerCell, the innermost).
  void initMutableAttributedString(engine::ObjectArray* cells);
  // A colour value: "#RRGGBB" (missing digits read as 0) or one of the nine names; else the text
  // colour.
  engine::Color3B applyColor(const std::string& value) const;

  void render();
  void renderEmpty();
  engine::Size updateFrame(engine::ObjectArray* cells);
  void applyStyle(engine::ObjectArray* cells);
  void applyDefaultStyle(RTMutableAttributedCell* cell);
  void applyFontStyle(const RTAttributes& attributes, RTMutableAttributedCell* cell);
  void applyLinkStyle(const RTAttributes& attributes, RTMutableAttributedCell* cell);
  void applyUnderlineStyle(const RTAttributes& attributes, RTMutableAttributedCell* cell);
  void applyImageStyle(const RTAttributes& attributes, RTMutableAttributedCell* cell);
  void handleLinkTouch(engine::Ref* sender);

  // Touches go to the link menu.
  bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
  void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
  void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
  void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;

  // engine::MarkupLabel
  engine::Node* markupNode() override { return this; }
  engine::Texture* markupTexture() override { return getTexture(); }
  engine::Menu* markupLinkMenu() override { return m_pLinkMenu; }
  void setMarkupDelegate(engine::RichTextLabelDelegate* delegate) override { m_pDelegate = delegate; }
  void setMarkupVAlignment(engine::TextVAlignment alignment) override { setTextVAlignment(alignment); }

  const std::string& getPlainText() const { return m_strPlainText; }
  engine::ObjectArray* getComponents() const { return m_pComponents; }
  engine::Menu* getLinkMenu() const { return m_pLinkMenu; }
  engine::Sprite* getSprite() const { return m_pSprite; }

  std::string m_strText;
  std::string m_strFontName;
  float m_fFontSize = 0.0f;
  engine::Color3B m_tTextColor{255, 255, 255};
  engine::TextHAlignment m_eHAlignment = engine::TextHAlignment::LEFT;
  engine::TextVAlignment m_eVAlignment = engine::TextVAlignment::TOP;
  std::string m_strPlainText;
  engine::ObjectArray* m_pComponents = nullptr;  // retained
  std::string m_strParagraph = "\n";
  engine::RichTextLabelDelegate* m_pDelegate = nullptr;  // not owned
  engine::Size m_tDimensions;
  engine::Sprite* m_pSprite = nullptr;  // a child
  engine::Menu* m_pLinkMenu = nullptr;  // retained, never a child of this label

 private:
  // Makes `canvas` (empty at first) the picture of every visible cell's node (rows from the top,
  // premultiplied RGBA) as drawCells would draw them into a cleared render texture of that size;
  // false when some node needs GL (the canvas is then of no use).
  bool composeCells(engine::ObjectArray* cells, std::vector<uint8_t>& canvas, int pixelsWide, int pixelsHigh,
                    float pointsWide, float pointsHigh);
  void drawCells(engine::ObjectArray* cells, int pixelsWide, int pixelsHigh, float pointsWide, float pointsHigh);
  // The picture of the character a cell's node shows (null: the node shows none of them).
  struct GlyphPicture;
  const GlyphPicture* glyphOf(const RTMutableAttributedCell* cell) const;
  // A sprite of one character (or of a whole text) in a font; null only when the texture fails.
  // `glyphSprite`, when given, becomes the character sprite's index in m_vecGlyphSprites (-1 none).
  engine::Sprite* textSprite(const std::string& text, const std::string& fontName, float fontSize,
                             const engine::Color3B& color, int32_t* glyphSprite = nullptr);
  // The character pictures of the rendering under way: each distinct character in one font and
  // size is rendered once. The picture of the text is composed from them on the CPU; only when
  // the cells are drawn with GL do the character sprites get textures, packed into as few atlas
  // textures as fit (one for a usual text), so the cells draw in one call.
  struct GlyphPicture {
    // Its size from the measuring; its pixels once drawn (drawGlyphsInView).
    engine::TextBitmap bitmap;
    bool rendered = false;
    std::string text;  // what is drawn, in m_vecGlyphFonts[font] at `pixels`
    uint32_t font = 0;
    float pixels = 0;
    engine::Texture* texture = nullptr;  // its atlas (retained until the rendering ends)
    engine::Rect rectInPixels;
    bool blank = false;  // no coverage anywhere
    int ink[4] = {0, 0, 0, 0};  // the columns and rows with coverage: x0, y0 (from the top), x1, y1 (past)
  };
  void packGlyphPictures();
  // Draws the pictures of the characters whose cells lie (at least partly) inside a rendering of
  // pointsWide x pointsHigh points; the others stay undrawn. False when the pictures of one
  // rendering would take more than kMaxGlyphBytes.
  bool drawGlyphsInView(engine::ObjectArray* cells, float pointsWide, float pointsHigh);
  static constexpr size_t kMaxGlyphBytes = size_t(64) << 20;
  // A picture of one clear pixel in place of the rendering (a label whose first rendering cannot
  // be made still has a picture).
  void showEmptyPicture();
  // Shows `sprite` (premultiplied) as the label's picture in place of the previous one.
  void showPicture(engine::Sprite* sprite);
  struct GlyphKey {
    uint32_t font = 0;  // index in m_vecGlyphFonts
    float pixels = 0;
    char character[8] = {};
    bool operator==(const GlyphKey& o) const {
      return font == o.font && pixels == o.pixels && std::memcmp(character, o.character, sizeof character) == 0;
    }
  };
  struct GlyphKeyHash {
    size_t operator()(const GlyphKey& k) const {
      uint64_t c;
      std::memcpy(&c, k.character, sizeof c);
      uint32_t p;
      std::memcpy(&p, &k.pixels, sizeof p);
      return std::hash<uint64_t>()(c * 0x9E3779B97F4A7C15ull ^ (uint64_t(k.font) << 32 | p));
    }
  };
  std::unordered_map<GlyphKey, size_t, GlyphKeyHash> m_mapGlyphIndex;
  std::vector<std::string> m_vecGlyphFonts;  // the font names of the rendering's characters
  size_t m_nLastFont = 0;
  // The pictures of one-byte characters of one font and size (index + 1; 0: not yet seen).
  struct GlyphFace {
    uint32_t font;
    float pixels;
    int32_t oneByte[128];
  };
  std::vector<GlyphFace> m_vecGlyphFaces;
  size_t m_nLastFace = 0;
  // The font name object and size of the previous character (its face is m_nLastFace). The
  // names passed while rendering are the label's own and the font style's, which changes only
  // where this is forgotten.
  const std::string* m_pLastFontName = nullptr;
  float m_fLastPixels = 0;
  // The sprite of a character picture (its size, the colour), recorded for the rendering.
  engine::Sprite* makeGlyphSprite(size_t index, const engine::Color3B& color, int32_t* glyphSprite);
  bool m_bGlyphsPacked = false;  // the character sprites have their atlas textures
  // The styles of the component last read (its attributes' address: the components outlive the
  // rendering), so that its cells do not read its attributes again.
  struct FontStyle {
    const RTAttributes* attributes = nullptr;
    std::string font;
    float size = 0;
    engine::Color3B color;
  } m_tFontStyle;
  struct UnderlineStyle {
    const RTAttributes* attributes = nullptr;
    engine::Color3B color;
    int lines = 1;
  } m_tUnderlineStyle;
  const RTAttributes* m_pLinkAttributes = nullptr;
  engine::Ref* m_pLinkAddress = nullptr;  // retained while rendering
  // Sets the picture's blank flag and the box of its coverage.
  static void findInk(GlyphPicture& g);
  std::vector<GlyphPicture> m_vecGlyphs;
  std::vector<std::pair<engine::Sprite*, size_t>> m_vecGlyphSprites;  // owned by the cells
  bool m_bRendering = false;
  // The content scale, read once when a rendering starts (its every cell uses it).
  float m_fRenderScale = 1.0f;
  float scaleNow() const;
};

}  // namespace Engine
