#include "game/objects/obj_projectile.h"

#include "game/chr/chr.h"

namespace zimbrel::game {

void objLaunchProjectile(Chr& chr, Chr&, const alchemy::Vec3& point, int32_t) {
    chr.frame.position = point;
    chr.previousPosition = point;
}

}  // namespace zimbrel::game
