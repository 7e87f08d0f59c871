// The ACT command executor: the commands of a character's actions that act on
// combat (attack sweeps), movement, spawning, the model's look, turning,
// position, game flags and invincibility. A command it does not handle goes on
// to the extended commands and then to ThrowItm. Beside it the per-update steps
// of these commands' lasting effects: turning toward a tracked point and the
// squash of the model.
#pragma once

#include <cstdint>

#include "game/chr/act_flags.h"  // the flags these commands set
#include "game/combat/joint_effects.h"

namespace zimbrel::data {
struct ActCmnd;
}

namespace zimbrel::game {

struct Chr;
class ActRunner;

void actRunCommand(Chr& chr, ActRunner& runner, const data::ActCmnd& command);
// True when the command is ThrowItm (33), after running it.
bool actRunThrowItm(Chr& chr, ActRunner& runner, const data::ActCmnd& command);
void actThrowItm(Chr& chr, ActRunner& runner, const data::ActCmnd& command);
// The attack words of an attack code 1..38 (others add nothing).
void actAttackCodeBits(int32_t code, uint32_t& damageBits, uint32_t& statusBits, uint32_t& effectBits);

void chrSquashStep(Chr& chr);
void chrTurnToTrackedPoint(Chr& chr);

}  // namespace zimbrel::game
