#include "alchemy/table_trig.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace zimbrel::alchemy;

namespace {

uint32_t bitPattern(float f) {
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

Mat4 filledMatrix(float v) {
    Mat4 m;
    m.m.fill(v);
    return m;
}

}  // namespace

TEST(TrigTables, EveryEntryFollowsItsRule) {
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < 1280; ++i)
        EXPECT_EQ(bitPattern(sineTable[i]), bitPattern(sixDecimals(std::sin(2 * pi * (i % 1024) / 1024))))
            << "sine " << i;
    for (int i = 0; i < 512; ++i)
        EXPECT_EQ(bitPattern(acosTable[i]), bitPattern(sixDecimals(std::acos(i / 256.0 - 1)))) << "acos " << i;
}

TEST(TrigTables, KnownEntries) {
    struct Case {
        int index;
        float value;
    };
    for (const Case& c : {Case{1, 0.006136f}, Case{2, 0.012272f}, Case{3, 0.018407f}, Case{255, 0.999981f},
                          Case{256, 1.0f}, Case{768, -1.0f}, Case{1023, -0.006136f}, Case{1280 - 1, 0.999981f}})
        EXPECT_EQ(sineTable[c.index], c.value) << c.index;
    for (int zero : {0, 512, 1024}) EXPECT_EQ(bitPattern(sineTable[zero]), 0u) << zero;  // +0, not -0
    for (int k = 0; k < 256; ++k) EXPECT_EQ(bitPattern(sineTable[1024 + k]), bitPattern(sineTable[k]));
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
    for (const Case& c : cases) EXPECT_EQ(bitPattern(tableAcos(c.x)), bitPattern(c.expected)) << c.x;
    EXPECT_NE(tableAcos(-1.0f), tableAcos(-0.9999f));  // pi as a float is one step below entry 0
}

TEST(TableTrig, RotationIsZThenXThenY) {
    Mat4 m = filledMatrix(9);
    mat4RotationTable(m, {1.5707964f, 0, 1.5707964f});  // x and z a quarter turn: table sine 1, cosine 0
    EXPECT_EQ(m.m, (std::array<float, 16>{0, 0, 1, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 1}));
    Mat4 d;
    mat4RotationTableDegrees(d, {90, 0, 90});
    EXPECT_EQ(d.m, m.m);
    mat4RotationTable(m, {0.3f, -0.7f, 1.1f});
    const float sx = tableSin(0.3f), cx = tableCos(0.3f), sy = tableSin(-0.7f), cy = tableCos(-0.7f);
    const float sz = tableSin(1.1f), cz = tableCos(1.1f);
    EXPECT_FLOAT_EQ(m[0], cz * cy + sz * sy * sx);
    EXPECT_FLOAT_EQ(m[1], cx * sz);
    EXPECT_FLOAT_EQ(m[2], sz * cy * sx - cz * sy);
    EXPECT_FLOAT_EQ(m[8], cx * sy);
    EXPECT_FLOAT_EQ(m[9], -sx);
}

// Rz(z) x Rx(x) x Ry(y), each sine read at one table index and its cosine 256
// entries on: against the product of the three single rotations built from the
// table's entries and multiplied in double, and each angle alone as its own axis.
TEST(TableTrig, RotationTableAgainstTheProductOfItsAxes) {
    using Rows3 = std::array<std::array<double, 3>, 3>;
    auto entry = [](int k) { return double(sineTable[static_cast<size_t>(k & 1023)]); };
    auto index = [](float angle) { return static_cast<int>(angle * 162.97466f) & 1023; };
    auto rx = [&](float a) {
        const double s = entry(index(a)), c = entry(index(a) + 256);
        return Rows3{{{1, 0, 0}, {0, c, s}, {0, -s, c}}};
    };
    auto ry = [&](float a) {
        const double s = entry(index(a)), c = entry(index(a) + 256);
        return Rows3{{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}};
    };
    auto rz = [&](float a) {
        const double s = entry(index(a)), c = entry(index(a) + 256);
        return Rows3{{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
    };
    auto times = [](const Rows3& a, const Rows3& b) {
        Rows3 out{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) out[i][j] += a[i][k] * b[k][j];
        return out;
    };
    const Vec3 cases[] = {{0.7f, 0, 0}, {0, 0.7f, 0}, {0, 0, 0.7f}, {0.3f, -0.7f, 1.1f}, {-2.5f, 1.2f, -0.4f}};
    for (const Vec3& a : cases) {
        SCOPED_TRACE(std::to_string(a.x) + ", " + std::to_string(a.y) + ", " + std::to_string(a.z));
        Mat4 m = filledMatrix(9);
        mat4RotationTable(m, a);
        const Rows3 expected = times(times(rz(a.z), rx(a.x)), ry(a.y));
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(m[i * 4 + j], expected[i][j], 1e-6) << "row " << i << ", column " << j;
            EXPECT_EQ(m[i * 4 + 3], 0.0f);
        }
        EXPECT_EQ(m[12], 0.0f);
        EXPECT_EQ(m[13], 0.0f);
        EXPECT_EQ(m[14], 0.0f);
        EXPECT_EQ(m[15], 1.0f);
    }
}

// Degrees become radians as angle x 3.1415927 / 180, the product first: at 56.25
// and 168.75 degrees that order gives indexes 159 and 480, where dividing first
// gives 160 and 479 (and multiplying by pi / 180 also 479 at 168.75).
TEST(TableTrig, DegreesAreMultipliedByPiBeforeTheDivision) {
    const struct {
        float degrees;
        int index;
    } cases[] = {{56.25f, 159}, {168.75f, 480}, {90.0f, 256}, {-3577.5f, 64}};
    for (const auto& c : cases) {
        Mat4 m = filledMatrix(9);
        mat4RotationTableDegrees(m, {0, 0, c.degrees});  // Rz alone: row 0 is (cos, sin, 0)
        EXPECT_EQ(bitPattern(m[1]), bitPattern(sineTable[static_cast<size_t>(c.index)])) << c.degrees;
        EXPECT_EQ(bitPattern(m[0]), bitPattern(sineTable[static_cast<size_t>(c.index + 256)])) << c.degrees;
        // Each other angle converts the same way: Rx alone has row 1 (0, cos, sin), Ry alone row 2 (sin, 0, cos).
        mat4RotationTableDegrees(m, {c.degrees, 0, 0});
        EXPECT_EQ(m[6], sineTable[static_cast<size_t>(c.index)]) << c.degrees << " about x";
        EXPECT_EQ(m[5], sineTable[static_cast<size_t>(c.index + 256)]) << c.degrees << " about x";
        mat4RotationTableDegrees(m, {0, c.degrees, 0});
        EXPECT_EQ(m[8], sineTable[static_cast<size_t>(c.index)]) << c.degrees << " about y";
        EXPECT_EQ(m[10], sineTable[static_cast<size_t>(c.index + 256)]) << c.degrees << " about y";
    }
}

TEST(TableTrig, FloatFromBits) {
    EXPECT_EQ(floatFromBits(0x3F800000), 1.0f);
    EXPECT_EQ(bitPattern(floatFromBits(0x80000000)), 0x80000000u);
}
