#include "alchemy/fov43.h"

#include <gtest/gtest.h>

#include "float_bits.h"

namespace zimbrel::alchemy {
namespace {

TEST(Fov43, VerticalViewOfANinetyDegreeFourThreeFrame) { EXPECT_NEAR(verticalFovFrom43(90.0f), 73.7398f, 0.0001f); }

TEST(Fov43, SameVerticalViewOnEveryAspect) {
    alchemy::Mat4 narrow, wide, expected;
    perspectiveFromFov43(narrow, 90.0f, 1.0f, 1000.0f, 4.0f / 3.0f);
    perspectiveFromFov43(wide, 90.0f, 1.0f, 1000.0f, 21.0f / 9.0f);
    mat4Perspective(expected, verticalFovFrom43(90.0f), 21.0f / 9.0f, 1.0f, 1000.0f);
    EXPECT_TRUE(test::sameBits(wide[5], narrow[5]));  // vertical scale unchanged
    EXPECT_FLOAT_EQ(narrow[0], 1.0f);                 // a 4:3 frame shows exactly 90 degrees across
    EXPECT_LT(wide[0], narrow[0]);                    // a wider frame shows more at the sides
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(test::sameBits(wide[i], expected[i])) << i;
}

}  // namespace
}  // namespace zimbrel::alchemy
