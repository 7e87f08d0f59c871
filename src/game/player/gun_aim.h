// Gun aim: with the mouse orbit camera and camera-relative attacks, the
// stance-3 weapon aims where the camera looks. A ray from the camera finds the
// first wall, damageable volume or (with aim assist) nearby enemy; the player
// turns toward it when the attack starts, and the shot gets a direction and a
// pitch toward it within fixed limits when it is launched.
#pragma once

#include <cstdint>

#include "alchemy/vec3.h"

namespace zimbrel::game {

struct Chr;
struct HitVolume;
struct PlayerControl;

struct GunAimRay {
    alchemy::Vec3 eye;
    alchemy::Vec3 back;  // unit, from the look-at point toward the eye
    alchemy::Vec3 right;
    alchemy::Vec3 up;
    alchemy::Vec3 direction;  // unit aim direction
    alchemy::Vec3 origin;     // where the aim ray starts
};

bool gunAimActive();
// The gun's turn toward the aim point when a stance-3 attack starts (after the aim assist's).
void gunAimAttackStart(PlayerControl& control, Chr& player, int32_t stance);
// The shot's launch: a horizontal unit direction and a pitch in radians; false keeps the shot's own.
bool gunAimSolveLaunch(const Chr& shooter, const alchemy::Vec3& launch, const alchemy::Vec3& spawn,
                       alchemy::Vec3& direction, float& pitch);
bool gunAimFindTarget(const Chr& shooter, const alchemy::Vec3& position, alchemy::Vec3& aim, bool& isEnemy);
bool gunAimCameraRay(const alchemy::Vec3& position, GunAimRay& out);
bool gunAimPickNearRay(const alchemy::Vec3& origin, const alchemy::Vec3& direction, float maxDistance,
                       const Chr& shooter, alchemy::Vec3& out);
// The entry distance of the ray into the volume inflated by `inflate`, within 0..maxDistance, or -1.
float gunAimRayVolume(const HitVolume& volume, const alchemy::Vec3& origin, const alchemy::Vec3& direction,
                      float inflate, float maxDistance);
bool gunAimSphereVolume(const HitVolume& volume, const alchemy::Vec3& point, float radius);
// The collision ray cast, leaving the caller's last contacts as they were.
bool gunAimRayCast(const alchemy::Vec3& start, const alchemy::Vec3& vector, float radius, float& distance);
// True when the direction or the pitch had to be limited.
bool gunAimLaunchDirection(const alchemy::Vec3& spawn, const alchemy::Vec3& aim, const alchemy::Vec3& facing,
                           alchemy::Vec3& direction, float& pitch);
bool gunAimPredictEnd(const alchemy::Vec3& start, const alchemy::Vec3& direction, float pitch, const Chr& shooter,
                      alchemy::Vec3& end);
void gunAimLogWallEnd(const alchemy::Vec3& point);
// ZIMBREL_AIM_LOG is set and not empty, as for the aim assist's lines.
bool gunAimLogEnabled();
// Normalises in place; false (unchanged) when the length is 1e-6 or less.
bool vec3NormalizeChecked(alchemy::Vec3& v);

}  // namespace zimbrel::game
