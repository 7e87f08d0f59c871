// The console's table trigonometry (a 1024-step sine table and a 512-step
// arccosine table) and the rotations built from it. Plain single-precision
// arithmetic in the caller's rounding mode; matrices and argument order as mat4.h.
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

float floatFromBits(uint32_t n);
// Rz(z) x Rx(x) x Ry(y) with sines and cosines from the table, angles in radians.
void mat4RotationTable(Mat4& out, const Vec3& angles);
// The same with angles in degrees.
void mat4RotationTableDegrees(Mat4& out, const Vec3& angles);

}  // namespace zimbrel::alchemy
