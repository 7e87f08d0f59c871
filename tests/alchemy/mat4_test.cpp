#include "alchemy/mat4.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zimbrel::alchemy;

namespace {

Mat4 fromRows(std::array<float, 16> values) { return Mat4{values}; }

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
    mat4TransformPoint(both, {1, 1, 1}, p);
    EXPECT_EQ(p.x, 4.0f);
    EXPECT_EQ(p.y, 2.0f);
    mat4Multiply(other, scale, move);
    mat4TransformPoint(other, {1, 1, 1}, p);
    EXPECT_EQ(p.x, 3.0f);

    // out may be one of the inputs.
    Mat4 m = move;
    mat4Multiply(m, m, scale);
    EXPECT_EQ(m.m, both.m);
}

TEST(Mat4, ProductSumsStartFromPositiveZero) {
    const Mat4 a = fromRows({-1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const Mat4 b = fromRows({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Mat4 out;
    mat4Multiply(out, a, b);
    EXPECT_FALSE(std::signbit(out[0]));  // four products of -0 added to +0
}

TEST(Mat4, InverseUndoesTheMatrix) {
    const Mat4 m = modelMatrix();
    Mat4 inv, product, identity;
    ASSERT_TRUE(mat4Inverse(m, inv));
    mat4Multiply(product, m, inv);
    expectNear(product, mat4Identity(identity), 1e-6f);
}

TEST(Mat4, InverseOfAPermutationNeedsRowSwaps) {
    const Mat4 m = fromRows({0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1});
    Mat4 inv, t;
    ASSERT_TRUE(mat4Inverse(m, inv));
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
        EXPECT_EQ(mat4Inverse(c.m, out), c.invertible) << c.name;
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
    mat4TransformPoint(m, p, p);  // column 3 is ignored: no division
    EXPECT_EQ(p.x, 1 + 5 + 9 + 13.0f);
    EXPECT_EQ(p.y, 2 + 6 + 10 + 14.0f);
    EXPECT_EQ(p.z, 3 + 7 + 11 + 15.0f);
}
