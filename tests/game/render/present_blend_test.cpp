// Blending of rotations, object matrices and camera matrices between ticks.
#include <gtest/gtest.h>

#include <cmath>

#include "alchemy/mat4.h"
#include "float_bits.h"
#include "game/render/present_blend.h"

namespace {

using zimbrel::alchemy::Mat4;
using zimbrel::game::presentCameraMatrixBlend;
using zimbrel::game::presentObjectMatrixBlend;
using zimbrel::game::presentQuatBlend;
using zimbrel::game::presentQuatFromRows;
using zimbrel::game::presentRotationBlend;
using zimbrel::game::presentRowsFromQuat;
using zimbrel::game::Quat;

constexpr float kPi = 3.14159265358979f;

// Rotation about y for row vectors, rows scaled, translation t.
Mat4 turnY(float radians, float scale = 1.0f, float tx = 0, float ty = 0, float tz = 0) {
    Mat4 m;
    zimbrel::alchemy::mat4Identity(m);
    float c = std::cos(radians), s = std::sin(radians);
    m[0] = c * scale;
    m[2] = -s * scale;
    m[5] = scale;
    m[8] = s * scale;
    m[10] = c * scale;
    m[12] = tx;
    m[13] = ty;
    m[14] = tz;
    return m;
}

void expectRowsNear(const Mat4& actual, const Mat4& expected, float tolerance = 1e-5f) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(actual[r * 4 + c], expected[r * 4 + c], tolerance) << r << "," << c;
    }
}

TEST(PresentBlend, QuaternionTakesTheShortArc) {
    Quat a{0, 0, 0, 1};
    float h = std::sin(kPi / 4);  // 90 degrees about y
    Quat bNegated{0, -h, 0, -std::cos(kPi / 4)};
    Quat q = presentQuatBlend(a, bNegated, 0.5f);
    EXPECT_NEAR(q.y, std::sin(kPi / 8), 1e-6);
    EXPECT_NEAR(q.w, std::cos(kPi / 8), 1e-6);

    // Two turns about slanted axes, the second given on the far side: the dot product
    // takes every component; the spherical blend is worked in double.
    const double ad[4] = {0.1, 0.2, 0.3, 0.9}, bd[4] = {-0.3, 0.4, 0.2, 0.8};
    const double la = std::sqrt(0.95), lb = std::sqrt(0.93);
    double d = 0;
    for (int i = 0; i < 4; ++i) d += ad[i] / la * bd[i] / lb;
    const double t = std::acos(d), x = 0.3;
    const double wa = std::sin((1 - x) * t) / std::sin(t), wb = std::sin(x * t) / std::sin(t);
    Quat slanted{float(ad[0] / la), float(ad[1] / la), float(ad[2] / la), float(ad[3] / la)};
    Quat far{float(-bd[0] / lb), float(-bd[1] / lb), float(-bd[2] / lb), float(-bd[3] / lb)};
    q = presentQuatBlend(slanted, far, float(x));
    const float got[4] = {q.x, q.y, q.z, q.w};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], ad[i] / la * wa + bd[i] / lb * wb, 2e-6) << i;
}

TEST(PresentBlend, NearlyEqualQuaternionsBlendLinearlyAndRenormalise) {
    Quat a{0, 0, 0, 1};
    Quat b{0.01f, 0, 0, 0.99995f};  // dot above 0.9995
    Quat q = presentQuatBlend(a, b, 0.5f);
    float lx = 0.005f, lw = (1 + 0.99995f) / 2;
    float l = std::sqrt(lx * lx + lw * lw);
    EXPECT_NEAR(q.x, lx / l, 1e-7);
    EXPECT_NEAR(q.w, lw / l, 1e-7);
}

