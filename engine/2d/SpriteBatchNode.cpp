/*
 * Collects the quads of a whole tree of sprites into one texture atlas and draws them together.
 * visit() sorts the direct children and calls draw(), which empties the atlas, lets appendQuads()
 * refill it recursively in drawing order, and submits it. Quads are stored in the batch node's own
 * space, and the program's uniforms carry them on to the world. The atlas is rebuilt on each draw,
 * so sprite changes need no separate update.
 */
#include "engine/2d/SpriteBatchNode.h"

#include "engine/2d/Sprite.h"
#include "engine/2d/TextureAtlas.h"
#include "engine/base/Log.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/ShaderCache.h"
#include "engine/renderer/Texture.h"
#include "engine/renderer/TextureCache.h"

namespace engine {

namespace {

// Moves only the position; colour and texture coordinates are copied unchanged.
V2F_C4B_T2F placed(const V2F_C4B_T2F& v, const AffineTransform& t) {
  V2F_C4B_T2F out = v;
  out.vertices = t.applyToPoint(v.vertices);
  return out;
}

}  // namespace

SpriteBatchNode* SpriteBatchNode::create(const std::string& file, size_t capacity) {
  auto* b = new SpriteBatchNode();
  if (!b->initWithFile(file, capacity)) {
    b->release();
    return nullptr;
  }
  b->autorelease();
  return b;
}

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture* texture, size_t capacity) {
  auto* b = new SpriteBatchNode();
  if (!b->initWithTexture(texture, capacity)) {
    b->release();
    return nullptr;
  }
  b->autorelease();
  return b;
}

SpriteBatchNode::~SpriteBatchNode() {
  // The sprites may outlive the batch node (held elsewhere): they stop referring to it.
  for (Node* child : m_vecChildren) {
    if (auto* s = dynamic_cast<Sprite*>(child)) s->setBatchNode(nullptr);
  }
  if (m_pTextureAtlas) m_pTextureAtlas->release();
}

bool SpriteBatchNode::initWithTexture(Texture* texture, size_t capacity) {
  if (texture == nullptr || !Node::init()) return false;
  auto* atlas = new TextureAtlas();
  // A capacity of 0 means the default of 29.
  if (!atlas->initWithTexture(texture, capacity == 0 ? kDefaultCapacity : capacity)) {
    atlas->release();
    return false;
  }
  // The old atlas is dropped only once the new one is ready, so a failed atlas setup on a live
  // batch node leaves its previous atlas in place.
  if (m_pTextureAtlas) m_pTextureAtlas->release();
  m_pTextureAtlas = atlas;
  updateBlendFunc();
  setShaderProgram(ShaderCache::getInstance()->renderModeProgram(m_nRenderMode));
  return true;
}

bool SpriteBatchNode::initWithFile(const std::string& file, size_t capacity) {
  // Unlike Sprite::initWithFile(), this uses no replacement picture: an empty name or a failed
  // load makes the init fail.
  Texture* texture = file.empty() ? nullptr : TextureCache::getInstance()->addImage(file);
  return texture != nullptr && initWithTexture(texture, capacity);
}

Texture* SpriteBatchNode::getTexture() const { return m_pTextureAtlas ? m_pTextureAtlas->getTexture() : nullptr; }

void SpriteBatchNode::setTexture(Texture* texture) {
  if (!m_pTextureAtlas || texture == nullptr) return;
  m_pTextureAtlas->setTexture(texture);
  updateBlendFunc();
}

void SpriteBatchNode::updateBlendFunc() {
  Texture* t = getTexture();
  m_sBlendFunc = (t && t->hasPremultipliedAlpha()) ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

void SpriteBatchNode::SetRenderMode(int mode) {
  if (mode == m_nRenderMode) return;
  m_nRenderMode = mode;
  setShaderProgram(ShaderCache::getInstance()->renderModeProgram(mode));
  // Back to the normal program: the blend function follows the texture again.
  if (mode != 1) updateBlendFunc();
}

void SpriteBatchNode::addChild(Node* child, int zOrder, int tag) {
  if (child == nullptr) {
    Node::addChild(child, zOrder, tag);
    return;
  }
  auto* sprite = dynamic_cast<Sprite*>(child);
  if (sprite == nullptr) {
    log("SpriteBatchNode::addChild: only sprites can be added to a batch node");
    return;
  }
  if (sprite->getTexture() && getTexture() && sprite->getTexture() != getTexture()) {
    log("SpriteBatchNode::addChild: the sprite's texture differs from the batch node's");
    return;
  }
  Node::addChild(child, zOrder, tag);
}

void SpriteBatchNode::visit(const AffineTransform& parentToWorld) {
  if (!m_bVisible) return;
  // The children are not visited: draw() places and draws every sprite.
  AffineTransform toWorld = nodeToParentTransform().concat(parentToWorld);
  sortAllChildren();
  // The extra reference keeps the node alive until draw() has returned.
  retain();
  draw(toWorld);
  release();
}

void SpriteBatchNode::appendQuads(Node* node, const AffineTransform& parentToBatch, size_t* count) {
  // Returning before the recursion leaves out the children of an invisible sprite as well.
  if (!node->isVisible()) return;
  auto* sprite = dynamic_cast<Sprite*>(node);
  if (sprite == nullptr) return;
  AffineTransform toBatch = sprite->nodeToParentTransform().concat(parentToBatch);
  sprite->sortAllChildren();
  const auto& children = sprite->getChildren();
  size_t i = 0;
  // The index carries on into the last loop, so each child is visited once. With children at z -1,
  // 0 and 2, the first is appended before this sprite's quad and the other two after it. This
  // relies on the sort above.
  for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) appendQuads(children[i], toBatch, count);
  const V2F_C4B_T2F_Quad& q = sprite->getQuad();
  V2F_C4B_T2F_Quad out;
  out.bl = placed(q.bl, toBatch);
  out.br = placed(q.br, toBatch);
  out.tl = placed(q.tl, toBatch);
  out.tr = placed(q.tr, toBatch);
  // The counter is shared by the whole recursion, so quads fill consecutive slots and their index
  // is the drawing order.
  m_pTextureAtlas->updateQuad(out, (*count)++);
  // The quad is copied on every draw whatever the flag says; clearing it records that the atlas
  // now holds the current state.
  sprite->setDirty(false);
  for (; i < children.size(); ++i) appendQuads(children[i], toBatch, count);
}

void SpriteBatchNode::draw(const AffineTransform& nodeToWorld) {
  if (m_pTextureAtlas == nullptr) return;
  m_pTextureAtlas->removeAllQuads();
  size_t count = 0;
  // Starts from the identity because nodeToWorld is given to the program below; starting from it
  // here would apply the batch node's transform twice.
  for (Node* child : m_vecChildren) appendQuads(child, AffineTransform::IDENTITY, &count);
  if (count == 0) return;
  GLProgram* program = getShaderProgram();
  if (program == nullptr || program->getProgram() == 0) return;
  program->use();
  program->setUniformsForBuiltins(nodeToWorld);
  gl::blendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
  m_pTextureAtlas->drawQuads();
}

}  // namespace engine
