#include "alchemy/mat4.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

using namespace zimbrel::alchemy;

namespace {

Mat4 fromRows(std::array<float, 16> values) { return Mat4{values}; }

Mat4 filled(float v) {
    Mat4 m;
    m.m.fill(v);
    return m;
}

// A rotation about y by 30 degrees, scaled and moved: a typical model matrix.
Mat4 modelMatrix() {
    const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    return fromRows({2 * c, 0, -2 * s, 0, 0, 2, 0, 0, 2 * s, 0, 2 * c, 0, 10, -4, 7, 1});
}

void expectNear(const Mat4& a, const Mat4& b, float tolerance) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}

}  // namespace

TEST(Mat4, IdentityAndTranslation) {
    Mat4 m = fromRows({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    mat4Translation(m, 1, 2, 3);
    EXPECT_EQ(m.m, (std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}));
    EXPECT_EQ(&mat4Identity(m), &m);
    EXPECT_EQ(m.m, (std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST(Mat4, ProductsApplyTheLeftMatrixFirst) {
    Mat4 move, scale, both, other;
    mat4Translation(move, 1, 0, 0);
    scale = fromRows({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
    mat4Multiply(both, move, scale);  // move, then scale: the move is scaled too
    Vec3 p;
    mat4TransformPoint(p, {1, 1, 1}, both);
    EXPECT_EQ(p.x, 4.0f);
    EXPECT_EQ(p.y, 2.0f);
    mat4Multiply(other, scale, move);
    mat4TransformPoint(p, {1, 1, 1}, other);
    EXPECT_EQ(p.x, 3.0f);

    // out may be one of the inputs.
    Mat4 m = move;
    mat4Multiply(m, m, scale);
    EXPECT_EQ(m.m, both.m);
}

// The one place where a plain four-term sum and the sum from +0 differ: when every
// product is -0. Summing from +0 gives one zero, so atan2 and sign tests downstream
// (the trail's angle decomposition among them) never flip on a zero's sign.
TEST(Mat4, ProductOfNegativeZeroTermsIsPositiveZero) {
    const Mat4 a = fromRows({-1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const Mat4 b = fromRows({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Mat4 out;
    mat4Multiply(out, a, b);
    EXPECT_FALSE(std::signbit(out[0]));  // (-1)(+0) four times: a plain sum would give -0
    Mat4 inPlace = a;
    mat4PreMultiply(inPlace, b);  // every product form shares the rule
    EXPECT_FALSE(std::signbit(inPlace[0]));
}

TEST(Mat4, InverseUndoesTheMatrix) {
    const Mat4 m = modelMatrix();
    Mat4 inv, product, identity;
    ASSERT_TRUE(mat4Inverse(inv, m));
    mat4Multiply(product, m, inv);
    expectNear(product, mat4Identity(identity), 1e-6f);
}

TEST(Mat4, InverseOfAPermutationNeedsRowSwaps) {
    const Mat4 m = fromRows({0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1});
    Mat4 inv, t;
    ASSERT_TRUE(mat4Inverse(inv, m));
    EXPECT_EQ(inv.m, mat4Transpose(t, m).m);
}

TEST(Mat4, SingularMatricesLeaveTheOutputAlone) {
    struct Case {
        const char* name;
        Mat4 m;
        bool invertible;
    };
    const Case cases[] = {
        {"zero column", fromRows({1, 0, 0, 0, 2, 0, 1, 0, 3, 0, 0, 0, 4, 0, 0, 1}), false},
        {"pivot below 1e-12", fromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1e-13f}), false},
        {"pivot above 1e-12", fromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1e-11f}), true},
        {"equal rows", fromRows({1, 2, 3, 0, 1, 2, 3, 0, 0, 0, 1, 0, 0, 0, 0, 1}), false},
    };
    for (const Case& c : cases) {
        Mat4 out = fromRows({7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7});
        EXPECT_EQ(mat4Inverse(out, c.m), c.invertible) << c.name;
        if (!c.invertible) {
            EXPECT_EQ(out[5], 7.0f) << c.name;
        }
    }
}

TEST(Mat4, PerspectiveForRowVectors) {
    Mat4 p = fromRows({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    mat4Perspective(p, 60.0f, 4.0f / 3.0f, 1.0f, 1000.0f);
    EXPECT_FLOAT_EQ(p[5], 1.7320508f);
    EXPECT_FLOAT_EQ(p[0], 1.2990381f);
    EXPECT_FLOAT_EQ(p[10], -1.002002f);
    EXPECT_FLOAT_EQ(p[14], -2.002002f);
    EXPECT_EQ(p[11], -1.0f);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15}) EXPECT_EQ(p[i], 0.0f) << i;
}

TEST(Mat4, TransposeAndPointTransform) {
    const Mat4 m = fromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    Mat4 t;
    mat4Transpose(t, m);
    EXPECT_EQ(t[1], 5.0f);
    EXPECT_EQ(t[4], 2.0f);
    EXPECT_EQ(t[15], 16.0f);
    Vec3 p{1, 1, 1};
    mat4TransformPoint(p, p, m);  // column 3 is ignored: no division
    EXPECT_EQ(p.x, 1 + 5 + 9 + 13.0f);
    EXPECT_EQ(p.y, 2 + 6 + 10 + 14.0f);
    EXPECT_EQ(p.z, 3 + 7 + 11 + 15.0f);
}

TEST(Mat4, SimpleBuilders) {
    Mat4 m = filled(9);
    mat4Scale(m, {2, 3, 4});
    EXPECT_EQ(m.m, (std::array<float, 16>{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}));
    mat4SetTranslation(m, {5, 6, 7});
    Vec3 t;
    mat4GetTranslation(t, m);
    EXPECT_EQ(t.x, 5.0f);
    EXPECT_EQ(t.z, 7.0f);
    EXPECT_EQ(m[0], 2.0f);
    mat4Identity(m);
    EXPECT_EQ(m.m, (std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST(Mat4, ProductsMayOverwriteAnInput) {
    Mat4 scale, move, m;
    mat4Scale(scale, {2, 2, 2});
    mat4Translation(move, 1, 0, 0);
    mat4Multiply(m, move, scale);  // move, then scale
    EXPECT_EQ(m[12], 2.0f);
    Mat4 a = move;
    mat4Multiply(a, a, scale);
    EXPECT_EQ(a.m, m.m);
    Mat4 b = scale;
    mat4PreMultiply(b, move);  // b = move x b
    EXPECT_EQ(b.m, m.m);

    Mat4 t;
    mat4Identity(t);
    mat4Translate(t, {1, 2, 3});
    EXPECT_EQ(t[12], 1.0f);
    EXPECT_EQ(t[14], 3.0f);
    mat4Translate(scale, {1, 2, 3});  // moves the result: rows with w 0 are untouched
    EXPECT_EQ(scale[0], 2.0f);
    EXPECT_EQ(scale[13], 2.0f);
    Mat4 projective = filled(0);  // row 0's weight 2 takes twice the move
    projective[3] = 2;
    projective[15] = 1;
    mat4Translate(projective, {4, 5, 6});
    EXPECT_EQ(projective.m, (std::array<float, 16>{8, 10, 12, 2, 0, 0, 0, 0, 0, 0, 0, 0, 4, 5, 6, 1}));
}

TEST(Mat4, InverseByCofactors) {
    Mat4 m;
    mat4FromEuler(m, 0.3f, -0.7f, 1.1f);
    mat4SetTranslation(m, {4, 5, 6});
    Mat4 inv, product, identity;
    ASSERT_TRUE(mat4InverseConsole(inv, m));
    mat4Multiply(product, m, inv);
    mat4Identity(identity);
    expectNear(product, identity, 1e-6f);
    ASSERT_TRUE(mat4InverseConsole(m, m));  // in place
    EXPECT_EQ(m.m, inv.m);

    // No zero, no one and a weight column of its own: every cofactor term counts.
    const Mat4 full = fromRows({4, 1.5f, 2, 0.5f, 0.3f, 5, 1.25f, 0.25f, 2, 0.7f, 6, 0.75f, 0.5f, 1.5f, 0.2f, 3});
    ASSERT_TRUE(mat4InverseConsole(inv, full));
    mat4Multiply(product, full, inv);
    expectNear(product, identity, 1e-5f);
    mat4Multiply(product, inv, full);
    expectNear(product, identity, 1e-5f);

    Mat4 tiny, out = filled(7);
    mat4Scale(tiny, {1e-13f, 1e-13f, 1e-13f});  // determinant 1e-39
    EXPECT_FALSE(mat4InverseConsole(out, tiny));
    EXPECT_EQ(out.m, filled(7).m);
}

TEST(Mat4, PointTransformDividesByASafeWeight) {
    struct Case {
        float w;
        float expectedX;
    };
    for (const Case& c : {Case{1.0f, 1.0f}, Case{2.0f, 0.5f}, Case{1e-9f, 1.0f / 5e-7f}, Case{-1e-9f, 1.0f / 5e-7f},
                          Case{-2.0f, -0.5f}}) {
        Mat4 m;
        mat4Identity(m);
        m[15] = c.w;
        m[12] = 1.0f;
        Vec3 out;
        mat4TransformPointConsole(out, {0, 0, 0}, m);
        EXPECT_FLOAT_EQ(out.x, c.expectedX) << "w " << c.w;
    }
    // (1, 2, 3, 1) x m is (40, 47, 54, 4): every element read, the weight divided out.
    Vec3 point;
    mat4TransformPointConsole(point, {1, 2, 3}, fromRows({1, 2, 3, 0.5f, 4, 5, 6, 0.5f, 7, 8, 9, 0.5f, 10, 11, 12, 1}));
    EXPECT_FLOAT_EQ(point.x, 10.0f);
    EXPECT_FLOAT_EQ(point.y, 11.75f);
    EXPECT_FLOAT_EQ(point.z, 13.5f);
    Mat4 m;
    mat4FromEuler(m, 0, 0, 1.5707964f);
    mat4SetTranslation(m, {10, 0, 0});
    Vec3 v{1, 0, 0};
    mat4RotateVector(v, v, m);  // no translation
    EXPECT_NEAR(v.x, 0.0f, 1e-7f);
    EXPECT_NEAR(v.y, 1.0f, 1e-7f);
}

TEST(Mat4, EulerRotationsInRowVectorOrder) {
    Mat4 m;
    mat4FromEuler(m, 0, 0, 0);
    EXPECT_EQ(m.m, (std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    const float c = std::cos(0.4f), s = std::sin(0.4f);
    mat4FromEuler(m, 0, 0, 0.4f);  // Rz alone: rows (c, s, 0), (-s, c, 0)
    EXPECT_EQ(m[0], c);
    EXPECT_EQ(m[1], s);
    EXPECT_EQ(m[4], -s);
    mat4FromEuler(m, 0.4f, 0, 0);  // Rx alone
    EXPECT_EQ(m[6], s);
    EXPECT_EQ(m[9], -s);
    // Rx(a) x Ry(b): row 1 is (sa sb, ca, sa cb).
    mat4FromEuler(m, 0.4f, 0.9f, 0);
    EXPECT_FLOAT_EQ(m[4], s * std::sin(0.9f));
    EXPECT_FLOAT_EQ(m[6], s * std::cos(0.9f));

    Mat4 axis;
    mat4FromAxisAngle(axis, 0.4f, {0, 0, 1});
    mat4FromEuler(m, 0, 0, 0.4f);
    expectNear(axis, m, 1e-7f);
    EXPECT_EQ(axis[15], 1.0f);
    EXPECT_EQ(axis[3], 0.0f);
}

namespace {

using Rows3 = std::array<std::array<double, 3>, 3>;

// The single-axis rotations in the row-vector form, in double.
Rows3 rx(double a) { return {{{1, 0, 0}, {0, std::cos(a), std::sin(a)}, {0, -std::sin(a), std::cos(a)}}}; }
Rows3 ry(double b) { return {{{std::cos(b), 0, -std::sin(b)}, {0, 1, 0}, {std::sin(b), 0, std::cos(b)}}}; }
Rows3 rz(double c) { return {{{std::cos(c), std::sin(c), 0}, {-std::sin(c), std::cos(c), 0}, {0, 0, 1}}}; }

Rows3 times(const Rows3& a, const Rows3& b) {
    Rows3 out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) out[i][j] += a[i][k] * b[k][j];
    return out;
}

// A rotation's 3 x 3 block against the expected rows; the rest is (0, 0, 0, 1).
void expectRotation(const Mat4& m, const Rows3& expected, double tolerance, const std::string& what) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m[i * 4 + j], expected[i][j], tolerance) << what << ": row " << i << ", column " << j;
        EXPECT_EQ(m[i * 4 + 3], 0.0f) << what << ": row " << i;
    }
    EXPECT_EQ(m[12], 0.0f) << what;
    EXPECT_EQ(m[13], 0.0f) << what;
    EXPECT_EQ(m[14], 0.0f) << what;
    EXPECT_EQ(m[15], 1.0f) << what;
}

// Rows of unit length, at right angles, and a right-handed frame (determinant +1).
void expectOrthonormal(const Mat4& m, const std::string& what) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double dot = 0;
            for (int k = 0; k < 3; ++k) dot += double(m[i * 4 + k]) * m[j * 4 + k];
            EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-6) << what << ": rows " << i << " and " << j;
        }
    }
    const double det = double(m[0]) * (double(m[5]) * m[10] - double(m[6]) * m[9]) -
                       double(m[1]) * (double(m[4]) * m[10] - double(m[6]) * m[8]) +
                       double(m[2]) * (double(m[4]) * m[9] - double(m[5]) * m[8]);
    EXPECT_NEAR(det, 1.0, 1e-6) << what;
}

}  // namespace

// About each axis the turn is that axis's rotation (x: rows (1, 0, 0), (0, c, s),
// (0, -s, c); y: (c, 0, -s), (0, 1, 0), (s, 0, c); z: (c, s, 0), (-s, c, 0), (0, 0, 1)).
// About any other unit axis k, row i is the image of axis i by Rodrigues' rule
// e c + (k x e) s + k (k . e)(1 - c), worked out here in double.
TEST(Mat4, AxisAngleTurnsAboutEachAxisAndAnyUnitAxis) {
    struct Case {
        const char* name;
        Vec3 axis;
        float angle;
    };
    const Case cases[] = {
        {"x", {1, 0, 0}, 0.7f},
        {"y", {0, 1, 0}, 0.7f},
        {"z", {0, 0, 1}, 0.7f},
        {"minus y, a negative angle", {0, -1, 0}, -1.2f},
        {"(1, 2, 2) / 3", {1.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f}, 0.9f},
        {"(0.6, -0.8, 0), beyond a half turn", {0.6f, -0.8f, 0.0f}, 4.0f},
        {"(-0.48, 0.6, 0.64), a quarter turn", {-0.48f, 0.6f, 0.64f}, 1.5707964f},
    };
    for (const Case& c : cases) {
        Mat4 m = filled(9);
        mat4FromAxisAngle(m, c.angle, c.axis);
        const double k[3] = {c.axis.x, c.axis.y, c.axis.z};
        const double co = std::cos(double(c.angle)), si = std::sin(double(c.angle));
        Rows3 expected{};
        for (int i = 0; i < 3; ++i) {
            double e[3] = {0, 0, 0};
            e[i] = 1;
            const double cross[3] = {k[1] * e[2] - k[2] * e[1], k[2] * e[0] - k[0] * e[2], k[0] * e[1] - k[1] * e[0]};
            for (int j = 0; j < 3; ++j) expected[i][j] = e[j] * co + cross[j] * si + k[j] * k[i] * (1 - co);
        }
        expectRotation(m, expected, 1e-6, c.name);
        expectOrthonormal(m, c.name);
        if (std::string(c.name) == "x") expectRotation(m, rx(0.7), 1e-6, "x by hand");
        if (std::string(c.name) == "y") expectRotation(m, ry(0.7), 1e-6, "y by hand");
        if (std::string(c.name) == "z") expectRotation(m, rz(0.7), 1e-6, "z by hand");
        // The axis itself stays where it is.
        Vec3 kept;
        mat4RotateVector(kept, c.axis, m);
        EXPECT_NEAR(kept.x, c.axis.x, 1e-6f) << c.name;
        EXPECT_NEAR(kept.y, c.axis.y, 1e-6f) << c.name;
        EXPECT_NEAR(kept.z, c.axis.z, 1e-6f) << c.name;
    }
}

// Rx(a) x Ry(b) x Rz(c) (x applied first), against the product of the three single
// rotations in double; each alone is its axis's rotation.
TEST(Mat4, EulerIsXThenYThenZ) {
    const struct {
        float a, b, c;
    } cases[] = {{0.7f, 0, 0},        {0, 0.7f, 0},         {0, 0, 0.7f},
                 {0.3f, -0.7f, 1.1f}, {-2.5f, 1.2f, -0.4f}, {3.0f, 0.1f, 2.0f}};
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.a) + ", " + std::to_string(c.b) + ", " + std::to_string(c.c);
        Mat4 m = filled(9);
        mat4FromEuler(m, c.a, c.b, c.c);
        expectRotation(m, times(times(rx(c.a), ry(c.b)), rz(c.c)), 1e-6, what);
        expectOrthonormal(m, what);
    }
}

TEST(Mat4, DecomposeGivesBackTheEulerAngles) {
    Mat4 r;
    mat4FromEuler(r, 0.3f, -0.7f, 1.1f);
    struct Case {
        const char* name;
        std::array<float, 3> rowScale;
        float weight;
    };
    for (const Case& c :
         {Case{"plain", {1, 1, 1}, 1}, Case{"rows scaled by 2", {2, 2, 2}, 1}, Case{"unequal scale", {3, 0.5f, 2}, 1},
          Case{"weight 2", {1, 1, 1}, 2}, Case{"point mirror", {-1, -1, -1}, 1}}) {
        Mat4 m = r;
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) m[row * 4 + col] *= c.rowScale[row] * c.weight;
        m[15] = c.weight;
        float a, b, z;
        mat4Decompose(a, b, z, m);
        EXPECT_NEAR(a, 0.3f, 1e-5f) << c.name;
        EXPECT_NEAR(b, -0.7f, 1e-5f) << c.name;
        EXPECT_NEAR(z, 1.1f, 1e-5f) << c.name;
    }
    // Rows leaning on the rows before them: each projection is taken out in order.
    Mat4 sheared = r;
    for (int col = 0; col < 3; ++col) {
        sheared[4 + col] += 0.5f * r[col];
        sheared[8 + col] += 0.25f * r[col] - 0.5f * r[4 + col];
    }
    float a, b, z;
    mat4Decompose(a, b, z, sheared);
    EXPECT_NEAR(a, 0.3f, 1e-5f);
    EXPECT_NEAR(b, -0.7f, 1e-5f);
    EXPECT_NEAR(z, 1.1f, 1e-5f);
    // Turns far from the first octant: each term of the handedness check's cross product
    // decides the sign for one of them, so a wrong term would negate a proper rotation. The
    // last one's check comes out a hair below 1, still on the proper side of 0.
    for (const std::array<float, 3>& angles : {std::array<float, 3>{-3.0f, -1.0f, -0.2f},
                                               {-3.0f, -0.7f, -1.9f},
                                               {-2.3f, -0.2f, -2.9f},
                                               {-3.0f, -0.7f, -0.2f},
                                               {-1.8f, -1.3f, -2.6f},
                                               {-1.8f, -1.3f, -1.0f},
                                               {-2.9f, -1.1f, 0.9f}}) {
        Mat4 turned;
        mat4FromEuler(turned, angles[0], angles[1], angles[2]);
        mat4Decompose(a, b, z, turned);
        EXPECT_NEAR(a, angles[0], 1e-5f) << angles[0] << " " << angles[1] << " " << angles[2];
        EXPECT_NEAR(b, angles[1], 1e-5f) << angles[0] << " " << angles[1] << " " << angles[2];
        EXPECT_NEAR(z, angles[2], 1e-5f) << angles[0] << " " << angles[1] << " " << angles[2];
    }
}

// A mirror in one axis cannot be undone by a rotation: negating all three rows
// gives a proper rotation that differs from the original by a half turn.
TEST(Mat4, DecomposeOfAOneAxisMirrorIsAProperRotation) {
    Mat4 r, mirrored, rebuilt;
    mat4FromEuler(r, 0.3f, -0.7f, 1.1f);
    mirrored = r;
    for (int col = 0; col < 3; ++col) mirrored[col] = -mirrored[col];  // x axis mirrored
    float a, b, c;
    mat4Decompose(a, b, c, mirrored);
    mat4FromEuler(rebuilt, a, b, c);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(rebuilt[i * 4 + j], -mirrored[i * 4 + j], 1e-5f);
}

TEST(Mat4, DecomposeAtGimbalLock) {
    Mat4 m;
    mat4FromEuler(m, 0.4f, 1.5707964f, 0);
    float a, b, c;
    mat4Decompose(a, b, c, m);
    Mat4 rebuilt;
    mat4FromEuler(rebuilt, a, b, c);
    expectNear(rebuilt, m, 1e-5f);
}
