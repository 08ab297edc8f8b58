/*
 * Draws points, lines, polygons and circles at once through GL ES 2, each in one flat colour. The
 * shape functions gather vertices and end in drawArrays, which has prepare bind the program and
 * upload the transform, colour and point size. Those values sit in one shared state that persists
 * between calls and has no lock. Drawing needs a current GL context on the calling thread.
 */
#include "engine/renderer/DrawPrimitives.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/ShaderCache.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <vector>

namespace engine {

namespace {

struct PrimitiveState {
  bool initialized = false;
  GLProgram* program = nullptr;  // owned by the shader cache
  GLint colorLocation = -1;
  GLint pointSizeLocation = -1;
  Color4F color = Color4F(1, 1, 1, 1);
  float pointSize = 1.0f;
  AffineTransform transform;
};

PrimitiveState& state() {
  static PrimitiveState s;
  return s;
}

bool prepare() {
  PrimitiveState& s = state();
  // The first drawing sets the state up: a renderer's first start draws (render textures made by
  // the game's scripts) before anything else would.
  if (!s.initialized) drawPrimitivesInit();
  // A failed init leaves initialized false, so this draw is dropped and the next one tries again.
  if (!s.initialized || s.program == nullptr || s.program->getProgram() == 0) return false;
  // Uniform uploads act on the program in use, so this must come first.
  s.program->use();
  s.program->setUniformsForBuiltins(s.transform);
  s.program->setUniformLocationWith4f(s.colorLocation, s.color.r, s.color.g, s.color.b, s.color.a);
  s.program->setUniformLocationWith1f(s.pointSizeLocation, s.pointSize);
  gl::enableVertexAttribs(kVertexAttribFlagPosition);
  gl::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  return true;
}

void drawArrays(GLenum mode, const Vec2* vertices, unsigned count) {
  // prepare is tested last, so an empty draw touches no GL state.
  if (count == 0 || vertices == nullptr || !prepare()) return;
  // GL reads this client memory during glDrawArrays, so arrays on a caller's stack live long
  // enough. The argument counts as an address only while no GL_ARRAY_BUFFER is bound.
  glVertexAttribPointer(kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, vertices);
  glDrawArrays(mode, 0, static_cast<GLsizei>(count));
  gl::addDrawCalls(1);
}

}  // namespace

void drawPrimitivesInit() {
  PrimitiveState& s = state();
  ShaderCache* cache = ShaderCache::getInstance();
  if (!cache->programForKey(kShaderPositionUColor)) cache->loadDefaultShaders();
  s.program = cache->programForKey(kShaderPositionUColor);
  if (s.program == nullptr) return;
  s.colorLocation = s.program->getUniformLocationForName(kUniformNameColor);
  s.pointSizeLocation = s.program->getUniformLocationForName(kUniformNamePointSize);
  s.initialized = true;
}

// The shader cache owns the program, so it is only forgotten here. Colour, point size and
// transform stay, and the next draw looks up the uniform locations again.
void drawPrimitivesFree() {
  PrimitiveState& s = state();
  s.initialized = false;
  s.program = nullptr;
}

void drawSetTransform(const AffineTransform& nodeToWorld) { state().transform = nodeToWorld; }
void drawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  state().color = Color4F(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}
void drawColor4F(float r, float g, float b, float a) { state().color = Color4F(r, g, b, a); }
void drawPointSize(float size) { state().pointSize = size; }
void drawLineWidth(float width) { glLineWidth(width); }

void drawPoint(const Vec2& point) { drawArrays(GL_POINTS, &point, 1); }
void drawPoints(const Vec2* points, unsigned count) { drawArrays(GL_POINTS, points, count); }

void drawLine(const Vec2& from, const Vec2& to) {
  Vec2 v[2] = {from, to};
  drawArrays(GL_LINES, v, 2);
}

void drawLine(const Vec2& from, const Vec2& to, float width, const Color4B& color) {
  PrimitiveState& s = state();
  Color4F savedColor = s.color;
  GLfloat savedWidth = 1.0f;
  // The width lives in GL, not in the shared state, so it is read back to be restored after the
  // line.
  glGetFloatv(GL_LINE_WIDTH, &savedWidth);
  s.color = Color4F(color);
  // GL rejects a width of zero or less, hence the fallback to 1.
  glLineWidth(width > 0.0f ? width : 1.0f);
  drawLine(from, to);
  glLineWidth(savedWidth);
  s.color = savedColor;
}

void drawRect(const Vec2& origin, const Vec2& destination) {
  Vec2 v[4] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
  drawArrays(GL_LINE_LOOP, v, 4);
}

void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
  Vec2 v[4] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
  drawSolidPoly(v, 4, color);
}

void drawPoly(const Vec2* vertices, unsigned count, bool closePolygon) {
  drawArrays(closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP, vertices, count);
}

void drawSolidPoly(const Vec2* vertices, unsigned count, const Color4F& color) {
  Color4F saved = state().color;
  state().color = color;
  // The triangles share vertex 0, so 5 vertices make 3 triangles. A concave outline may be filled
  // beyond its edges.
  drawArrays(GL_TRIANGLE_FAN, vertices, count);
  state().color = saved;
}

void drawCircle(const Vec2& center, float radius, float angle, unsigned segments, bool drawLineToCenter) {
  if (segments == 0) return;
  std::vector<Vec2> v;
  v.reserve(segments + 2);
  const float step = 2.0f * static_cast<float>(M_PI) / static_cast<float>(segments);
  // The loop includes i == segments, which repeats the first point and closes the strip. With 4
  // segments, radius 1 and angle 0 (radians), the 5 points run (1,0), (0,1), (-1,0), (0,-1), (1,0)
  // around the centre.
  for (unsigned i = 0; i <= segments; ++i) {
    float a = step * static_cast<float>(i) + angle;
    v.emplace_back(center.x + radius * std::cos(a), center.y + radius * std::sin(a));
  }
  if (drawLineToCenter) v.push_back(center);
  drawArrays(GL_LINE_STRIP, v.data(), static_cast<unsigned>(v.size()));
}

}  // namespace engine
