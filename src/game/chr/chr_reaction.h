// The bodies of the reaction states that need more than a counter: flinch,
// dying, the player's throws; reaction animation names, effects and the hit
// answer of non-enemy characters.
#pragma once

#include <cstdint>
#include <string>

#include "alchemy/vec3.h"

namespace zimbrel::game {

struct Chr;

void chrFlinchStep(Chr* chr);
void chrStartDeath(Chr* chr, bool fade);
void chrDeathStep(Chr* chr);
void chrThrowAction(Chr* chr, const char* code);
void chrThrowStep(Chr* chr, bool toTarget);
// TH00, TH06 or TH07 requests the player's state 10, 11 or 12.
bool playerThrowReaction(const char* code);
// The action of a reaction: the player's weapon suffix, or "_E" and the AI digit.
std::string chrReactionAnim(const Chr* chr, const char* name);
// The height at which the character is hit, from its PRMCHAR record; 0 without one.
float chrHitHeight(const Chr& chr);
void chrSpawnEffect(int effect, const alchemy::Vec3& position);
void chrReviveEffect(Chr& chr);
bool chrHitAnswer(Chr* victim, Chr* attacker, int value);
// Story flags for particular struck characters; true for a non-player character.
bool chrHitStoryFlags(Chr* victim, Chr* attacker);

}  // namespace zimbrel::game
