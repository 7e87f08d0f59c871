// Time arithmetic shared by the track blender and the actor animation: the clock
// in 2^18-ns units as a float, and scaled clock terms in whole units.
#pragma once

#include <cstdint>

namespace zimbrel::alchemy {

// The low 32 bits of (clock >> 18), converted as an unsigned number in the current
// rounding mode.
float animClockUnits(uint64_t clockNs);

// (units x speed, one rounding, truncated to 64 bits) << 18: the nanoseconds of a
// scaled clock. Out-of-range products saturate.
int64_t animScaledTerm(float units, float speed);

// Truncation toward zero to 64 bits, saturated (NaN gives 0).
int64_t floatToInt64Saturated(float x);

// The 64-bit integer rounded to the nearest float (ties to even) whatever the
// current rounding mode.
float int64ToFloatNearest(int64_t v);

}  // namespace zimbrel::alchemy
