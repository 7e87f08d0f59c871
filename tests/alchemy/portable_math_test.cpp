// The elementary functions written here: within one unit in the last place of the C
// library's over sweeps of every kind of argument, the exact values at the points where
// the result is known, and the same bits on every system for the hardest arguments (this
// suite runs in the Windows build too).
#include "alchemy/portable_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace zimbrel::alchemy {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kPiF = 3.14159274f;  // the float nearest pi

// Distance in units in the last place; 0 for two NaNs.
int64_t ulpDistance(float a, float b) {
    if (std::isnan(a) && std::isnan(b)) return 0;
    if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<int64_t>::max();
    const auto ordered = [](float v) {
        const auto bits = std::bit_cast<int32_t>(v);
        return bits < 0 ? static_cast<int64_t>(INT32_MIN) - bits : static_cast<int64_t>(bits);
    };
    return std::llabs(ordered(a) - ordered(b));
}

// Every 4099th bit pattern of the floats, so every exponent range is visited, plus a
// fine walk over the range the game's angles take.
template <typename Check>
void sweep(float low, float high, Check check) {
    for (uint64_t bits = 0; bits <= 0xffffffffu; bits += 4099) {
        const auto x = std::bit_cast<float>(static_cast<uint32_t>(bits));
        if (x >= low && x <= high) check(x);
    }
    constexpr int kSteps = 200000;
    const float from = std::max(low, -32.0f), to = std::min(high, 32.0f);
    for (int i = 0; i <= kSteps; ++i) check(from + (to - from) * (static_cast<float>(i) / kSteps));
}

struct UnaryCase {
    const char* name;
    float (*portable)(float);
    float (*library)(float);
    float low, high;
};

float librarySin(float x) { return std::sin(x); }
float libraryCos(float x) { return std::cos(x); }
float libraryTan(float x) { return std::tan(x); }
float libraryAsin(float x) { return std::asin(x); }
float libraryAcos(float x) { return std::acos(x); }
float libraryAtan(float x) { return std::atan(x); }
float libraryExp(float x) { return std::exp(x); }

// MinGW's float sine and cosine use the x87 instructions, whose reduction by a 66-bit pi
// loses the result's bits for large arguments (and which hand the argument back unchanged
// past 2^63); there the library is no reference.
#ifdef _WIN32
constexpr float kLibraryTrigLimit = 0x1p16f;
#else
constexpr float kLibraryTrigLimit = kInf;
#endif

TEST(PortableMath, WithinOneUlpOfTheLibraryOverSweeps) {
    const UnaryCase cases[] = {
        {"sin", portableSin, librarySin, -kLibraryTrigLimit, kLibraryTrigLimit},
        {"cos", portableCos, libraryCos, -kLibraryTrigLimit, kLibraryTrigLimit},
        {"tan", portableTan, libraryTan, -1e4f, 1e4f},
        {"asin", portableAsin, libraryAsin, -1.0f, 1.0f},
        {"acos", portableAcos, libraryAcos, -1.0f, 1.0f},
        {"atan", portableAtan, libraryAtan, -kInf, kInf},
        {"exp", portableExp, libraryExp, -110.0f, 89.0f},
    };
    for (const UnaryCase& c : cases) {
        int64_t worst = 0;
        float worstAt = 0.0f;
        sweep(c.low, c.high, [&](float x) {
            const int64_t d = ulpDistance(c.portable(x), c.library(x));
            if (d > worst) {
                worst = d;
                worstAt = x;
            }
        });
        EXPECT_LE(worst, 1) << c.name << " at " << std::hexfloat << worstAt;
    }
    int64_t worst = 0;
    for (int i = -300; i <= 300; ++i) {
        for (int j = -300; j <= 300; ++j) {
            const float y = static_cast<float>(i) * 0.173f, x = static_cast<float>(j) * 0.0291f;
            worst = std::max(worst, ulpDistance(portableAtan2(y, x), std::atan2(y, x)));
            worst = std::max(worst, ulpDistance(portableHypot(y * 1e3f, x), std::hypot(y * 1e3f, x)));
        }
    }
    EXPECT_LE(worst, 1) << "atan2 and hypot";
}

