// Launching a projectile object that an action spawned. For now nothing is
// launched: the object stands where its shooter's action put it; the flight of
// projectiles comes with the world objects' issue.
#pragma once

#include <cstdint>

#include "alchemy/vec3.h"

namespace zimbrel::game {

struct Chr;

// `extra` is passed on and read by no kind.
void objLaunchProjectile(Chr& chr, Chr& shooter, const alchemy::Vec3& point, int32_t extra);

}  // namespace zimbrel::game
