// Hit reactions requested by the combat rules. For now the least: a knock-back
// request flinches the character and a death request asks for the dying
// states; the push-away and pull cases, hit effects and sounds come with the
// combat issue.
#pragma once

#include <cstdint>

#include "alchemy/vec3.h"

namespace zimbrel::game {

struct Chr;

// Writes the reaction vector and requests the reaction (priority 0) unless a
// positive priority runs.
void chrApplyKnockback(Chr& chr, uint32_t flags, const alchemy::Vec3& point, int32_t value);
// Requests dying (state 6 with the fade) unless the character is dying already
// or a higher priority runs.
void chrStartDying(Chr& chr, bool fade);
// Hit effects and sounds of a hit.
void combatHitFeedback(Chr& chr, Chr* attacker, int32_t element);

}  // namespace zimbrel::game
