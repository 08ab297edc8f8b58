/*
 * Keeps one textured quad, m_sQuad, up to date and draws it as a triangle strip. The create
 * functions run an init chain that ends in initWithTexture, which sets texture, rectangle and
 * colour in that order. setTexture picks the blend function, setTextureRect derives size, corner
 * positions and texture coordinates, and updateColor writes the vertex colours; draw only sends
 * the finished quad. Flips, trim offset and rotation are therefore inputs to setTextureRect and
 * take effect when it runs again. A sprite under a batch node is held to that node's texture and
 * skips its own drawing.
 */
#include "engine/2d/Sprite.h"

#include "engine/2d/MissingImageFallback.h"
#include "engine/2d/SpriteBatchNode.h"
#include "engine/2d/SpriteFrame.h"
#include "engine/2d/SpriteFrameCache.h"
#include "engine/base/EngineContext.h"
#include "engine/base/Log.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/ShaderCache.h"
#include "engine/renderer/Texture.h"
#include "engine/renderer/TextureCache.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <utility>

namespace engine {

namespace {

template <typename Init>
Sprite* makeSprite(Init&& init) {
  auto* s = new Sprite();
  if (!init(s)) {
    s->release();
    return nullptr;
  }
  s->autorelease();
  return s;
}

float contentScale() { return EngineContext::getContentScale(); }

}  // namespace

// [SECTION] Creation ---------------------------------------------------------------------------

Sprite* Sprite::create() {
  return makeSprite([](Sprite* s) { return s->init(); });
}
Sprite* Sprite::create(const std::string& file) {
  return makeSprite([&](Sprite* s) { return s->initWithFile(file); });
}
Sprite* Sprite::create(const std::string& file, const Rect& rect) {
  return makeSprite([&](Sprite* s) { return s->initWithFile(file, rect); });
}
Sprite* Sprite::createWithTexture(Texture* texture) {
  return makeSprite([&](Sprite* s) { return s->initWithTexture(texture); });
}
Sprite* Sprite::createWithTexture(Texture* texture, const Rect& rect) {
  return makeSprite([&](Sprite* s) { return s->initWithTexture(texture, rect); });
}
Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
  return makeSprite([&](Sprite* s) { return s->initWithSpriteFrame(frame); });
}
Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName) {
  return makeSprite([&](Sprite* s) { return s->initWithSpriteFrameName(frameName); });
}

Sprite::Sprite() {
  const Color4B white(255, 255, 255, 255);
  m_sQuad.bl.colors = m_sQuad.br.colors = m_sQuad.tl.colors = m_sQuad.tr.colors = white;
}

Sprite::~Sprite() {
  if (m_pTexture) m_pTexture->release();
}

bool Sprite::init() { return initWithTexture(nullptr, Rect::ZERO, false); }

bool Sprite::initWithTexture(Texture* texture) {
  if (texture == nullptr) return false;
  Size size = texture->getContentSize();
  return initWithTexture(texture, Rect(0, 0, size.width, size.height), false);
}

bool Sprite::initWithTexture(Texture* texture, const Rect& rect) { return initWithTexture(texture, rect, false); }

// Flips and trim offset are cleared before setTextureRect reads them, and the texture is set
// before it because coordinates are divided by the texture's pixel size.
bool Sprite::initWithTexture(Texture* texture, const Rect& rect, bool rotated) {
  // Resets colour and opacity (and the cascade flags) like a new sprite.
  if (!NodeRGBA::init()) return false;
  m_bDirty = false;
  m_bOpacityModifyRGB = true;
  m_sBlendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
  m_bFlipX = m_bFlipY = false;
  setAnchorPoint(Vec2(0.5f, 0.5f));
  m_obOffsetPosition = Vec2::ZERO;
  m_obUnflippedOffsetPositionFromCenter = Vec2::ZERO;
  setShaderProgram(ShaderCache::getInstance()->renderModeProgram(m_nRenderMode));
  setTexture(texture);
  // setTexture skips the blend update when the texture stays the same.
  updateBlendFunc();
  setTextureRect(rect, rotated, rect.size);
  // setOpacityModifyRGB refreshes the vertex colours only on a change, so they are rewritten here
  // for the colour that NodeRGBA::init reset.
  updateColor();
  return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
  if (frame == nullptr || frame->getTexture() == nullptr) return false;
  if (!initWithTexture(frame->getTexture(), frame->getRect(), frame->isRotated())) return false;
  // Runs after the init, which zeroes the trim offset and takes the trimmed size as content size;
  // this puts in the frame's offset and original size.
  setDisplayFrame(frame);
  return true;
}

