// The GL state cache: remembers the bound program, textures, blend function and enabled
// vertex attributes so that redundant GL calls are skipped, and keeps the frame's projection
// and draw-call count.
//
// After the GL context is re-created every remembered value is wrong: call
// invalidateStateCache() before drawing again.
// Thread safety: GL thread only.
#pragma once

#include "engine/renderer/Mat4.h"
#include "engine/renderer/RenderTypes.h"

#include <GLES2/gl2.h>

namespace engine {

// Forgets everything remembered and resets the blend function to the premultiplied default.
void invalidateStateCache();

namespace gl {

constexpr int kMaxTextureUnits = 16;

void useProgram(GLuint program);
// Deletes a program of the current context and forgets it when it was the bound one.
void deleteProgram(GLuint program);

void blendFunc(GLenum src, GLenum dst);
// Applies the remembered blend function again (after code that changed it behind the cache).
void blendResetToCache();

void bindTexture2D(GLuint texture);
void bindTexture2DN(GLuint unit, GLuint texture);
void deleteTexture(GLuint texture);

// Enables exactly the vertex attributes named by `flags` (VertexAttribFlag bits).
void enableVertexAttribs(unsigned flags);

// The projection the programs combine with each node's transform (set by the GL view).
void setProjectionMatrix(const Mat4& projection);
const Mat4& getProjectionMatrix();
// Bumped on every change of projection, so programs know their cached matrices are stale.
unsigned getProjectionSerial();

// Draw calls issued so far; the director's statistics and tests read and reset it.
void addDrawCalls(unsigned count);
unsigned getDrawCalls();
void resetDrawCalls();

// Identifies the current GL context: it changes each time a context is created. GL objects
// remember the generation they were made in and never delete a name of another context
// (after a re-creation the same name may belong to a new object).
unsigned getContextGeneration();
void bumpContextGeneration();

// GL_MAX_TEXTURE_SIZE of the current context: asked once per context (generation) and kept.
// 0 without a context. Textures, render textures and text renderings larger than this fail.
int getMaxTextureSize();

}  // namespace gl
}  // namespace engine
