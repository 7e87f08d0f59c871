/*
 * Replaces computed sines, cosines and arccosines with table lookups and builds rotation matrices
 * from them, with sine and cosine sharing one wrapped index.
 */
#include "alchemy/table_trig.h"

#include <climits>
#include <cstring>

namespace zimbrel::alchemy {

namespace {

constexpr float kTableAcosOfMinusOne = 3.1415927f;  // one unit in the last place below entry 0

// Truncation as the console's conversion does it: out of range (and NaN) gives INT32_MIN.
int32_t truncateWrapping(float x) {
    // Written as a negated range test so that NaN, which fails both comparisons, is caught too.
    if (!(x > -2147483648.0f && x < 2147483648.0f)) return INT32_MIN;
    return int32_t(x);
}

}  // namespace

// The mask also wraps negative steps: -1 becomes 1023.
int32_t tableIndex(float angle) { return truncateWrapping(angle * kTableAngleFactor) & 1023; }

float tableSin(float angle) { return sineTable[tableIndex(angle)]; }

// Cosine is sine a quarter turn on, 256 steps. The table's 1280 entries cover the highest index,
// 1023 + 256 = 1279.
float tableCos(float angle) { return sineTable[tableIndex(angle) + 256]; }

float tableAcos(float x) {
    if (x <= -1.0f) return kTableAcosOfMinusOne;
    if (x >= 1.0f) return 0.0f;
    return acosTable[truncateWrapping((x + 1.0f) * 256.0f) & 511];
}

float floatFromBits(uint32_t n) {
    float f;
    std::memcpy(&f, &n, sizeof f);
    return f;
}

void mat4RotationTable(Mat4& out, const Vec3& angles) {
    mat4RotationZXY(out, {tableSin(angles.x), tableSin(angles.y), tableSin(angles.z)},
                    {tableCos(angles.x), tableCos(angles.y), tableCos(angles.z)});
}

void mat4RotationTableDegrees(Mat4& out, const Vec3& angles) {
    constexpr float kPi = 3.1415927f;
    mat4RotationTable(out, {angles.x * kPi / 180.0f, angles.y * kPi / 180.0f, angles.z * kPi / 180.0f});
}

}  // namespace zimbrel::alchemy
