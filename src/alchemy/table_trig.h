// The console's table trigonometry (a 1024-step sine table and a 512-step
// arccosine table) and the row-vector matrix helpers of the game rules, effects
// and trails. Plain single-precision arithmetic in the caller's rounding mode.
#pragma once

#include "alchemy/mat4.h"
#include "alchemy/vec3.h"

#include <array>
#include <cstdint>

namespace zimbrel::alchemy {

extern const std::array<float, 1280> sineTable;
extern const std::array<float, 512> acosTable;

inline constexpr float kTableAngleFactor = 162.97466f;  // 1024 / (2 pi)

// Table index of an angle in radians: truncated, wrapped to 0..1023.
int32_t tableIndex(float angle);
float tableSin(float angle);
float tableCos(float angle);
float tableAcos(float x);

void matIdentity(Mat4& m);
void matScale(Mat4& m, const Vec3& v);
void matSetTranslation(Mat4& m, const Vec3& v);
void matGetTranslation(const Mat4& m, Vec3& out);
// out = a x b, through a temporary: out may be a or b.
void matMultiply(Mat4& out, const Mat4& a, const Mat4& b);
// m = by x m.
void matPreMultiply(Mat4& m, const Mat4& by);
// m = m x T(t).
void matTranslate(Mat4& m, const Vec3& t);
// Cofactor inverse; false (out untouched) when |determinant| is below the smallest normal float.
bool matInverse(Mat4& out, const Mat4& m);
// (p, 1) x m, divided by w when w is not exactly 1 (|w| below 5e-7 divides by +5e-7).
void matTransformPoint(Vec3& out, const Vec3& p, const Mat4& m);
// v times the upper-left 3 x 3 block.
void matRotateVector(Vec3& out, const Vec3& v, const Mat4& m);
void vecCross(Vec3& out, const Vec3& a, const Vec3& b);
float floatFromBits(uint32_t n);
// Rotation by angle (radians) about a unit axis.
void matFromAxisAngle(float angle, Mat4& m, const Vec3& axis);
// Rx(a) x Ry(b) x Rz(c).
void matFromEuler(float a, float b, float c, Mat4& m);
// Rz(z) x Rx(x) x Ry(y) with sines and cosines from the table.
void matRotationTable(Mat4& m, const Vec3& angles);
void matRotationTableDegrees(Mat4& m, const Vec3& angles);
// The angles a, b, c whose matFromEuler equals m's rotation (scale and mirroring removed).
void matDecompose(const Mat4& m, float& outX, float& outY, float& outZ);

}  // namespace zimbrel::alchemy
