#include "Classes/skeleton/VexaSpriteNode.h"

#include "Classes/skeleton/VexaMovieClip.h"

#include "engine/2d/SpriteFrame.h"
#include "engine/director/Director.h"

std::vector<VexaSpriteNode*> VexaSpriteNode::ms_vecVexaNode;
size_t VexaSpriteNode::ms_uLiveNodes = 0;

VexaSpriteNode::VexaSpriteNode() { ++ms_uLiveNodes; }

VexaSpriteNode::~VexaSpriteNode() { --ms_uLiveNodes; }

// ---------------------------------------------------------------------------------------------
// Pool
// ---------------------------------------------------------------------------------------------

VexaSpriteNode* VexaSpriteNode::takeFromPool() {
  if (ms_vecVexaNode.empty()) return new VexaSpriteNode();
  VexaSpriteNode* node = ms_vecVexaNode.back();
  ms_vecVexaNode.pop_back();
  return node;
}

VexaSpriteNode* VexaSpriteNode::createWithFileName(const char* file) {
  if (!file) return nullptr;
  VexaSpriteNode* node = takeFromPool();
  if (!node->initWithFile(file)) {
    node->release();
    return nullptr;
  }
  node->autorelease();  // the pool's (or the creator's) reference becomes the autorelease one
  return node;
}

VexaSpriteNode* VexaSpriteNode::createWithSpriteFrame(engine::SpriteFrame* frame) {
  if (!frame) return nullptr;
  VexaSpriteNode* node = takeFromPool();
  if (!node->initWithSpriteFrame(frame)) {
    node->release();
    return nullptr;
  }
  node->autorelease();
  return node;
}

void VexaSpriteNode::freeUnuseVexaNode(VexaSpriteNode* node) {
  if (!node) return;
  node->retain();
  ms_vecVexaNode.push_back(node);
}

void VexaSpriteNode::CleanAllUnusedVexaNode() {
  // Swapped out first: a release may destroy a sprite whose destructor reaches the pool again.
  std::vector<VexaSpriteNode*> pooled;
  pooled.swap(ms_vecVexaNode);
  for (VexaSpriteNode* node : pooled) node->release();
}

void VexaSpriteNode::setParent(engine::Node* parent) {
  engine::Sprite::setParent(parent);
  if (m_pOwnerClip) m_pOwnerClip->partParentChanged();
}

// ---------------------------------------------------------------------------------------------
// Matrix
// ---------------------------------------------------------------------------------------------

engine::AffineTransform VexaSpriteNode::nodeToParentTransform() {
  if (m_bTransformDirty) {
    engine::AffineTransform t{m_fA, m_fB, m_fC, m_fD, m_fTx, m_fTy};
    const engine::Vec2& anchor = m_obAnchorPointInPoints;
    if (anchor.x != 0.0f || anchor.y != 0.0f) {
      t.tx = m_fTx - m_fA * anchor.x - m_fC * anchor.y;
      t.ty = m_fTy - m_fB * anchor.x - m_fD * anchor.y;
    }
    m_sTransform = t;
    m_bTransformDirty = false;
  }
  return m_sTransform;
}

// The director's cache purge frees the pooled part sprites through its purge hook (the engine
// does not depend on game code); installing it only stores a pointer, so it runs while the
// library loads.
static const bool kPurgeHookInstalled = (engine::Director::setPurgeHook(&VexaSpriteNode::CleanAllUnusedVexaNode), true);
