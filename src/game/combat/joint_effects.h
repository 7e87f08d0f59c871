// Effects that actions attach to a character: at its body with an offset or at
// a named joint, left where they started or following the character every
// frame (by position and facing, or by the joint's full matrix). Each action
// runner has 8 slots; ACT commands 26 to 30 fill and steer them and every
// runner reset (a new action or a stop) ends them.
#pragma once

#include <array>
#include <cstdint>

#include "alchemy/mat4.h"

namespace zimbrel::data {
struct ActCmnd;
}

namespace zimbrel::game {

struct Chr;
class ActRunner;

// One of a runner's 8 effect slots.
struct JointEffectSlot {
    static constexpr uint32_t kFollow = 1u << 0;       // moved every frame
    static constexpr uint32_t kAtJoint = 1u << 1;      // placed at the joint
    static constexpr uint32_t kJointMatrix = 1u << 3;  // follows the joint's full matrix

    int32_t effectId = -1;            // live effect instance id, -1 free
    int32_t joint = -1;               // bone index in the main skeleton, -1 none
    std::array<float, 3> offset{};    // in the character's axes (right, up, forward), scaled as its world matrix
    std::array<float, 3> rotation{};  // degrees; only y, a yaw added to the character's facing
    uint32_t flags = 0;
};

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
