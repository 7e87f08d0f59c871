// The animation clock: one count of nanoseconds, 0 at start, advanced only by
// the common per-frame tick (1/30 s per unpaused tick).
#pragma once

#include <cstdint>

namespace zimbrel::alchemy {

uint64_t animClockNow();
void animClockAdvance(uint64_t nanoseconds);

}  // namespace zimbrel::alchemy
