/*
 * Builds, combines, inverts and takes apart 4 x 4 float matrices, and applies them to points and
 * vectors. Element (row, column) sits at row * 4 + column and vectors multiply from the left, so
 * translation lies in elements 12 to 14 and the left factor of a product acts first. The rotation
 * builders compose 3 x 3 rows and hand them to setRotation, which fills in the rest. mat4Decompose
 * undoes the angle order of mat4FromEuler, so a change to one needs the same change in the other.
 */
#include "alchemy/mat4.h"
#include "alchemy/portable_math.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zimbrel::alchemy {

namespace {

constexpr double kSingularPivot = 1e-12;
constexpr float kMinPointWeight = 5e-7f;
constexpr float kMinDeterminant = 1.1754944e-38f;  // smallest normal float

using Rows3 = std::array<std::array<float, 3>, 3>;

Rows3 multiply3(const Rows3& a, const Rows3& b) {
    Rows3 out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    return out;
}

// Each row is the image of one axis: with s = 1 and c = 0, rotX takes y to z, rotY takes z to x
// and rotZ takes x to y.
Rows3 rotX(float s, float c) { return {{{1, 0, 0}, {0, c, s}, {0, -s, c}}}; }
Rows3 rotY(float s, float c) { return {{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}}; }
Rows3 rotZ(float s, float c) { return {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}}; }

// Overwrites all sixteen elements, so a translation already in m is lost; set it afterwards.
void setRotation(Mat4& m, const Rows3& r) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m[i * 4 + j] = r[i][j];
        m[i * 4 + 3] = 0.0f;
    }
    m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
}

// Sine and cosine (the same bits on every system), skipped for an angle of exactly 0.
void sinCos(float angle, float& s, float& c) {
    if (angle == 0.0f) {
        s = 0.0f;
        c = 1.0f;
        return;
    }
    s = portableSin(angle);
    c = portableCos(angle);
}

float dot3(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The vector must have a nonzero length, since its inverse length is the factor.
void normalize3(std::array<float, 3>& v) {
    const float inv = 1.0f / std::sqrt(dot3(v, v));
    for (float& x : v) x *= inv;
}

// Expects onto to be of unit length; otherwise the dot product would not be the length of the
// projection.
void subtractProjection(std::array<float, 3>& v, const std::array<float, 3>& onto) {
    const float d = dot3(v, onto);
    for (int i = 0; i < 3; ++i) v[i] -= d * onto[i];
}

}  // namespace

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

Mat4& mat4Scale(Mat4& out, const Vec3& v) {
    out.m.fill(0.0f);
    out[0] = v.x;
    out[5] = v.y;
    out[10] = v.z;
    out[15] = 1.0f;
    return out;
}

void mat4SetTranslation(Mat4& m, const Vec3& v) {
    m[12] = v.x;
    m[13] = v.y;
    m[14] = v.z;
}

void mat4GetTranslation(Vec3& out, const Mat4& m) { out = {m[12], m[13], m[14]}; }

// A point goes through a first and then b: with a scaling by 2 and b moving x by 1, x = 3 becomes
// 7, while the swapped product gives 8.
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

// Puts by on the left, so it acts on a point before what m already does.
void mat4PreMultiply(Mat4& m, const Mat4& by) { mat4Multiply(m, by, m); }

// Same result as multiplying m by a translation on the right, so t is applied after m and is not
// turned or scaled by it. For an affine matrix the first three rows have w = 0, and only elements
// 12 to 14 change.
void mat4Translate(Mat4& m, const Vec3& t) {
    for (int i = 0; i < 4; ++i) {
        const float w = m[i * 4 + 3];
        m[i * 4] += w * t.x;
        m[i * 4 + 1] += w * t.y;
        m[i * 4 + 2] += w * t.z;
    }
}