// The blend turns from spherical to linear once the dot product is above 0.9995 (and
// its negation, for quaternions on opposite sides). Near there the two differ by about
// 5e-7 in the small component at x = 0.25; each expectation is worked in double from
// the same float inputs, so float rounding stays far below that.
TEST(PresentBlend, SwitchesFromSphericalToLinearAboveTheThreshold) {
    struct Case {
        const char* name;
        float dot;
        bool linear;
    };
    const float threshold = 0.9995f;
    const Case cases[] = {
        {"just_above_the_threshold", std::nextafter(threshold, 1.0f), true},
        {"at_the_threshold", threshold, false},
        {"just_below_the_threshold", std::nextafter(threshold, 0.0f), false},
        {"well_below", 0.99f, false},
        {"opposite_just_above", -std::nextafter(threshold, 1.0f), true},
        {"opposite_at_the_threshold", -threshold, false},
    };
    const float x = 0.25f;
    const Quat a{0, 0, 0, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float sign = c.dot < 0 ? -1.0f : 1.0f;
        const float w = std::fabs(c.dot);
        const float s = std::sqrt(1.0f - w * w);
        const Quat b{sign * s, 0, 0, sign * w};  // a . b == c.dot exactly
        // b on a's side, in double.
        const double bx = s, bw = w;
        const double t = std::acos(bw);
        const double wa = std::sin((1 - x) * t) / std::sin(t), wb = std::sin(x * t) / std::sin(t);
        double slerpX = bx * wb, slerpW = wa + bw * wb;
        double lerpX = x * bx, lerpW = (1 - x) + x * bw;
        const double slerpLength = std::hypot(slerpX, slerpW), lerpLength = std::hypot(lerpX, lerpW);
        slerpX /= slerpLength;
        slerpW /= slerpLength;
        lerpX /= lerpLength;
        lerpW /= lerpLength;
        const double tolerance = 5e-8;
        ASSERT_GT(std::fabs(slerpX - lerpX), 4 * tolerance);

        const Quat q = presentQuatBlend(a, b, x);
        EXPECT_NEAR(q.x, c.linear ? lerpX : slerpX, tolerance);
        EXPECT_NEAR(q.w, c.linear ? lerpW : slerpW, 3e-7);  // near 1: float steps of 6e-8
        EXPECT_EQ(q.y, 0.0f);
        EXPECT_EQ(q.z, 0.0f);
    }
}

TEST(PresentBlend, QuaternionConversionRoundTripsInEveryBranch) {
    struct Case {
        const char* name;
        Quat q;
    };
    const float r = std::sqrt(0.5f);
    const Case cases[] = {{"trace", {0.1f, 0.2f, 0.3f, std::sqrt(1 - 0.14f)}},
                          {"x", {1, 0, 0, 0}},
                          {"y", {0, 1, 0, 0}},
                          {"z", {0, 0, 1, 0}},
                          {"xy", {r, r, 0, 0}},
                          // A turn of 137.5 degrees about y, tipped a little: the y branch, where
                          // the x branch's divisor 4 x^2 would be all rounding.
                          {"y, tipped", {2e-4f, std::sin(1.2f), 1e-4f, std::cos(1.2f)}}};
    for (const Case& c : cases) {
        Mat4 m;
        zimbrel::alchemy::mat4Identity(m);
        presentRowsFromQuat(c.q, m);
        Quat back;
        ASSERT_TRUE(presentQuatFromRows(m, back)) << c.name;
        float sign = back.x * c.q.x + back.y * c.q.y + back.z * c.q.z + back.w * c.q.w < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(back.x * sign, c.q.x, 1e-6) << c.name;
        EXPECT_NEAR(back.y * sign, c.q.y, 1e-6) << c.name;
        EXPECT_NEAR(back.z * sign, c.q.z, 1e-6) << c.name;
        EXPECT_NEAR(back.w * sign, c.q.w, 1e-6) << c.name;
    }
}

