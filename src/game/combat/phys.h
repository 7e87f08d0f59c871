// A character's collision and movement body. For now the least the character
// code needs: the body moves its position by its external push and by its
// speed along its heading, asks the contact-push hook, and keeps the contact
// and floor-code fields that collision queries will fill; floor collision,
// gravity and ray casts come with the collision issue.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "alchemy/vec3.h"

namespace zimbrel::game {

// One contact: the touched surface's four-character code and its direction.
struct PhysContact {
    std::array<char, 4> code{};
    alchemy::Vec3 direction;
};

struct PhysContactList {
    static constexpr int kMax = 8;
    int32_t count = 0;
    std::array<PhysContact, kMax> entries{};
};

struct Phys {
    // Result bits of step().
    static constexpr uint32_t kResultContact = 1u << 0;  // a contact in the first list

    alchemy::Vec3* position = nullptr;
    void* owner = nullptr;                   // the owner's collider entry
    const alchemy::Vec3* heading = nullptr;  // forward axis of the owner
    float radius = 0.0f;
    float gravity = 1.0f;
    float speed = 0.0f;
    float yaw = 0.0f;  // degrees, relative to the heading
    float acceleration = 0.0f;
    alchemy::Vec3 push;         // external velocity, added every step
    alchemy::Vec3 reaction;     // written by the knock-back code
    alchemy::Vec3 contactPush;  // written by the contact-push hook
    PhysContactList contacts;   // first list: walls and floors met while moving
    PhysContactList surfaces;   // second list: surfaces stood on
    std::array<std::array<char, 4>, 4> floorCodes{};
    int32_t floorCodeCount = 0;
    int32_t floorContacts = 0;
    uint32_t stateFlags = 0;  // bit 0 falling
    float fallSpeed = 0.0f;
    uint32_t lastResult = 0;  // result bits of the last step

    uint32_t step();
};

void physInit(Phys& body, alchemy::Vec3* position, void* owner, float radius);

// The push hook that moving bodies ask (installed by the floor loading).
using PhysPushHook = std::function<bool(Phys&)>;
void physSetPushHook(PhysPushHook hook);

}  // namespace zimbrel::game
