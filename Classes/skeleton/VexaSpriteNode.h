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

class VexaSpriteNode : public engine::Sprite {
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
  void setMatrix(float a, float b, float c, float d, float tx, float ty);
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

  static std::vector<VexaSpriteNode*> ms_vecVexaNode;
  static size_t ms_uLiveNodes;
};