// The double forms, rounded to float as the logic uses them, against the library's over
// the angles the game uses (far out, MinGW's double sine is off by thousands of units).
TEST(PortableMath, DoubleSineAndCosineAsFloatsWithinOneUlp) {
    int64_t worst = 0;
    for (int i = -500000; i <= 500000; ++i) {
        const double x = static_cast<double>(i) * 0.000123456789;
        worst = std::max(worst, ulpDistance(static_cast<float>(portableSin(x)), static_cast<float>(std::sin(x))));
        worst = std::max(worst, ulpDistance(static_cast<float>(portableCos(x)), static_cast<float>(std::cos(x))));
    }
    EXPECT_LE(worst, 1);
}

TEST(PortableMath, ExactAtTheKnownPoints) {
    struct Case {
        const char* what;
        float value;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"sin 0", portableSin(0.0f), 0.0f},
        {"cos 0", portableCos(0.0f), 1.0f},
        {"tan 0", portableTan(0.0f), 0.0f},
        {"sin pi/2", portableSin(1.57079637f), 1.0f},
        {"cos pi", portableCos(kPiF), -1.0f},
        {"sin of the float nearest pi", portableSin(kPiF), -8.74227766e-8f},
        {"asin 1", portableAsin(1.0f), 1.57079637f},
        {"asin -1", portableAsin(-1.0f), -1.57079637f},
        {"acos 1", portableAcos(1.0f), 0.0f},
        {"acos -1", portableAcos(-1.0f), kPiF},
        {"acos 0", portableAcos(0.0f), 1.57079637f},
        {"atan 1", portableAtan(1.0f), 0.785398185f},
        {"atan inf", portableAtan(kInf), 1.57079637f},
        {"atan2 0, -1", portableAtan2(0.0f, -1.0f), kPiF},
        {"atan2 -0, -1", portableAtan2(-0.0f, -1.0f), -kPiF},
        {"atan2 0, -0", portableAtan2(0.0f, -0.0f), kPiF},
        {"atan2 1, 0", portableAtan2(1.0f, 0.0f), 1.57079637f},
        {"atan2 -1, 0", portableAtan2(-1.0f, 0.0f), -1.57079637f},
        {"atan2 inf, inf", portableAtan2(kInf, kInf), 0.785398185f},
        {"atan2 inf, -inf", portableAtan2(kInf, -kInf), 2.3561945f},
        {"atan2 1, -inf", portableAtan2(1.0f, -kInf), kPiF},
        {"atan2 1, 1", portableAtan2(1.0f, 1.0f), 0.785398185f},
        {"exp 0", portableExp(0.0f), 1.0f},
        {"exp 1", portableExp(1.0f), 2.71828175f},
        {"exp -inf", portableExp(-kInf), 0.0f},
        {"exp 89", portableExp(89.0f), kInf},
        {"exp -104", portableExp(-104.0f), 0.0f},
        {"exp -100 (a subnormal)", portableExp(-100.0f), 3.78350585e-44f},
        {"hypot 3, 4", portableHypot(3.0f, 4.0f), 5.0f},
        {"hypot inf, nan", portableHypot(kInf, nan), kInf},
        {"hypot of the largest floats", portableHypot(3e38f, 3e38f), kInf},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::bit_cast<uint32_t>(c.value), std::bit_cast<uint32_t>(c.expected))
            << c.what << ": " << std::hexfloat << c.value << ", not " << c.expected;
    EXPECT_TRUE(std::signbit(portableSin(-0.0f)));
    EXPECT_TRUE(std::signbit(portableAtan2(-0.0f, 1.0f)));
    EXPECT_TRUE(std::signbit(portableTan(-0.0f)));
    for (const float bad : {nan, kInf, -kInf}) {
        EXPECT_TRUE(std::isnan(portableSin(bad)));
        EXPECT_TRUE(std::isnan(portableCos(bad)));
    }
    EXPECT_TRUE(std::isnan(portableAsin(1.0000001f)));
    EXPECT_TRUE(std::isnan(portableAcos(-1.0000001f)));
    EXPECT_TRUE(std::isnan(portableAtan2(nan, 1.0f)));
    EXPECT_TRUE(std::isnan(portableExp(nan)));
}

