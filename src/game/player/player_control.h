// Player control: what turns the pad into the player's behaviour once per logic
// tick (movement relative to the camera, attacks with their charge, lock-on,
// the item button and its throw aim, the camera option) over the PlayerControl
// record, the aim rules' hooks, and the helpers the gait and routines share.
// Everything else it needs of the game comes through MoveHooks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "alchemy/vec3.h"
#include "game/chr/player_control_record.h"

namespace zimbrel::game {

struct Chr;
struct ItemInstance;

struct PlayerAimHooks {
    // The aim settings of the controls file, filled by the host: read, and
    // store in the live record (with save: write the file too). Empty: level
    // 1 and camera-relative attacks on, the controls file's defaults.
    std::function<int32_t()> settingsAssistLevel;
    std::function<bool()> settingsCameraAttacks;
    std::function<void(int32_t level, bool save)> settingsSetAssistLevel;
    std::function<void(bool on, bool save)> settingsSetCameraAttacks;
};
PlayerAimHooks& playerAimHooks();

// 1 when an attack action was started this tick.
int playerChooseAttack(PlayerControl& control, Chr& player);
void playerAttackCharge(PlayerControl& control, Chr& player);
void playerMove(PlayerControl& control, Chr& player, bool useStoredDirection);
MoveOutputs playerMoveInput(const PlayerControl& control, const Chr& player);
void playerCancelToIdle(Chr& player, const PlayerControl& control);
// The distance between the two, less the body radius of each player, NPC or enemy; never below 0.
float chrSurfaceDistance(const Chr& a, const Chr& b);
// The code with the weapon suffix of the current stance.
std::string playerActionName(const char* code);
// The player may act: neither a player nor an enemy at 0 HP.
bool chrUsable(const Chr& chr);

}  // namespace zimbrel::game