// Turns about all three axes at once (z after x after y, row vectors) are taken apart
// into the quaternion whose rows they are; the same bases mirrored in x are not.
TEST(PresentBlend, SlantedTurnsDecomposeAndTheirMirrorsDoNot) {
    const float angles[][3] = {{1.7f, 0.2f, 2.2f}, {0.3f, 1.3f, 1.1f}, {1.7f, 0.7f, 0.4f}, {2.6f, 0.2f, -0.6f},
                               {0.3f, 0.2f, 1.1f}, {1.7f, 1.3f, 2.2f}, {0.3f, 1.3f, 2.2f}, {0.9f, 0.2f, 2.2f}};
    for (const auto& [y, x, z] : angles) {
        SCOPED_TRACE(testing::Message() << y << " " << x << " " << z);
        const double cy = std::cos(y), sy = std::sin(y), cx = std::cos(x), sx = std::sin(x), cz = std::cos(z),
                     sz = std::sin(z);
        // Rows of turnY, then each row turned about x, then about z.
        const double ry[3][3] = {{cy, 0, -sy}, {0, 1, 0}, {sy, 0, cy}};
        const double rx[3][3] = {{1, 0, 0}, {0, cx, sx}, {0, -sx, cx}};
        const double rz[3][3] = {{cz, sz, 0}, {-sz, cz, 0}, {0, 0, 1}};
        double xy[3][3] = {}, r[3][3] = {};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) xy[i][j] += rx[i][k] * ry[k][j];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) r[i][j] += rz[i][k] * xy[k][j];
        Mat4 m;
        zimbrel::alchemy::mat4Identity(m);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[i * 4 + j] = float(r[i][j]);
        Quat q;
        ASSERT_TRUE(presentQuatFromRows(m, q));
        // The rows of q by the row-vector formula.
        const double a = q.x, b = q.y, c = q.z, w = q.w;
        const double rows[3][3] = {{1 - 2 * (b * b + c * c), 2 * (a * b + c * w), 2 * (a * c - b * w)},
                                   {2 * (a * b - c * w), 1 - 2 * (a * a + c * c), 2 * (b * c + a * w)},
                                   {2 * (a * c + b * w), 2 * (b * c - a * w), 1 - 2 * (a * a + b * b)}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(rows[i][j], r[i][j], 2e-6) << i << "," << j;
        for (int j = 0; j < 3; ++j) m[j] = -m[j];
        EXPECT_FALSE(presentQuatFromRows(m, q));
    }
}

// A slanted basis whose up and right rows lean towards the next row is made
// orthonormal from the forward row; each row keeps its own length as its scale.
TEST(PresentBlend, LeaningRowsAreStraightenedFromTheForwardRow) {
    // An orthonormal basis with no zero element (turnY(0.5), then about x by 0.4 and z by 0.3).
    const float r[3][3] = {{0.8935594f, 0.2721921f, -0.3570196f},
                           {-0.0809848f, 0.8799232f, 0.4681631f},
                           {0.4415802f, -0.3894183f, 0.8083071f}};
    Mat4 leaning, expected;
    zimbrel::alchemy::mat4Identity(leaning);
    zimbrel::alchemy::mat4Identity(expected);
    const float scales[3] = {std::sqrt(1.09f), std::sqrt(1.25f), 2};
    for (int c = 0; c < 3; ++c) {
        leaning[c] = r[0][c] + 0.3f * r[1][c];
        leaning[4 + c] = r[1][c] + 0.5f * r[2][c];
        leaning[8 + c] = 2 * r[2][c];
        for (int k = 0; k < 3; ++k) expected[k * 4 + c] = r[k][c] * scales[k];
    }
    for (float x : {0.0f, 0.5f, 1.0f}) {
        Mat4 out = turnY(0);
        ASSERT_TRUE(presentRotationBlend(leaning, leaning, x, out));
        expectRowsNear(out, expected);
    }
}

