// The effects and sounds that show a hit, and where on a character they show.
#pragma once

#include <cstdint>

#include "alchemy/vec3.h"

namespace zimbrel::game {

struct Chr;

// The effects and sounds of a hit's effect bits, its critical and its elements.
void combatHitEffects(float power, Chr& victim, Chr* attacker, uint32_t damageBits, uint32_t statusBits,
                      uint32_t effectBits, uint32_t outFlags);
// The element effects and sounds of a hit at the point (null: a random hit point).
void combatHitFeedback(Chr& victim, Chr* attacker, uint32_t damageBits, const alchemy::Vec3* point);
// A random point on the side of the character that faces the camera; item
// entities and world objects give their position.
alchemy::Vec3 chrRandomHitPoint(Chr& chr);
// An effect on a player, non-player character or enemy: at point (null: its
// middle height) with rotation (null: a random roll about z).
void chrSpawnEffect(float scale, Chr& chr, int32_t effect, const alchemy::Vec3* point, const alchemy::Vec3* rotation);

}  // namespace zimbrel::game
