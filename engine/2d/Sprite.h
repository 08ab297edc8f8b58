// Sprite: a node that draws a rectangle of a texture as a textured quad, tinted by its
// colour and opacity.
//
// A sprite shows a picture file, a rectangle of it, a sprite frame (which may be rotated in its
// sheet and trimmed) or a texture. Re-initialising a live sprite resets its colour, opacity,
// anchor point, flips and blend function.
//
// Inside a SpriteBatchNode a sprite does not draw itself: the batch node draws all its sprites
// in one call with its own program, from each sprite's quad and node-to-parent transform.
//
// Render mode: 1 draws the texture as luminance only (the gray program), every other value
// normally.
// Thread safety: GL thread only.
#pragma once

#include "engine/base/BlockRecycler.h"

#include "engine/2d/NodeRGBA.h"
#include "engine/renderer/RenderTypes.h"

#include <string>

namespace engine {

class SpriteBatchNode;
class SpriteFrame;
class Texture;

class Sprite : public NodeRGBA {
 public:
  // Sprites are made and dropped by the thousand (one a character of a rich text): their blocks
  // are recycled.
  ENGINE_RECYCLED_BLOCKS(Sprite, 2048)

  // All autoreleased; nullptr when initialisation fails.
  static Sprite* create();
  static Sprite* create(const std::string& file);
  static Sprite* create(const std::string& file, const Rect& rect);
  static Sprite* createWithTexture(Texture* texture);
  static Sprite* createWithTexture(Texture* texture, const Rect& rect);
  static Sprite* createWithSpriteFrame(SpriteFrame* frame);
  static Sprite* createWithSpriteFrameName(const std::string& frameName);

  Sprite();
  ~Sprite() override;

  // An empty sprite (no texture; draws nothing).
  bool init() override;
  // The whole texture (its content size in points).
  virtual bool initWithTexture(Texture* texture);
  virtual bool initWithTexture(Texture* texture, const Rect& rect);
  // `rect` in points of the texture; `rotated`: stored rotated clockwise in the texture.
  virtual bool initWithTexture(Texture* texture, const Rect& rect, bool rotated);
  virtual bool initWithSpriteFrame(SpriteFrame* frame);
  // False when the sprite-frame cache has no frame of the name.
  virtual bool initWithSpriteFrameName(const std::string& frameName);
  // The picture through the texture cache; false when it cannot be loaded.
  virtual bool initWithFile(const std::string& file);
  virtual bool initWithFile(const std::string& file, const Rect& rect);

  // -- texture and rectangle -----------------------------------------------------------------
  virtual void setTexture(Texture* texture);
  Texture* getTexture() const { return m_pTexture; }
  // Shows `rect` (points) of the texture; the content size becomes the rectangle's size.
  void setTextureRect(const Rect& rect);
  // Shows `rect`, possibly rotated in the texture, trimmed from a picture of `untrimmedSize`.
  virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
  const Rect& getTextureRect() const { return m_obRect; }
  bool isTextureRectRotated() const { return m_bRectRotated; }
  // Where the trimmed rectangle sits inside the content (points).
  const Vec2& getOffsetPosition() const { return m_obOffsetPosition; }

  virtual void setDisplayFrame(SpriteFrame* frame);
  void setSpriteFrame(SpriteFrame* frame) { setDisplayFrame(frame); }
  virtual bool isFrameDisplayed(SpriteFrame* frame) const;
  // A new frame of what the sprite shows (autoreleased).
  virtual SpriteFrame* displayFrame() const;

  void setFlipX(bool flip);
  bool isFlipX() const { return m_bFlipX; }
  void setFlipY(bool flip);
  bool isFlipY() const { return m_bFlipY; }

  void setBlendFunc(const BlendFunc& blend) { m_sBlendFunc = blend; }
  const BlendFunc& getBlendFunc() const { return m_sBlendFunc; }
  // Premultiplied textures blend (ONE, ONE_MINUS_SRC_ALPHA) with the colour premultiplied by
  // the opacity; others (SRC_ALPHA, ONE_MINUS_SRC_ALPHA).
  void updateBlendFunc();

  // -- batch node ----------------------------------------------------------------------------
  // Set by the batch node when the sprite (or an ancestor sprite) joins it.
  virtual void setBatchNode(SpriteBatchNode* batchNode);
  SpriteBatchNode* getBatchNode() const { return m_pBatchNode; }
  bool isBatched() const { return m_pBatchNode != nullptr; }
  // Marks the sprite's quad as changed (the batch node refreshes it before drawing).
  virtual void setDirty(bool dirty) { m_bDirty = dirty; }
  bool isDirty() const { return m_bDirty; }
  // 1: the gray program; any other value: the normal textured program with the blend
  // function recomputed. Nothing happens when `mode` equals the current mode.
  virtual void SetRenderMode(int mode);
  int getRenderMode() const { return m_nRenderMode; }

  // The quad in the sprite's own space (points), with colours and texture coordinates.
  const V2F_C4B_T2F_Quad& getQuad() const { return m_sQuad; }

  // -- colour --------------------------------------------------------------------------------
  void setColor(const Color3B& color) override;
  void setOpacity(uint8_t opacity) override;
  void setOpacityModifyRGB(bool modify) override;
  bool isOpacityModifyRGB() const override { return m_bOpacityModifyRGB; }
  void updateDisplayedColor(const Color3B& parentColor) override;
  void updateDisplayedOpacity(uint8_t parentOpacity) override;

  // -- children ------------------------------------------------------------------------------
  // In a batch node a sprite's children must be sprites of the same texture (others are
  // refused, logged).
  using Node::addChild;
  void addChild(Node* child, int zOrder, int tag) override;
  // Joins or leaves the batch node of the new parent (a batch node, or a batched sprite).
  void setParent(Node* parent) override;

  void draw(const AffineTransform& nodeToWorld) override;

 protected:
  void setTextureCoords(const Rect& rect);
  void setVertexRect(const Rect& rect);
  void updateQuadVertices();
  void updateColor();

  Texture* m_pTexture = nullptr;  // retained
  Rect m_obRect;
  bool m_bRectRotated = false;
  Vec2 m_obOffsetPosition;
  Vec2 m_obUnflippedOffsetPositionFromCenter;
  V2F_C4B_T2F_Quad m_sQuad;
  BlendFunc m_sBlendFunc;
  bool m_bFlipX = false;
  bool m_bFlipY = false;
  bool m_bOpacityModifyRGB = false;
  bool m_bDirty = false;
  SpriteBatchNode* m_pBatchNode = nullptr;  // not retained (it is an ancestor)
  int m_nRenderMode = 0;
};

}  // namespace engine
