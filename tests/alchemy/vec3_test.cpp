/*
 * Pins the vector arithmetic with small whole and half values that floats hold exactly, so results
 * are compared without a tolerance.
 */
#include "alchemy/vec3.h"

#include <gtest/gtest.h>

using namespace zimbrel::alchemy;

namespace {

void expectExactVec(const Vec3& v, float x, float y, float z) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

}  // namespace

TEST(Vec3, OperatorsWorkComponentByComponent) {
    const Vec3 a{1, 2, 3}, b{4, -5, 6};
    expectExactVec(a + b, 5, -3, 9);
    expectExactVec(a - b, -3, 7, -3);
    expectExactVec(-a, -1, -2, -3);
    expectExactVec(a * 2.0f, 2, 4, 6);
    expectExactVec(0.5f * b, 2, -2.5f, 3);
    expectExactVec(vec3Mul(a, b), 4, -10, 18);
    // Runs the compound operators in turn: (5, -3, 9) after the sum, (4, -4, 8) after the
    // difference, then doubled.
    Vec3 c = a;
    c += b;
    c -= Vec3{1, 1, 1};
    c *= 2.0f;
    expectExactVec(c, 8, -8, 16);
    EXPECT_EQ(vec3Dot(a, b), 4 - 10 + 18.0f);
    // 4 + 9 + 36 is 49, so the root is exact.
    EXPECT_EQ(vec3Length(Vec3{2, 3, 6}), 7.0f);
}

TEST(Vec3, CrossFollowsTheRightHandRule) {
    expectExactVec(vec3Cross({1, 0, 0}, {0, 1, 0}), 0, 0, 1);
    expectExactVec(vec3Cross({0, 1, 0}, {1, 0, 0}), 0, 0, -1);
    Vec3 c{0, 0, 1};
    c = vec3Cross(c, {1, 0, 0});  // an input may take the result
    expectExactVec(c, 0, 1, 0);
}
