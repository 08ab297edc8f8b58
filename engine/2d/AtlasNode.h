// AtlasNode: a node drawing quads of a tile map texture (character maps, tile rows) from a
// texture atlas with one draw call. Subclasses fill the quads in updateAtlasValues().
//
// The node's displayed colour and opacity are written into every quad when drawn.
// Render mode: 1 draws as luminance only (the gray program), every other value normally.
// Thread safety: GL thread only.
#pragma once

#include "engine/2d/NodeRGBA.h"
#include "engine/renderer/RenderTypes.h"

#include <string>

namespace engine {

class Texture;
class TextureAtlas;

class AtlasNode : public NodeRGBA {
 public:
  // Autoreleased; nullptr when the tile file cannot be loaded.
  static AtlasNode* create(const std::string& tile, unsigned tileWidth, unsigned tileHeight, unsigned itemsToRender);

  AtlasNode() = default;
  ~AtlasNode() override;

  // Tiles of tileWidth x tileHeight points; room for itemsToRender quads.
  virtual bool initWithTileFile(const std::string& tile, unsigned tileWidth, unsigned tileHeight,
                                unsigned itemsToRender);
  virtual bool initWithTexture(Texture* texture, unsigned tileWidth, unsigned tileHeight, unsigned itemsToRender);
  // Fills the atlas quads (nothing here; subclasses lay out their items).
  virtual void updateAtlasValues() {}

  TextureAtlas* getTextureAtlas() const { return m_pTextureAtlas; }
  void setTextureAtlas(TextureAtlas* atlas);
  Texture* getTexture() const;
  void setTexture(Texture* texture);
  unsigned getQuadsToDraw() const { return m_uQuadsToDraw; }
  void setQuadsToDraw(unsigned count) { m_uQuadsToDraw = count; }
  unsigned getItemWidth() const { return m_uItemWidth; }
  unsigned getItemHeight() const { return m_uItemHeight; }
  unsigned getItemsPerRow() const { return m_uItemsPerRow; }
  unsigned getItemsPerColumn() const { return m_uItemsPerColumn; }

  void setBlendFunc(const BlendFunc& blend) { m_sBlendFunc = blend; }
  const BlendFunc& getBlendFunc() const { return m_sBlendFunc; }
  void updateBlendFunc();

  void setOpacityModifyRGB(bool modify) override { m_bIsOpacityModifyRGB = modify; }
  bool isOpacityModifyRGB() const override { return m_bIsOpacityModifyRGB; }

  void draw(const AffineTransform& nodeToWorld) override;

  int getRenderMode() const { return m_nRenderMode; }
  // 1: the gray program; any other value: the normal textured program with the blend
  // function recomputed. Nothing happens when `mode` equals the current mode.
  virtual void SetRenderMode(int mode);

 protected:
  void calculateMaxItems();

  TextureAtlas* m_pTextureAtlas = nullptr;  // retained
  unsigned m_uItemWidth = 0;
  unsigned m_uItemHeight = 0;
  unsigned m_uItemsPerRow = 0;
  unsigned m_uItemsPerColumn = 0;
  unsigned m_uQuadsToDraw = 0;
  BlendFunc m_sBlendFunc;
  bool m_bIsOpacityModifyRGB = false;
  int m_nRenderMode = 0;
};

}  // namespace engine
