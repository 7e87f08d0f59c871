/*
 * Advances a body by one step: the push moves it on all three axes, speed moves it horizontally
 * along the yawed heading, and a hook held by the game session may report a contact push that is
 * added on x and z.
 */
#include "game/combat/phys.h"

#include <cmath>

#include "alchemy/table_trig.h"
#include "game/shell/game_session.h"

namespace zimbrel::game {

void physInit(Phys& body, alchemy::Vec3* position, void* owner, float radius) {
    body.position = position;
    body.owner = owner;
    body.radius = radius;
}

void physSetPushHook(PhysPushHook hook) { gameSession().physPush = std::move(hook); }

uint32_t Phys::step() {
    lastResult = 0;
    if (position == nullptr) return 0;
    position->x += push.x;
    position->y += push.y;
    position->z += push.z;
    if (speed != 0.0f && heading != nullptr) {
        // The motion's direction: the heading turned about the vertical by the yaw.
        const float a = yaw * 3.14159265f / 180.0f;
        // With heading (0, 0, 1) and yaw 90, c is 0 and s is 1, so dx is 1 and dz is 0.
        // Acceleration is added after the move, so it first shows in the next step.
        const float c = std::cos(a);
        const float s = std::sin(a);
        const float dx = heading->x * c + heading->z * s;
        const float dz = heading->z * c - heading->x * s;
        position->x += dx * speed;
        position->z += dz * speed;
        speed += acceleration;
        if (speed < 0.0f) speed = 0.0f;
    }
    const PhysPushHook& hook = gameSession().physPush;
    if (hook && hook(*this)) {
        position->x += contactPush.x;
        position->z += contactPush.z;
    }
    if (contacts.count > 0) lastResult |= kResultContact;
    return lastResult;
}

}  // namespace zimbrel::game
