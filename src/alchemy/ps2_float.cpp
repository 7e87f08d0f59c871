#include "alchemy/ps2_float.h"

#include <cmath>
#include <limits>
#include <xmmintrin.h>

namespace zimbrel::alchemy {

Ps2FloatScope::Ps2FloatScope() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | kModeBits); }

Ps2FloatScope::~Ps2FloatScope() { _mm_setcsr(saved_); }

uint32_t ps2ControlWord() { return _mm_getcsr(); }

[[gnu::noinline]] float ps2Add(float a, float b) { return a + b; }

[[gnu::noinline]] float ps2Sub(float a, float b) { return a - b; }

[[gnu::noinline]] float ps2Mul(float a, float b) { return a * b; }

[[gnu::noinline]] float ps2MulAdd(float a, float b, float c) {
    const float product = b * c;
    return a + product;
}

[[gnu::noinline]] float ps2Div(float a, float b) {
    if (b == 0.0f) {
        if (a == 0.0f) return 0.0f;
        return a > 0.0f ? kPs2MaxFloat : -kPs2MaxFloat;
    }
    return a / b;
}

[[gnu::noinline]] float ps2Sqrt(float x) {
    if (x <= 0.0f) return 0.0f;
    return std::sqrt(x);
}

[[gnu::noinline]] float ps2Rsqrt(float x) {
    if (x <= 0.0f) return kPs2MaxFloat;
    const float s = std::sqrt(x);
    if (s == 0.0f) return kPs2MaxFloat;
    return 1.0f / s;
}

[[gnu::noinline]] float ps2IntToFloat(int32_t i) { return float(i); }

[[gnu::noinline]] int32_t floatToIntSaturated(float x) {
    if (x >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (x <= -2147483648.0f || std::isnan(x)) return std::numeric_limits<int32_t>::min();
    return int32_t(x);
}

}  // namespace zimbrel::alchemy
