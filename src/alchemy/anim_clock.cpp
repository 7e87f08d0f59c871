#include "alchemy/anim_clock.h"

namespace zimbrel::alchemy {

namespace {
uint64_t& clockValue() {
    static uint64_t value = 0;
    return value;
}
}  // namespace

uint64_t animClockNow() { return clockValue(); }
void animClockAdvance(uint64_t nanoseconds) { clockValue() += nanoseconds; }

}  // namespace zimbrel::alchemy
