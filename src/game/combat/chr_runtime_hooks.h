// The combat runtime's table of 35 callable slots, empty until the game fills
// them; every caller tests a slot before calling it. For now the slots that the
// character code calls are named here; the others come with the combat issue.
#pragma once

#include <functional>

#include "alchemy/actor_anim.h"
#include "alchemy/vec3.h"

namespace zimbrel::game {

struct Chr;
struct StatusBlock;

struct ChrRuntimeHooks {
    static constexpr int kSlotCount = 35;

    // 4: the item menu is open.
    std::function<bool()> itemMenuOpen;
    // 11: ends an effect instance by its handle.
    std::function<void(int effect)> endEffect;
    // 13: mutes (true) or unmutes the sound effects and voices (the mute status).
    std::function<void(bool on)> soundOn;
    // 14: the player's weapon type (the weapon stance).
    std::function<int()> weaponType;
    // 20: the effective maximum HP of a status block.
    std::function<int(const StatusBlock&)> maxHp;
    // 21: the defeat of a character.
    std::function<void(Chr&)> defeat;
    // 22: spawns an effect (id, position, rotation x, y, z in degrees, scale).
    std::function<void(int effect, const alchemy::Vec3& position, float rx, float ry, float rz, float scale)>
        spawnEffect;
    // 24: prints string-table text `text` in the message window with one number.
    std::function<void(int text, int number)> message;
    // 25, 26: the target HP and VT the status HUD shows.
    std::function<void(int hp)> hudHp;
    std::function<void(int vt)> hudVt;
    // 28: the camera's eye position, (0, 0, 0) without a camera.
    std::function<alchemy::Vec3()> cameraEye;
    // 34: the attack rate inputs of a status block.
    std::function<void(const StatusBlock&, alchemy::AttackRateInputs&)> attackRate;
};

ChrRuntimeHooks& chrRuntimeHooks();

}  // namespace zimbrel::game
