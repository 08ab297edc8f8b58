// SpriteBatchNode: draws all its sprites (children, and their sprite children) with one
// draw call from one texture.
//
// Before drawing, the batch node walks its sprites in drawing order (z-order, then order of
// arrival; a sprite's negative-z children before it) and places each sprite's quad through
// the sprite's own node-to-parent transform, relative to the batch node; invisible sprites
// and their children are left out. The sprites' own programs are not used: everything is
// drawn with the batch node's program (gray in render mode 1).
//
// Only sprites of the batch node's texture can be added (others are refused, logged).
// Thread safety: GL thread only.
#pragma once

#include "engine/2d/Node.h"
#include "engine/renderer/RenderTypes.h"

#include <string>

namespace engine {

class Sprite;
class Texture;
class TextureAtlas;

class SpriteBatchNode : public Node {
 public:
  static constexpr size_t kDefaultCapacity = 29;

  // Autoreleased; nullptr when the texture cannot be loaded.
  static SpriteBatchNode* create(const std::string& file, size_t capacity = kDefaultCapacity);
  static SpriteBatchNode* createWithTexture(Texture* texture, size_t capacity = kDefaultCapacity);

  SpriteBatchNode() = default;
  ~SpriteBatchNode() override;

  bool initWithTexture(Texture* texture, size_t capacity);
  bool initWithFile(const std::string& file, size_t capacity);

  TextureAtlas* getTextureAtlas() const { return m_pTextureAtlas; }
  Texture* getTexture() const;
  void setTexture(Texture* texture);
  void setBlendFunc(const BlendFunc& blend) { m_sBlendFunc = blend; }
  const BlendFunc& getBlendFunc() const { return m_sBlendFunc; }
  void updateBlendFunc();

  // 1: all sprites drawn with the gray program; other values: the normal textured program
  // with the blend function recomputed. Nothing happens when `mode` equals the current mode.
  void SetRenderMode(int mode);
  int getRenderMode() const { return m_nRenderMode; }

  using Node::addChild;
  void addChild(Node* child, int zOrder, int tag) override;

  void visit(const AffineTransform& parentToWorld) override;
  void draw(const AffineTransform& nodeToWorld) override;

 private:
  void appendQuads(Node* node, const AffineTransform& parentToBatch, size_t* count);

  TextureAtlas* m_pTextureAtlas = nullptr;  // retained
  BlendFunc m_sBlendFunc;
  int m_nRenderMode = 0;
};

}  // namespace engine
