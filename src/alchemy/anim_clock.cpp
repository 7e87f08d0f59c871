/*
 * Keeps one nanosecond counter, starting at zero, that reads, advances and resets share.
 */
#include "alchemy/anim_clock.h"

namespace zimbrel::alchemy {

namespace {

uint64_t& clock() {
    static uint64_t ns = 0;
    return ns;
}

}  // namespace

uint64_t animClockNow() { return clock(); }

// Unsigned addition: past 2^64 the count wraps.
void animClockAdvance(uint64_t ns) { clock() += ns; }

void animClockReset() { clock() = 0; }

}  // namespace zimbrel::alchemy
