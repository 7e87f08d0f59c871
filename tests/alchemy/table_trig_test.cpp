#include "alchemy/table_trig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace zimbrel::alchemy;

namespace {

uint32_t bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// The table rule done independently: the value printed to six decimals, read back
// as the nearest float, and "-0.000000" taken as +0.
float sixDecimals(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", v);
    const float f = std::strtof(text, nullptr);
    return f == 0.0f ? 0.0f : f;
}

Mat4 filled(float v) {
    Mat4 m;
    m.m.fill(v);
    return m;
}

void expectNear(const Mat4& a, const Mat4& b, float tolerance) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}

}  // namespace

TEST(TrigTables, EveryEntryFollowsItsRule) {
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < 1280; ++i)
        EXPECT_EQ(bits(sineTable[i]), bits(sixDecimals(std::sin(2 * pi * (i % 1024) / 1024)))) << "sine " << i;
    for (int i = 0; i < 512; ++i)
        EXPECT_EQ(bits(acosTable[i]), bits(sixDecimals(std::acos(i / 256.0 - 1)))) << "acos " << i;
}

TEST(TrigTables, KnownEntries) {
    struct Case {
        int index;
        float value;
    };
    for (const Case& c : {Case{1, 0.006136f}, Case{2, 0.012272f}, Case{3, 0.018407f}, Case{255, 0.999981f},
                          Case{256, 1.0f}, Case{768, -1.0f}, Case{1023, -0.006136f}, Case{1280 - 1, 0.999981f}})
        EXPECT_EQ(sineTable[c.index], c.value) << c.index;
    for (int zero : {0, 512, 1024}) EXPECT_EQ(bits(sineTable[zero]), 0u) << zero;  // +0, not -0
    for (int k = 0; k < 256; ++k) EXPECT_EQ(bits(sineTable[1024 + k]), bits(sineTable[k]));
    EXPECT_EQ(acosTable[0], 3.141593f);
    EXPECT_EQ(acosTable[1], 3.053176f);
    EXPECT_EQ(acosTable[256], 1.570796f);
    EXPECT_EQ(acosTable[511], 0.088417f);
}

TEST(TableTrig, LookupsTruncateAndWrap) {
    struct Case {
        float angle;
        int index;
    };
    const Case cases[] = {
        {0.0f, 0},          {1.5707964f, 256},  {6.2831855f, 0},    {-0.001f, 0},       {0.001f, 0},
        {-0.5f, 943},       {3.1415927f, 512},  {1e10f, 0},         {-1e10f, 0},        {NAN, 0},
        {0.0062f, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tableIndex(c.angle), c.index) << c.angle;
        EXPECT_EQ(tableSin(c.angle), sineTable[c.index]) << c.angle;
        EXPECT_EQ(tableCos(c.angle), sineTable[c.index + 256]) << c.angle;
    }
    EXPECT_EQ(tableCos(0.0f), 1.0f);
    EXPECT_EQ(tableSin(1.5707964f), 1.0f);
}

TEST(TableTrig, ArccosineClampsOutsideTheTable) {
    struct Case {
        float x;
        float expected;
    };
    const Case cases[] = {
        {-1.0f, 3.1415927f}, {-7.0f, 3.1415927f}, {-0.9999f, 3.141593f}, {0.0f, 1.570796f},
        {0.9999f, 0.088417f}, {1.0f, 0.0f},        {2.0f, 0.0f},          {-0.5f, acosTable[128]},
    };
    for (const Case& c : cases) EXPECT_EQ(bits(tableAcos(c.x)), bits(c.expected)) << c.x;
    EXPECT_NE(tableAcos(-1.0f), tableAcos(-0.9999f));  // pi as a float is one step below entry 0
}

