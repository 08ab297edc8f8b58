// SpriteFrame: a rectangle of a texture that a sprite shows, with the trimming information
// of a sheet: the rectangle may be stored rotated by 90 degrees clockwise in the texture, and
// may be a trimmed part of an original picture (offset of its centre from the original's
// centre, original size).
//
// Values exist in points and in pixels (points x the director's content scale factor); the
// point forms are what sprites use.
// Thread safety: GL thread only.
#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

#include <string>

namespace engine {

class Texture;

class SpriteFrame : public Ref {
 public:
  // All autoreleased; nullptr for a null texture or an empty file name.
  // Rectangle in points, no rotation, no trimming.
  static SpriteFrame* createWithTexture(Texture* texture, const Rect& rect);
  // Every value in points.
  static SpriteFrame* createWithTexture(Texture* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                        const Size& originalSize);
  // Every value in pixels (what sheets hold).
  static SpriteFrame* createWithTextureInPixels(Texture* texture, const Rect& rectInPixels, bool rotated,
                                                const Vec2& offsetInPixels, const Size& originalSizeInPixels);
  // The texture is loaded from the file through the texture cache when first asked for.
  static SpriteFrame* create(const std::string& textureFile, const Rect& rect);
  static SpriteFrame* create(const std::string& textureFile, const Rect& rect, bool rotated, const Vec2& offset,
                             const Size& originalSize);

  SpriteFrame() = default;
  ~SpriteFrame() override;

  bool initWithTexture(Texture* texture, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize);
  bool initWithTextureInPixels(Texture* texture, const Rect& rectInPixels, bool rotated, const Vec2& offsetInPixels,
                               const Size& originalSizeInPixels);
  bool initWithTextureFilename(const std::string& file, const Rect& rect, bool rotated, const Vec2& offset,
                               const Size& originalSize);

  const Rect& getRect() const { return m_obRect; }
  void setRect(const Rect& rect);
  const Rect& getRectInPixels() const { return m_obRectInPixels; }
  void setRectInPixels(const Rect& rectInPixels);
  bool isRotated() const { return m_bRotated; }
  void setRotated(bool rotated) { m_bRotated = rotated; }
  const Vec2& getOffset() const { return m_obOffset; }
  void setOffset(const Vec2& offset);
  const Vec2& getOffsetInPixels() const { return m_obOffsetInPixels; }
  void setOffsetInPixels(const Vec2& offsetInPixels);
  const Size& getOriginalSize() const { return m_obOriginalSize; }
  void setOriginalSize(const Size& size);
  const Size& getOriginalSizeInPixels() const { return m_obOriginalSizeInPixels; }
  void setOriginalSizeInPixels(const Size& sizeInPixels);

  // The texture (loading the texture file on first use); nullptr when it cannot be loaded.
  Texture* getTexture();
  void setTexture(Texture* texture);
  const std::string& getTextureFilename() const { return m_strTextureFilename; }

  // A new frame with the same values (autoreleased).
  SpriteFrame* clone() const;

 private:
  Rect m_obRect;
  Rect m_obRectInPixels;
  bool m_bRotated = false;
  Vec2 m_obOffset;
  Vec2 m_obOffsetInPixels;
  Size m_obOriginalSize;
  Size m_obOriginalSizeInPixels;
  Texture* m_pTexture = nullptr;  // retained
  std::string m_strTextureFilename;
};

}  // namespace engine
