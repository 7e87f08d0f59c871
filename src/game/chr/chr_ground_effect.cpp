/*
 * Spawns an effect with a random yaw at the ground under a character, through the runtime hook.
 */
#include "game/chr/chr_ground_effect.h"

#include "game/chr/chr.h"
#include "game/chr/chr_random.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/floor/collision.h"

namespace zimbrel::game {

void chrGroundEffect(Chr& chr, int32_t effect) {
    alchemy::Vec3 point = chr.frame.position;
    // Without floor contact the ground is searched from 10 above: a hit at distance 12 puts the
    // point 2 below the character, and a miss spawns nothing.
    if (chr.body.floorCount == 0) {
        float distance = 0.0f;
        const alchemy::Vec3 from{point.x, point.y + 10.0f, point.z};
        if (!collisionRayCast(from, {0.0f, -300.0f, 0.0f}, 1.0f, &distance)) return;
        point.y = from.y - distance;
    }
    // Drawn before the hook is tested, so a random number is used even when no hook is set.
    const alchemy::Vec3 rotation{0.0f, static_cast<float>(chrRandomBelow(360)), 0.0f};
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    if (!hooks.spawnEffect) return;
    point.y += 0.15f;
    hooks.spawnEffect(effect, point, &rotation, 100.0f);
}

}  // namespace zimbrel::game
