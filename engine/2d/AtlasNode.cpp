/*
 * Draws quads from one texture atlas in a single call, tinted with the node's displayed colour.
 * Initialisation loads the texture, wraps it in an atlas the node retains, then derives the blend
 * function, tile grid and shader program from it. Subclasses put geometry into the atlas; draw()
 * only recolours and submits it. Replacing the texture derives blending and grid again, so both
 * keep matching what is drawn.
 */
#include "engine/2d/AtlasNode.h"

#include "engine/2d/TextureAtlas.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/ShaderCache.h"
#include "engine/renderer/Texture.h"
#include "engine/renderer/TextureCache.h"

namespace engine {

AtlasNode* AtlasNode::create(const std::string& tile, unsigned tileWidth, unsigned tileHeight, unsigned itemsToRender) {
  auto* n = new AtlasNode();
  if (!n->initWithTileFile(tile, tileWidth, tileHeight, itemsToRender)) {
    n->release();
    return nullptr;
  }
  n->autorelease();
  return n;
}

AtlasNode::~AtlasNode() {
  if (m_pTextureAtlas) m_pTextureAtlas->release();
}

bool AtlasNode::initWithTileFile(const std::string& tile, unsigned tileWidth, unsigned tileHeight,
                                 unsigned itemsToRender) {
  // An empty name skips the cache and fails like a texture that did not load.
  Texture* texture = tile.empty() ? nullptr : TextureCache::getInstance()->addImage(tile);
  return texture != nullptr && initWithTexture(texture, tileWidth, tileHeight, itemsToRender);
}

bool AtlasNode::initWithTexture(Texture* texture, unsigned tileWidth, unsigned tileHeight, unsigned itemsToRender) {
  if (texture == nullptr || !NodeRGBA::init()) return false;
  m_uItemWidth = tileWidth;
  m_uItemHeight = tileHeight;
  m_bIsOpacityModifyRGB = true;
  m_sBlendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
  auto* atlas = new TextureAtlas();
  if (!atlas->initWithTexture(texture, itemsToRender)) {
    atlas->release();
    return false;
  }
  setTextureAtlas(atlas);
  // Drops the creating reference; the one taken by setTextureAtlas keeps the atlas alive until the
  // destructor or a replacement.
  atlas->release();
  // This and calculateMaxItems read the texture through the atlas, so both must follow
  // setTextureAtlas. The result here replaces the premultiplied defaults set above.
  updateBlendFunc();
  calculateMaxItems();
  m_uQuadsToDraw = itemsToRender;
  setShaderProgram(ShaderCache::getInstance()->renderModeProgram(m_nRenderMode));
  return true;
}

void AtlasNode::calculateMaxItems() {
  Texture* t = getTexture();
  if (!t || m_uItemWidth == 0 || m_uItemHeight == 0) {
    m_uItemsPerRow = m_uItemsPerColumn = 0;
    return;
  }
  Size s = t->getContentSize();
  // The cast truncates, so a partial tile at the edge is not counted: a width of 100 with tiles of
  // 30 gives 3 per row.
  m_uItemsPerRow = static_cast<unsigned>(s.width / static_cast<float>(m_uItemWidth));
  m_uItemsPerColumn = static_cast<unsigned>(s.height / static_cast<float>(m_uItemHeight));
}

void AtlasNode::setTextureAtlas(TextureAtlas* atlas) {
  if (atlas == m_pTextureAtlas) return;
  // The new atlas is retained before the old one is released, and the member changes last.
  if (atlas) atlas->retain();
  if (m_pTextureAtlas) m_pTextureAtlas->release();
  m_pTextureAtlas = atlas;
}

Texture* AtlasNode::getTexture() const { return m_pTextureAtlas ? m_pTextureAtlas->getTexture() : nullptr; }

void AtlasNode::setTexture(Texture* texture) {
  if (!m_pTextureAtlas || texture == nullptr) return;
  m_pTextureAtlas->setTexture(texture);
  updateBlendFunc();
  calculateMaxItems();
}

// Overwrites any function given to setBlendFunc. A missing texture is treated as not
// premultiplied.
void AtlasNode::updateBlendFunc() {
  Texture* t = getTexture();
  if (t == nullptr || !t->hasPremultipliedAlpha()) {
    m_sBlendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    setOpacityModifyRGB(false);
  } else {
    m_sBlendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setOpacityModifyRGB(true);
  }
}

void AtlasNode::SetRenderMode(int mode) {
  if (mode == m_nRenderMode) return;
  m_nRenderMode = mode;
  setShaderProgram(ShaderCache::getInstance()->renderModeProgram(mode));
  // Back to the normal program: the blend function follows the texture again.
  if (mode != 1) updateBlendFunc();
}

void AtlasNode::draw(const AffineTransform& nodeToWorld) {
  if (m_pTextureAtlas == nullptr || m_uQuadsToDraw == 0) return;
  GLProgram* program = getShaderProgram();
  if (program == nullptr || program->getProgram() == 0) return;
  Color4B c(m_displayedColor, m_displayedOpacity);
  if (m_bIsOpacityModifyRGB) {
    // Premultiplies the tint to suit the blend function: red 200 at alpha 128 becomes 200 * 128 /
    // 255 = 100. Alpha itself stays unchanged.
    c.r = static_cast<uint8_t>(c.r * c.a / 255);
    c.g = static_cast<uint8_t>(c.g * c.a / 255);
    c.b = static_cast<uint8_t>(c.b * c.a / 255);
  }
  // The requested count can exceed what the atlas holds, so the smaller number bounds both the
  // colour loop and the draw.
  size_t n = std::min<size_t>(m_uQuadsToDraw, m_pTextureAtlas->getTotalQuads());
  V2F_C4B_T2F_Quad* quads = m_pTextureAtlas->getQuads();
  for (size_t i = 0; i < n; ++i) quads[i].bl.colors = quads[i].br.colors = quads[i].tl.colors = quads[i].tr.colors = c;
  program->use();
  program->setUniformsForBuiltins(nodeToWorld);
  gl::blendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
  m_pTextureAtlas->drawNumberOfQuads(n, 0);
}

}  // namespace engine
