// Engine::RichTextLabel: the cells drawn into the picture, composed on the CPU where every node
// lies on whole pixels, else drawn with GL in as few calls as their textures allow.
#include "engine-ext/richtext/RichTextLabel.h"
#include "engine-ext/richtext/RichTextLabelParts.h"

#include "engine-ext/richtext/RTUnderline.h"
#include "engine/2d/Sprite.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace Engine {

using engine::Color3B;
using engine::Size;
using engine::TextHAlignment;
using engine::TextVAlignment;

using rich_text_detail::contentScale;


namespace {

// A picture made on the CPU as a render texture of its size would hold it.
struct Canvas {
  // A canvas of wide x high pixels for a picture of pointsWide x pointsHigh points; its pixels
  // (rgba) are the caller's to provide.
  Canvas(int pixelsWide, int pixelsHigh, float pointsWide, float pointsHigh)
      : wide(pixelsWide), high(pixelsHigh), perPointX(pixelsWide / pointsWide), perPointY(pixelsHigh / pointsHigh),
        rowEnd(size_t(pixelsHigh), 0) {}

  std::vector<uint8_t> rgba;  // premultiplied, rows from the top
  int wide, high;             // pixels
  float perPointX, perPointY;
  // The tinted coverage of each colour used so far, as premultiplied RGBA pixels.
  struct Tint {
    engine::Color4B colour;
    uint32_t pixel[256];
  };
  std::vector<Tint> tints;
  size_t lastTint = 0;
  const uint32_t* tinted(const engine::Color4B& c) {
    if (lastTint < tints.size() && tints[lastTint].colour == c) return tints[lastTint].pixel;
    for (size_t i = 0; i < tints.size(); ++i) {
      if (tints[i].colour == c) {
        lastTint = i;
        return tints[i].pixel;
      }
    }
    Tint& t = tints.emplace_back();
    t.colour = c;
    for (uint32_t v = 0; v < 256; ++v) {
      const uint8_t px[4] = {static_cast<uint8_t>((v * c.r + 127) / 255), static_cast<uint8_t>((v * c.g + 127) / 255),
                             static_cast<uint8_t>((v * c.b + 127) / 255), static_cast<uint8_t>((v * c.a + 127) / 255)};
      std::memcpy(&t.pixel[v], px, 4);
    }
    lastTint = tints.size() - 1;
    return t.pixel;
  }
  // For each row (from the top), the column after the last pixel written so far: pixels from
  // there on are still clear.
  std::vector<int> rowEnd;
};

bool wholePixel(float v, int& out) {
  // Far outside any picture, or not a number: never on a pixel of it.
  if (!(std::fabs(v) < 1e7f)) return false;
  const int r = static_cast<int>(v < 0 ? v - 0.5f : v + 0.5f);
  if (std::fabs(v - static_cast<float>(r)) > 1e-3f) return false;
  out = r;
  return true;
}

// Blends a character sprite (its coverage picture tinted by its vertex colour, premultiplied, as
// GL_ONE, GL_ONE_MINUS_SRC_ALPHA) into the canvas when it shows its picture pixel for pixel;
// false, with nothing written, when it needs GL.
bool composeGlyph(Canvas& canvas, engine::Sprite* sprite, const engine::TextBitmap& bitmap, const int ink[4],
                  bool packed) {
  if (sprite->getScaleX() != 1.0f || sprite->getScaleY() != 1.0f || sprite->getRotation() != 0.0f ||
      sprite->getParent() != nullptr) {
    return false;
  }
  const engine::AffineTransform t = sprite->nodeToParentTransform();
  // A sprite that shows its atlas picture draws its quad in its colour. One that has none yet
  // draws what it would once it had: the picture over its content size, in its colour
  // premultiplied by its opacity (the atlas is premultiplied).
  engine::Vec2 bl, tr;
  engine::Color4B c;
  if (packed) {
    const engine::V2F_C4B_T2F_Quad& q = sprite->getQuad();
    bl = t.applyToPoint(q.bl.vertices);
    tr = t.applyToPoint(q.tr.vertices);
    c = q.bl.colors;
    if (!(c == q.br.colors) || !(c == q.tl.colors) || !(c == q.tr.colors)) return false;
  } else {
    const Size& size = sprite->getContentSize();
    bl = t.applyToPoint(engine::Vec2(0, 0));
    tr = t.applyToPoint(engine::Vec2(size.width, size.height));
    const engine::Color3B& rgb = sprite->getDisplayedColor();
    const uint8_t a = sprite->getDisplayedOpacity();
    c = engine::Color4B(static_cast<uint8_t>(rgb.r * a / 255), static_cast<uint8_t>(rgb.g * a / 255),
                        static_cast<uint8_t>(rgb.b * a / 255), a);
  }
  int x0, y0, x1, y1;
  if (!wholePixel(bl.x * canvas.perPointX, x0) || !wholePixel(bl.y * canvas.perPointY, y0) ||
      !wholePixel(tr.x * canvas.perPointX, x1) || !wholePixel(tr.y * canvas.perPointY, y1)) {
    return false;
  }
  const int gw = bitmap.width, gh = bitmap.height;
  if (x1 - x0 != gw || y1 - y0 != gh || x0 < 0 || y0 < 0 || x1 > canvas.wide || y1 > canvas.high) return false;
  const uint32_t* tinted = canvas.tinted(c);
  // Only where the picture has coverage (nothing blended over the rest leaves it as it is).
  const int top = canvas.high - y1;  // canvas rows run from the top
  const int left = ink[0], right = ink[2];
  // The picture is cleared as far down as it is drawn, just before (while it stays in the cache).
  const size_t needed = size_t(top + ink[3]) * size_t(canvas.wide) * 4;
  if (canvas.rgba.size() < needed) canvas.rgba.resize(needed);
  for (int row = ink[1]; row < ink[3]; ++row) {
    const uint8_t* src = bitmap.pixels.data() + size_t(row) * size_t(gw) * 2 + 1;  // the coverage bytes
    uint8_t* dst = canvas.rgba.data() + (size_t(top + row) * size_t(canvas.wide) + size_t(x0 + left)) * 4;
    int& end = canvas.rowEnd[size_t(top + row)];
    if (x0 + left >= end) {
      // Clear pixels: the tinted coverage as it is.
      for (int x = left; x < right; ++x, dst += 4) std::memcpy(dst, &tinted[src[size_t(x) * 2]], 4);
      end = x0 + right;
      continue;
    }
    end = std::max(end, x0 + right);
    for (int x = left; x < right; ++x, dst += 4) {
      uint32_t out = tinted[src[size_t(x) * 2]];
      uint32_t under;
      std::memcpy(&under, dst, 4);
      if (under != 0) {
        // Over what is there already (cells do not overlap, but a picture never loses a pixel).
        uint8_t o[4], u[4];
        std::memcpy(o, &out, 4);
        std::memcpy(u, &under, 4);
        const unsigned keep = 255u - o[3];
        for (int k = 0; k < 4; ++k) o[k] = static_cast<uint8_t>(std::min(255u, o[k] + (u[k] * keep + 127) / 255));
        std::memcpy(&out, o, 4);
      }
      std::memcpy(dst, &out, 4);
    }
  }
  return true;
}

}  // namespace

