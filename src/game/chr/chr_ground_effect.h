// An effect on the ground under a character: at its feet while its body stands
// on a floor, else where a ray cast down from just above it meets the floor.
#pragma once

#include <cstdint>

namespace zimbrel::game {

struct Chr;

// The effect with a random yaw at scale 100, through ChrRuntimeHooks slot 22;
// nothing when an airborne character has no floor within 300 below it.
void chrGroundEffect(Chr& chr, int32_t effect);

}  // namespace zimbrel::game