bool Sprite::initWithSpriteFrameName(const std::string& frameName) {
  SpriteFrame* frame = SpriteFrameCache::getInstance()->spriteFrameByName(frameName);
  if (frame == nullptr) {
    log("Sprite: no sprite frame named %s", frameName.c_str());
    // Reported, and shown as a 1 x 1 piece of the white replacement picture.
    frame = createOpacityFrameAndLogError(frameName.c_str());
    if (frame == nullptr) return false;
  }
  return initWithSpriteFrame(frame);
}

bool Sprite::initWithFile(const std::string& file) {
  Texture* texture = file.empty() ? nullptr : TextureCache::getInstance()->addImage(file);
  // Reported, and shown as the white replacement picture at its own size.
  if (texture == nullptr) texture = createOpacityTextureAndLogError(file.c_str());
  if (texture == nullptr) return false;
  Size size = texture->getContentSize();
  return initWithTexture(texture, Rect(0, 0, size.width, size.height));
}

bool Sprite::initWithFile(const std::string& file, const Rect& rect) {
  Texture* texture = file.empty() ? nullptr : TextureCache::getInstance()->addImage(file);
  // Reported, and shown as the given rectangle of the white replacement picture.
  if (texture == nullptr) texture = createOpacityTextureAndLogError(file.c_str());
  if (texture == nullptr) return false;
  return initWithTexture(texture, rect);
}

// [SECTION] Texture and rectangle --------------------------------------------------------------

void Sprite::setTexture(Texture* texture) {
  if (texture == m_pTexture) return;
  if (m_pBatchNode && texture && m_pBatchNode->getTexture() && texture != m_pBatchNode->getTexture()) {
    log("Sprite::setTexture: a batched sprite must use its batch node's texture");
    return;
  }
  // Only the texture and blending change here. The quad keeps its old coordinates as fractions of
  // the texture, so a different picture needs setTextureRect afterwards. Null leaves the sprite
  // without a texture.
  if (texture) texture->retain();
  if (m_pTexture) m_pTexture->release();
  m_pTexture = texture;
  updateBlendFunc();
}

void Sprite::updateBlendFunc() {
  // Blend function and vertex colours must agree: premultiplied blending adds the colour as it is,
  // so setOpacityModifyRGB scales it by the opacity; otherwise the blend applies alpha itself. No
  // texture counts as not premultiplied.
  if (m_pTexture == nullptr || !m_pTexture->hasPremultipliedAlpha()) {
    m_sBlendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    setOpacityModifyRGB(false);
  } else {
    m_sBlendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setOpacityModifyRGB(true);
  }
}

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
  m_bRectRotated = rotated;
  setContentSize(untrimmedSize);
  setVertexRect(rect);
  setTextureCoords(rect);

  // The frame's offset runs from the centre of the whole picture to the centre of the trimmed
  // part; this turns it into the part's lower-left corner. For a 100 x 80 picture trimmed to 60 x
  // 40 with offset (5, -10), x is 5 + 20 = 25 and y is -10 + 20 = 10. Flipped in x, the offset
  // becomes -5 and x is 15, so the margins of 25 and 15 change sides.
  Vec2 relative = m_obUnflippedOffsetPositionFromCenter;
  if (m_bFlipX) relative.x = -relative.x;
  if (m_bFlipY) relative.y = -relative.y;
  m_obOffsetPosition.x = relative.x + (m_obContentSize.width - m_obRect.size.width) / 2.0f;
  m_obOffsetPosition.y = relative.y + (m_obContentSize.height - m_obRect.size.height) / 2.0f;
  updateQuadVertices();
  setDirty(true);
}

void Sprite::setVertexRect(const Rect& rect) { m_obRect = rect; }

// Corners are in node space with y up. A rotated frame needs no special case, as the rectangle
// keeps the upright picture's size.
void Sprite::updateQuadVertices() {
  float x1 = m_obOffsetPosition.x;
  float y1 = m_obOffsetPosition.y;
  float x2 = x1 + m_obRect.size.width;
  float y2 = y1 + m_obRect.size.height;
  m_sQuad.bl.vertices = Vec2(x1, y1);
  m_sQuad.br.vertices = Vec2(x2, y1);
  m_sQuad.tl.vertices = Vec2(x1, y2);
  m_sQuad.tr.vertices = Vec2(x2, y2);
}