bool RichTextLabel::composeCells(engine::ObjectArray* cells, std::vector<uint8_t>& rgba, int pixelsWide,
                                 int pixelsHigh, float pointsWide, float pointsHigh) {
  const float scale = contentScale();
  Canvas canvas(pixelsWide, pixelsHigh, pointsWide, pointsHigh);
  if (std::fabs(canvas.perPointX - scale) > 1e-4f || std::fabs(canvas.perPointY - scale) > 1e-4f) return false;
  canvas.rgba = std::move(rgba);
  struct Restore {
    Canvas& c;
    std::vector<uint8_t>& out;
    ~Restore() { out = std::move(c.rgba); }
  } restore{canvas, rgba};
  // The characters, then every underline (as the GL drawing orders them); everything else must be
  // a sprite with nothing to draw.
  std::vector<std::pair<const RTUnderline*, engine::AffineTransform>> underlines;
  for (engine::Ref* r : *cells) {
    auto* cell = static_cast<RTMutableAttributedCell*>(r);
    engine::Node* node = cell->m_pNode;
    if (node == nullptr || !node->isVisible()) continue;
    engine::Sprite* sprite;
    if (const GlyphPicture* glyph = glyphOf(cell)) {
      sprite = m_vecGlyphSprites[size_t(cell->m_nGlyphSprite)].first;  // the cell's node
      if (!composeGlyph(canvas, sprite, glyph->bitmap, glyph->ink, m_bGlyphsPacked)) return false;
    } else {
      sprite = dynamic_cast<engine::Sprite*>(node);
      if (sprite == nullptr || sprite->getTexture()) return false;
    }
    if (sprite->getChildren().empty()) continue;
    const engine::AffineTransform t = sprite->nodeToParentTransform();
    for (engine::Node* child : sprite->getChildren()) {
      if (!child->isVisible()) continue;
      auto* underline = dynamic_cast<RTUnderline*>(child);
      if (underline == nullptr || !underline->getChildren().empty()) return false;
      underlines.emplace_back(underline, t);
    }
  }
  canvas.rgba.resize(size_t(pixelsWide) * size_t(pixelsHigh) * 4);
  for (auto& [underline, t] : underlines) {
    if (!underline->composeInto(canvas.rgba.data(), pixelsWide, pixelsHigh, scale, t)) return false;
  }
  return true;
}

