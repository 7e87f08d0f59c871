// The console's floating-point behaviour: a scope that switches the processor to
// flush-to-zero and round-toward-zero, and one-rounding scalar operations that keep
// every intermediate result rounded on its own in that mode.
#pragma once

#include <cstdint>
#include <limits>

namespace zimbrel::alchemy {

// Saves the SSE control word (MXCSR), sets flush-to-zero, denormals-are-zero and
// round-toward-zero (bits 0xE040), and restores the saved word on every way out.
class Ps2FloatScope {
public:
    Ps2FloatScope();
    ~Ps2FloatScope();
    Ps2FloatScope(const Ps2FloatScope&) = delete;
    Ps2FloatScope& operator=(const Ps2FloatScope&) = delete;

    static constexpr uint32_t kModeBits = 0xE040;

    uint32_t savedControlWord() const { return saved_; }

private:
    uint32_t saved_;
};

// The processor's current control word.
uint32_t ps2ControlWord();

inline constexpr float kPs2MaxFloat = 3.4028235e38f;

// The operations are inline for speed, yet each is one SSE instruction in a volatile asm
// statement: the optimiser sees no arithmetic it could fold at build time (in the wrong
// rounding mode), fuse, widen, vectorise, reorder or move across the scope's switch of the
// control word. One rounding each, in the current mode. Comparisons read their operand
// through the same kind of statement, so they too run in the mode (a denormal equals 0).
namespace ps2_detail {

inline float opaque(float x) {
    asm volatile("" : "+x"(x));
    return x;
}

}  // namespace ps2_detail

inline float ps2Add(float a, float b) {
    asm volatile("addss %1, %0" : "+x"(a) : "xm"(b));
    return a;
}

inline float ps2Sub(float a, float b) {
    asm volatile("subss %1, %0" : "+x"(a) : "xm"(b));
    return a;
}

inline float ps2Mul(float a, float b) {
    asm volatile("mulss %1, %0" : "+x"(a) : "xm"(b));
    return a;
}

// a + b x c: the product rounded first, then the sum; never a fused multiply-add.
inline float ps2MulAdd(float a, float b, float c) { return ps2Add(a, ps2Mul(b, c)); }

// x / 0 gives the largest float of x's sign, 0 / 0 gives 0.
inline float ps2Div(float a, float b) {
    a = ps2_detail::opaque(a);
    b = ps2_detail::opaque(b);
    if (b == 0.0f) {
        if (a == 0.0f) return 0.0f;
        return a > 0.0f ? kPs2MaxFloat : -kPs2MaxFloat;
    }
    asm volatile("divss %1, %0" : "+x"(a) : "xm"(b));
    return a;
}

// Non-positive gives +0.
inline float ps2Sqrt(float x) {
    x = ps2_detail::opaque(x);
    if (x <= 0.0f) return 0.0f;
    asm volatile("sqrtss %0, %0" : "+x"(x));
    return x;
}

// Non-positive gives the largest float; otherwise 1 / square root, two roundings.
inline float ps2Rsqrt(float x) {
    const float s = ps2Sqrt(x);
    if (s == 0.0f) return kPs2MaxFloat;
    return ps2Div(1.0f, s);
}

inline float ps2IntToFloat(int32_t i) {
    float f;
    asm volatile("cvtsi2ssl %1, %0" : "=x"(f) : "rm"(i));
    return f;
}

// Truncation, saturated; NaN gives INT32_MIN. Truncation does not depend on the mode.
inline int32_t floatToIntSaturated(float x) {
    if (x >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (x <= -2147483648.0f || x != x) return std::numeric_limits<int32_t>::min();
    return int32_t(x);
}

}  // namespace zimbrel::alchemy
