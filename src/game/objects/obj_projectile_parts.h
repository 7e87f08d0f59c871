// The pieces every projectile kind is built from (inside the objects area):
// the shooter binding, the velocity words, the ray cast along one tick of
// flight, wall or floor contacts, surface effects and the hit sphere.
#pragma once

#include <cstdint>

#include "alchemy/vec3.h"

namespace zimbrel::game {

struct Chr;
struct ObjData;

// Words of the binding and the common state.
inline constexpr int kProjShooter = 9;  // pwork
inline constexpr int kProjShooterId = 10;
inline constexpr int kProjShooterTag = 11;
inline constexpr int kProjEffect = 12;
inline constexpr int kProjSteps = 16;

void projBind(Chr& projectile, const Chr& shooter, bool withTag);
// Drops the binding when the shooter is gone; the bound shooter or null.
Chr* projShooter(Chr& projectile);
uint32_t projShooterTag(Chr& projectile);
// The velocity in fwork[base..base + 2].
alchemy::Vec3 projVelocity(const ObjData& d, int base = 13);
void projSetVelocity(ObjData& d, const alchemy::Vec3& v, int base = 13);

bool projRayCast(Chr& projectile, const alchemy::Vec3& velocity, float radius, float* distance);
void projMoveToHit(Chr& projectile, const alchemy::Vec3& velocity, float distance);
bool projHitWall();
void projSurfaceEffect(int32_t effect, const alchemy::Vec3& position, bool fixFlat);
bool projHit(Chr& projectile, float radius, float power, uint32_t damageBits, uint32_t statusBits, uint32_t effectBits);
// Heading of a direction in degrees: atan2(x, z).
float projHeadingDegrees(const alchemy::Vec3& v);
// The flight effect moves to the position.
void projEffectFollow(Chr& projectile);
// The flight effect stopped softly and the projectile removed.
void projEnd(Chr& projectile);
// While the counter word is below 10: + 1 and the velocity's x and z (all when `all`) x 1.2.
void projAccelerate(ObjData& d, int counterWord, int base, bool all, int32_t limit = 10);

// The scripted kinds (obj_projectile_kinds.cpp): false when the code has no rule there.
bool projKindLaunch(Chr& projectile, Chr& shooter, const alchemy::Vec3& point);
bool projKindTick(Chr& projectile);

}  // namespace zimbrel::game
