// Geometry and colour value types of the engine.
//
// Coordinates are y-up points. An AffineTransform maps (x, y) to
// (a*x + c*y + tx, b*x + d*y + ty).
// Thread safety: plain values, any thread.
#pragma once

#include <cmath>
#include <cstdint>

namespace engine {

// ---------------------------------------------------------------------------------------------
// Vec2 / Point
// ---------------------------------------------------------------------------------------------
struct Vec2 {
  // Both components start at 0, so a default-constructed point is the origin.
  float x = 0.0f;
  float y = 0.0f;

  constexpr Vec2() = default;
  constexpr Vec2(float px, float py) : x(px), y(py) {}

  constexpr Vec2 operator+(const Vec2& o) const { return Vec2(x + o.x, y + o.y); }
  constexpr Vec2 operator-(const Vec2& o) const { return Vec2(x - o.x, y - o.y); }
  constexpr Vec2 operator-() const { return Vec2(-x, -y); }
  constexpr Vec2 operator*(float s) const { return Vec2(x * s, y * s); }
  // The divisor is not checked. At run time Vec2(3, 0) / 0 gives (infinity, NaN) instead of an
  // error, so code that normalises by a length has to test that length first.
  constexpr Vec2 operator/(float s) const { return Vec2(x / s, y / s); }
  Vec2& operator+=(const Vec2& o) { x += o.x; y += o.y; return *this; }
  Vec2& operator-=(const Vec2& o) { x -= o.x; y -= o.y; return *this; }
  // Compares exactly, without a tolerance: two points reached by different arithmetic can differ
  // in the last bit and count as unequal. A NaN component makes a point unequal even to itself.
  constexpr bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
  constexpr bool operator!=(const Vec2& o) const { return !(*this == o); }
  bool equals(const Vec2& o) const { return *this == o; }

  // The squares are summed before the root, so (3, 4) gives 5. Components beyond roughly 1.8e19
  // overflow the square to infinity.
  float length() const { return std::sqrt(x * x + y * y); }
  float getDistance(const Vec2& o) const { return (*this - o).length(); }
  float dot(const Vec2& o) const { return x * o.x + y * o.y; }

  // Only declared here, because the struct is still incomplete inside its own body; the definition
  // has to stand outside it.
  static const Vec2 ZERO;
};
using Point = Vec2;

// ---------------------------------------------------------------------------------------------
// Size
// ---------------------------------------------------------------------------------------------
struct Size {
  float width = 0.0f;
  float height = 0.0f;

  constexpr Size() = default;
  // Negative extents are kept as given. A Rect built from one then has its max edge below its min
  // edge.
  constexpr Size(float w, float h) : width(w), height(h) {}

  constexpr Size operator*(float s) const { return Size(width * s, height * s); }
  constexpr Size operator/(float s) const { return Size(width / s, height / s); }
  constexpr bool operator==(const Size& o) const { return width == o.width && height == o.height; }
  constexpr bool operator!=(const Size& o) const { return !(*this == o); }
  bool equals(const Size& o) const { return *this == o; }

  static const Size ZERO;
};

// ---------------------------------------------------------------------------------------------
// Rect (origin is the lower-left corner)
// ---------------------------------------------------------------------------------------------
struct Rect {
  Vec2 origin;
  Size size;

  constexpr Rect() = default;
  constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
  constexpr Rect(const Vec2& o, const Size& s) : origin(o), size(s) {}

  float getMinX() const { return origin.x; }
  float getMidX() const { return origin.x + size.width * 0.5f; }
  float getMaxX() const { return origin.x + size.width; }
  float getMinY() const { return origin.y; }
  float getMidY() const { return origin.y + size.height * 0.5f; }
  float getMaxY() const { return origin.y + size.height; }

