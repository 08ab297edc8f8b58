/*
 * Keeps one process-wide record of the GL state last set through these functions and skips a GL
 * call when the record already matches. Known flags sit beside the remembered values: a cleared
 * flag forces the next call through to GL, whatever the stored value says. Code that changes the
 * same state with raw GL calls makes the record wrong until invalidateStateCache or, for blending,
 * blendResetToCache runs. The projection serial and the context generation are counters that are
 * only incremented, so a holder detects a change by comparing them with a value it kept.
 */
#include "engine/renderer/GLStateCache.h"

namespace engine {

const BlendFunc BlendFunc::ALPHA_PREMULTIPLIED = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
const BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
const BlendFunc BlendFunc::DISABLE = {GL_ONE, GL_ZERO};
const BlendFunc BlendFunc::ADDITIVE = {GL_SRC_ALPHA, GL_ONE};

namespace {

struct StateCache {
  GLuint program = 0;
  bool programKnown = false;
  GLenum blendSrc = GL_ONE;
  GLenum blendDst = GL_ONE_MINUS_SRC_ALPHA;
  bool blendKnown = false;
  GLuint activeUnit = 0;
  bool activeUnitKnown = false;
  GLuint textures[gl::kMaxTextureUnits] = {};
  bool texturesKnown[gl::kMaxTextureUnits] = {};
  unsigned attribFlags = 0;
  bool attribsKnown = false;
  Mat4 projection;
  // Starts at 1 because GLProgram starts its remembered serial at 0, so a new program does not
  // look up to date.
  unsigned projectionSerial = 1;
  unsigned drawCalls = 0;
  unsigned contextGeneration = 0;
  int maxTextureSize = 0;
  // Differs from the initial contextGeneration of 0, so the first getMaxTextureSize call has to
  // ask GL.
  unsigned maxTextureSizeGeneration = ~0u;
};

StateCache& cache() {
  static StateCache c;
  return c;
}

void applyBlend(GLenum src, GLenum dst) {
  // GL_ONE with GL_ZERO gives source x 1 + destination x 0, the source itself, so blending can be
  // switched off.
  if (src == GL_ONE && dst == GL_ZERO) {
    glDisable(GL_BLEND);
  } else {
    glEnable(GL_BLEND);
    glBlendFunc(src, dst);
  }
}

void activeTexture(GLuint unit) {
  StateCache& c = cache();
  if (c.activeUnitKnown && c.activeUnit == unit) return;
  c.activeUnit = unit;
  c.activeUnitKnown = true;
  glActiveTexture(GL_TEXTURE0 + unit);
}

}  // namespace

void invalidateStateCache() {
  StateCache& c = cache();
  c.programKnown = false;
  c.program = 0;
  c.blendKnown = false;
  c.activeUnitKnown = false;
  for (int i = 0; i < gl::kMaxTextureUnits; ++i) {
    c.textures[i] = 0;
    c.texturesKnown[i] = false;
  }
  c.attribsKnown = false;
  c.attribFlags = 0;
  // Only the record changes here, not GL. The next blendFunc call goes through even for this same
  // pair, and blendResetToCache would apply it.
  c.blendSrc = GL_ONE;
  c.blendDst = GL_ONE_MINUS_SRC_ALPHA;
  // Programs re-upload their matrices: the uniforms of a rebuilt program start empty.
  ++c.projectionSerial;
}

namespace gl {

void useProgram(GLuint program) {
  StateCache& c = cache();
  if (c.programKnown && c.program == program) return;
  c.program = program;
  c.programKnown = true;
  glUseProgram(program);
}

void deleteProgram(GLuint program) {
  StateCache& c = cache();
  // GL may hand the freed name to a new program; with the flag still set, useProgram would skip
  // binding it.
  if (c.programKnown && c.program == program) c.programKnown = false;
  glDeleteProgram(program);
}

void blendFunc(GLenum src, GLenum dst) {
  StateCache& c = cache();
  if (c.blendKnown && c.blendSrc == src && c.blendDst == dst) return;
  c.blendSrc = src;
  c.blendDst = dst;
  c.blendKnown = true;
  applyBlend(src, dst);
}

// Ignores blendKnown and also restores the blend equation, which the cache does not track.
void blendResetToCache() {
  StateCache& c = cache();
  glBlendEquation(GL_FUNC_ADD);
  applyBlend(c.blendSrc, c.blendDst);
  c.blendKnown = true;
}

void bindTexture2D(GLuint texture) { bindTexture2DN(0, texture); }

void bindTexture2DN(GLuint unit, GLuint texture) {
  StateCache& c = cache();
  if (unit >= static_cast<GLuint>(kMaxTextureUnits)) return;
  if (c.texturesKnown[unit] && c.textures[unit] == texture) return;
  c.textures[unit] = texture;
  c.texturesKnown[unit] = true;
  // glBindTexture acts on the active unit, so the unit must be selected first.
  activeTexture(unit);
  glBindTexture(GL_TEXTURE_2D, texture);
}

void deleteTexture(GLuint texture) {
  StateCache& c = cache();
  // One texture can be bound to several units, so all slots are checked.
  for (int i = 0; i < kMaxTextureUnits; ++i) {
    if (c.textures[i] == texture) c.texturesKnown[i] = false;
  }
  glDeleteTextures(1, &texture);
}

void enableVertexAttribs(unsigned flags) {
  StateCache& c = cache();
  static const struct {
    unsigned flag;
    GLuint index;
  } kAttribs[] = {
      {kVertexAttribFlagPosition, kVertexAttribPosition},
      {kVertexAttribFlagColor, kVertexAttribColor},
      {kVertexAttribFlagTexCoords, kVertexAttribTexCoords},
  };
  for (const auto& a : kAttribs) {
    bool want = (flags & a.flag) != 0;
    bool had = (c.attribFlags & a.flag) != 0;
    // Going from position+texCoords to position+color enables color, disables texCoords and leaves
    // position alone. While the state is unknown, all three are set explicitly.
    if (c.attribsKnown && want == had) continue;
    if (want) {
      glEnableVertexAttribArray(a.index);
    } else {
      glDisableVertexAttribArray(a.index);
    }
  }
  c.attribFlags = flags;
  c.attribsKnown = true;
}

void setProjectionMatrix(const Mat4& projection) {
  StateCache& c = cache();
  // An equal matrix leaves the serial alone, so programs need not upload their matrices again.
  if (c.projection == projection) return;
  c.projection = projection;
  ++c.projectionSerial;
}

const Mat4& getProjectionMatrix() { return cache().projection; }
unsigned getProjectionSerial() { return cache().projectionSerial; }

void addDrawCalls(unsigned count) { cache().drawCalls += count; }
unsigned getDrawCalls() { return cache().drawCalls; }
void resetDrawCalls() { cache().drawCalls = 0; }

unsigned getContextGeneration() { return cache().contextGeneration; }
void bumpContextGeneration() { ++cache().contextGeneration; }

int getMaxTextureSize() {
  StateCache& c = cache();
  if (c.maxTextureSizeGeneration != c.contextGeneration || c.maxTextureSize <= 0) {
    GLint size = 0;
    // Drains older errors so that the check below concerns this query alone; the limit of 16 ends
    // the loop if errors keep coming.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    // Without a current context the query fails and leaves 0: ask again next time.
    if (glGetError() != GL_NO_ERROR) size = 0;
    c.maxTextureSize = size > 0 ? size : 0;
    c.maxTextureSizeGeneration = c.contextGeneration;
  }
  return c.maxTextureSize;
}

}  // namespace gl
}  // namespace engine
