// What the status rules keep beside the status blocks: the player's three
// upkeep counters, and the names of the flag-bonus sums and status effects
// that the damage and status rules read.
#pragma once

#include <cstdint>

namespace zimbrel::game {

// The player's upkeep counters, in ticks; they persist across floors.
struct PlayerStatusTimers {
    int32_t regeneration = 0;
    int32_t vt = 0;
    int32_t wg12 = 0;
};

PlayerStatusTimers& playerStatusTimers();

// Indexes into StatusBlock::flagBonus.
enum FlagBonus : int32_t {
    kCriticalBonus = 1,
    kAttackBonus = 2,
    kThrowBonus = 3,
    kGuardBonus = 4,
};

// Status effects the rules name.
enum StatusIndex : int32_t {
    kStatusIdPoison = 2,
    kStatusIdCriticalUp = 4,
    kStatusIdSlow = 5,
    kStatusIdWeaken = 6,
    kStatusIdInvert = 7,
    kStatusIdNearDeath = 8,
    kStatusIdFreeze = 12,
    kStatusIdElementGuard = 14,
    kStatusIdExperienceUp = 15,
    kStatusIdBlock = 16,
    kStatusIdMute = 18,
};

struct StatusBlock;

// A flag-bonus sum as a fraction of 255.
float flagBonusFraction(const StatusBlock& status, FlagBonus which);

// The duration of a status when inflicted (-1 permanent, 0 not kept).
int32_t statusDuration(int32_t index);
// A random entry of the maximum-HP table of a level-up.
int32_t levelUpHpGain();

}  // namespace zimbrel::game
