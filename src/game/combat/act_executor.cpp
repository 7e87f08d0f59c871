#include "game/combat/act_executor.h"

#include "game/chr/act_extra.h"
#include "game/chr/act_runner.h"

namespace zimbrel::game {

void actRunCommand(Chr& chr, ActRunner& runner, const data::ActCmnd& command) {
    if (actExtraCommand(chr, runner, command)) return;
    actRunThrowItm(chr, runner, command);
}

bool actRunThrowItm(Chr&, ActRunner&, const data::ActCmnd&) { return false; }

void chrJointEffectCommand(ActRunner&, const data::ActCmnd&) {}

void chrKillJointEffects(ActRunner& runner) {
    for (JointEffectSlot& slot : runner.jointEffects) slot.effect = -1;
}

void chrUpdateJointEffects(Chr&) {}
bool chrJointEffectsPassDone() { return false; }
void chrUpdateAllJointEffects() {}
void chrSquashStep(Chr&) {}
void chrTurnToTrackedPoint(Chr&) {}

}  // namespace zimbrel::game
