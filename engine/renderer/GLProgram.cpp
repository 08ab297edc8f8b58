/*
 * Carries a GL shader program from source text to uniform uploads that skip unchanged values. The
 * order is initWithVertexShaderByteArray, addAttribute for each vertex input, link, then
 * updateUniforms. The uniform setters write to the program that is bound, so use() has to come
 * before them. Sources and attribute slots outlive reset, which lets reload rebuild the same
 * program after the GL context was re-created.
 */
#include "engine/renderer/GLProgram.h"

#include "engine/base/Log.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Mat4.h"

#include <cstring>

namespace engine {

GLProgram* GLProgram::create() {
  auto* p = new GLProgram();
  p->autorelease();
  return p;
}

GLProgram::~GLProgram() { reset(); }

// On failure `*shader` is 0 and m_strLog holds the reason, so the caller has no shader to delete
// for this stage.
bool GLProgram::compileShader(GLuint* shader, GLenum type, const std::string& source) {
  *shader = glCreateShader(type);
  if (*shader == 0) {
    m_strLog = "glCreateShader failed (no GL context?)";
    log("GLProgram: %s", m_strLog.c_str());
    return false;
  }
  const char* src = source.c_str();
  glShaderSource(*shader, 1, &src, nullptr);
  glCompileShader(*shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(*shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint len = 0;
    glGetShaderiv(*shader, GL_INFO_LOG_LENGTH, &len);
    std::string info(len > 0 ? static_cast<size_t>(len) : 0, '\0');
    if (len > 0) glGetShaderInfoLog(*shader, len, nullptr, &info[0]);
    // The reported length includes the terminating zero; going through c_str() keeps it out of the
    // message.
    m_strLog = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
               " shader failed to compile: " + info.c_str();
    log("GLProgram: %s", m_strLog.c_str());
    glDeleteShader(*shader);
    *shader = 0;
    return false;
  }
  return true;
}

bool GLProgram::initWithVertexShaderByteArray(const char* vertexSource, const char* fragmentSource) {
  reset();
  m_strVertexSource = vertexSource ? vertexSource : "";
  m_strFragmentSource = fragmentSource ? fragmentSource : "";
  // Has to follow reset(), which needs the old generation to decide whether the old names may be
  // deleted, and marks the names created below as belonging to the current context.
  m_uGeneration = gl::getContextGeneration();
  m_uProgram = glCreateProgram();
  if (m_uProgram == 0) {
    m_strLog = "glCreateProgram failed (no GL context?)";
    log("GLProgram: %s", m_strLog.c_str());
    return false;
  }
  if (!compileShader(&m_uVertShader, GL_VERTEX_SHADER, m_strVertexSource) ||
      !compileShader(&m_uFragShader, GL_FRAGMENT_SHADER, m_strFragmentSource)) {
    reset();  // nothing half-built stays; the sources stay for a later reload
    return false;
  }
  glAttachShader(m_uProgram, m_uVertShader);
  glAttachShader(m_uProgram, m_uFragShader);
  return true;
}

// Naming an attribute again replaces its slot. A binding takes effect only at the next link, so
// this belongs before link().
void GLProgram::addAttribute(const char* name, GLuint index) {
  bool known = false;
  for (auto& a : m_vecAttributes) {
    if (a.first == name) {
      a.second = index;
      known = true;
    }
  }
  if (!known) m_vecAttributes.emplace_back(name, index);
  if (m_uProgram != 0) glBindAttribLocation(m_uProgram, index, name);
}

bool GLProgram::link() {
  if (m_uProgram == 0 || m_uVertShader == 0 || m_uFragShader == 0) return false;
  // Repeated from the list because a program rebuilt by reload is new to GL and has none of the
  // bindings made earlier through addAttribute.
  for (const auto& a : m_vecAttributes) glBindAttribLocation(m_uProgram, a.second, a.first.c_str());
  glLinkProgram(m_uProgram);
  // The shaders are no longer needed once linked (or failed to link).
  glDetachShader(m_uProgram, m_uVertShader);
  glDetachShader(m_uProgram, m_uFragShader);
  glDeleteShader(m_uVertShader);
  glDeleteShader(m_uFragShader);
  // With the shader names gone, a second link() returns false until the sources are compiled
  // again.
  m_uVertShader = m_uFragShader = 0;
  GLint ok = GL_FALSE;
  glGetProgramiv(m_uProgram, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint len = 0;
    glGetProgramiv(m_uProgram, GL_INFO_LOG_LENGTH, &len);
    std::string info(len > 0 ? static_cast<size_t>(len) : 0, '\0');
    if (len > 0) glGetProgramInfoLog(m_uProgram, len, nullptr, &info[0]);
    m_strLog = std::string("program failed to link: ") + info.c_str();
    log("GLProgram: %s", m_strLog.c_str());
    gl::deleteProgram(m_uProgram);
    m_uProgram = 0;
    return false;
  }
  m_bLinked = true;
  return true;
}

void GLProgram::updateUniforms() {
  if (!m_bLinked) return;
  m_nUniformMVP = glGetUniformLocation(m_uProgram, kUniformNameMVPMatrix);
  m_nUniformSampler = glGetUniformLocation(m_uProgram, kUniformNameSampler);
  // The location is -1 when the linked program does not use the sampler. Otherwise it is pointed
  // at texture unit 0, which needs the program bound and leaves it bound.
  if (m_nUniformSampler != -1) {
    use();
    setUniformLocationWith1i(m_nUniformSampler, 0);
  }
}

void GLProgram::use() { gl::useProgram(m_uProgram); }

void GLProgram::setUniformsForBuiltins(const AffineTransform& nodeToWorld) {
  if (m_nUniformMVP == -1) return;
  unsigned serial = gl::getProjectionSerial();
  // Nodes sharing a transform cost no upload. The projection is compared by its serial instead of
  // its sixteen values.
  if (serial == m_uMVPProjectionSerial && nodeToWorld == m_lastNodeToWorld) return;
  m_uMVPProjectionSerial = serial;
  m_lastNodeToWorld = nodeToWorld;
  // The node transform applies first, then the projection; swapping the factors would give a
  // different matrix.
  Mat4 mvp = gl::getProjectionMatrix() * Mat4::fromAffine(nodeToWorld);
  glUniformMatrix4fv(m_nUniformMVP, 1, GL_FALSE, mvp.m);
}

GLint GLProgram::getUniformLocationForName(const char* name) const {
  if (!m_bLinked || name == nullptr) return -1;
  return glGetUniformLocation(m_uProgram, name);
}

// Returns true when the caller must upload. The new bytes are recorded at once, so a caller that
// then skipped the upload would leave the cache out of step with GL. A location of -1 is ignored,
// and a first value differs from the empty slot by size.
bool GLProgram::updateUniformCache(GLint location, const void* data, size_t size) {
  if (location < 0) return false;
  auto& slot = m_mapUniformCache[location];
  if (slot.size() == size && std::memcmp(slot.data(), data, size) == 0) return false;
  slot.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size);
  return true;
}

void GLProgram::setUniformLocationWith1i(GLint location, GLint v) {
  if (updateUniformCache(location, &v, sizeof v)) glUniform1i(location, v);
}

void GLProgram::setUniformLocationWith1f(GLint location, GLfloat v) {
  if (updateUniformCache(location, &v, sizeof v)) glUniform1f(location, v);
}

void GLProgram::setUniformLocationWith4f(GLint location, GLfloat v1, GLfloat v2, GLfloat v3, GLfloat v4) {
  GLfloat v[4] = {v1, v2, v3, v4};
  if (updateUniformCache(location, v, sizeof v)) glUniform4f(location, v1, v2, v3, v4);
}

void GLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrix, unsigned count) {
  // Compares the whole array: two matrices are 2 * 16 floats, 128 bytes.
  if (updateUniformCache(location, matrix, sizeof(GLfloat) * 16 * count)) {
    glUniformMatrix4fv(location, static_cast<GLsizei>(count), GL_FALSE, matrix);
  }
}

void GLProgram::reset() {
  // Names of a context that is gone may have been reused by the new one: never delete them.
  bool sameContext = m_uGeneration == gl::getContextGeneration();
  if (sameContext) {
    if (m_uVertShader) glDeleteShader(m_uVertShader);
    if (m_uFragShader) glDeleteShader(m_uFragShader);
    if (m_uProgram) gl::deleteProgram(m_uProgram);
  }
  m_uVertShader = m_uFragShader = m_uProgram = 0;
  m_bLinked = false;
  m_nUniformMVP = m_nUniformSampler = -1;
  m_uMVPProjectionSerial = 0;
  // A newly linked program starts with its uniforms at zero, so remembered values would wrongly
  // suppress the first uploads.
  m_mapUniformCache.clear();
}

bool GLProgram::reload() {
  // Copied because the init call assigns to these same members while reading its arguments.
  std::string vs = m_strVertexSource;
  std::string fs = m_strFragmentSource;
  if (!initWithVertexShaderByteArray(vs.c_str(), fs.c_str())) return false;
  if (!link()) return false;
  updateUniforms();
  return true;
}

}  // namespace engine
