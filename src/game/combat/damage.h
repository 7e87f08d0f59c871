// What a hit does: whether it counts, the damage it deals (the damage formula
// or a special attacker's fixed rule), the statuses it inflicts, the effects
// that show it, and the knock-back, death, experience, counters and flags
// that follow. Runs wholly in the console's float mode.
#pragma once

#include <cstdint>

#include "alchemy/vec3.h"

namespace zimbrel::game {

class ActRunner;
struct Chr;
struct ItemInstance;
struct StatusBlock;

// Result bits of combatComputeDamage.
constexpr uint32_t kHitCritical = 1;
constexpr uint32_t kHitMissedByEquipment = 2;
constexpr uint32_t kHitEvadedByEquipment = 4;

// Applies one new contact of an attack to its victim; 1 when the hit counts,
// 0 when it is refused. The three words may be amended. other is the
// character that threw or fired the attack, or null.
int32_t combatApplyHit(float power, Chr& victim, Chr* attacker, uint32_t& damageBits, uint32_t& statusBits,
                       uint32_t& effectBits, uint32_t sourceTag, int32_t attackId, Chr* other);
// The damage of a normal hit, 0 when none is dealt; outFlags gets the
// kHit... bits, outPower the scaled attack power.
int32_t combatComputeDamage(float power, StatusBlock& victim, Chr* attacker, uint32_t damageBits, uint32_t sourceTag,
                            uint32_t& outFlags, int32_t attackId, float& outPower);
// The player's equipment acting on the player's hit: adds damage, status and
// effect bits; the "SD23" that drains, or null.
ItemInstance* playerAttackRoll(uint32_t& outDamageBits, uint32_t& outStatusBits, uint32_t& outEffectBits, int32_t hand);
// The player's equipment acting on an attack's start (offset: the reach, or null).
void playerAttackStartRoll(ActRunner& runner, Chr& chr, alchemy::Vec3* offset);
// Stretches the attack's reach to length.
void attackExtendReach(ActRunner& runner, Chr& chr, alchemy::Vec3& offset, float length);
// The game flag a defeat of the tag sets, -1 for none.
int32_t defeatedEnemyFlag(uint32_t tag);

}  // namespace zimbrel::game