// Draws every cell's node as a visit would: the characters on whole pixels composed on the CPU
// into one picture drawn first, the other sprites of one texture in one draw call each; cells do
// not overlap, so only the children (underlines) must come after the characters.
void RichTextLabel::drawCells(engine::ObjectArray* cells, int pixelsWide, int pixelsHigh, float pointsWide,
                              float pointsHigh) {
  std::vector<bool> composed(cells->count(), false);
  if (pixelsWide > 0 && pixelsHigh > 0 && pointsWide > 0 && pointsHigh > 0) {
    Canvas canvas(pixelsWide, pixelsHigh, pointsWide, pointsHigh);
    canvas.rgba.assign(size_t(pixelsWide) * size_t(pixelsHigh) * 4, 0);
    bool any = false;
    size_t i = 0;
    for (engine::Ref* r : *cells) {
      auto* cell = static_cast<RTMutableAttributedCell*>(r);
      const GlyphPicture* glyph = cell->m_pNode && cell->m_pNode->isVisible() ? glyphOf(cell) : nullptr;
      if (glyph &&
          composeGlyph(canvas, static_cast<engine::Sprite*>(cell->m_pNode), glyph->bitmap, glyph->ink, m_bGlyphsPacked)) {
        composed[i] = true;
        any = true;
      }
      ++i;
    }
    if (any) {
      auto* texture = new engine::Texture();
      if (texture->initWithData(std::move(canvas.rgba), engine::PixelFormat::RGBA8888, pixelsWide, pixelsHigh,
                                Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh)), true)) {
        engine::Sprite* picture = engine::Sprite::createWithTexture(texture);
        if (picture) {
          picture->setAnchorPoint(engine::Vec2(0, 0));
          picture->setPosition(0, 0);
          picture->setScaleX(pointsWide / picture->getContentSize().width);
          picture->setScaleY(pointsHigh / picture->getContentSize().height);
          picture->setBlendFunc(engine::BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
          picture->visit();
        } else {
          composed.assign(composed.size(), false);
        }
      } else {
        composed.assign(composed.size(), false);
      }
      texture->release();
    }
  }
  struct Group {
    engine::Texture* texture;
    engine::BlendFunc blend;
    engine::GLProgram* program;
    std::vector<engine::V2F_C4B_T2F> vertices;
  };
  std::vector<Group> groups;
  std::vector<std::pair<engine::Node*, engine::AffineTransform>> after;
  size_t i = 0;
  for (engine::Ref* r : *cells) {
    const bool done = composed[i++];
    engine::Node* node = static_cast<RTMutableAttributedCell*>(r)->m_pNode;
    if (node == nullptr || !node->isVisible()) continue;
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    if (sprite == nullptr) {
      node->visit();
      continue;
    }
    const engine::AffineTransform t = sprite->nodeToParentTransform();
    if (!done && sprite->getTexture() && sprite->getShaderProgram()) {
      Group* group = nullptr;
      for (Group& g : groups) {
        if (g.texture == sprite->getTexture() && g.blend == sprite->getBlendFunc() &&
            g.program == sprite->getShaderProgram()) {
          group = &g;
          break;
        }
      }
      if (group == nullptr) {
        groups.push_back(Group{sprite->getTexture(), sprite->getBlendFunc(), sprite->getShaderProgram(), {}});
        group = &groups.back();
      }
      engine::V2F_C4B_T2F q[4] = {sprite->getQuad().bl, sprite->getQuad().br, sprite->getQuad().tl,
                                  sprite->getQuad().tr};
      for (auto& v : q) v.vertices = t.applyToPoint(v.vertices);
      group->vertices.insert(group->vertices.end(), {q[0], q[1], q[2], q[1], q[3], q[2]});
    }
    for (engine::Node* child : sprite->getChildren()) after.emplace_back(child, t);
  }
  for (Group& g : groups) {
    g.program->use();
    g.program->setUniformsForBuiltins(engine::AffineTransform::IDENTITY);
    engine::gl::blendFunc(g.blend.src, g.blend.dst);
    engine::gl::bindTexture2D(g.texture->getName());
    engine::gl::enableVertexAttribs(engine::kVertexAttribFlagPosColorTex);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const auto* base = reinterpret_cast<const char*>(g.vertices.data());
    const GLsizei stride = sizeof(engine::V2F_C4B_T2F);
    glVertexAttribPointer(engine::kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(engine::V2F_C4B_T2F, vertices));
    glVertexAttribPointer(engine::kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(engine::V2F_C4B_T2F, colors));
    glVertexAttribPointer(engine::kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(engine::V2F_C4B_T2F, texCoords));
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(g.vertices.size()));
    engine::gl::addDrawCalls(1);
  }
  for (auto& [child, parentToWorld] : after) child->visit(parentToWorld);
}

}  // namespace Engine
