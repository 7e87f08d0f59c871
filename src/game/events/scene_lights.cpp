/*
 * Hands out light sets by index and takes them back. The inUse flag is the whole record of a hold,
 * so a user must keep the index from acquire and pass it to release.
 */
#include "game/events/scene_lights.h"
#include <cstddef>

namespace zimbrel::game {

namespace {

int32_t take(SceneLightSet& set, int32_t index) {
    set.inUse = 1;
    set.enabled = 0;
    return index;
}

}  // namespace

int32_t SceneLights::acquire(int32_t which) {
    // A request for set 0 never falls back to a point light.
    if (which == 0) return sets[0].inUse == 0 ? take(sets[0], 0) : -1;
    for (int32_t i = kFirstPointSet; i < kSetCount; ++i)
        if (sets[static_cast<size_t>(i)].inUse == 0) return take(sets[static_cast<size_t>(i)], i);
    return -1;
}

void SceneLights::release(int32_t index) {
    // One unsigned test: negative indexes fall outside too.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kSetCount)) return;
    sets[static_cast<size_t>(index)].inUse = 0;
    sets[static_cast<size_t>(index)].enabled = 0;
}

}  // namespace zimbrel::game
