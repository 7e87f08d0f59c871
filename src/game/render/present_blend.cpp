/*
 * Blends two transforms by a factor x, turning along the arc between their rotations instead of
 * mixing matrix elements, which could shrink and skew the axes part way. presentRotationBlend
 * splits each matrix into row lengths and unit rows, squares the rows up, converts them to
 * quaternions, blends those and multiplies the blended lengths back in. The object and camera
 * blends build on it and move row 3 in a straight line; they differ in what they use for the axes
 * when the rotation blend refuses. No state is kept between calls.
 */
#include "game/render/present_blend.h"
#include "alchemy/portable_math.h"

#include <algorithm>
#include <cmath>

namespace zimbrel::game {

using alchemy::Mat4;

namespace {

constexpr float kMinRowLength = 1e-6f;
// Above this dot the quaternions are under about 1.8 degrees apart (acos 0.9995 is 0.0316 rad),
// and the sine that presentQuatBlend divides by gets close to zero.
constexpr float kLinearBlendDot = 0.9995f;

using Row = std::array<float, 3>;

Row row(const Mat4& m, int r) { return Row{m[r * 4], m[r * 4 + 1], m[r * 4 + 2]}; }
float dot(const Row& a, const Row& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float length(const Row& a) { return std::sqrt(dot(a, a)); }
Row scaled(const Row& a, float s) { return Row{a[0] * s, a[1] * s, a[2] * s}; }
Row cross(const Row& a, const Row& b) {
    return Row{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float lerp(float a, float b, float x) { return a + (b - a) * x; }

Row normalisedIfLong(const Row& a) {
    float l = length(a);
    return l > 0.0f ? scaled(a, 1.0f / l) : a;
}

// Unit rows of the first three rows of m and their lengths; false when a row
// is too short to take apart.
bool splitScale(const Mat4& m, std::array<Row, 3>& rows, Row& scales) {
    for (int r = 0; r < 3; ++r) {
        Row v = row(m, r);
        float l = length(v);
        // Negated so that a NaN length is refused as well as a tiny one.
        if (!(l > kMinRowLength)) return false;
        rows[r] = scaled(v, 1.0f / l);
        scales[r] = l;
    }
    return true;
}

// Gram-Schmidt from the forward row; the right row is rebuilt from the other
// two, on the same side as before.
void orthonormalise(std::array<Row, 3>& rows) {
    rows[2] = normalisedIfLong(rows[2]);
    float along = dot(rows[1], rows[2]);
    rows[1] = normalisedIfLong(Row{rows[1][0] - rows[2][0] * along, rows[1][1] - rows[2][1] * along,
                                   rows[1][2] - rows[2][2] * along});
    Row right = cross(rows[1], rows[2]);
    // The cross product alone would give both kinds of basis the same handedness. Turning it
    // toward the old right row keeps a mirrored basis mirrored, so presentQuatFromRows can still
    // refuse it.
    if (dot(right, rows[0]) < 0.0f) right = scaled(right, -1.0f);
    rows[0] = right;
}

Mat4 fromRows(const std::array<Row, 3>& rows) {
    Mat4 m;
    alchemy::mat4Identity(m);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) m[r * 4 + c] = rows[r][c];
    }
    return m;
}

}  // namespace

Quat presentQuatBlend(const Quat& a, const Quat& bIn, float x) {
    Quat b = bIn;
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation, so a dot of -0.9 means that -b is the nearer one, at 0.9;
    // the blend then turns the short way.
    if (d < 0.0f) {
        b = Quat{-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    Quat q;
    if (d > kLinearBlendDot) {
        q = Quat{lerp(a.x, b.x, x), lerp(a.y, b.y, x), lerp(a.z, b.z, x), lerp(a.w, b.w, x)};
    } else {
        float t = alchemy::portableAcos(std::min(d, 1.0f));
        float s = alchemy::portableSin(t);
        float wa = alchemy::portableSin((1.0f - x) * t) / s;
        float wb = alchemy::portableSin(x * t) / s;
        q = Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
    }
    float l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (l > 0.0f) q = Quat{q.x / l, q.y / l, q.z / l, q.w / l};
    return q;
}

bool presentQuatFromRows(const Mat4& m, Quat& out) {
    auto e = [&m](int r, int c) { return m[r * 4 + c]; };
    float det = e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) -
                e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
                e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
    // Orthonormal rows give 1 or, when mirrored, -1, and 0.5 only has to tell these apart. NaN
    // fails too.
    if (!(det > 0.5f)) return false;
    // Row vectors: the matrix is the transpose of the column-vector rotation.
    float trace = e(0, 0) + e(1, 1) + e(2, 2);
    float x, y, z, w;
    // Each branch first solves for a component large enough to divide by. Identity has trace 3, so
    // s is 0.25 and w is 1; a half turn about x has trace -1 and takes the next branch, where s is
    // 4, x is 1 and w is 0.
    if (trace > 0.0f) {
        float s = 0.5f / std::sqrt(trace + 1.0f);
        w = 0.25f / s;
        x = (e(1, 2) - e(2, 1)) * s;
        y = (e(2, 0) - e(0, 2)) * s;
        z = (e(0, 1) - e(1, 0)) * s;
    } else if (e(0, 0) > e(1, 1) && e(0, 0) > e(2, 2)) {
        float s = 2.0f * std::sqrt(1.0f + e(0, 0) - e(1, 1) - e(2, 2));
        w = (e(1, 2) - e(2, 1)) / s;
        x = 0.25f * s;
        y = (e(1, 0) + e(0, 1)) / s;
        z = (e(2, 0) + e(0, 2)) / s;
    } else if (e(1, 1) > e(2, 2)) {
        float s = 2.0f * std::sqrt(1.0f + e(1, 1) - e(0, 0) - e(2, 2));
        w = (e(2, 0) - e(0, 2)) / s;
        x = (e(1, 0) + e(0, 1)) / s;
        y = 0.25f * s;
        z = (e(2, 1) + e(1, 2)) / s;
    } else {
        float s = 2.0f * std::sqrt(1.0f + e(2, 2) - e(0, 0) - e(1, 1));
        w = (e(0, 1) - e(1, 0)) / s;
        x = (e(2, 0) + e(0, 2)) / s;
        y = (e(2, 1) + e(1, 2)) / s;
        z = 0.25f * s;
    }
    out = Quat{x, y, z, w};
    return true;
}

void presentRowsFromQuat(const Quat& q, Mat4& out) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    out[0] = 1.0f - 2.0f * (y * y + z * z);
    out[1] = 2.0f * (x * y + z * w);
    out[2] = 2.0f * (x * z - y * w);
    out[4] = 2.0f * (x * y - z * w);
    out[5] = 1.0f - 2.0f * (x * x + z * z);
    out[6] = 2.0f * (y * z + x * w);
    out[8] = 2.0f * (x * z + y * w);
    out[9] = 2.0f * (y * z - x * w);
    out[10] = 1.0f - 2.0f * (x * x + y * y);
}

bool presentRotationBlend(const Mat4& a, const Mat4& b, float x, Mat4& out) {
    std::array<Row, 3> rowsA, rowsB;
    Row scalesA, scalesB;
    if (!splitScale(a, rowsA, scalesA) || !splitScale(b, rowsB, scalesB)) return false;
    orthonormalise(rowsA);
    orthonormalise(rowsB);
    Quat qa, qb;
    if (!presentQuatFromRows(fromRows(rowsA), qa) || !presentQuatFromRows(fromRows(rowsB), qb)) return false;
    Mat4 r = fromRows(rowsA);
    presentRowsFromQuat(presentQuatBlend(qa, qb, x), r);
    for (int k = 0; k < 3; ++k) {
        // A row going from length 1 to 2 has length 1.5 at x = 0.5, whatever the turn.
        float s = lerp(scalesA[k], scalesB[k], x);
        for (int c = 0; c < 3; ++c) out[k * 4 + c] = r[k * 4 + c] * s;
    }
    return true;
}

void presentObjectMatrixBlend(const Mat4& a, const Mat4& b, float x, Mat4& out) {
    // Hands over the newest matrix exactly, without the rounding of a trip through quaternions.
    if (x >= 1.0f) {
        out = b;
        return;
    }
    Mat4 result = b;
    // A mirrored or flattened matrix has no usable quaternion, so its rows are mixed element by
    // element.
    if (!presentRotationBlend(a, b, x, result)) {
        for (int i = 0; i < 12; ++i) result[i] = lerp(a[i], b[i], x);
    }
    for (int c = 0; c < 3; ++c) result[12 + c] = lerp(a[12 + c], b[12 + c], x);
    out = result;
}

void presentCameraMatrixBlend(const Mat4& a, const Mat4& b, float x, Mat4& out) {
    Mat4 result = b;
    if (presentRotationBlend(a, b, x, result)) {
        // The camera keeps no scale.
        for (int r = 0; r < 3; ++r) {
            Row unit = normalisedIfLong(row(result, r));
            for (int c = 0; c < 3; ++c) result[r * 4 + c] = unit[c];
        }
    }
    for (int c = 0; c < 3; ++c) result[12 + c] = lerp(a[12 + c], b[12 + c], x);
    out = result;
}

}  // namespace zimbrel::game
