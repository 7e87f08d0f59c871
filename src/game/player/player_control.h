// The player-control record of the behaviour subsystem and the player's
// per-tick movement inputs. For now the fields the character code reads and an
// update that hands the pad to the camera and walks the player with the left
// stick along the camera's axes; attacks, items, lock-on and the rest of player
// control come with the behaviour issue.
#pragma once

#include <array>
#include <cstdint>

#include "alchemy/vec3.h"

namespace zimbrel::game {

struct Chr;
struct ItemInstance;
class GameCamera;

struct PlayerControl {
    // Control flags.
    static constexpr uint32_t kItemMenuOpen = 1u << 0;
    static constexpr uint32_t kCameraProbes = 1u << 4;
    static constexpr uint32_t kFirstPerson = 1u << 5;
    static constexpr uint32_t kLocked = 1u << 16;
    static constexpr uint32_t kKnockFlag = 1u << 28;
    static constexpr uint32_t kKnockedBack = 1u << 29;

    uint32_t flags = 0;
    GameCamera* camera = nullptr;
    uint32_t controlState = 0;
    uint32_t menuLock = 0;
    uint32_t turnLock = 0;  // non-zero: the stick does not turn the player
    int32_t comboCount = 0;
    uint32_t comboStep = 0;
    uint32_t charge = 0;  // low 12 bits charge ticks; bit 29 stops PadEnd 2
    alchemy::Vec3 aim;
    // The gait's confusion state.
    uint32_t confusionPad = 0;
    int32_t confusionCountdown = 0;
    float confusionX = 0.0f;
    float confusionZ = 0.0f;
    float confusionMagnitude = 0.0f;
    uint32_t confusionPadWord = 0;

    void update(Chr& player);
};

// The player's movement inputs of one tick.
struct MoveOutputs {
    float stickX = 0.0f;
    float stickY = 0.0f;
    float stickMagnitude = 0.0f;
    uint32_t held = 0;
    alchemy::Vec3 cameraA;
    alchemy::Vec3 cameraB;
    bool useSecondAxes = false;
    alchemy::Vec3 cameraA2;
    alchemy::Vec3 cameraB2;
    uint32_t statusBits = 0;
    int32_t moveSpeedBonus = 0;  // 0..255
    int32_t hp = 0;
    int32_t maxHp = 0;
    const char* action = nullptr;  // the player's playing action, or null
    int32_t weaponStance = -1;
};

// The bag's item at an index (null when empty) and the item menu's selected index.
ItemInstance* playerInventoryItem(int32_t index);
int32_t playerSelectedItemSlot();

}  // namespace zimbrel::game
