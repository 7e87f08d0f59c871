/*
 * Keeps the process-wide clock in a function-local static, built on first use, so setting it
 * during static initialisation works.
 */
#include "alchemy/scene_clock.h"

#include <utility>

namespace zimbrel::alchemy {

namespace {
SceneClock& clockSlot() {
    static SceneClock clock;
    return clock;
}
}  // namespace

void sceneSetClock(SceneClock clock) { clockSlot() = std::move(clock); }

int64_t sceneClockNow() {
    const SceneClock& clock = clockSlot();
    return clock ? clock() : 0;
}

}  // namespace zimbrel::alchemy