  // Edges count as inside.
  bool containsPoint(const Vec2& p) const {
    // With a negative width or height no point passes: Rect(10, 0, -5, 20) would need x >= 10 and
    // x <= 5 at once.
    return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
  }
  bool intersectsRect(const Rect& r) const {
    // Two boxes are apart only if one ends before the other begins on some axis, so the test
    // negates those four cases. The comparisons are strict, so touching counts as intersecting: x
    // ranges 0..10 and 10..15 meet, since 10 < 10 is false.
    return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() ||
             r.getMaxY() < getMinY());
  }
  constexpr bool operator==(const Rect& o) const { return origin == o.origin && size == o.size; }
  constexpr bool operator!=(const Rect& o) const { return !(*this == o); }
  bool equals(const Rect& o) const { return *this == o; }

  static const Rect ZERO;
};

// ---------------------------------------------------------------------------------------------
// AffineTransform
// ---------------------------------------------------------------------------------------------
struct AffineTransform {
  // (a, b) is where the unit x axis lands and (c, d) where the unit y axis lands. The defaults
  // form the identity.
  float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f;
  float tx = 0.0f, ty = 0.0f;

  constexpr AffineTransform() = default;
  constexpr AffineTransform(float pa, float pb, float pc, float pd, float ptx, float pty)
      : a(pa), b(pb), c(pc), d(pd), tx(ptx), ty(pty) {}

  Vec2 applyToPoint(const Vec2& p) const {
    return Vec2(a * p.x + c * p.y + tx, b * p.x + d * p.y + ty);
  }
  // Maps a size as a vector (no translation).
  Size applyToSize(const Size& s) const {
    // Components can come out negative. A quarter turn (a=0, b=1, c=-1, d=0) maps 10 x 20 to -20 x
    // 10; use applyToRect when a bounding box is wanted.
    return Size(a * s.width + c * s.height, b * s.width + d * s.height);
  }
  // The bounding box of the transformed rectangle.
  Rect applyToRect(const Rect& r) const;

  // `this` first, then `then`: result(p) == then(this(p)).
  AffineTransform concat(const AffineTransform& then) const {
    // The order matters. Scaling by 2 and then moving by 10 gives a=2, tx=10, so x=3 lands on 16;
    // moving first gives tx=10*2=20, and x=3 lands on 26.
    return AffineTransform(a * then.a + b * then.c, a * then.b + b * then.d,
                           c * then.a + d * then.c, c * then.b + d * then.d,
                           tx * then.a + ty * then.c + then.tx, tx * then.b + ty * then.d + then.ty);
  }
  // The inverse. A singular transform (a scale of 0) has none: its entries come out infinite
  // or NaN, and callers that convert points through it get no usable point.
  AffineTransform invert() const {
    // `det` holds the reciprocal of the determinant, so the entries below multiply by it. For
    // scale 2 with tx=10 it is 1/4, giving a=0.5 and tx=0.25*(0-2*10)=-5, which takes 16 back to
    // 3.
    float det = 1.0f / (a * d - b * c);
    return AffineTransform(det * d, -det * b, -det * c, det * a, det * (c * ty - d * tx),
                           det * (b * tx - a * ty));
  }
  // The move happens before this transform, in its local units: under a scale of 2, translate(5,
  // 0) adds 10 to tx.
  AffineTransform translate(float x, float y) const {
    return AffineTransform(a, b, c, d, tx + a * x + c * y, ty + b * x + d * y);
  }
  // Scales local coordinates before this transform. The translation stays as it is, because the
  // local origin does not move under scaling.
  AffineTransform scale(float sx, float sy) const {
    return AffineTransform(a * sx, b * sx, c * sy, d * sy, tx, ty);
  }
  // Counter-clockwise rotation by `radians` applied before this transform.
  AffineTransform rotate(float radians) const {
    float s = std::sin(radians), co = std::cos(radians);
    // This is the product rotation-then-this written out; tx and ty are unchanged because the turn
    // is about the local origin. On the identity, pi/2 gives a=0, b=1, c=-1, d=0 up to rounding,
    // so (1, 0) goes to (0, 1).
    return AffineTransform(a * co + c * s, b * co + d * s, c * co - a * s, d * co - b * s, tx, ty);
  }
  // Exact as well: a transform concatenated with its own inverse can miss IDENTITY by rounding.
  bool operator==(const AffineTransform& o) const {
    return a == o.a && b == o.b && c == o.c && d == o.d && tx == o.tx && ty == o.ty;
  }
  bool operator!=(const AffineTransform& o) const { return !(*this == o); }

