// The process-wide animation clock: nanoseconds since start, moved only by the
// game's per-tick routine (1/30 s per tick unless paused), read by every player,
// the scene renderer's default clock and the presentation code.
#pragma once

#include <cstdint>

namespace zimbrel::alchemy {

inline constexpr uint64_t kAnimClockTickNs = 33'333'333;

uint64_t animClockNow();
void animClockAdvance(uint64_t ns);
// Back to 0, as in a fresh process: for tests that pin poses to the clock's absolute value.
void animClockReset();

}  // namespace zimbrel::alchemy
