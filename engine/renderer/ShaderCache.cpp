/*
 * Builds the engine's standard GL programs from the embedded shader sources and keeps them, with
 * programs added by callers, in a map from key to program. A table pairs each key with its two
 * sources and its attributes; loadDefaultShader turns one row into a linked program, and the load
 * and reload loops run it for every type. Each map entry owns one reference, while lookups return
 * borrowed pointers. Building needs a current GL context, so defaultProgram puts off the first
 * load until there is one.
 */
#include "engine/renderer/ShaderCache.h"

#include "engine/base/Log.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/RenderTypes.h"

#include <EGL/egl.h>

#include <iterator>

namespace engine {

// [SECTION] Shader sources -----------------------------------------------------------------

namespace {

// Shared by four table rows, which differ only in their fragment shader. a_position is fed two
// floats; GL fills in z = 0 and w = 1, and that w is what makes the matrix's translation apply.
const char* const kVertPositionTextureColor = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_MVPMatrix;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main() {
  gl_Position = u_MVPMatrix * a_position;
  v_fragmentColor = a_color;
  v_texCoord = a_texCoord;
}
)";

// Tints all four components, so a vertex alpha of 0.5 also halves the texel's colour, as
// premultiplied textures need when fading.
const char* const kFragPositionTextureColor = R"(
precision mediump float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
  gl_FragColor = v_fragmentColor * texture2D(u_texture, v_texCoord);
}
)";

// The test looks at the texel's alpha before the tint, so fading a sprite does not change its
// cut-out shape. With u_alpha_value at 0.5 a texel of exactly 0.5 is dropped; at 0 only fully
// transparent texels are.
const char* const kFragPositionTextureColorAlphaTest = R"(
precision mediump float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform float u_alpha_value;
void main() {
  vec4 texColor = texture2D(u_texture, v_texCoord);
  if (texColor.a <= u_alpha_value) discard;
  gl_FragColor = texColor * v_fragmentColor;
}
)";

// Luminance of the texel with the texel's own alpha; tint and opacity are not applied.
const char* const kFragPositionTextureColorGray = R"(
precision mediump float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
  vec4 c = texture2D(u_texture, v_texCoord);
  float grey = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
  gl_FragColor = vec4(grey, grey, grey, c.a);
}
)";

const char* const kVertPositionColor = R"(
attribute vec4 a_position;
attribute vec4 a_color;
uniform mat4 u_MVPMatrix;
varying lowp vec4 v_fragmentColor;
void main() {
  gl_Position = u_MVPMatrix * a_position;
  v_fragmentColor = a_color;
}
)";

const char* const kFragPositionColor = R"(
precision mediump float;
varying vec4 v_fragmentColor;
void main() {
  gl_FragColor = v_fragmentColor;
}
)";

// Has no a_color, so its two table rows leave the colour flag false and vertex colours have no
// effect.
const char* const kVertPositionTexture = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
uniform mat4 u_MVPMatrix;
varying mediump vec2 v_texCoord;
void main() {
  gl_Position = u_MVPMatrix * a_position;
  v_texCoord = a_texCoord;
}
)";

const char* const kFragPositionTexture = R"(
precision mediump float;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
  gl_FragColor = texture2D(u_texture, v_texCoord);
}
)";

// One tint for the whole draw call. GL zeroes uniforms at each link, so the result is transparent
// black until u_color is set, and again after a rebuild.
const char* const kFragPositionTextureUColor = R"(
precision mediump float;
uniform vec4 u_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
  gl_FragColor = texture2D(u_texture, v_texCoord) * u_color;
}
)";

// An alpha-only texture samples as (0, 0, 0, a), so multiplying whole vectors would give black.
// Only alpha is scaled: opaque red at texel alpha 0.25 gives (1, 0, 0, 0.25), which is not
// premultiplied.
const char* const kFragPositionTextureA8Color = R"(
precision mediump float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
  gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(u_texture, v_texCoord).a);
}
)";

