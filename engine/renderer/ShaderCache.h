// ShaderCache: the engine's default GL programs by key.
//
// loadDefaultShaders() builds every default program once a GL context exists;
// reloadDefaultShaders() rebuilds the same program objects in place after the context was
// re-created, so nodes that hold a program keep it.
// Thread safety: GL thread only.
#pragma once

#include "engine/base/Ref.h"

#include <map>
#include <string>

namespace engine {

class GLProgram;

// Keys of the default programs.
constexpr const char* kShaderPositionTextureColor = "ShaderPositionTextureColor";
constexpr const char* kShaderPositionTextureColorAlphaTest = "ShaderPositionTextureColorAlphaTest";
constexpr const char* kShaderPositionColor = "ShaderPositionColor";
constexpr const char* kShaderPositionTexture = "ShaderPositionTexture";
constexpr const char* kShaderPositionTextureUColor = "ShaderPositionTexture_uColor";
constexpr const char* kShaderPositionTextureA8Color = "ShaderPositionTextureA8Color";
constexpr const char* kShaderPositionUColor = "ShaderPosition_uColor";
constexpr const char* kShaderPositionLengthTextureColor = "ShaderPositionLengthTextureColor";
// Textured, drawn as luminance only (the gray render mode of sprites, atlas and batch nodes).
constexpr const char* kShaderPositionTextureColorGray = "ShaderPositionTextureColorGray";

// Uniform names used by some of the default programs besides the built-in ones.
constexpr const char* kUniformNameColor = "u_color";
constexpr const char* kUniformNamePointSize = "u_pointSize";
constexpr const char* kUniformNameAlphaTestValue = "u_alpha_value";

enum ShaderType : int {
  kShaderType_PositionTextureColor = 0,
  kShaderType_PositionTextureColorAlphaTest = 1,
  kShaderType_PositionColor = 2,
  kShaderType_PositionTexture = 3,
  kShaderType_PositionTexture_uColor = 4,
  kShaderType_PositionTextureA8Color = 5,
  kShaderType_Position_uColor = 6,
  kShaderType_PositionLengthTexureColor = 7,
  kShaderType_PositionTextureColorGray = 8,
  kShaderType_MAX,
};

class ShaderCache {
 public:
  static ShaderCache* getInstance();
  // Releases every program (the objects live on while nodes hold them).
  static void destroyInstance();

  // Builds every default program; programs already cached are kept.
  void loadDefaultShaders();
  // Resets and rebuilds every default program in place (after a GL context re-creation).
  void reloadDefaultShaders();
  // Builds the default program `type` (a ShaderType) into `program`. False when it fails to
  // compile or link, or for an unknown type.
  bool loadDefaultShader(GLProgram* program, int type);

  // The program of `key`, or nullptr.
  GLProgram* programForKey(const std::string& key) const;
  // As programForKey, but first builds the default programs when none is cached yet and a
  // GL context is current (what nodes call when they pick their program).
  GLProgram* defaultProgram(const std::string& key);
  // The textured program of a node's render mode (Sprite, AtlasNode, SpriteBatchNode): 1 the
  // gray one, any other mode the normal one. As defaultProgram (nullptr without GL programs).
  GLProgram* renderModeProgram(int mode);
  // Caches `program` (retained) under `key`, replacing what was there.
  void addProgram(GLProgram* program, const std::string& key);

  size_t size() const { return m_mapPrograms.size(); }

 private:
  ShaderCache() = default;
  ~ShaderCache();

  std::map<std::string, GLProgram*> m_mapPrograms;
  // renderModeProgram's answers (every sprite asks), forgotten whenever a program is added.
  GLProgram* m_pRenderModePrograms[2] = {nullptr, nullptr};
};

}  // namespace engine
