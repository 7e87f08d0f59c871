// The 4 x 4 matrix of the scene code: row vectors (p' = p x M), translation in
// elements 12 to 14, products read left to right in the order of application.
#pragma once

#include "alchemy/vec3.h"

#include <array>

namespace zimbrel::alchemy {

struct Mat4 {
    std::array<float, 16> m;  // element index = row x 4 + column; not initialised

    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }
    float* data() { return m.data(); }
    const float* data() const { return m.data(); }
};

inline constexpr Mat4 kMat4Identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

Mat4& mat4Identity(Mat4& out);
Mat4& mat4Translation(Mat4& out, float x, float y, float z);
// out = a x b; out may be a or b.
Mat4& mat4Multiply(Mat4& out, const Mat4& a, const Mat4& b);
// Gauss-Jordan in double precision; false (out untouched) when a pivot falls below 1e-12.
bool mat4Inverse(const Mat4& m, Mat4& out);
// Right-handed OpenGL perspective (depth -1..1) laid out for row vectors.
Mat4& mat4Perspective(Mat4& out, float fovyDegrees, float aspect, float nearZ, float farZ);
Mat4& mat4Transpose(Mat4& out, const Mat4& m);
// The point times the matrix's affine part, no division by w.
void mat4TransformPoint(const Mat4& m, const Vec3& point, Vec3& out);

}  // namespace zimbrel::alchemy
