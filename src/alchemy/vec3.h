// Three floats: a point or direction in world or model units, with the operations
// that read naturally as operators. Each component is one plain single-precision
// operation, in x, y, z order, so results are those of the written-out arithmetic.
#pragma once

#include <cmath>

namespace zimbrel::alchemy {

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vec3& operator+=(const Vec3& b) { return *this = {x + b.x, y + b.y, z + b.z}; }
    Vec3& operator-=(const Vec3& b) { return *this = {x - b.x, y - b.y, z - b.z}; }
    Vec3& operator*=(float s) { return *this = {x * s, y * s, z * s}; }
    // Exact: the game rules compare positions they computed the same way.
    bool operator==(const Vec3&) const = default;
};

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(const Vec3& a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator*(float s, const Vec3& a) { return {s * a.x, s * a.y, s * a.z}; }

// Component by component (colours, per-axis scales).
inline Vec3 vec3Mul(const Vec3& a, const Vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float vec3Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 vec3Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float vec3Length(const Vec3& v) { return std::sqrt(vec3Dot(v, v)); }
// Normalises in place and returns the length; a zero vector stays zero.
inline float vec3Normalize(Vec3& v) {
    const float length = vec3Length(v);
    if (length > 0.0f) {
        v.x /= length;
        v.y /= length;
        v.z /= length;
    }
    return length;
}

}  // namespace zimbrel::alchemy
