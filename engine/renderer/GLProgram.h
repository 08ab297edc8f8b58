// GLProgram: a linked GLES 2 program with the engine's built-in attribute and uniform names.
//
// A program keeps its shader sources and attribute bindings, so after the GL context is
// re-created `reload()` rebuilds it in place: nodes that hold this object keep drawing with it.
// Failure (compile or link error) is reported through the engine log and the return values;
// a failed program has getProgram() == 0 and draws nothing.
// Thread safety: GL thread only.
#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

#include <GLES2/gl2.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class GLProgram : public Ref {
 public:
  // Attribute names of the engine's programs (bound to the VertexAttrib slots).
  static constexpr const char* kAttributeNamePosition = "a_position";
  static constexpr const char* kAttributeNameColor = "a_color";
  static constexpr const char* kAttributeNameTexCoord = "a_texCoord";
  // Built-in uniforms: the model-view-projection matrix and the texture sampler (unit 0).
  static constexpr const char* kUniformNameMVPMatrix = "u_MVPMatrix";
  static constexpr const char* kUniformNameSampler = "u_texture";

  // An empty program; initWithVertexShaderByteArray, addAttribute, link, updateUniforms follow.
  static GLProgram* create();  // autoreleased
  GLProgram() = default;
  ~GLProgram() override;

  // Compiles both shaders (keeping their sources for reload). False on a compile error.
  bool initWithVertexShaderByteArray(const char* vertexSource, const char* fragmentSource);
  // Binds an attribute name to a slot; remembered and bound again on every link.
  void addAttribute(const char* name, GLuint index);
  bool link();
  // Looks up the built-in uniforms and points the sampler at texture unit 0.
  void updateUniforms();
  void use();

  // Sets u_MVPMatrix to projection x nodeToWorld (skipped when unchanged).
  void setUniformsForBuiltins(const AffineTransform& nodeToWorld);

  GLint getUniformLocationForName(const char* name) const;
  GLint getUniformLocationMVPMatrix() const { return m_nUniformMVP; }
  // Uniform setters skip the GL call when the location already holds the value. The program
  // must be in use.
  void setUniformLocationWith1i(GLint location, GLint v);
  void setUniformLocationWith1f(GLint location, GLfloat v);
  void setUniformLocationWith4f(GLint location, GLfloat v1, GLfloat v2, GLfloat v3, GLfloat v4);
  void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrix, unsigned count);

  // Forgets the GL program (deleting it when it belongs to the current context) and the
  // uniform caches; the sources and bindings stay.
  void reset();
  // reset(), then compile, bind, link and look up uniforms again from the kept sources.
  bool reload();

  GLuint getProgram() const { return m_uProgram; }
  bool isLinked() const { return m_bLinked; }
  const std::string& getLog() const { return m_strLog; }

 private:
  bool compileShader(GLuint* shader, GLenum type, const std::string& source);
  bool updateUniformCache(GLint location, const void* data, size_t size);

  GLuint m_uProgram = 0;
  GLuint m_uVertShader = 0;
  GLuint m_uFragShader = 0;
  unsigned m_uGeneration = 0;
  bool m_bLinked = false;
  std::string m_strVertexSource;
  std::string m_strFragmentSource;
  std::vector<std::pair<std::string, GLuint>> m_vecAttributes;
  GLint m_nUniformMVP = -1;
  GLint m_nUniformSampler = -1;
  unsigned m_uMVPProjectionSerial = 0;
  AffineTransform m_lastNodeToWorld;
  std::map<GLint, std::vector<unsigned char>> m_mapUniformCache;
  std::string m_strLog;
};

}  // namespace engine
