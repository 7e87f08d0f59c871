// The console's floating-point behaviour: a scope that switches the processor to
// flush-to-zero and round-toward-zero, and one-rounding scalar operations that keep
// every intermediate result rounded on its own in that mode.
#pragma once

#include <cstdint>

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

// Each operation is out of line so that the optimiser can neither fuse, widen,
// reorder nor fold it: one rounding each, in the current mode.
float ps2Add(float a, float b);
float ps2Sub(float a, float b);
float ps2Mul(float a, float b);
float ps2MulAdd(float a, float b, float c);  // a + b x c, product rounded first
float ps2Div(float a, float b);              // x / 0 gives the largest float of x's sign, 0 / 0 gives 0
float ps2Sqrt(float x);                      // non-positive gives +0
float ps2Rsqrt(float x);                     // non-positive gives the largest float
float ps2IntToFloat(int32_t i);
int32_t floatToIntSaturated(float x);  // truncation, saturated; NaN gives INT32_MIN

}  // namespace zimbrel::alchemy