TEST(PresentBlend, RowsFromQuaternionMatchRowVectorTurn) {
    // 90 degrees about y is the quaternion (0, sin 45, 0, cos 45).
    const Quat q{0, std::sin(kPi / 4), 0, std::cos(kPi / 4)};
    Mat4 m;
    zimbrel::alchemy::mat4Identity(m);
    presentRowsFromQuat(q, m);
    expectRowsNear(m, turnY(kPi / 2));
    Quat fromTurn;
    ASSERT_TRUE(presentQuatFromRows(turnY(kPi / 2), fromTurn));
    EXPECT_NEAR(fromTurn.x, q.x, 1e-6);
    EXPECT_NEAR(fromTurn.y, q.y, 1e-6);
    EXPECT_NEAR(fromTurn.z, q.z, 1e-6);
    EXPECT_NEAR(fromTurn.w, q.w, 1e-6);
}

TEST(PresentBlend, RotationBlendsAngleAndScaleSeparately) {
    Mat4 out = turnY(0);
    ASSERT_TRUE(presentRotationBlend(turnY(0, 1), turnY(kPi / 2, 3), 0.5f, out));
    expectRowsNear(out, turnY(kPi / 4, 2));
    ASSERT_TRUE(presentRotationBlend(turnY(0.2f, 1), turnY(1.2f, 1), 0.0f, out));
    expectRowsNear(out, turnY(0.2f));
    ASSERT_TRUE(presentRotationBlend(turnY(0.2f, 1), turnY(1.2f, 1), 1.0f, out));
    expectRowsNear(out, turnY(1.2f));
}

TEST(PresentBlend, ShortRowOrMirroredBasisCannotBeDecomposed) {
    Mat4 out = turnY(0);
    Mat4 tiny = turnY(0, 1e-7f);
    EXPECT_FALSE(presentRotationBlend(turnY(0), tiny, 0.5f, out));
    Mat4 mirrored = turnY(0);
    mirrored[0] = -1;
    EXPECT_FALSE(presentRotationBlend(turnY(0), mirrored, 0.5f, out));
}

TEST(PresentBlend, ObjectMatrixBlendsTranslationLinearly) {
    Mat4 a = turnY(0, 1, 0, 0, 0);
    Mat4 b = turnY(kPi / 2, 1, 100, 20, -40);
    b[15] = 1;
    Mat4 out;
    presentObjectMatrixBlend(a, b, 0.25f, out);
    expectRowsNear(out, turnY(kPi / 8));
    EXPECT_FLOAT_EQ(out[12], 25);
    EXPECT_FLOAT_EQ(out[13], 5);
    EXPECT_FLOAT_EQ(out[14], -10);
    EXPECT_FLOAT_EQ(out[15], 1);
    presentObjectMatrixBlend(a, b, 1.0f, out);
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(zimbrel::test::sameBits(out[i], b[i])) << i;
}

TEST(PresentBlend, MirroredObjectMatrixBlendsEachElementLinearly) {
    Mat4 a = turnY(0);
    Mat4 b = turnY(0);
    b[0] = -1;  // mirrored in x
    b[3] = 0.5f;
    Mat4 out;
    presentObjectMatrixBlend(a, b, 0.5f, out);
    EXPECT_FLOAT_EQ(out[0], 0);
    EXPECT_FLOAT_EQ(out[3], 0.25f);
    EXPECT_FLOAT_EQ(out[5], 1);
}

TEST(PresentBlend, CameraKeepsUnitAxesAndNewestFourthColumn) {
    Mat4 a = turnY(0, 2, 0, 0, 0);
    Mat4 b = turnY(kPi / 2, 4, 10, 0, 0);
    b[3] = 0.75f;
    Mat4 out;
    presentCameraMatrixBlend(a, b, 0.5f, out);
    expectRowsNear(out, turnY(kPi / 4));
    EXPECT_FLOAT_EQ(out[12], 5);
    EXPECT_FLOAT_EQ(out[3], 0.75f);
    // A camera basis that cannot be blended keeps the newest axes; the eye still moves.
    Mat4 flat = turnY(0, 1, 0, 0, 0);
    flat[0] = 0;
    presentCameraMatrixBlend(flat, b, 0.5f, out);
    expectRowsNear(out, b);
    EXPECT_FLOAT_EQ(out[12], 5);
}

}  // namespace