  static const AffineTransform IDENTITY;
};

inline AffineTransform AffineTransformMake(float a, float b, float c, float d, float tx, float ty) {
  return AffineTransform(a, b, c, d, tx, ty);
}
// The arguments read in the order they are applied, as in concat: `first` acts on the point before
// `then`.
inline AffineTransform AffineTransformConcat(const AffineTransform& first, const AffineTransform& then) {
  return first.concat(then);
}
inline AffineTransform AffineTransformInvert(const AffineTransform& t) { return t.invert(); }
inline Vec2 PointApplyAffineTransform(const Vec2& p, const AffineTransform& t) { return t.applyToPoint(p); }

// ---------------------------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------------------------
struct Color3B {
  uint8_t r = 0, g = 0, b = 0;
  constexpr Color3B() = default;
  constexpr Color3B(uint8_t pr, uint8_t pg, uint8_t pb) : r(pr), g(pg), b(pb) {}
  constexpr bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }
  constexpr bool operator!=(const Color3B& o) const { return !(*this == o); }
  bool equals(const Color3B& o) const { return *this == o; }

  static const Color3B WHITE;
  static const Color3B BLACK;
  static const Color3B RED;
  static const Color3B GREEN;
  static const Color3B BLUE;
};

struct Color4B {
  // Alpha defaults to 0 too, so a default colour is fully transparent, not opaque black.
  uint8_t r = 0, g = 0, b = 0, a = 0;
  constexpr Color4B() = default;
  constexpr Color4B(uint8_t pr, uint8_t pg, uint8_t pb, uint8_t pa) : r(pr), g(pg), b(pb), a(pa) {}
  constexpr Color4B(const Color3B& c, uint8_t pa) : r(c.r), g(c.g), b(c.b), a(pa) {}
  constexpr bool operator==(const Color4B& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  constexpr bool operator!=(const Color4B& o) const { return !(*this == o); }

  static const Color4B WHITE;
};

struct Color4F {
  float r = 0, g = 0, b = 0, a = 0;
  constexpr Color4F() = default;
  constexpr Color4F(float pr, float pg, float pb, float pa) : r(pr), g(pg), b(pb), a(pa) {}
  // Dividing by a float maps 0..255 onto 0..1, with 255 giving exactly 1; an integer divisor would
  // truncate everything below 255 to 0. The colour channels are not multiplied by alpha.
  constexpr explicit Color4F(const Color4B& c)
      : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}
  // Here alpha is already on the 0..1 scale, unlike the byte channels next to it, and defaults to
  // opaque.
  constexpr explicit Color4F(const Color3B& c, float pa = 1.0f)
      : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(pa) {}
  constexpr bool operator==(const Color4F& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  constexpr bool operator!=(const Color4F& o) const { return !(*this == o); }
};

// Degrees <-> radians as the node rotation uses them (rotation is clockwise in degrees).
constexpr float kPiOver180 = 0.017453292519943295769f;
// The sign is kept. AffineTransform::rotate turns counter-clockwise, so a clockwise angle in
// degrees must also be negated before it is passed there.
inline float degreesToRadians(float deg) { return deg * kPiOver180; }
inline float radiansToDegrees(float rad) { return rad / kPiOver180; }

inline float clampf(float value, float lo, float hi) {
  // Swapped bounds are put in order first, so clampf(12, 10, 0) returns 10. A NaN value fails both
  // comparisons below and is returned unchanged.
  if (lo > hi) { float t = lo; lo = hi; hi = t; }
  return value < lo ? lo : (value > hi ? hi : value);
}

}  // namespace engine
