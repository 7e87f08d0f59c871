// The ACT command executor and the effects bound to joints. For now the least:
// the executor hands every command to the extended commands and to ThrowItm,
// joint-effect slots are kept but start nothing, and the per-update helpers do
// nothing; the combat, world and flag commands come with the behaviour issue.
#pragma once

#include <cstdint>

namespace zimbrel::data {
struct ActCmnd;
}

namespace zimbrel::game {

struct Chr;
class ActRunner;

// One of a runner's 8 effect slots.
struct JointEffectSlot {
    int32_t effect = -1;  // effect instance id, -1 free
    int32_t joint = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float angle = 0.0f;
    uint32_t mode = 0;
    int32_t reserved[2] = {0, 0};
};

void actRunCommand(Chr& chr, ActRunner& runner, const data::ActCmnd& command);
bool actRunThrowItm(Chr& chr, ActRunner& runner, const data::ActCmnd& command);

void chrJointEffectCommand(ActRunner& runner, const data::ActCmnd& command);
void chrKillJointEffects(ActRunner& runner);
void chrUpdateJointEffects(Chr& chr);
bool chrJointEffectsPassDone();
void chrUpdateAllJointEffects();
void chrSquashStep(Chr& chr);
void chrTurnToTrackedPoint(Chr& chr);

}  // namespace zimbrel::game
