#include "alchemy/portable_math.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

// Only +, -, *, / and the square root (all correctly rounded by IEEE 754) and exact
// operations (floor, comparisons, bit moves) appear below: a library call or a fused
// multiply-add would bring back what differs between systems.

namespace zimbrel::alchemy {

namespace {

constexpr double kPi = 0x1.921fb54442d18p+1;
constexpr double kHalfPi = 0x1.921fb54442d18p+0;
constexpr double kQuarterPi = 0x1.921fb54442d18p-1;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// pi / 2 in three parts: the first two have 33 significant bits, so k times either is
// exact for k below 2^20 and the reduction keeps about 119 bits of pi / 2.
constexpr double kHalfPi1 = 0x1.921fb544p+0;
constexpr double kHalfPi2 = 0x1.0b4611a6p-34;
constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;
// Below this the three-part reduction is exact enough; above it the bits of 2 / pi do.
constexpr double kThreePartLimit = 0x1p+20 * kHalfPi;

// The binary digits of 2 / pi after the point, 64 to a word: enough for the largest double.
constexpr uint64_t kTwoOverPiBits[] = {
    0xa2f9836e4e441529ull, 0xfc2757d1f534ddc0ull, 0xdb6295993c439041ull, 0xfe5163abdebbc561ull, 0xb7246e3a424dd2e0ull,
    0x06492eea09d1921cull, 0xfe1deb1cb129a73eull, 0xe88235f52ebb4484ull, 0xe99c7026b45f7e41ull, 0x3991d639835339f4ull,
    0x9c845f8bbdf9283bull, 0x1ff897ffde05980full, 0xef2f118b5a0a6d1full, 0x6d367ecf27cb09b7ull, 0x4f463f669e5fea2dull,
    0x7527bac7ebe5f17bull, 0x3d0739f78a5292eaull, 0x6bfb5fb11f8d5d08ull, 0x56033046fc7b6babull,
};
constexpr int kTwoOverPiBitCount = 64 * static_cast<int>(sizeof kTwoOverPiBits / sizeof kTwoOverPiBits[0]);

// Digit i of 2 / pi (i = 1 is the first after the point); 0 before the point and past the table.
uint64_t twoOverPiBit(int i) {
    if (i < 1 || i > kTwoOverPiBitCount) return 0;
    const int at = i - 1;
    return (kTwoOverPiBits[at / 64] >> (63 - at % 64)) & 1u;
}

// The 64 digits from digit `first` on, as one word.
uint64_t twoOverPiWord(int first) {
    if (first >= 1 && first + 63 <= kTwoOverPiBitCount) {
        const int at = first - 1;
        const int shift = at % 64;
        const uint64_t high = kTwoOverPiBits[at / 64] << shift;
        return shift == 0 ? high : high | (kTwoOverPiBits[at / 64 + 1] >> (64 - shift));
    }
    uint64_t word = 0;
    for (int i = 0; i < 64; ++i) word = (word << 1) | twoOverPiBit(first + i);
    return word;
}

struct Reduced {
    int quadrant = 0;  // x = quadrant * pi / 2 + r, modulo 2 pi
    double r = 0.0;    // within about pi / 4 of 0
};

// x = m * 2^e with an integer m below 2^53: x * 2 / pi modulo 4 from the digits of 2 / pi
// that matter (the earlier ones only add whole multiples of 4), with 128 bits of fraction,
// so that even the doubles closest to a multiple of pi / 2 keep their leading bits.
Reduced reduceLarge(double x) {
    const auto bits = std::bit_cast<uint64_t>(x);
    const uint64_t m = (bits & 0x000fffffffffffffull) | 0x0010000000000000ull;  // x is normal here
    const int e = static_cast<int>((bits >> 52) & 0x7ff) - 1075;
    // x * 2 / pi = m * sum of digit i times 2^(e - i). Digits before e - 1 add multiples of
    // 4; digits e - 1 and e add whole numbers; W, digits e + 1 to e + 192, the fraction
    // m * W / 2^192 (its carry past the point included).
    using u128 = unsigned __int128;
    const u128 low = static_cast<u128>(m) * twoOverPiWord(e + 129);
    const u128 middle = static_cast<u128>(m) * twoOverPiWord(e + 65) + static_cast<uint64_t>(low >> 64);
    const u128 high = static_cast<u128>(m) * twoOverPiWord(e + 1) + static_cast<uint64_t>(middle >> 64);
    const uint64_t whole = m * (2 * twoOverPiBit(e - 1) + twoOverPiBit(e)) + static_cast<uint64_t>(high >> 64);
    int quadrant = static_cast<int>(whole & 3u);
    uint64_t fractionHigh = static_cast<uint64_t>(high);
    uint64_t fractionLow = static_cast<uint64_t>(middle);
    // A fraction of one half or more is taken from the next quadrant, as a negative r.
    const bool negative = (fractionHigh >> 63) != 0;
    if (negative) {
        ++quadrant;
        fractionHigh = ~fractionHigh;
        fractionLow = ~fractionLow + 1;
        if (fractionLow == 0) ++fractionHigh;
    }
    const double turn = static_cast<double>(fractionHigh) * 0x1p-64 + static_cast<double>(fractionLow) * 0x1p-128;
    const double r = turn * kHalfPi;
    return {quadrant & 3, negative ? -r : r};
}

// |x| modulo pi / 2 for a finite x.
Reduced reduce(double ax) {
    if (ax <= kQuarterPi) return {0, ax};
    if (ax < kThreePartLimit) {
        const double k = std::floor(ax * kTwoOverPi + 0.5);
        const double r = ((ax - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
        return {static_cast<int>(static_cast<int64_t>(k) & 3), r};
    }
    return reduceLarge(ax);
}

// Taylor series to the terms below a double's last bit for |r| <= pi / 4 (and a little
// past it, where the reduction rounds the quadrant the other way).
double sinKernel(double r) {
    const double z = r * r;
    const double p =
        -1.0 / 6.0 +
        z * (1.0 / 120.0 +
             z * (-1.0 / 5040.0 + z * (1.0 / 362880.0 + z * (-1.0 / 39916800.0 + z * (1.0 / 6227020800.0 +
                                                                                      z * (-1.0 / 1307674368000.0))))));
    return r + r * z * p;
}

double cosKernel(double r) {
    const double z = r * r;
    const double p =
        1.0 / 24.0 +
        z * (-1.0 / 720.0 + z * (1.0 / 40320.0 + z * (-1.0 / 3628800.0 +
                                                      z * (1.0 / 479001600.0 + z * (-1.0 / 87178291200.0 +
                                                                                    z * (1.0 / 20922789888000.0))))));
    return 1.0 - 0.5 * z + z * z * p;
}

double sinDouble(double x) {
    if (!std::isfinite(x)) return kNaN;
    const Reduced a = reduce(std::fabs(x));
    double s = 0.0;
    switch (a.quadrant) {
        case 0: s = sinKernel(a.r); break;
        case 1: s = cosKernel(a.r); break;
        case 2: s = -sinKernel(a.r); break;
        default: s = -cosKernel(a.r); break;
    }
    return std::signbit(x) ? -s : s;
}

double cosDouble(double x) {
    if (!std::isfinite(x)) return kNaN;
    const Reduced a = reduce(std::fabs(x));
    switch (a.quadrant) {
        case 0: return cosKernel(a.r);
        case 1: return -sinKernel(a.r);
        case 2: return -cosKernel(a.r);
        default: return sinKernel(a.r);
    }
}

double tanDouble(double x) {
    if (!std::isfinite(x)) return kNaN;
    const Reduced a = reduce(std::fabs(x));
    const double s = sinKernel(a.r), c = cosKernel(a.r);
    const double t = (a.quadrant & 1) ? -c / s : s / c;
    return std::signbit(x) ? -t : t;
}

// atan(j / 8) for j = 0 to 8.
constexpr double kAtanEighths[] = {
    0.0,
    0x1.fd5ba9aac2f6ep-4,
    0x1.f5b75f92c80ddp-3,
    0x1.6f61941e4def1p-2,
    0x1.dac670561bb4fp-2,
    0x1.1e00babdefeb4p-1,
    0x1.4978fa3269ee1p-1,
    0x1.700a7c5784634p-1,
    0x1.921fb54442d18p-1,
};

// atan for 0 <= t <= 1: atan(t) = atan(c) + atan((t - c) / (1 + t c)) with c the nearest
// eighth, which leaves at most 1/16 for the series.
double atanUnit(double t) {
    const double j = std::floor(t * 8.0 + 0.5);
    const double c = j * 0.125;
    const double u = (t - c) / (1.0 + t * c);
    const double z = u * u;
    const double p =
        -1.0 / 3.0 +
        z * (1.0 / 5.0 + z * (-1.0 / 7.0 + z * (1.0 / 9.0 + z * (-1.0 / 11.0 + z * (1.0 / 13.0 + z * (-1.0 / 15.0))))));
    return kAtanEighths[static_cast<int>(j)] + (u + u * z * p);
}

// atan for t >= 0 (infinity included).
double atanPositive(double t) {
    if (t <= 1.0) return atanUnit(t);
    if (t == kInfinity) return kHalfPi;
    return kHalfPi - atanUnit(1.0 / t);
}

double atan2Double(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return kNaN;
    const double ay = std::fabs(y), ax = std::fabs(x);
    double angle = 0.0;
    if (ay == 0.0) {
        angle = std::signbit(x) ? kPi : 0.0;
    } else if (ax == 0.0) {
        angle = kHalfPi;
    } else if (ay == kInfinity) {
        angle = ax == kInfinity ? (std::signbit(x) ? 3.0 * kQuarterPi : kQuarterPi) : kHalfPi;
    } else if (ax == kInfinity) {
        angle = std::signbit(x) ? kPi : 0.0;
    } else {
        const double base = atanPositive(ay / ax);
        angle = std::signbit(x) ? kPi - base : base;
    }
    return std::signbit(y) ? -angle : angle;
}

// sqrt(1 - x^2) with the product formed so that x near 1 loses nothing.
double cosOfArcsine(double x) { return std::sqrt((1.0 - x) * (1.0 + x)); }

constexpr double kLn2Part1 = 0x1.62e42ffp-1;  // 29 bits: k times it is exact for |k| < 2^24
constexpr double kLn2Part2 = -0x1.718432a1b0e26p-35;
constexpr double kOneOverLn2 = 0x1.71547652b82fep+0;

// e^x for |x| <= 110: x = k ln 2 + r with |r| <= ln 2 / 2 (a little more where k rounds
// the other way), e^r by its series to 1 / 13!, then times 2^k, a normal double for every
// such k, so the product is exact.
double expNear(double x) {
    const double k = std::floor(x * kOneOverLn2 + 0.5);
    const double r = (x - k * kLn2Part1) - k * kLn2Part2;
    constexpr double kInverseFactorials[] = {
        1.0,
        1.0,
        1.0 / 2.0,
        1.0 / 6.0,
        1.0 / 24.0,
        1.0 / 120.0,
        1.0 / 720.0,
        1.0 / 5040.0,
        1.0 / 40320.0,
        1.0 / 362880.0,
        1.0 / 3628800.0,
        1.0 / 39916800.0,
        1.0 / 479001600.0,
        1.0 / 6227020800.0,
    };
    double sum = kInverseFactorials[13];
    for (int n = 12; n >= 0; --n) sum = sum * r + kInverseFactorials[n];
    const auto power = std::bit_cast<double>(static_cast<uint64_t>(static_cast<int64_t>(k) + 1023) << 52);
    return sum * power;
}

}  // namespace

float portableSin(float x) { return static_cast<float>(sinDouble(x)); }
float portableCos(float x) { return static_cast<float>(cosDouble(x)); }
float portableTan(float x) { return static_cast<float>(tanDouble(x)); }
double portableSin(double x) { return sinDouble(x); }
double portableCos(double x) { return cosDouble(x); }

float portableAtan2(float y, float x) { return static_cast<float>(atan2Double(y, x)); }

float portableAtan(float x) {
    if (std::isnan(x)) return x;
    const double angle = atanPositive(std::fabs(static_cast<double>(x)));
    return static_cast<float>(std::signbit(x) ? -angle : angle);
}

float portableAsin(float x) {
    if (!(std::fabs(x) <= 1.0f)) return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(atan2Double(x, cosOfArcsine(x)));
}

float portableAcos(float x) {
    if (!(std::fabs(x) <= 1.0f)) return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(atan2Double(cosOfArcsine(x), x));
}

float portableExp(float x) {
    if (std::isnan(x)) return x;
    if (x > 110.0f) return std::numeric_limits<float>::infinity();
    if (x < -110.0f) return 0.0f;
    return static_cast<float>(expNear(x));
}

float portableHypot(float x, float y) {
    if (std::isinf(x) || std::isinf(y)) return std::numeric_limits<float>::infinity();
    if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<float>::quiet_NaN();
    // Each square is exact in double and the sum cannot overflow: one rounding each.
    const double dx = x, dy = y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

}  // namespace zimbrel::alchemy
