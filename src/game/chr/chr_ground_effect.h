// An effect on the ground under a character. For now at the character's own
// position; the ray cast down for an airborne character comes with floor
// collision.
#pragma once

#include <cstdint>

namespace zimbrel::game {

struct Chr;

// The effect with a random yaw at scale 100, through ChrRuntimeHooks slot 22.
void chrGroundEffect(Chr& chr, int32_t effect);

}  // namespace zimbrel::game
