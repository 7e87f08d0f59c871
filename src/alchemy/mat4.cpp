#include "alchemy/mat4.h"

#include <cmath>
#include <utility>

namespace zimbrel::alchemy {

namespace {
constexpr double kSingularPivot = 1e-12;
}

Mat4& mat4Identity(Mat4& out) {
    out.m.fill(0.0f);
    out[0] = out[5] = out[10] = out[15] = 1.0f;
    return out;
}

Mat4& mat4Translation(Mat4& out, float x, float y, float z) {
    mat4Identity(out);
    out[12] = x;
    out[13] = y;
    out[14] = z;
    return out;
}

Mat4& mat4Multiply(Mat4& out, const Mat4& a, const Mat4& b) {
    // Accumulated from +0 in single precision; a temporary keeps out == a or b sound.
    Mat4 t;
    t.m.fill(0.0f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k) t[r * 4 + c] += a[r * 4 + k] * b[k * 4 + c];
    out = t;
    return out;
}

bool mat4Inverse(const Mat4& m, Mat4& out) {
    double g[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            g[r][c] = m[r * 4 + c];
            g[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(g[r][c]) > std::fabs(g[pivot][c])) pivot = r;
        if (std::fabs(g[pivot][c]) < kSingularPivot) return false;
        if (pivot != c)
            for (int k = 0; k < 8; ++k) std::swap(g[pivot][k], g[c][k]);
        const double p = g[c][c];
        for (int k = 0; k < 8; ++k) g[c][k] /= p;
        for (int r = 0; r < 4; ++r) {
            if (r == c || g[r][c] == 0.0) continue;
            const double f = g[r][c];
            for (int k = 0; k < 8; ++k) g[r][k] -= f * g[c][k];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[r * 4 + c] = float(g[r][c + 4]);
    return true;
}

Mat4& mat4Perspective(Mat4& out, float fovyDegrees, float aspect, float nearZ, float farZ) {
    const float f = 1.0f / std::tan(fovyDegrees * 3.1415927f / 360.0f);
    out.m.fill(0.0f);
    out[0] = f / aspect;
    out[5] = f;
    out[10] = (nearZ + farZ) / (nearZ - farZ);
    out[11] = -1.0f;
    out[14] = 2.0f * farZ * nearZ / (nearZ - farZ);
    return out;
}

Mat4& mat4Transpose(Mat4& out, const Mat4& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[r * 4 + c] = m[c * 4 + r];
    return out;
}

void mat4TransformPoint(const Mat4& m, const Vec3& point, Vec3& out) {
    const float x = point.x, y = point.y, z = point.z;
    out.x = x * m[0] + y * m[4] + z * m[8] + m[12];
    out.y = x * m[1] + y * m[5] + z * m[9] + m[13];
    out.z = x * m[2] + y * m[6] + z * m[10] + m[14];
}

}  // namespace zimbrel::alchemy
