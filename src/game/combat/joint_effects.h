// Effects that actions attach to a character: at its body with an offset or at
// a named joint, left where they started or following the character every
// frame (by position and facing, or by the joint's full matrix). Each action
// runner has 8 slots; ACT commands 26 to 30 fill and steer them and every
// runner reset (a new action or a stop) ends them.
#pragma once

#include <array>
#include <cstdint>

#include "alchemy/mat4.h"
#include "game/chr/joint_effect_slot.h"

namespace zimbrel::data {
struct ActCmnd;
}

namespace zimbrel::game {

struct Chr;
class ActRunner;

// Process-wide (a session member).
struct JointEffectsState {
    bool passDone = false;  // the game scene's per-tick pass has run once
};

// ACT commands 26 to 30 for the runner's character.
void chrJointEffectCommand(ActRunner& runner, const data::ActCmnd& command);
// Stops and frees every live slot (every runner reset).
void chrKillJointEffects(ActRunner& runner);
void chrUpdateJointEffects(Chr& chr);
// Once per tick after the animation: every character that shows joint effects.
void chrUpdateAllJointEffects();
bool chrJointEffectsPassDone();
// The joint's bone matrix times the world matrix; the world matrix for a joint out of range.
alchemy::Mat4 chrJointMatrix(Chr& chr, int32_t joint);
alchemy::Vec3 chrJointEffectPosition(Chr& chr, const JointEffectSlot& slot);

JointEffectsState& jointEffectsState();

}  // namespace zimbrel::game
