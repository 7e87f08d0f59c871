// Hit reactions that the combat rules request: knocked away, pulled, flinch,
// and dying. The character tick runs the reaction it finds requested.
#pragma once

#include <cstdint>

#include "alchemy/vec3.h"

namespace zimbrel::game {

struct Chr;

// Knock-back bits of an attack's effect word.
constexpr uint32_t kKnockAway = 0x800;
constexpr uint32_t kKnockFlinchBack = 0x1000;
constexpr uint32_t kKnockPull = 0x2000;

// Writes the body's knock velocity and requests reaction 3 (away from point,
// x 30; reverse turns it toward the point), 4 (pulled toward point) or 2
// (flinch) unless a reaction of positive priority runs. Nothing while status
// 16 blocks.
void chrApplyKnockback(Chr& chr, uint32_t bits, const alchemy::Vec3& point, bool reverse);
// Requests dying (5, or 6 for variant 1) unless the character is dying
// already or a reaction of priority above 1 runs.
void chrStartDying(Chr& chr, int32_t variant);

}  // namespace zimbrel::game