// The uniform colour reaches the fragment shader as v_fragmentColor, so the plain colour
// fragment shader serves this program too.
const char* const kVertPositionUColor = R"(
attribute vec4 a_position;
uniform mat4 u_MVPMatrix;
uniform vec4 u_color;
uniform float u_pointSize;
varying lowp vec4 v_fragmentColor;
void main() {
  gl_Position = u_MVPMatrix * a_position;
  gl_PointSize = u_pointSize;
  v_fragmentColor = u_color;
}
)";

// Antialiased shapes: the texture coordinate carries the distance from the shape's edge.
const char* const kVertPositionLengthTextureColor = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform mat4 u_MVPMatrix;
varying lowp vec4 v_color;
varying mediump vec2 v_texcoord;
void main() {
  v_color = vec4(a_color.rgb * a_color.a, a_color.a);
  v_texcoord = a_texCoord;
  gl_Position = u_MVPMatrix * a_position;
}
)";

// Keeps pixels whose coordinate lies within distance 1 of the origin: length 0.8 gives step(0.0,
// 0.2) = 1, length 1.2 gives 0. Outside pixels become transparent black but are not discarded.
const char* const kFragPositionLengthTextureColor = R"(
precision mediump float;
varying vec4 v_color;
varying vec2 v_texcoord;
void main() {
  gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";

// Recipe for one standard program; the strings are literals and are never freed.
struct DefaultShader {
  const char* key;
  const char* vertex;
  const char* fragment;
  // Must agree with the attributes the vertex source declares, since loadDefaultShader assigns
  // slots from these flags alone.
  bool position, color, texCoord;
};

// Indexed by ShaderType.
const DefaultShader kDefaultShaders[] = {
    {kShaderPositionTextureColor, kVertPositionTextureColor, kFragPositionTextureColor, true, true, true},
    {kShaderPositionTextureColorAlphaTest, kVertPositionTextureColor, kFragPositionTextureColorAlphaTest, true, true, true},
    {kShaderPositionColor, kVertPositionColor, kFragPositionColor, true, true, false},
    {kShaderPositionTexture, kVertPositionTexture, kFragPositionTexture, true, false, true},
    {kShaderPositionTextureUColor, kVertPositionTexture, kFragPositionTextureUColor, true, false, true},
    {kShaderPositionTextureA8Color, kVertPositionTextureColor, kFragPositionTextureA8Color, true, true, true},
    {kShaderPositionUColor, kVertPositionUColor, kFragPositionColor, true, false, false},
    {kShaderPositionLengthTextureColor, kVertPositionLengthTextureColor, kFragPositionLengthTextureColor, true, true, true},
    {kShaderPositionTextureColorGray, kVertPositionTextureColor, kFragPositionTextureColorGray, true, true, true},
};
// Compares the count only. The order of the rows must follow the enum by hand, or a type would
// build another type's program.
static_assert(std::size(kDefaultShaders) == size_t(kShaderType_MAX), "one entry per ShaderType");

// Creation order: the gray program comes right after the normal textured one.
const int kLoadOrder[] = {
    kShaderType_PositionTextureColor,    kShaderType_PositionTextureColorGray,
    kShaderType_PositionTextureColorAlphaTest, kShaderType_PositionColor,
    kShaderType_PositionTexture,         kShaderType_PositionTexture_uColor,
    kShaderType_PositionTextureA8Color,  kShaderType_Position_uColor,
    kShaderType_PositionLengthTexureColor,
};
// Also a count: a type listed twice would hide one left out.
static_assert(std::size(kLoadOrder) == size_t(kShaderType_MAX), "every type is loaded");

// Created and deleted without a lock, so calls to getInstance and destroyInstance must not overlap
// between threads.
ShaderCache* g_instance = nullptr;

}  // namespace

// [SECTION] Cache ------------------------------------------------------------------------------

ShaderCache* ShaderCache::getInstance() {
  if (!g_instance) g_instance = new ShaderCache();
  return g_instance;
}

// Pointers from getInstance are dead after this; the next getInstance starts with an empty cache.
void ShaderCache::destroyInstance() {
  delete g_instance;
  g_instance = nullptr;
}

ShaderCache::~ShaderCache() {
  // Gives back the one reference per entry. m_pRenderModePrograms holds none, so it needs no
  // release.
  for (auto& kv : m_mapPrograms) kv.second->release();
}

