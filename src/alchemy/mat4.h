// The one 4 x 4 matrix type of the program and every operation on it: row vectors
// (p' = p x M), translation in elements 12 to 14, products read left to right in the
// order of application. Argument order, the same for every operation: the result
// comes first (a matrix or vector written by the call, or the matrix changed in
// place), then the inputs. Plain single-precision arithmetic in the caller's rounding
// mode. Where the console's code computes an operation its own way, that form sits
// next to the general one with "Console" in its name.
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
// Zero matrix with the diagonal (v.x, v.y, v.z, 1).
Mat4& mat4Scale(Mat4& out, const Vec3& v);
Mat4& mat4Perspective(Mat4& out, float fovyDegrees, float aspect, float nearZ, float farZ);
Mat4& mat4Transpose(Mat4& out, const Mat4& m);

// Elements 12 to 14; nothing else changes.
void mat4SetTranslation(Mat4& m, const Vec3& v);
void mat4GetTranslation(Vec3& out, const Mat4& m);

// out = a x b, each element summed from +0 in single precision (so never -0);
// out may be a or b.
Mat4& mat4Multiply(Mat4& out, const Mat4& a, const Mat4& b);
// m = by x m.
void mat4PreMultiply(Mat4& m, const Mat4& by);
// m = m x T(t): each row's x, y, z gain its element 3 times t.
void mat4Translate(Mat4& m, const Vec3& t);

// Gauss-Jordan in double precision; false (out untouched) when a pivot falls below 1e-12.
bool mat4Inverse(Mat4& out, const Mat4& m);
// The console's inverse: cofactors and the determinant in single precision; false (out
// untouched) when |determinant| is below the smallest normal float. out may be m.
bool mat4InverseConsole(Mat4& out, const Mat4& m);

// p times the matrix's affine part, no division by w. out may be p.
void mat4TransformPoint(Vec3& out, const Vec3& p, const Mat4& m);
// The console's point transform: (p, 1) x m, divided by w when w is not exactly 1
// (|w| below 5e-7 divides by +5e-7). out may be p.
void mat4TransformPointConsole(Vec3& out, const Vec3& p, const Mat4& m);
// v times the upper-left 3 x 3 block. out may be v.
void mat4RotateVector(Vec3& out, const Vec3& v, const Mat4& m);

// Rotation by angle (radians, library sine and cosine) about a unit axis.
void mat4FromAxisAngle(Mat4& out, float angle, const Vec3& axis);
// Rx(a) x Ry(b) x Rz(c), library sine and cosine (an angle of exactly 0 calls neither).
void mat4FromEuler(Mat4& out, float a, float b, float c);
// Rz x Rx x Ry from given sines and cosines of the x, y and z angles.
void mat4RotationZXY(Mat4& out, const Vec3& sines, const Vec3& cosines);
// The angles a, b, c whose mat4FromEuler equals m's rotation (scale and mirroring removed).
void mat4Decompose(float& outA, float& outB, float& outC, const Mat4& m);

}  // namespace zimbrel::alchemy
