#include "alchemy/anim_time.h"

#include "alchemy/ps2_float.h"

#include <bit>
#include <cmath>
#include <limits>

namespace zimbrel::alchemy {

// Out of line like the other console operations: one conversion, in the mode of the moment.
[[gnu::noinline]] float animClockUnits(uint64_t clockNs) { return float(uint32_t(clockNs >> 18)); }

int64_t floatToInt64Saturated(float x) {
    if (std::isnan(x)) return 0;
    if (x >= 9223372036854775808.0f) return std::numeric_limits<int64_t>::max();
    if (x <= -9223372036854775808.0f) return std::numeric_limits<int64_t>::min();
    return int64_t(x);
}

int64_t animScaledTerm(float units, float speed) {
    // Shifted as an unsigned number so that a huge product wraps instead of overflowing.
    return int64_t(uint64_t(floatToInt64Saturated(ps2Mul(units, speed))) << 18);
}

float int64ToFloatNearest(int64_t v) {
    if (v == 0) return 0.0f;
    const bool negative = v < 0;
    uint64_t m = negative ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    int exponent = 63 - std::countl_zero(m);
    if (exponent > 23) {
        const int shift = exponent - 23;
        const uint64_t rest = m & ((uint64_t(1) << shift) - 1);
        const uint64_t half = uint64_t(1) << (shift - 1);
        m >>= shift;
        if (rest > half || (rest == half && (m & 1))) {
            ++m;
            if (m == (uint64_t(1) << 24)) {
                m >>= 1;
                ++exponent;
            }
        }
    } else {
        m <<= 23 - exponent;
    }
    uint32_t bits = uint32_t(exponent + 127) << 23 | (uint32_t(m) & 0x7FFFFFu);
    if (negative) bits |= 0x80000000u;
    return std::bit_cast<float>(bits);
}

}  // namespace zimbrel::alchemy
