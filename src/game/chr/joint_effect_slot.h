// One of the 8 effect slots of an action runner: an effect that an action
// attached at the character's body with an offset or at a named joint, left
// where it started or following the character. Combat's joint effects fill and
// steer the slots (ACT commands 26 to 30); every runner reset ends them.
#pragma once

#include <array>
#include <cstdint>

namespace zimbrel::game {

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

}  // namespace zimbrel::game
