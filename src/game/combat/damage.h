// Damage and hit application. For now the least: every hit counts and changes
// nothing; damage, statuses, reactions and deaths come with the damage issue.
#pragma once

#include <cstdint>

namespace zimbrel::game {

struct Chr;

// Applies one new hit of an attack to `victim`; 1 when the hit counts, 0 when
// it is refused. The three words may be amended. `other` is the character that
// threw or fired the attack (never struck), or null.
int combatApplyHit(float power, Chr* victim, Chr* attacker, uint32_t* damageBits, uint32_t* statusBits,
                   uint32_t* effectBits, uint32_t sourceTag, int32_t attackId, Chr* other);

}  // namespace zimbrel::game
