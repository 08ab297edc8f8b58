/*
 * Keeps a gapless array of quads that share one texture and draws a range of it in as few calls as
 * 16-bit indices allow. Edits change only the array in client memory; drawing reads it directly,
 * so there is no upload step to remember. The capacity is a logical limit that grows on demand,
 * separate from the vector's own allocation. The index list is built when first needed and reused
 * by later draws.
 */
#include "engine/2d/TextureAtlas.h"

#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture.h"
#include "engine/renderer/TextureCache.h"

#include <algorithm>
#include <cstddef>

namespace engine {

namespace {
// 16-bit indices address 65536 vertices: one draw call covers at most this many quads.
constexpr size_t kMaxQuadsPerDraw = 65536 / 4;
}  // namespace

TextureAtlas* TextureAtlas::create(const std::string& file, size_t capacity) {
  auto* a = new TextureAtlas();
  if (!a->initWithFile(file, capacity)) {
    a->release();
    return nullptr;
  }
  a->autorelease();
  return a;
}

TextureAtlas* TextureAtlas::createWithTexture(Texture* texture, size_t capacity) {
  auto* a = new TextureAtlas();
  if (!a->initWithTexture(texture, capacity)) {
    a->release();
    return nullptr;
  }
  a->autorelease();
  return a;
}

TextureAtlas::~TextureAtlas() {
  if (m_pTexture) m_pTexture->release();
}

bool TextureAtlas::initWithFile(const std::string& file, size_t capacity) {
  Texture* t = TextureCache::getInstance()->addImage(file);
  // A failed load gives null and ends here. Otherwise the atlas takes its own reference in
  // setTexture, which the destructor releases.
  return t != nullptr && initWithTexture(t, capacity);
}

bool TextureAtlas::initWithTexture(Texture* texture, size_t capacity) {
  if (texture == nullptr) return false;
  setTexture(texture);
  m_vecQuads.clear();
  m_uCapacity = capacity;
  // The reservation is capped at 16384 quads, so a very large capacity does not claim all its
  // memory up front.
  m_vecQuads.reserve(std::min(capacity, kMaxQuadsPerDraw));
  return true;
}

void TextureAtlas::setTexture(Texture* texture) {
  if (texture == m_pTexture) return;
  // The new texture is retained before the old one is released, in case the old one holds the last
  // reference to it.
  if (texture) texture->retain();
  if (m_pTexture) m_pTexture->release();
  m_pTexture = texture;
}

// An index equal to the count appends; a larger one is ignored, since it would leave a gap.
void TextureAtlas::updateQuad(const V2F_C4B_T2F_Quad& quad, size_t index) {
  if (index < m_vecQuads.size()) {
    m_vecQuads[index] = quad;
  } else if (index == m_vecQuads.size()) {
    insertQuad(quad, index);
  }
}

void TextureAtlas::insertQuad(const V2F_C4B_T2F_Quad& quad, size_t index) {
  // Grows by about a third, and by at least one so that a capacity of 0 can grow: 0 becomes 1, 3
  // becomes 5, 30 becomes 41.
  if (m_vecQuads.size() >= m_uCapacity) resizeCapacity(std::max<size_t>(m_uCapacity * 4 / 3 + 1, m_uCapacity + 1));
  // An index past the end appends. Otherwise the later quads move up by one, so indices that
  // callers hold for them shift too.
  index = std::min(index, m_vecQuads.size());
  m_vecQuads.insert(m_vecQuads.begin() + static_cast<std::ptrdiff_t>(index), quad);
}

void TextureAtlas::removeQuadAtIndex(size_t index) {
  // Later quads move down by one, which keeps their drawing order.
  if (index < m_vecQuads.size()) m_vecQuads.erase(m_vecQuads.begin() + static_cast<std::ptrdiff_t>(index));
}

void TextureAtlas::setTotalQuads(size_t count) {
  if (count > m_uCapacity) resizeCapacity(count);
  m_vecQuads.resize(count);
}

bool TextureAtlas::resizeCapacity(size_t capacity) {
  m_uCapacity = capacity;
  // Shrinking below the count drops quads from the end.
  if (m_vecQuads.size() > capacity) m_vecQuads.resize(capacity);
  return true;
}

void TextureAtlas::drawQuads() { drawNumberOfQuads(m_vecQuads.size(), 0); }

void TextureAtlas::drawNumberOfQuads(size_t count, size_t start) {
  if (m_pTexture == nullptr || start >= m_vecQuads.size()) return;
  // Subtracting the start avoids an overflow of start + count: with 10 quads, start 8 and count 5,
  // 2 are drawn.
  count = std::min(count, m_vecQuads.size() - start);
  if (count == 0) return;

  size_t needed = std::min(count, kMaxQuadsPerDraw) * 6;
  if (m_vecIndices.size() < needed) {
    // Only the missing indices are added. Going from 10 quads to 15 starts at quad 10, whose base
    // is 40: 40, 41, 42, 41, 43, 42. The highest possible vertex, 16383 * 4 + 3 = 65535, still
    // fits a GLushort.
    size_t first = m_vecIndices.size() / 6;
    m_vecIndices.resize(needed);
    for (size_t i = first; i < needed / 6; ++i) {
      auto base = static_cast<GLushort>(i * 4);
      GLushort* idx = &m_vecIndices[i * 6];
      // bl, br, tl / br, tr, tl
      idx[0] = base;
      idx[1] = static_cast<GLushort>(base + 1);
      idx[2] = static_cast<GLushort>(base + 2);
      idx[3] = static_cast<GLushort>(base + 1);
      idx[4] = static_cast<GLushort>(base + 3);
      idx[5] = static_cast<GLushort>(base + 2);
    }
  }

  gl::bindTexture2D(m_pTexture->getName());
  gl::enableVertexAttribs(kVertexAttribFlagPosColorTex);
  // With a buffer bound, GL would read the client pointers below as offsets into it.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  const GLsizei stride = sizeof(V2F_C4B_T2F);
  for (size_t done = 0; done < count;) {
    size_t n = std::min(count - done, kMaxQuadsPerDraw);
    // Each batch moves the vertex pointers instead of the indices, so every batch can start at
    // index 0. 20000 quads go out as 16384 and then 3616.
    const auto* base = reinterpret_cast<const char*>(&m_vecQuads[start + done]);
    glVertexAttribPointer(kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(V2F_C4B_T2F, vertices));
    glVertexAttribPointer(kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(V2F_C4B_T2F, colors));
    glVertexAttribPointer(kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(V2F_C4B_T2F, texCoords));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n * 6), GL_UNSIGNED_SHORT, m_vecIndices.data());
    gl::addDrawCalls(1);
    done += n;
  }
}

}  // namespace engine
