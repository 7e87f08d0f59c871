// Blending of two tick states for frames drawn between logic ticks: quaternion
// interpolation, the rotation blend of two matrices (scales kept apart), and
// the object and camera matrix blends built on them.
#pragma once

#include "alchemy/mat4.h"
#include "alchemy/transform_sequence.h"

namespace zimbrel::game {

using alchemy::Quat;

// Spherical interpolation along the short arc; linear (renormalised) when the
// two are within a hair of each other.
Quat presentQuatBlend(const Quat& a, const Quat& b, float x);

// Row-vector rotation (rows 0 to 2 of m) to a unit quaternion and back. The
// conversion fails when the rows' determinant is not above 0.5 (mirrored).
bool presentQuatFromRows(const alchemy::Mat4& m, Quat& out);
void presentRowsFromQuat(const Quat& q, alchemy::Mat4& out);

// Blends rows 0 to 2 of a (older) and b (newer) as rotation and per-row scale.
// Writes the three blended rows (scales included) into rows 0 to 2 of out,
// first three elements only. False, out untouched, when a row is too short to
// decompose or a basis is mirrored.
bool presentRotationBlend(const alchemy::Mat4& a, const alchemy::Mat4& b, float x, alchemy::Mat4& out);

// A character's world matrix between two ticks.
void presentObjectMatrixBlend(const alchemy::Mat4& a, const alchemy::Mat4& b, float x, alchemy::Mat4& out);

// A camera matrix between two ticks: unit axes from the rotation blend, the
// eye blended linearly; the newest axes when the rotation cannot be blended.
void presentCameraMatrixBlend(const alchemy::Mat4& a, const alchemy::Mat4& b, float x, alchemy::Mat4& out);

}  // namespace zimbrel::game
