#include "game/chr/chr_ground_effect.h"

#include "game/chr/chr.h"
#include "game/chr/chr_random.h"
#include "game/combat/chr_runtime_hooks.h"

namespace zimbrel::game {

void chrGroundEffect(Chr& chr, int32_t effect) {
    const ChrRuntimeHooks& hooks = chrRuntimeHooks();
    if (!hooks.spawnEffect) return;
    const alchemy::Vec3 rotation{0.0f, chrRandomUnit() * 360.0f, 0.0f};
    hooks.spawnEffect(effect, chr.frame.position, &rotation, 100.0f);
}

}  // namespace zimbrel::game