void Sprite::setTextureCoords(const Rect& rectInPoints) {
  Texture* tex = m_pTexture;
  if (tex == nullptr || tex->getPixelsWide() <= 0 || tex->getPixelsHigh() <= 0) return;
  float s = contentScale();
  Rect r(rectInPoints.origin.x * s, rectInPoints.origin.y * s, rectInPoints.size.width * s,
         rectInPoints.size.height * s);
  float atlasW = static_cast<float>(tex->getPixelsWide());
  float atlasH = static_cast<float>(tex->getPixelsHigh());
  // Texture rows run from the picture's top (t = 0) down.
  if (m_bRectRotated) {
    // Stored turned 90 degrees clockwise: the picture's left edge is the region's top edge.
    float left = r.origin.x / atlasW;
    // Width and height trade places in the texture: a 64 x 32 pixel picture at (32, 16) of a 256 x
    // 128 texture covers 32 across and 64 down, so right is 0.25 and bottom 0.625.
    float right = (r.origin.x + r.size.height) / atlasW;
    float top = r.origin.y / atlasH;
    float bottom = (r.origin.y + r.size.width) / atlasH;
    // The picture's horizontal axis runs down the texture here, so a flip in x swaps top and
    // bottom.
    if (m_bFlipX) std::swap(top, bottom);
    if (m_bFlipY) std::swap(left, right);
    m_sQuad.bl.texCoords = {left, top};
    m_sQuad.br.texCoords = {left, bottom};
    m_sQuad.tl.texCoords = {right, top};
    m_sQuad.tr.texCoords = {right, bottom};
  } else {
    // At scale 2 the rectangle (16, 8, 32 x 16) is (32, 16, 64 x 32) in pixels; in a 256 x 128
    // texture left is 0.125, right 0.375, top 0.125 and bottom 0.375.
    float left = r.origin.x / atlasW;
    float right = (r.origin.x + r.size.width) / atlasW;
    float top = r.origin.y / atlasH;
    float bottom = (r.origin.y + r.size.height) / atlasH;
    if (m_bFlipX) std::swap(left, right);
    if (m_bFlipY) std::swap(top, bottom);
    m_sQuad.bl.texCoords = {left, bottom};
    m_sQuad.br.texCoords = {right, bottom};
    m_sQuad.tl.texCoords = {left, top};
    m_sQuad.tr.texCoords = {right, top};
  }
}

void Sprite::setDisplayFrame(SpriteFrame* frame) {
  if (frame == nullptr) return;
  // Offset and texture go in before setTextureRect, which reads both. Flips stay as they were set
  // on the sprite.
  m_obUnflippedOffsetPositionFromCenter = frame->getOffset();
  Texture* texture = frame->getTexture();
  if (texture != m_pTexture) setTexture(texture);
  setTextureRect(frame->getRect(), frame->isRotated(), frame->getOriginalSize());
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
  if (frame == nullptr) return false;
  return frame->getRect() == m_obRect && frame->getTexture() == m_pTexture &&
         frame->getOffset() == m_obUnflippedOffsetPositionFromCenter;
}

SpriteFrame* Sprite::displayFrame() const {
  return SpriteFrame::createWithTexture(m_pTexture, m_obRect, m_bRectRotated, m_obUnflippedOffsetPositionFromCenter,
                                        m_obContentSize);
}

void Sprite::setFlipX(bool flip) {
  if (m_bFlipX == flip) return;
  m_bFlipX = flip;
  // Runs the layout again with the current content size, since the one-argument form would replace
  // it by the trimmed size. This mirrors both the coordinates and the trim offset.
  setTextureRect(m_obRect, m_bRectRotated, m_obContentSize);
}

void Sprite::setFlipY(bool flip) {
  if (m_bFlipY == flip) return;
  m_bFlipY = flip;
  setTextureRect(m_obRect, m_bRectRotated, m_obContentSize);
}

// [SECTION] Batch node and render mode ---------------------------------------------------------

void Sprite::setBatchNode(SpriteBatchNode* batchNode) {
  // The pointer is stored without a retain. Sprite children get the same batch node, and through
  // this call their own sprite children too.
  m_pBatchNode = batchNode;
  for (Node* child : m_vecChildren) {
    if (auto* sprite = dynamic_cast<Sprite*>(child)) sprite->setBatchNode(batchNode);
  }
  setDirty(true);
}