// Gauss-Jordan elimination in double precision: the left half of g is reduced to the identity
// while the same row steps turn the right half into the inverse. Working on a copy lets out be m
// itself, and out is left untouched when false is returned.
bool mat4Inverse(Mat4& out, const Mat4& m) {
    double g[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            g[r][c] = m[r * 4 + c];
            g[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int c = 0; c < 4; ++c) {
        // Taking the largest remaining entry of the column as pivot keeps rounding errors small
        // and gets past a zero on the diagonal.
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(g[r][c]) > std::fabs(g[pivot][c])) pivot = r;
        // The limit is absolute, not relative to the matrix: a scale of 1e-13 on one axis is
        // refused although it has an inverse.
        if (std::fabs(g[pivot][c]) < kSingularPivot) return false;
        if (pivot != c)
            for (int k = 0; k < 8; ++k) std::swap(g[pivot][k], g[c][k]);
        const double p = g[c][c];
        for (int k = 0; k < 8; ++k) g[c][k] /= p;
        for (int r = 0; r < 4; ++r) {
            if (r == c || g[r][c] == 0.0) continue;
            // Copied first, because the loop below changes g[r][c] itself when k reaches c.
            const double f = g[r][c];
            for (int k = 0; k < 8; ++k) g[r][k] -= f * g[c][k];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[r * 4 + c] = float(g[r][c + 4]);
    return true;
}

// Inverse by cofactors in single precision: inv receives them already transposed, and dividing by
// the determinant finishes the job. It refuses by determinant instead of by pivot, so it accepts a
// scale of 1e-13 on one axis, which mat4Inverse rejects. Reordering the terms can change the low
// bits of the result.
bool mat4InverseConsole(Mat4& out, const Mat4& src) {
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
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
              m[8] * m[2] * m[5];
    // Expands along the first row, reusing the four cofactors that belong to it.
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // Written as a negated >= so that a NaN determinant is refused as well. Nothing has been
    // stored in out by then.
    if (!(std::fabs(det) >= kMinDeterminant)) return false;
    const float invDet = 1.0f / det;
    for (int i = 0; i < 16; ++i) out[i] = inv[i] * invDet;
    return true;
}

Mat4& mat4Perspective(Mat4& out, float fovyDegrees, float aspect, float nearZ, float farZ) {
    // Degrees times pi / 360 is half the angle in radians; 90 degrees gives tan 45 and so f = 1.
    const float f = 1.0f / portableTan(fovyDegrees * 3.1415927f / 360.0f);
    out.m.fill(0.0f);
    out[0] = f / aspect;
    out[5] = f;
    // Maps view depth to -1 at the near plane and 1 at the far one, looking down -z. With near 1
    // and far 3, elements 10 and 14 are -2 and -3: z = -1 gives -1 over w = 1, z = -3 gives 3 over
    // w = 3. The two distances must differ.
    out[10] = (nearZ + farZ) / (nearZ - farZ);
    out[11] = -1.0f;
    out[14] = 2.0f * farZ * nearZ / (nearZ - farZ);
    return out;
}

// Writes straight into out while reading m, so the two must be different matrices.
Mat4& mat4Transpose(Mat4& out, const Mat4& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[r * 4 + c] = m[c * 4 + r];
    return out;
}

// Ignores the fourth column, so it suits affine matrices; mat4TransformPointConsole is the one
// that divides by w. The copies of p let out be the same vector.
void mat4TransformPoint(Vec3& out, const Vec3& p, const Mat4& m) {
    const float x = p.x, y = p.y, z = p.z;
    out.x = x * m[0] + y * m[4] + z * m[8] + m[12];
    out.y = x * m[1] + y * m[5] + z * m[9] + m[13];
    out.z = x * m[2] + y * m[6] + z * m[10] + m[14];
}

void mat4TransformPointConsole(Vec3& out, const Vec3& p, const Mat4& m) {
    float x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
    float y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
    float z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
    const float w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
    if (w != 1.0f) {
        // Keeps the division finite near w = 0. The substitute is positive whatever the sign of w:
        // -1e-9 also becomes 5e-7.
        const float d = std::fabs(w) >= kMinPointWeight ? w : kMinPointWeight;
        const float inv = 1.0f / d;
        x *= inv;
        y *= inv;
        z *= inv;
    }
    out = {x, y, z};
}

// Leaves out the translation but keeps any scale in m, so a unit vector may come out with another
// length.
void mat4RotateVector(Vec3& out, const Vec3& v, const Mat4& m) {
    const Vec3 r = {v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
                    v.x * m[2] + v.y * m[6] + v.z * m[10]};
    out = r;
}

// The angle is in radians and the axis must have unit length, or the result is no pure rotation. A
// quarter turn about z takes x to y, in agreement with rotZ.
void mat4FromAxisAngle(Mat4& out, float angle, const Vec3& axis) {
    const float s = portableSin(angle);
    const float c = portableCos(angle);
    const float t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    setRotation(out, {{{t * x * x + c, t * x * y + s * z, t * x * z - s * y},
                       {t * x * y - s * z, t * y * y + c, t * y * z + s * x},
                       {t * x * z + s * y, t * y * z - s * x, t * z * z + c}}});
}

// Rotates about x by a, then y by b, then z by c. The first row comes out as (cos b cos c, cos b
// sin c, -sin b), which mat4Decompose relies on.
void mat4FromEuler(Mat4& out, float a, float b, float c) {
    float sa, ca, sb, cb, sc, cc;
    sinCos(a, sa, ca);
    sinCos(b, sb, cb);
    sinCos(c, sc, cc);
    setRotation(out, multiply3(multiply3(rotX(sa, ca), rotY(sb, cb)), rotZ(sc, cc)));
}

// Rotates about z first, then x, then y. The caller supplies the sine and cosine for each axis,
// and each pair must belong to one angle.
void mat4RotationZXY(Mat4& out, const Vec3& sines, const Vec3& cosines) {
    const Rows3 zx = multiply3(rotZ(sines.z, cosines.z), rotX(sines.x, cosines.x));
    setRotation(out, multiply3(zx, rotY(sines.y, cosines.y)));
}

void mat4Decompose(float& outA, float& outB, float& outC, const Mat4& m) {
    std::array<std::array<float, 3>, 3> r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = m[i * 4 + j];
    if (m[15] != 1.0f) {
        const float inv = 1.0f / m[15];
        for (auto& row : r)
            for (float& v : row) v *= inv;
    }
    // Makes the rows orthonormal one after another, which strips scale and shear. Row 0 keeps its
    // direction, and each later row loses its parts along the rows before it, which must already
    // be of unit length.
    normalize3(r[0]);
    subtractProjection(r[1], r[0]);
    normalize3(r[1]);
    subtractProjection(r[2], r[0]);
    subtractProjection(r[2], r[1]);
    normalize3(r[2]);
    const std::array<float, 3> cross = {r[1][1] * r[2][2] - r[1][2] * r[2][1], r[1][2] * r[2][0] - r[1][0] * r[2][2],
                                        r[1][0] * r[2][1] - r[1][1] * r[2][0]};
    // A negative triple product means the matrix mirrors, which no angles can express. Negating
    // all three rows makes it a rotation: a scale of (-1, 1, 1) turns into a half turn about x.
    if (dot3(r[0], cross) < 0.0f)
        for (auto& row : r)
            for (float& v : row) v = -v;
    // Rounding can push the entry slightly past 1, where the arcsine has no value, hence the
    // clamp.
    const float b = portableAsin(std::clamp(-r[0][2], -1.0f, 1.0f));
    float a, c;
    // The four entries read in this branch carry cos b as a common factor. It is positive for b
    // between -90 and 90 degrees, so it cancels inside the arctangents.
    if (portableCos(b) != 0.0f) {
        c = portableAtan2(r[0][1], r[0][0]);
        a = portableAtan2(r[1][2], r[2][2]);
    } else {
        c = 0.0f;
        a = portableAtan2(r[1][0], r[1][1]);
    }
    outA = a;
    outB = b;
    outC = c;
}

}  // namespace zimbrel::alchemy