// Arguments whose result lies nearest a rounding midpoint (found by searching every float
// of a range), and arguments nearest multiples of pi / 2 or far out, where the reduction
// needs the digits of 2 / pi. The expected bits are the correctly rounded result (worked
// out with 80 significant digits) except where marked: there the result is one unit
// below it, the true value lying within 2^-29 units of the midpoint.
TEST(PortableMath, TheSameBitsForTheHardArguments) {
    struct Case {
        const char* function;
        float x;
        float expected;
    };
    const Case cases[] = {
        {"tan", 0x1.3240bcp-3f, 0x1.348e66p-3f},
        {"tan", 0x1.45fde8p-2f, 0x1.51785ep-2f},
        {"tan", 0x1.fe2b8p-5f, 0x1.fed49cp-5f},
        {"sin", 0x1.e7061ep-2f, 0x1.d4de8ap-2f},
        {"sin", 0x1.9eab2ep-4f, 0x1.9df5f2p-4f},
        {"sin", 0x1.0ca1d4p-5f, 0x1.0c958p-5f},
        {"sin", 0x1.3e42p+1f, 0x1.37f8dep-1f},
        {"cos", 0x1.20ffccp-7f, 0x1.fffae8p-1f},
        {"cos", 0x1.bf4e1cp-3f, 0x1.f3d62p-1f},
        {"cos", 0x1.b6781cp+0f, -0x1.21c966p-3f},
        {"cos", 0x1.21497ep+1f, -0x1.459d46p-1f},
        {"atan", 0x1.1ad646p-4f, 0x1.1a6384p-4f},  // correctly rounded: 0x1.1a6386p-4
        {"atan", 0x1.6afe3ap+1f, 0x1.3b5652p+0f},
        {"atan", 0x1.c0db62p-2f, 0x1.a70702p-2f},
        {"acos", 0x1.110b46p-26f, 0x1.921fb4p+0f},  // correctly rounded: 0x1.921fb6p+0
        {"acos", 0x1.04c444p-12f, 0x1.920f68p+0f},  // correctly rounded: 0x1.920f6ap+0
        {"acos", -0x1.80d99ap-7f, 0x1.95216cp+0f},
        {"asin", -0x1.107434p-1f, -0x1.1f4b64p-1f},
        {"asin", 0x1.cbf43cp-4f, 0x1.cced1cp-4f},
        {"exp", -0x1.d2259ap+3f, 0x1.fa6636p-22f},
        {"exp", -0x1.e1dbe2p-8f, 0x1.fc3fd2p-1f},
        {"exp", 0x1.fdff02p-17f, 0x1.0001p+0f},
        {"sin", 0x1.921fb6p+1f, -0x1.777a5cp-24f},
        {"cos", 0x1.921fb6p+0f, -0x1.777a5cp-25f},
        {"sin", 0x1.921fb6p+2f, 0x1.777a5cp-23f},
        {"sin", 0x1.2d97c8p+3f, -0x1.99bc5cp-26f},
        {"sin", 0x1.8p+23f, -0x1.912a44p-1f},
        {"cos", 0x1.8p+23f, -0x1.3e22d6p-1f},
        {"cos", 0x1.fa7bp+24f, 0x1.baa14ap-1f},
        {"sin", 0x1.d8f6b8p+62f, 0x1.bce398p-1f},
        {"sin", 0x1.5p+100f, 0x1.f7ba2ep-1f},
        {"sin", 0x1.fffffep+127f, -0x1.0b3366p-1f},
        {"cos", 0x1.fffffep+127f, 0x1.b4bf2cp-1f},
    };
    for (const Case& c : cases) {
        const std::string f = c.function;
        const float value = f == "sin"    ? portableSin(c.x)
                            : f == "cos"  ? portableCos(c.x)
                            : f == "tan"  ? portableTan(c.x)
                            : f == "asin" ? portableAsin(c.x)
                            : f == "acos" ? portableAcos(c.x)
                            : f == "atan" ? portableAtan(c.x)
                                          : portableExp(c.x);
        EXPECT_EQ(std::bit_cast<uint32_t>(value), std::bit_cast<uint32_t>(c.expected))
            << f << "(" << std::hexfloat << c.x << ") = " << value << ", not " << c.expected;
    }
}

}  // namespace
}  // namespace zimbrel::alchemy
