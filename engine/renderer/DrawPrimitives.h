// Immediate drawing of points, lines, rectangles, polygons and circles in one colour
// (underlines, debug outlines).
//
// Coordinates are in the space of the transform set with drawSetTransform (a node's draw
// passes its node-to-world transform; identity means design points of the screen).
// drawPrimitivesInit() takes the program from the shader cache; call it again after the GL
// context was re-created. Every function is a no-op until it has run.
// Thread safety: GL thread only.
#pragma once

#include "engine/base/Types.h"

namespace engine {

void drawPrimitivesInit();
void drawPrimitivesFree();

void drawSetTransform(const AffineTransform& nodeToWorld);
void drawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void drawColor4F(float r, float g, float b, float a);
void drawPointSize(float size);
void drawLineWidth(float width);

void drawPoint(const Vec2& point);
void drawPoints(const Vec2* points, unsigned count);
void drawLine(const Vec2& from, const Vec2& to);
// One line of `width` pixels in `color` (underlines); the colour and width set before are kept.
void drawLine(const Vec2& from, const Vec2& to, float width, const Color4B& color);
// The outline of the axis-aligned rectangle between two corners.
void drawRect(const Vec2& origin, const Vec2& destination);
void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
void drawPoly(const Vec2* vertices, unsigned count, bool closePolygon);
void drawSolidPoly(const Vec2* vertices, unsigned count, const Color4F& color);
void drawCircle(const Vec2& center, float radius, float angle, unsigned segments, bool drawLineToCenter);

}  // namespace engine
