// Mat4: the 4x4 column-major matrix that GL programs take as their model-view-projection.
//
// The scene graph works with 2D affine transforms; a Mat4 is built only at the GL boundary
// (projection times node-to-world).
// Thread safety: plain value, any thread.
#pragma once

#include "engine/base/Types.h"

namespace engine {

struct Mat4 {
  // m[col * 4 + row], as glUniformMatrix4fv expects without transposition.
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static Mat4 identity() { return Mat4(); }

  // Orthographic projection mapping [left, right] x [bottom, top] x [near, far] to clip space.
  static Mat4 ortho(float left, float right, float bottom, float top, float nearZ, float farZ) {
    Mat4 r;
    r.m[0] = 2.0f / (right - left);
    r.m[5] = 2.0f / (top - bottom);
    r.m[10] = -2.0f / (farZ - nearZ);
    r.m[12] = -(right + left) / (right - left);
    r.m[13] = -(top + bottom) / (top - bottom);
    r.m[14] = -(farZ + nearZ) / (farZ - nearZ);
    return r;
  }

  // The 2D affine transform as a 4x4 matrix acting on (x, y, z, 1).
  static Mat4 fromAffine(const AffineTransform& t) {
    Mat4 r;
    r.m[0] = t.a;
    r.m[1] = t.b;
    r.m[4] = t.c;
    r.m[5] = t.d;
    r.m[12] = t.tx;
    r.m[13] = t.ty;
    return r;
  }

  // this * o (o applied first).
  Mat4 operator*(const Mat4& o) const {
    Mat4 r;
    for (int col = 0; col < 4; ++col) {
      for (int row = 0; row < 4; ++row) {
        float s = 0.0f;
        for (int k = 0; k < 4; ++k) s += m[k * 4 + row] * o.m[col * 4 + k];
        r.m[col * 4 + row] = s;
      }
    }
    return r;
  }

  bool operator==(const Mat4& o) const {
    for (int i = 0; i < 16; ++i) {
      if (m[i] != o.m[i]) return false;
    }
    return true;
  }
  bool operator!=(const Mat4& o) const { return !(*this == o); }
};

}  // namespace engine
