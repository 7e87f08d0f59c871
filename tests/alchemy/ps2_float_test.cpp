// The console's rounding pinned bit for bit: the game's animation and combat
// numbers depend on every one of these last bits, in the optimised build.
#include "alchemy/ps2_float.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

using namespace zimbrel::alchemy;

namespace {

// Checks the ps2 float operations by comparing raw result bits with known constants, since an
// ordinary float comparison would miss a wrong last bit or a wrong sign on zero. Small helpers
// turn floats into bits and back, and tables of cases run through function pointers. The rounding
// mode is state shared by the whole thread: Ps2FloatScope sets it on construction and restores it
// on destruction, so where a test declares its scope decides which results it expects. Some inputs
// are run both inside and outside the scope to show what the mode changes and what stays fixed.
uint32_t floatBits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

float fromBits(uint32_t b) {
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

// The largest finite float, expected where IEEE arithmetic would give infinity, as in 1/0.
constexpr uint32_t kMax = 0x7F7FFFFF;     // 3.4028235e38
constexpr uint32_t kMinusMax = 0xFF7FFFFF;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
// The smallest positive denormal, 2^-149. It and kMinNormal, 2^-126, sit at the two ends of the
// denormal range, so they show where flushing begins.
const float kDenormal = fromBits(0x00000001);
const float kMinNormal = fromBits(0x00800000);

struct BinaryCase {
    const char* name;
    float (*op)(float, float);
    float a;
    float b;
    uint32_t expected;
};

}  // namespace

TEST(Ps2FloatScope, SetsTheConsoleModeAndRestoresIt) {
    const uint32_t before = ps2ControlWord();
    {
        Ps2FloatScope scope;
        EXPECT_EQ(scope.savedControlWord(), before);
        EXPECT_EQ(ps2ControlWord(), before | 0xE040);
        {
            Ps2FloatScope inner;
            // The mode bits are already set, so a nested scope leaves the word as it is.
            EXPECT_EQ(ps2ControlWord(), before | 0xE040);
        }
        // The inner scope must put back the word it found, not a default; otherwise the rest of
        // the outer block would silently run in the plain mode.
        EXPECT_EQ(ps2ControlWord(), before | 0xE040);
    }
    EXPECT_EQ(ps2ControlWord(), before);
    // If these bits were set on entry, the checks above would hold even for a scope that did
    // nothing.
    EXPECT_EQ(before & 0xE040, 0u) << "tests expect the default round-to-nearest mode";
}

TEST(Ps2FloatScope, RestoresOnAnExceptionPassingThrough) {
    const uint32_t before = ps2ControlWord();
    try {
        // Declared inside the try block so that unwinding destroys it before the handler is
        // entered.
        Ps2FloatScope scope;
        throw std::runtime_error("leave");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(ps2ControlWord(), before);
}

TEST(Ps2Float, BinaryOperationsInsideTheScope) {
    // Each expected value differs from what plain arithmetic gives or pins a special case. For
    // example, 1/3 rounds to 0x3EAAAAAB in nearest mode but is cut to 0x3EAAAAAA here. In division
    // by zero the dividend alone picks the result: 5/-0 is still plus the maximum, a zero dividend
    // gives +0, and NaN gives minus the maximum.
    const BinaryCase cases[] = {
        // Rounding toward zero.
        {"1/3", ps2Div, 1.0f, 3.0f, 0x3EAAAAAA},
        {"2/3", ps2Div, 2.0f, 3.0f, 0x3F2AAAAA},
        {"-2/3", ps2Div, -2.0f, 3.0f, 0xBF2AAAAA},
        {"1 + 0.75 ulp", ps2Add, 1.0f, fromBits(0x33C00000), 0x3F800000},
        {"-1 - 0.75 ulp", ps2Add, -1.0f, fromBits(0xB3C00000), 0xBF800000},
        {"1 - half ulp", ps2Sub, 1.0f, fromBits(0x33000000), 0x3F7FFFFF},
        {"0.1 x 0.1", ps2Mul, fromBits(0x3DCCCCCD), fromBits(0x3DCCCCCD), 0x3C23D70A},
        {"1.1 x 1.1", ps2Mul, fromBits(0x3F8CCCCD), fromBits(0x3F8CCCCD), 0x3F9AE148},
        // Division by zero.
        {"1/0", ps2Div, 1.0f, 0.0f, kMax},
        {"-1/0", ps2Div, -1.0f, 0.0f, kMinusMax},
        {"0/0", ps2Div, 0.0f, 0.0f, 0x00000000},
        {"-0/0", ps2Div, -0.0f, 0.0f, 0x00000000},
        {"5/-0", ps2Div, 5.0f, -0.0f, kMax},
        {"NaN/0", ps2Div, kNaN, 0.0f, kMinusMax},
        {"1/denormal", ps2Div, 1.0f, kDenormal, kMax},  // the divisor reads as 0
        // Flush to zero and denormals read as zero.
        {"tiny product", ps2Mul, 1e-20f, 1e-20f, 0x00000000},
        {"half the smallest normal", ps2Mul, kMinNormal, 0.5f, 0x00000000},
        {"denormal operand", ps2Mul, kDenormal, 1e30f, 0x00000000},
        {"denormal sum", ps2Add, kDenormal, kDenormal, 0x00000000},
        {"smallest normal stays", ps2Add, kMinNormal, 0.0f, 0x00800000},
    };
    Ps2FloatScope scope;
    // The comparison is between integers, so the active mode, which reads denormals as zero,
    // cannot hide a difference.
    for (const BinaryCase& c : cases) EXPECT_EQ(floatBits(c.op(c.a, c.b)), c.expected) << c.name;
}

// Called directly on constants, the inline operations must still run in the mode:
// folded at build time they would round to nearest and keep denormals.
TEST(Ps2Float, ConstantOperandsAreNotFoldedOutsideTheMode) {
    Ps2FloatScope scope;
    EXPECT_EQ(floatBits(ps2Div(1.0f, 3.0f)), 0x3EAAAAAAu);
    EXPECT_EQ(floatBits(ps2Add(1.0f, 8.940697e-08f)), 0x3F800000u);   // 1 + 0.75 ulp
    EXPECT_EQ(floatBits(ps2Mul(1.17549435e-38f, 0.5f)), 0u);          // half the smallest normal
    EXPECT_EQ(floatBits(ps2Sub(1.0f, 2.9802322e-08f)), 0x3F7FFFFFu);  // 1 - half an ulp
    EXPECT_EQ(floatBits(ps2Sqrt(1.4e-45f)), 0u);                      // a denormal reads as 0
}

// The counterpart of the scoped tests: the same inputs must round to nearest and keep denormals
// once no scope is alive. 1 + 0.75 ulp goes up to 0x3F800001, and twice the smallest denormal is
// 0x00000002 instead of 0.
TEST(Ps2Float, OutsideTheScopeArithmeticIsPlain) {
    EXPECT_EQ(floatBits(ps2Div(1.0f, 3.0f)), 0x3EAAAAABu);
    EXPECT_EQ(floatBits(ps2Add(1.0f, fromBits(0x33C00000))), 0x3F800001u);
    EXPECT_EQ(floatBits(ps2Mul(kDenormal, 2.0f)), 0x00000002u);
    EXPECT_EQ(floatBits(ps2Div(1.0f, 0.0f)), kMax);  // the defined result does not depend on the mode
    // A NaN divisor passes through, unlike a NaN dividend over zero, which gives minus the
    // maximum.
    EXPECT_TRUE(std::isnan(ps2Div(1.0f, kNaN)));
}

TEST(Ps2Float, MulAddRoundsTheProductFirst) {
    Ps2FloatScope scope;
    // b x c = 1 - 2^-46 rounds to 1 - 2^-24, so the sum is -2^-24; a fused
    // multiply-add would give -2^-46.
    EXPECT_EQ(floatBits(ps2MulAdd(-1.0f, fromBits(0x3F800001), fromBits(0x3F7FFFFE))), 0xB3800000u);
    // Fixes the argument order: the first argument is the addend, so 1 + 2 x 3 = 7, where 1 x 2 +
    // 3 would be 5.
    EXPECT_EQ(floatBits(ps2MulAdd(1.0f, 2.0f, 3.0f)), floatBits(7.0f));
}

TEST(Ps2Float, SquareRoots) {
    struct Case {
        const char* name;
        float (*op)(float);
        float x;
        uint32_t expected;
    };
    // Negative inputs give 0 from the root and the maximum from the reciprocal, never NaN. For 5
    // the root is first cut to 0x400F1BBC, slightly too small, so the quotient ends in 2F; cutting
    // the exact 1/sqrt(5) once would end in 2E.
    const Case cases[] = {
        {"sqrt -4", ps2Sqrt, -4.0f, 0x00000000},
        {"sqrt 0", ps2Sqrt, 0.0f, 0x00000000},
        {"sqrt -0", ps2Sqrt, -0.0f, 0x00000000},
        {"sqrt 4", ps2Sqrt, 4.0f, floatBits(2.0f)},
        {"sqrt 5", ps2Sqrt, 5.0f, 0x400F1BBC},
        {"sqrt 10", ps2Sqrt, 10.0f, 0x404A62C1},
        {"sqrt 0.25", ps2Sqrt, 0.25f, floatBits(0.5f)},  // positive below 1 is no bound
        {"rsqrt 0", ps2Rsqrt, 0.0f, kMax},
        {"rsqrt -1", ps2Rsqrt, -1.0f, kMax},
        {"rsqrt denormal", ps2Rsqrt, kDenormal, kMax},
        {"rsqrt 4", ps2Rsqrt, 4.0f, floatBits(0.5f)},
        {"rsqrt 5", ps2Rsqrt, 5.0f, 0x3EE4F92F},  // root and division each rounded
        {"rsqrt 10", ps2Rsqrt, 10.0f, 0x3EA1E89B},
        {"rsqrt 1", ps2Rsqrt, 1.0f, floatBits(1.0f)},
        {"rsqrt 0.25", ps2Rsqrt, 0.25f, floatBits(2.0f)},
    };
    Ps2FloatScope scope;
    for (const Case& c : cases) EXPECT_EQ(floatBits(c.op(c.x)), c.expected) << c.name;
    // NaN must not be caught by the rule that turns negative inputs into 0.
    EXPECT_TRUE(std::isnan(ps2Sqrt(kNaN)));
}

TEST(Ps2Float, IntegerConversions) {
    {
        Ps2FloatScope scope;
        // Above 2^24 floats are 2 apart, so 2^24 + 1 falls between two of them and is cut to 2^24;
        // the negative case moves toward zero too.
        EXPECT_EQ(floatBits(ps2IntToFloat(16777217)), 0x4B800000u);
        EXPECT_EQ(floatBits(ps2IntToFloat(-16777217)), 0xCB800000u);
        EXPECT_EQ(floatBits(ps2IntToFloat(16777219)), 0x4B800001u);
        EXPECT_EQ(floatBits(ps2IntToFloat(INT32_MAX)), 0x4EFFFFFFu);
        EXPECT_EQ(floatBits(ps2IntToFloat(0)), 0u);
    }
    EXPECT_EQ(floatBits(ps2IntToFloat(16777219)), 0x4B800002u);  // nearest-even outside
    EXPECT_EQ(floatBits(ps2IntToFloat(INT32_MAX)), 0x4F000000u);

    struct Case {
        float x;
        int32_t expected;
    };
    // 2147483520 is the largest float below 2^31 and converts exactly, while 2^31 itself is
    // already out of range and saturates. NaN takes the lower limit, and fractions are dropped
    // toward zero on both sides.
    const Case cases[] = {
        {3.0e9f, INT32_MAX},       {-3.0e9f, INT32_MIN},       {-2.7f, -2},
        {2.9999f, 2},              {2147483648.0f, INT32_MAX}, {-2147483648.0f, INT32_MIN},
        {2147483520.0f, 2147483520}, {kNaN, INT32_MIN},        {-0.5f, 0},
        {std::numeric_limits<float>::infinity(), INT32_MAX},
    };
    for (const Case& c : cases) {
        // Runs in the plain mode for every case, because the scope declared below ends with each
        // pass of the loop.
        EXPECT_EQ(floatToIntSaturated(c.x), c.expected) << c.x;
        Ps2FloatScope scope;  // truncation does not follow the rounding mode
        EXPECT_EQ(floatToIntSaturated(c.x), c.expected) << c.x << " in scope";
    }
}
