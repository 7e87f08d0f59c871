#include "alchemy/scene_clock.h"

#include <utility>

#include "alchemy/anim_clock.h"

namespace zimbrel::alchemy {

namespace {
// The animation clock from the start; the game's frame code swaps in the
// presented clock while it draws.
SceneClock& clockSlot() {
    static SceneClock clock = [] { return static_cast<int64_t>(animClockNow()); };
    return clock;
}
}  // namespace

void sceneSetClock(SceneClock clock) { clockSlot() = std::move(clock); }

int64_t sceneClockNow() {
    const SceneClock& clock = clockSlot();
    return clock ? clock() : 0;
}

}  // namespace zimbrel::alchemy
