// Vertex and blend types shared by the sprites, the texture atlas and the primitives.
// Thread safety: plain values, any thread.
#pragma once

#include "engine/base/Types.h"

#include <GLES2/gl2.h>

namespace engine {

struct Tex2F {
  float u = 0.0f;
  float v = 0.0f;
};

// One vertex as the textured programs read it: a_position (2 floats), a_color (4 normalised
// bytes), a_texCoord (2 floats).
struct V2F_C4B_T2F {
  Vec2 vertices;
  Color4B colors;
  Tex2F texCoords;
};

// A textured quad: bottom-left, bottom-right, top-left, top-right.
struct V2F_C4B_T2F_Quad {
  V2F_C4B_T2F bl;
  V2F_C4B_T2F br;
  V2F_C4B_T2F tl;
  V2F_C4B_T2F tr;
};

struct BlendFunc {
  GLenum src = GL_ONE;
  GLenum dst = GL_ONE_MINUS_SRC_ALPHA;

  bool operator==(const BlendFunc& o) const { return src == o.src && dst == o.dst; }
  bool operator!=(const BlendFunc& o) const { return !(*this == o); }

  // For textures whose colours are premultiplied by their alpha.
  static const BlendFunc ALPHA_PREMULTIPLIED;
  // For textures with straight (not premultiplied) alpha.
  static const BlendFunc ALPHA_NON_PREMULTIPLIED;
  static const BlendFunc DISABLE;
  static const BlendFunc ADDITIVE;
};

// Vertex attribute slots every program binds its attributes to.
enum VertexAttrib : GLuint {
  kVertexAttribPosition = 0,
  kVertexAttribColor = 1,
  kVertexAttribTexCoords = 2,
};

// Flags for gl::enableVertexAttribs.
enum VertexAttribFlag : unsigned {
  kVertexAttribFlagNone = 0,
  kVertexAttribFlagPosition = 1u << 0,
  kVertexAttribFlagColor = 1u << 1,
  kVertexAttribFlagTexCoords = 1u << 2,
  kVertexAttribFlagPosColorTex = kVertexAttribFlagPosition | kVertexAttribFlagColor | kVertexAttribFlagTexCoords,
};

}  // namespace engine
