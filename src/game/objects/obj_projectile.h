// Projectiles: world objects of class 22 (the player's gun shot J030 and the
// enemies' missiles) that an action spawns and launches once; they then fly
// one step per tick until they strike a character, a wall or the floor, or
// their time is up.
#pragma once

#include <cstdint>

#include "alchemy/vec3.h"

namespace zimbrel::game {

struct Chr;

// Launches a class-22 object from the shooter at the point; any other object
// (or a character without object data) is left alone. `extra` is read by no kind.
void objLaunchProjectile(Chr& chr, Chr& shooter, const alchemy::Vec3& point, int32_t extra);

}  // namespace zimbrel::game