// Returns false for a null program, an unknown type, or a failed compile or link.
bool ShaderCache::loadDefaultShader(GLProgram* program, int type) {
  if (program == nullptr || type < 0 || type >= kShaderType_MAX) return false;
  const DefaultShader& s = kDefaultShaders[type];
  if (!program->initWithVertexShaderByteArray(s.vertex, s.fragment)) return false;
  // Attribute slots must be chosen before linking, because GL applies them only at a link. Uniform
  // locations exist only afterwards, so updateUniforms comes last.
  if (s.position) program->addAttribute(GLProgram::kAttributeNamePosition, kVertexAttribPosition);
  if (s.color) program->addAttribute(GLProgram::kAttributeNameColor, kVertexAttribColor);
  if (s.texCoord) program->addAttribute(GLProgram::kAttributeNameTexCoord, kVertexAttribTexCoords);
  if (!program->link()) return false;
  program->updateUniforms();
  return true;
}

void ShaderCache::loadDefaultShaders() {
  for (int type : kLoadOrder) {
    const char* key = kDefaultShaders[type].key;
    // A key already present is left alone, so repeated calls build nothing twice and a program a
    // caller put under a default key stays.
    if (programForKey(key)) continue;
    auto* p = new GLProgram();
    if (!loadDefaultShader(p, type)) log("ShaderCache: default program %s failed to build", key);
    // Cached even when it failed, so that a later reload (with a working context) fixes it in place.
    addProgram(p, key);
    // addProgram took its own reference; this drops the one from new, leaving the map as owner.
    p->release();
  }
}

// Rebuilds inside the existing GLProgram objects, so pointers held elsewhere, including the render
// mode slots, stay valid. Programs under other keys are not touched.
void ShaderCache::reloadDefaultShaders() {
  for (int type : kLoadOrder) {
    const char* key = kDefaultShaders[type].key;
    GLProgram* p = programForKey(key);
    if (!p) {
      p = new GLProgram();
      // Added before it is built, so the map keeps it alive after the release and a failed build
      // still leaves an entry for the next reload.
      addProgram(p, key);
      p->release();
    }
    p->reset();
    if (!loadDefaultShader(p, type)) log("ShaderCache: default program %s failed to rebuild", key);
  }
}

// Never builds anything. A caller that keeps the result must retain it, because addProgram may
// replace the entry.
GLProgram* ShaderCache::programForKey(const std::string& key) const {
  auto it = m_mapPrograms.find(key);
  return it == m_mapPrograms.end() ? nullptr : it->second;
}

GLProgram* ShaderCache::defaultProgram(const std::string& key) {
  // An empty map means nothing was loaded yet. Without a current context it stays empty and a
  // later call tries again; once it holds any program, a missing key simply gives null.
  if (m_mapPrograms.empty() && eglGetCurrentContext() != EGL_NO_CONTEXT) loadDefaultShaders();
  return programForKey(key);
}

GLProgram* ShaderCache::renderModeProgram(int mode) {
  // Every mode except 1 shares slot 0. `known` refers to the slot itself, and defaultProgram may
  // clear both slots while loading, but the assignment comes after that. A null result is looked
  // up again next time.
  GLProgram*& known = m_pRenderModePrograms[mode == 1 ? 1 : 0];
  if (known == nullptr) known = defaultProgram(mode == 1 ? kShaderPositionTextureColorGray : kShaderPositionTextureColor);
  return known;
}

void ShaderCache::addProgram(GLProgram* program, const std::string& key) {
  if (program == nullptr) return;
  // Retained before the old entry is released, so adding the same object again under its key
  // cannot destroy it.
  program->retain();
  // The slots are unowned pointers and may name the program about to be released, so both are
  // cleared and found again on demand.
  m_pRenderModePrograms[0] = m_pRenderModePrograms[1] = nullptr;
  auto it = m_mapPrograms.find(key);
  if (it != m_mapPrograms.end()) {
    it->second->release();
    it->second = program;
  } else {
    m_mapPrograms.emplace(key, program);
  }
}

}  // namespace engine
