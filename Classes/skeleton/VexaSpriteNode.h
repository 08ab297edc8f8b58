// VexaSpriteNode: one part picture of a movie clip, placed by an explicit 2x3 matrix.
//
// The clip writes the current frame's matrix with setMatrix; the node's position, rotation,
// scale and skew play no part in its transform (nodeToParentTransform is the matrix, moved by
// minus the anchor point in points). Part sprites are recycled through a process-wide pool: a
// clip gives a sprite back with freeUnuseVexaNode instead of destroying it, the create functions
// take the most recently pooled one first, and the director's cache purge empties the pool
// (CleanAllUnusedVexaNode).
//
// Thread safety: GL thread only (the pool is a plain static vector).
#pragma once

#include "engine/2d/Sprite.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {
class SpriteFrame;
}

class VexaMovieClip;

class VexaSpriteNode final : public engine::Sprite {
 public:
  // A part sprite showing the picture file / the sprite frame (autoreleased), or null. A pooled
  // sprite is reused when there is one.
  static VexaSpriteNode* createWithFileName(const char* file);
  static VexaSpriteNode* createWithSpriteFrame(engine::SpriteFrame* frame);

  // Puts `node` into the pool (the pool takes a reference).
  static void freeUnuseVexaNode(VexaSpriteNode* node);
  // Releases and forgets every pooled sprite, in pool order.
  static void CleanAllUnusedVexaNode();
  static size_t getPooledNodeCount() { return ms_vecVexaNode.size(); }
  // Part sprites alive in the process (pooled or not); for leak checks.
  static size_t getLiveNodeCount() { return ms_uLiveNodes; }

  VexaSpriteNode();
  ~VexaSpriteNode() override;

  // The explicit matrix in the engine's y-up system: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
  // Inline: the clip writes one per part every frame.
  void setMatrix(float a, float b, float c, float d, float tx, float ty) {
    m_fA = a;
    m_fB = b;
    m_fC = c;
    m_fD = d;
    m_fTx = tx;
    m_fTy = ty;
    setTransformDirty();
    setDirty(true);  // a batch node refreshes the quad
  }
  // setOpacity as a frame of the clip gives it: a sprite that does not pass its opacity on to
  // children takes it without the general path's calls (the same result).
  void setFrameOpacity(uint8_t opacity) {
    if (m_cascadeOpacityEnabled) {
      setOpacity(opacity);
      return;
    }
    m_displayedOpacity = m_realOpacity = opacity;
    // The quad's colour as Sprite::updateColor makes it.
    engine::Color4B c(m_displayedColor, opacity);
    if (m_bOpacityModifyRGB) {
      if (c.r == 255 && c.g == 255 && c.b == 255) {
        c.r = c.g = c.b = opacity;  // white (the parts' colour unless a script tints them)
      } else {
        c.r = static_cast<uint8_t>(c.r * c.a / 255);
        c.g = static_cast<uint8_t>(c.g * c.a / 255);
        c.b = static_cast<uint8_t>(c.b * c.a / 255);
      }
    }
    m_sQuad.bl.colors = c;
    m_sQuad.br.colors = c;
    m_sQuad.tl.colors = c;
    m_sQuad.tr.colors = c;
    setDirty(true);
  }
  // Whether (texId1, texId2) differ from the ids the sprite was last given.
  bool NeedChangeTexture(unsigned char texId1, unsigned char texId2) const {
    return texId1 != m_uTexId1 || texId2 != m_uTexId2;
  }
  void SetNewTextureID(unsigned char texId1, unsigned char texId2) {
    m_uTexId1 = texId1;
    m_uTexId2 = texId2;
  }
  unsigned char getTexId1() const { return m_uTexId1; }
  unsigned char getTexId2() const { return m_uTexId2; }

  engine::AffineTransform nodeToParentTransform() override;

  // The clip whose part this sprite is (not retained; the clip sets and clears it while the
  // sprite is one of its parts). The clip learns of every change of the sprite's parent, so it
  // finds out at once when a script takes the sprite out of the tree.
  void setOwnerClip(VexaMovieClip* clip) { m_pOwnerClip = clip; }
  VexaMovieClip* getOwnerClip() const { return m_pOwnerClip; }
  void setParent(engine::Node* parent) override;

 private:
  // Takes the last pooled sprite (its reference passes to the caller) or makes a new one.
  static VexaSpriteNode* takeFromPool();

  float m_fA = 0.0f;
  float m_fB = 0.0f;
  float m_fC = 0.0f;
  float m_fD = 0.0f;
  float m_fTx = 0.0f;
  float m_fTy = 0.0f;
  unsigned char m_uTexId1 = 0;
  unsigned char m_uTexId2 = 0;
  VexaMovieClip* m_pOwnerClip = nullptr;

  static std::vector<VexaSpriteNode*> ms_vecVexaNode;
  static size_t ms_uLiveNodes;
};
