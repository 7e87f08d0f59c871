#include "alchemy/anim_clock.h"

#include "alchemy/scene_clock.h"

namespace zimbrel::alchemy {

namespace {

uint64_t& clock() {
    static uint64_t ns = 0;
    return ns;
}

// Scenes without a time of their own run on the animation clock from the start.
[[maybe_unused]] const bool kSceneClockInstalled = [] {
    sceneSetClock([] { return int64_t(animClockNow()); });
    return true;
}();

}  // namespace

uint64_t animClockNow() { return clock(); }

void animClockAdvance(uint64_t ns) { clock() += ns; }

}  // namespace zimbrel::alchemy