void Sprite::setParent(Node* parent) {
  NodeRGBA::setParent(parent);
  // A batch node parent is used directly, a sprite parent hands on its own batch node; a null or
  // other parent gives null, which takes the sprite and its children out of the batch.
  SpriteBatchNode* batch = nullptr;
  if (auto* b = dynamic_cast<SpriteBatchNode*>(parent)) {
    batch = b;
  } else if (auto* s = dynamic_cast<Sprite*>(parent)) {
    batch = s->m_pBatchNode;
  }
  if (batch != m_pBatchNode) setBatchNode(batch);
}

void Sprite::addChild(Node* child, int zOrder, int tag) {
  if (child && m_pBatchNode) {
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (sprite == nullptr) {
      log("Sprite::addChild: a batched sprite takes only sprites as children");
      return;
    }
    if (sprite->getTexture() && m_pBatchNode->getTexture() && sprite->getTexture() != m_pBatchNode->getTexture()) {
      log("Sprite::addChild: the child sprite's texture differs from the batch node's");
      return;
    }
  }
  NodeRGBA::addChild(child, zOrder, tag);
}

void Sprite::SetRenderMode(int mode) {
  if (mode == m_nRenderMode) return;
  m_nRenderMode = mode;
  setShaderProgram(ShaderCache::getInstance()->renderModeProgram(mode));
  // Back to the normal program: the blend function follows the texture again.
  if (mode != 1) updateBlendFunc();
}

// [SECTION] Colour -----------------------------------------------------------------------------

void Sprite::updateColor() {
  // Starts from the displayed values, so the parent's cascade is included. With colour 200 and
  // opacity 128 the premultiplied value is 200 * 128 / 255 = 100; the product is computed as int,
  // so it does not overflow a byte.
  Color4B c(m_displayedColor, m_displayedOpacity);
  if (m_bOpacityModifyRGB) {
    c.r = static_cast<uint8_t>(c.r * c.a / 255);
    c.g = static_cast<uint8_t>(c.g * c.a / 255);
    c.b = static_cast<uint8_t>(c.b * c.a / 255);
  }
  m_sQuad.bl.colors = m_sQuad.br.colors = m_sQuad.tl.colors = m_sQuad.tr.colors = c;
  setDirty(true);
}

// The base class goes first because updateColor reads the displayed values; setOpacity and the two
// updateDisplayed overrides keep the same order.
void Sprite::setColor(const Color3B& color) {
  NodeRGBA::setColor(color);
  updateColor();
}

void Sprite::setOpacity(uint8_t opacity) {
  NodeRGBA::setOpacity(opacity);
  updateColor();
}

void Sprite::setOpacityModifyRGB(bool modify) {
  if (m_bOpacityModifyRGB == modify) return;
  m_bOpacityModifyRGB = modify;
  updateColor();
}

void Sprite::updateDisplayedColor(const Color3B& parentColor) {
  NodeRGBA::updateDisplayedColor(parentColor);
  updateColor();
}

void Sprite::updateDisplayedOpacity(uint8_t parentOpacity) {
  NodeRGBA::updateDisplayedOpacity(parentOpacity);
  updateColor();
}

// [SECTION] Drawing ----------------------------------------------------------------------------

void Sprite::draw(const AffineTransform& nodeToWorld) {
  // Batched sprites are drawn by their batch node.
  if (m_pBatchNode || m_pTexture == nullptr) return;
  GLProgram* program = getShaderProgram();
  if (program == nullptr || program->getProgram() == 0) return;
  program->use();
  program->setUniformsForBuiltins(nodeToWorld);
  gl::blendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
  gl::bindTexture2D(m_pTexture->getName());
  gl::enableVertexAttribs(kVertexAttribFlagPosColorTex);
  // With no buffer bound, GL reads the attribute pointers as client memory; with one bound it
  // would take them for offsets into it.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  const auto* base = reinterpret_cast<const char*>(&m_sQuad);
  const GLsizei stride = sizeof(V2F_C4B_T2F);
  glVertexAttribPointer(kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, stride, base + offsetof(V2F_C4B_T2F, vertices));
  // GL_TRUE maps the colour bytes 0 to 255 onto 0.0 to 1.0 for the shader.
  glVertexAttribPointer(kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + offsetof(V2F_C4B_T2F, colors));
  glVertexAttribPointer(kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                        base + offsetof(V2F_C4B_T2F, texCoords));
  // bl, br, tl, tr as a strip: (bl, br, tl) and (br, tl, tr).
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  gl::addDrawCalls(1);
}

}  // namespace engine
