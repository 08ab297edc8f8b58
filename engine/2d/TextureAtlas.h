// TextureAtlas: quads of one texture drawn with a single draw call.
//
// The atlas holds a capacity of quads (grown on demand by insertQuad) and draws the first
// n of them with one glDrawElements. The caller sets program, matrix and blend function.
// Thread safety: GL thread only.
#pragma once

#include "engine/base/Ref.h"
#include "engine/renderer/RenderTypes.h"

#include <GLES2/gl2.h>

#include <string>
#include <vector>

namespace engine {

class Texture;

class TextureAtlas : public Ref {
 public:
  // Autoreleased; nullptr for a missing texture.
  static TextureAtlas* create(const std::string& file, size_t capacity);
  static TextureAtlas* createWithTexture(Texture* texture, size_t capacity);

  TextureAtlas() = default;
  ~TextureAtlas() override;

  bool initWithFile(const std::string& file, size_t capacity);
  bool initWithTexture(Texture* texture, size_t capacity);

  Texture* getTexture() const { return m_pTexture; }
  void setTexture(Texture* texture);

  size_t getTotalQuads() const { return m_vecQuads.size(); }
  size_t getCapacity() const { return m_uCapacity; }
  V2F_C4B_T2F_Quad* getQuads() { return m_vecQuads.data(); }
  const V2F_C4B_T2F_Quad* getQuads() const { return m_vecQuads.data(); }

  // Replaces quad `index`; an index at the end appends (within capacity, growing it if needed).
  void updateQuad(const V2F_C4B_T2F_Quad& quad, size_t index);
  // Inserts before `index` (clamped to the end), growing the capacity when full.
  void insertQuad(const V2F_C4B_T2F_Quad& quad, size_t index);
  void removeQuadAtIndex(size_t index);
  void removeAllQuads() { m_vecQuads.clear(); }
  // Sets the total number of quads (new ones are zero), growing the capacity when needed.
  void setTotalQuads(size_t count);
  // Grows or shrinks the capacity (the quads beyond a smaller one are dropped).
  bool resizeCapacity(size_t capacity);

  // Draws every quad / the first `count` from `start`, with the texture bound to unit 0.
  void drawQuads();
  void drawNumberOfQuads(size_t count, size_t start = 0);

 private:
  Texture* m_pTexture = nullptr;  // retained
  size_t m_uCapacity = 0;
  std::vector<V2F_C4B_T2F_Quad> m_vecQuads;
  std::vector<GLushort> m_vecIndices;
};

}  // namespace engine
