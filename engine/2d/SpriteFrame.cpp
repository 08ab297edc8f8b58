/*
 * Fills sprite frames from a texture or a file name and keeps their rectangle, offset and original
 * size in points and in pixels side by side. The factories run an init method, which passes each
 * value to a setter; the setter stores the form it was given and derives the other from the
 * content scale. A frame made from a file name starts without a texture: getTexture loads it
 * through the texture cache on first use, and setTexture keeps the reference that the destructor
 * gives back.
 */
#include "engine/2d/SpriteFrame.h"

#include "engine/base/EngineContext.h"
#include "engine/renderer/Texture.h"
#include "engine/renderer/TextureCache.h"

namespace engine {

namespace {

// Read afresh at each conversion, so values already stored in a frame keep the scale that was
// current when they were set.
float contentScale() { return EngineContext::getContentScale(); }

// With a scale of 2, the rectangle (10, 20, 30, 40) in points becomes (20, 40, 60, 80) in pixels;
// position and size are both scaled.
Rect rectToPixels(const Rect& r) {
  float s = contentScale();
  return Rect(r.origin.x * s, r.origin.y * s, r.size.width * s, r.size.height * s);
}

Rect rectToPoints(const Rect& r) {
  float s = contentScale();
  return Rect(r.origin.x / s, r.origin.y / s, r.size.width / s, r.size.height / s);
}

// Ends every factory: a failed init gives up the new frame and yields nullptr, a successful one
// leaves it to the autorelease pool, so a caller that keeps the frame must retain it.
template <typename T>
T* autoreleased(T* p, bool ok) {
  if (!ok) {
    p->release();
    return nullptr;
  }
  p->autorelease();
  return p;
}

}  // namespace

SpriteFrame* SpriteFrame::createWithTexture(Texture* texture, const Rect& rect) {
  return createWithTexture(texture, rect, false, Vec2::ZERO, rect.size);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                            const Size& originalSize) {
  auto* f = new SpriteFrame();
  return autoreleased(f, f->initWithTexture(texture, rect, rotated, offset, originalSize));
}

SpriteFrame* SpriteFrame::createWithTextureInPixels(Texture* texture, const Rect& rectInPixels, bool rotated,
                                                    const Vec2& offsetInPixels, const Size& originalSizeInPixels) {
  auto* f = new SpriteFrame();
  return autoreleased(f, f->initWithTextureInPixels(texture, rectInPixels, rotated, offsetInPixels,
                                                    originalSizeInPixels));
}

SpriteFrame* SpriteFrame::create(const std::string& textureFile, const Rect& rect) {
  return create(textureFile, rect, false, Vec2::ZERO, rect.size);
}

SpriteFrame* SpriteFrame::create(const std::string& textureFile, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize) {
  auto* f = new SpriteFrame();
  return autoreleased(f, f->initWithTextureFilename(textureFile, rect, rotated, offset, originalSize));
}

SpriteFrame::~SpriteFrame() {
  if (m_pTexture) m_pTexture->release();
}

bool SpriteFrame::initWithTexture(Texture* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize) {
  // Checked before anything is written, so a refused call leaves the frame as it was.
  if (texture == nullptr) return false;
  setTexture(texture);
  // A file name left from an earlier init would let getTexture load that file once the texture is
  // set to null.
  m_strTextureFilename.clear();
  m_bRotated = rotated;
  setRect(rect);
  setOffset(offset);
  setOriginalSize(originalSize);
  return true;
}

bool SpriteFrame::initWithTextureInPixels(Texture* texture, const Rect& rectInPixels, bool rotated,
                                          const Vec2& offsetInPixels, const Size& originalSizeInPixels) {
  if (texture == nullptr) return false;
  setTexture(texture);
  m_strTextureFilename.clear();
  m_bRotated = rotated;
  setRectInPixels(rectInPixels);
  setOffsetInPixels(offsetInPixels);
  setOriginalSizeInPixels(originalSizeInPixels);
  return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& file, const Rect& rect, bool rotated,
                                          const Vec2& offset, const Size& originalSize) {
  if (file.empty()) return false;
  // Drops any earlier texture, since getTexture loads the file only while none is held. Success
  // here says only that the name is not empty; the file has not been opened yet.
  setTexture(nullptr);
  m_strTextureFilename = file;
  m_bRotated = rotated;
  setRect(rect);
  setOffset(offset);
  setOriginalSize(originalSize);
  return true;
}

void SpriteFrame::setRect(const Rect& rect) {
  m_obRect = rect;
  m_obRectInPixels = rectToPixels(rect);
}

void SpriteFrame::setRectInPixels(const Rect& rectInPixels) {
  m_obRectInPixels = rectInPixels;
  m_obRect = rectToPoints(rectInPixels);
}

void SpriteFrame::setOffset(const Vec2& offset) {
  m_obOffset = offset;
  m_obOffsetInPixels = offset * contentScale();
}

void SpriteFrame::setOffsetInPixels(const Vec2& offsetInPixels) {
  m_obOffsetInPixels = offsetInPixels;
  m_obOffset = offsetInPixels / contentScale();
}

void SpriteFrame::setOriginalSize(const Size& size) {
  m_obOriginalSize = size;
  m_obOriginalSizeInPixels = size * contentScale();
}

void SpriteFrame::setOriginalSizeInPixels(const Size& sizeInPixels) {
  m_obOriginalSizeInPixels = sizeInPixels;
  m_obOriginalSize = sizeInPixels / contentScale();
}

Texture* SpriteFrame::getTexture() {
  // A failed load is not remembered, so each later call tries the file again.
  if (!m_pTexture && !m_strTextureFilename.empty()) {
    Texture* t = TextureCache::getInstance()->addImage(m_strTextureFilename);
    if (t) setTexture(t);
  }
  return m_pTexture;
}

void SpriteFrame::setTexture(Texture* texture) {
  if (texture == m_pTexture) return;
  // The new texture is retained before the old one is released, in case the old one holds the last
  // other reference to it. Null is accepted and just drops the current texture.
  if (texture) texture->retain();
  if (m_pTexture) m_pTexture->release();
  m_pTexture = texture;
}

SpriteFrame* SpriteFrame::clone() const {
  // Copies both forms directly instead of through the setters, so nothing is recomputed with a
  // scale that may have changed since. The texture is shared, not duplicated; if it is not loaded
  // yet, the clone loads it from the copied file name.
  auto* f = new SpriteFrame();
  f->m_obRect = m_obRect;
  f->m_obRectInPixels = m_obRectInPixels;
  f->m_bRotated = m_bRotated;
  f->m_obOffset = m_obOffset;
  f->m_obOffsetInPixels = m_obOffsetInPixels;
  f->m_obOriginalSize = m_obOriginalSize;
  f->m_obOriginalSizeInPixels = m_obOriginalSizeInPixels;
  f->m_strTextureFilename = m_strTextureFilename;
  f->setTexture(m_pTexture);
  f->autorelease();
  return f;
}

}  // namespace engine