TEST(MatrixHelpers, SimpleBuilders) {
    Mat4 m = filled(9);
    matScale(m, {2, 3, 4});
    EXPECT_EQ(m.m, (std::array<float, 16>{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}));
    matSetTranslation(m, {5, 6, 7});
    Vec3 t;
    matGetTranslation(m, t);
    EXPECT_EQ(t.x, 5.0f);
    EXPECT_EQ(t.z, 7.0f);
    EXPECT_EQ(m[0], 2.0f);
    matIdentity(m);
    EXPECT_EQ(m.m, (std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(floatFromBits(0x3F800000), 1.0f);
    EXPECT_EQ(bits(floatFromBits(0x80000000)), 0x80000000u);
    Vec3 c;
    vecCross(c, {1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(c.z, 1.0f);
    vecCross(c, c, {1, 0, 0});  // output may be an input
    EXPECT_EQ(c.y, 1.0f);
    EXPECT_EQ(c.z, 0.0f);
}

TEST(MatrixHelpers, ProductsMayOverwriteAnInput) {
    Mat4 scale, move, m;
    matScale(scale, {2, 2, 2});
    mat4Translation(move, 1, 0, 0);
    matMultiply(m, move, scale);  // move, then scale
    EXPECT_EQ(m[12], 2.0f);
    Mat4 a = move;
    matMultiply(a, a, scale);
    EXPECT_EQ(a.m, m.m);
    Mat4 b = scale;
    matPreMultiply(b, move);  // b = move x b
    EXPECT_EQ(b.m, m.m);

    Mat4 t;
    matIdentity(t);
    matTranslate(t, {1, 2, 3});
    EXPECT_EQ(t[12], 1.0f);
    EXPECT_EQ(t[14], 3.0f);
    matTranslate(scale, {1, 2, 3});  // moves the result: rows with w 0 are untouched
    EXPECT_EQ(scale[0], 2.0f);
    EXPECT_EQ(scale[13], 2.0f);
}

TEST(MatrixHelpers, InverseByCofactors) {
    Mat4 m;
    matFromEuler(0.3f, -0.7f, 1.1f, m);
    matSetTranslation(m, {4, 5, 6});
    Mat4 inv, product, identity;
    ASSERT_TRUE(matInverse(inv, m));
    matMultiply(product, m, inv);
    matIdentity(identity);
    expectNear(product, identity, 1e-6f);
    ASSERT_TRUE(matInverse(m, m));  // in place
    EXPECT_EQ(m.m, inv.m);

    Mat4 tiny, out = filled(7);
    matScale(tiny, {1e-13f, 1e-13f, 1e-13f});  // determinant 1e-39
    EXPECT_FALSE(matInverse(out, tiny));
    EXPECT_EQ(out.m, filled(7).m);
}

TEST(MatrixHelpers, PointTransformDividesByASafeWeight) {
    struct Case {
        float w;
        float expectedX;
    };
    for (const Case& c : {Case{1.0f, 1.0f}, Case{2.0f, 0.5f}, Case{1e-9f, 1.0f / 5e-7f}, Case{-1e-9f, 1.0f / 5e-7f},
                          Case{-2.0f, -0.5f}}) {
        Mat4 m;
        matIdentity(m);
        m[15] = c.w;
        m[12] = 1.0f;
        Vec3 out;
        matTransformPoint(out, {0, 0, 0}, m);
        EXPECT_FLOAT_EQ(out.x, c.expectedX) << "w " << c.w;
    }
    Mat4 m;
    matFromEuler(0, 0, 1.5707964f, m);
    matSetTranslation(m, {10, 0, 0});
    Vec3 v{1, 0, 0};
    matRotateVector(v, v, m);  // no translation
    EXPECT_NEAR(v.x, 0.0f, 1e-7f);
    EXPECT_NEAR(v.y, 1.0f, 1e-7f);
}

TEST(MatrixHelpers, EulerRotationsInRowVectorOrder) {
    Mat4 m;
    matFromEuler(0, 0, 0, m);
    EXPECT_EQ(m.m, (std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    const float c = std::cos(0.4f), s = std::sin(0.4f);
    matFromEuler(0, 0, 0.4f, m);  // Rz alone: rows (c, s, 0), (-s, c, 0)
    EXPECT_EQ(m[0], c);
    EXPECT_EQ(m[1], s);
    EXPECT_EQ(m[4], -s);
    matFromEuler(0.4f, 0, 0, m);  // Rx alone
    EXPECT_EQ(m[6], s);
    EXPECT_EQ(m[9], -s);
    // Rx(a) x Ry(b): row 1 is (sa sb, ca, sa cb).
    matFromEuler(0.4f, 0.9f, 0, m);
    EXPECT_FLOAT_EQ(m[4], s * std::sin(0.9f));
    EXPECT_FLOAT_EQ(m[6], s * std::cos(0.9f));

    Mat4 axis;
    matFromAxisAngle(0.4f, axis, {0, 0, 1});
    matFromEuler(0, 0, 0.4f, m);
    expectNear(axis, m, 1e-7f);
    EXPECT_EQ(axis[15], 1.0f);
    EXPECT_EQ(axis[3], 0.0f);
}

TEST(MatrixHelpers, TableRotationIsZThenXThenY) {
    Mat4 m = filled(9);
    matRotationTable(m, {1.5707964f, 0, 1.5707964f});  // x and z a quarter turn: table sine 1, cosine 0
    EXPECT_EQ(m.m, (std::array<float, 16>{0, 0, 1, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 1}));
    Mat4 d;
    matRotationTableDegrees(d, {90, 0, 90});
    EXPECT_EQ(d.m, m.m);
    matRotationTable(m, {0.3f, -0.7f, 1.1f});
    const float sx = tableSin(0.3f), cx = tableCos(0.3f), sy = tableSin(-0.7f), cy = tableCos(-0.7f);
    const float sz = tableSin(1.1f), cz = tableCos(1.1f);
    EXPECT_FLOAT_EQ(m[0], cz * cy + sz * sy * sx);
    EXPECT_FLOAT_EQ(m[1], cx * sz);
    EXPECT_FLOAT_EQ(m[2], sz * cy * sx - cz * sy);
    EXPECT_FLOAT_EQ(m[8], cx * sy);
    EXPECT_FLOAT_EQ(m[9], -sx);
}

TEST(MatrixHelpers, DecomposeGivesBackTheEulerAngles) {
    Mat4 r;
    matFromEuler(0.3f, -0.7f, 1.1f, r);
    struct Case {
        const char* name;
        std::array<float, 3> rowScale;
        float weight;
    };
    for (const Case& c : {Case{"plain", {1, 1, 1}, 1}, Case{"rows scaled by 2", {2, 2, 2}, 1},
                          Case{"unequal scale", {3, 0.5f, 2}, 1}, Case{"weight 2", {1, 1, 1}, 2},
                          Case{"point mirror", {-1, -1, -1}, 1}}) {
        Mat4 m = r;
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) m[row * 4 + col] *= c.rowScale[row] * c.weight;
        m[15] = c.weight;
        float a, b, z;
        matDecompose(m, a, b, z);
        EXPECT_NEAR(a, 0.3f, 1e-5f) << c.name;
        EXPECT_NEAR(b, -0.7f, 1e-5f) << c.name;
        EXPECT_NEAR(z, 1.1f, 1e-5f) << c.name;
    }
}

// A mirror in one axis cannot be undone by a rotation: negating all three rows
// gives a proper rotation that differs from the original by a half turn.
TEST(MatrixHelpers, DecomposeOfAOneAxisMirrorIsAProperRotation) {
    Mat4 r, mirrored, rebuilt;
    matFromEuler(0.3f, -0.7f, 1.1f, r);
    mirrored = r;
    for (int col = 0; col < 3; ++col) mirrored[col] = -mirrored[col];  // x axis mirrored
    float a, b, c;
    matDecompose(mirrored, a, b, c);
    matFromEuler(a, b, c, rebuilt);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(rebuilt[i * 4 + j], -mirrored[i * 4 + j], 1e-5f);
}

TEST(MatrixHelpers, DecomposeAtGimbalLock) {
    Mat4 m;
    matFromEuler(0.4f, 1.5707964f, 0, m);
    float a, b, c;
    matDecompose(m, a, b, c);
    Mat4 rebuilt;
    matFromEuler(a, b, c, rebuilt);
    expectNear(rebuilt, m, 1e-5f);
}
