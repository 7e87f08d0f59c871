// Aim assist and camera-relative attacks: with the mouse orbit camera, an
// attack can go where the camera looks and turn toward a nearby enemy within
// limits set by the assist level and the weapon. The settings come from the
// controls file through hooks the host fills; ZIMBREL_AIM_ASSIST and
// ZIMBREL_CAMERA_ATTACKS override them. Also the aim log switch and the small
// vector helpers the aim rules share.
#pragma once

#include <cstdint>
#include <string>

#include "alchemy/vec3.h"

namespace zimbrel::game {

struct Chr;
struct PlayerControl;

// The direction of the last attack that used the camera-relative direction;
// the player is only compared, never followed.
struct AimLastAttack {
    const Chr* player = nullptr;
    int32_t playerId = 0;
    alchemy::Vec3 dir;
    bool valid = false;
};

// 0 off, 1 subtle, 2 strong: the override when set, else the controls file; outside 0..2 reads as 1.
int32_t aimAssistLevel();
bool aimCameraRelativeAttacks();
// Store the value in a copy of the live controls record, make it live and, with save, write the file.
void aimSetAssistLevel(int32_t level, bool save);
void aimSetCameraRelativeAttacks(bool on, bool save);

// Just before an attack plays: the direction it steers along (camera or assisted pick).
void aimAttackStart(PlayerControl& control, Chr& player, int32_t stance);
// The direction the first ticks of that attack steer along; false when none applies.
bool aimStoredDirection(PlayerControl& control, Chr& player, alchemy::Vec3& out);
// ZIMBREL_AIM_LOG is set and not empty.
bool aimLogEnabled();

// The mouse orbit camera's horizontal back axis (sin yaw, 0, cos yaw) and right axis (cos yaw, 0, -sin yaw).
void freeCameraAxes(alchemy::Vec3& back, alchemy::Vec3& right);
// y = 0 and x, z normalised; false (only y changed) when the horizontal length is 1e-4 or less.
bool vec3FlattenNormalize(alchemy::Vec3& v);
// The overrides' values (exact, case-sensitive): -1 for no override (empty), else the level or 0/1.
int32_t aimParseAssistOverride(const std::string& value);
int32_t aimParseCameraAttacksOverride(const std::string& value);
// The variable's value, empty when unset.
std::string envString(const char* name);

AimLastAttack& aimLastAttack();

}  // namespace zimbrel::game
