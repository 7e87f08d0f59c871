#include "alchemy/table_trig.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>

namespace zimbrel::alchemy {

namespace {

constexpr float kTableAcosOfMinusOne = 3.1415927f;  // one unit in the last place below entry 0
constexpr float kMinPointWeight = 5e-7f;
constexpr float kMinDeterminant = 1.1754944e-38f;  // smallest normal float

// Truncation as the console's conversion does it: out of range (and NaN) gives INT32_MIN.
int32_t truncateWrapping(float x) {
    if (!(x > -2147483648.0f && x < 2147483648.0f)) return INT32_MIN;
    return int32_t(x);
}

using Rows3 = std::array<std::array<float, 3>, 3>;

Rows3 multiply3(const Rows3& a, const Rows3& b) {
    Rows3 out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    return out;
}

Rows3 rotX(float s, float c) { return {{{1, 0, 0}, {0, c, s}, {0, -s, c}}}; }
Rows3 rotY(float s, float c) { return {{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}}; }
Rows3 rotZ(float s, float c) { return {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}}; }

void setRotation(Mat4& m, const Rows3& r) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m[i * 4 + j] = r[i][j];
        m[i * 4 + 3] = 0.0f;
    }
    m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
}

// Library sine and cosine, skipped for an angle of exactly 0.
void sinCos(float angle, float& s, float& c) {
    if (angle == 0.0f) {
        s = 0.0f;
        c = 1.0f;
        return;
    }
    s = std::sin(angle);
    c = std::cos(angle);
}

float dot3(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void normalize3(std::array<float, 3>& v) {
    const float inv = 1.0f / std::sqrt(dot3(v, v));
    for (float& x : v) x *= inv;
}

void subtractProjection(std::array<float, 3>& v, const std::array<float, 3>& onto) {
    const float d = dot3(v, onto);
    for (int i = 0; i < 3; ++i) v[i] -= d * onto[i];
}

}  // namespace

int32_t tableIndex(float angle) { return truncateWrapping(angle * kTableAngleFactor) & 1023; }

float tableSin(float angle) { return sineTable[tableIndex(angle)]; }

float tableCos(float angle) { return sineTable[tableIndex(angle) + 256]; }

float tableAcos(float x) {
    if (x <= -1.0f) return kTableAcosOfMinusOne;
    if (x >= 1.0f) return 0.0f;
    return acosTable[truncateWrapping((x + 1.0f) * 256.0f) & 511];
}

void matIdentity(Mat4& m) { mat4Identity(m); }

void matScale(Mat4& m, const Vec3& v) {
    m.m.fill(0.0f);
    m[0] = v.x;
    m[5] = v.y;
    m[10] = v.z;
    m[15] = 1.0f;
}

void matSetTranslation(Mat4& m, const Vec3& v) {
    m[12] = v.x;
    m[13] = v.y;
    m[14] = v.z;
}

void matGetTranslation(const Mat4& m, Vec3& out) { out = {m[12], m[13], m[14]}; }

void matMultiply(Mat4& out, const Mat4& a, const Mat4& b) {
    Mat4 t;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t[i * 4 + j] = a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j] +
                           a[i * 4 + 3] * b[12 + j];
    out = t;
}

void matPreMultiply(Mat4& m, const Mat4& by) { matMultiply(m, by, m); }

void matTranslate(Mat4& m, const Vec3& t) {
    for (int i = 0; i < 4; ++i) {
        const float w = m[i * 4 + 3];
        m[i * 4] += w * t.x;
        m[i * 4 + 1] += w * t.y;
        m[i * 4 + 2] += w * t.z;
    }
}

bool matInverse(Mat4& out, const Mat4& src) {
    const float* m = src.data();
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (!(std::fabs(det) >= kMinDeterminant)) return false;
    const float invDet = 1.0f / det;
    for (int i = 0; i < 16; ++i) out[i] = inv[i] * invDet;
    return true;
}

void matTransformPoint(Vec3& out, const Vec3& p, const Mat4& m) {
    float x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
    float y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
    float z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
    const float w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
    if (w != 1.0f) {
        const float d = std::fabs(w) >= kMinPointWeight ? w : kMinPointWeight;
        const float inv = 1.0f / d;
        x *= inv;
        y *= inv;
        z *= inv;
    }
    out = {x, y, z};
}

void matRotateVector(Vec3& out, const Vec3& v, const Mat4& m) {
    const Vec3 r = {v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
                    v.x * m[2] + v.y * m[6] + v.z * m[10]};
    out = r;
}

void vecCross(Vec3& out, const Vec3& a, const Vec3& b) {
    const Vec3 r = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    out = r;
}

float floatFromBits(uint32_t n) {
    float f;
    std::memcpy(&f, &n, sizeof f);
    return f;
}

void matFromAxisAngle(float angle, Mat4& m, const Vec3& axis) {
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    setRotation(m, {{{t * x * x + c, t * x * y + s * z, t * x * z - s * y},
                     {t * x * y - s * z, t * y * y + c, t * y * z + s * x},
                     {t * x * z + s * y, t * y * z - s * x, t * z * z + c}}});
}

void matFromEuler(float a, float b, float c, Mat4& m) {
    float sa, ca, sb, cb, sc, cc;
    sinCos(a, sa, ca);
    sinCos(b, sb, cb);
    sinCos(c, sc, cc);
    setRotation(m, multiply3(multiply3(rotX(sa, ca), rotY(sb, cb)), rotZ(sc, cc)));
}

void matRotationTable(Mat4& m, const Vec3& angles) {
    const Rows3 rz = rotZ(tableSin(angles.z), tableCos(angles.z));
    const Rows3 rx = rotX(tableSin(angles.x), tableCos(angles.x));
    const Rows3 ry = rotY(tableSin(angles.y), tableCos(angles.y));
    setRotation(m, multiply3(multiply3(rz, rx), ry));
}

void matRotationTableDegrees(Mat4& m, const Vec3& angles) {
    constexpr float kPi = 3.1415927f;
    matRotationTable(m, {angles.x * kPi / 180.0f, angles.y * kPi / 180.0f, angles.z * kPi / 180.0f});
}

void matDecompose(const Mat4& m, float& outX, float& outY, float& outZ) {
    std::array<std::array<float, 3>, 3> r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = m[i * 4 + j];
    if (m[15] != 1.0f) {
        const float inv = 1.0f / m[15];
        for (auto& row : r)
            for (float& v : row) v *= inv;
    }
    normalize3(r[0]);
    subtractProjection(r[1], r[0]);
    normalize3(r[1]);
    subtractProjection(r[2], r[0]);
    subtractProjection(r[2], r[1]);
    normalize3(r[2]);
    const std::array<float, 3> cross = {r[1][1] * r[2][2] - r[1][2] * r[2][1], r[1][2] * r[2][0] - r[1][0] * r[2][2],
                                        r[1][0] * r[2][1] - r[1][1] * r[2][0]};
    if (dot3(r[0], cross) < 0.0f)
        for (auto& row : r)
            for (float& v : row) v = -v;
    const float b = std::asin(std::clamp(-r[0][2], -1.0f, 1.0f));
    float a, c;
    if (std::cos(b) != 0.0f) {
        c = std::atan2(r[0][1], r[0][0]);
        a = std::atan2(r[1][2], r[2][2]);
    } else {
        c = 0.0f;
        a = std::atan2(r[1][0], r[1][1]);
    }
    outX = a;
    outY = b;
    outZ = c;
}

}  // namespace zimbrel::alchemy
