/*
 * Moves a sphere body through the active collision set, one tick at a time. A tick turns speed and
 * heading into a velocity, adds the fall, slides that motion along whatever it meets and then
 * looks for ground underneath. The slide alternates sweeps with a contact response that bends the
 * remaining motion, and the ground probe sets the airborne state that the next tick's fall depends
 * on. Each sweep reads its path through the motion pointer and leaves its contacts in one shared
 * hit record, so results must be read before the next sweep. A body must be initialised before its
 * first tick.
 */
#include "game/floor/phys.h"
#include "alchemy/portable_math.h"

#include <algorithm>
#include <cmath>

namespace zimbrel::game {

namespace {

using alchemy::Vec3;

constexpr float kPhysPi = 3.1415927f;
constexpr float kGravity = 3.0f;
constexpr float kMinStep = 0.01f;
constexpr int kStallLimit = 5;

bool isZero(const Vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

Vec3 flatNormal(const Vec3& n) {
    Vec3 flat{n.x, 0.0f, n.z};
    alchemy::vec3Normalize(flat);
    return flat;
}

// Bodies far from the player probe the ground less often.
bool groundProbeDue(const CollisionSet* set, const Vec3& position, uint32_t ticks) {
    // Without a player position every tick probes. Otherwise a body 3000 units away waits until
    // its eighth tick, and one beyond 6000 until its thirty-second.
    if (set == nullptr || set->playerPosition == nullptr) return true;
    const float d = alchemy::vec3Length(*set->playerPosition - position);
    return d == 0.0f || d < 1000.0f || (ticks >= 2 && d < 2000.0f) || (ticks >= 8 && d < 4000.0f) ||
           (ticks >= 16 && d < 6000.0f) || ticks > 31;
}

}  // namespace

void physInit(Phys& phys, Vec3* position, CollShape* shape, float radius) {
    phys.mesh = nullptr;
    phys.position = position;
    phys.motion = &phys.velocity;
    phys.radius = radius;
    phys.centreOffset = {0.0f, radius, 0.0f};
    phys.sweepCentre = phys.direction = phys.reverseDirection = {};
    phys.motionLength = 0.0f;
    phys.flags = 0;
    phys.gravityScale = 1.0f;
    phys.fallSpeed = 0.0f;
    phys.clearContacts();
    phys.shape = shape;
    phys.probeTicks = 0;
    phys.lastResult = 0;
    phys.velocity = phys.extraVelocity = phys.knockVelocity = {};
    phys.speed = phys.yaw = phys.speedDecay = 0.0f;
    phys.heading = nullptr;
}

// Runs at the start of each move, so both lists describe one tick; the floor list stays empty on
// ticks without a ground probe.
void Phys::clearContacts() {
    wallCount = 0;
    floorCount = 0;
    walls.fill(nullptr);
    floors.fill(nullptr);
}

uint32_t Phys::step() {
    Vec3 v;
    if (speed != 0.0f && heading != nullptr) {
        const float a = yaw * kPhysPi / 180.0f;
        const float s = alchemy::portableSin(a);
        const float c = alchemy::portableCos(a);
        const Vec3& h = *heading;
        // Rotates the heading about the vertical axis: a yaw of 90 turns a heading of +z into +x.
        // The y part is only scaled.
        v = {(h.z * s + h.x * c) * speed, speed * h.y, (h.z * c - h.x * s) * speed};
    }
    velocity = v + extraVelocity;
    lastResult = move();
    if (speedDecay != 0.0f) {
        speed += speedDecay;
        // A negative decay brakes to a stop and then clears itself: speed 1.0 with decay -0.3
        // gives 0.7, 0.4, 0.1, then 0.
        if (speed < 0.0f) speed = speedDecay = 0.0f;
    }
    return lastResult;
}

uint32_t Phys::move() {
    if (position == nullptr) return 0;
    clearContacts();
    const Vec3 kept = velocity;
    uint32_t result = 0;
    if (airborne()) {
        // At scale 1 the fall gains 3 units a tick and reaches the cap of 100 on the 34th tick.
        fallSpeed = std::min(fallSpeed + kGravity * gravityScale, kMaxFallSpeed);
        velocity.y -= fallSpeed;
    }
    if (!isZero(velocity)) result = slide(velocity);
    const CollisionSet* set = collisionActiveSet();
    if (set != nullptr && set->contactPush && set->contactPush(*this)) result |= slide(velocity) | kContactBody;
    // Tested after the slide, so a body that landed in this tick can already be probed and set
    // down on its floor.
    if (!airborne() && gravityScale != 0.0f) {
        ++probeTicks;
        if (groundProbeDue(set, *position, probeTicks)) {
            result |= groundProbe();
            probeTicks = 0;
        }
    }
    velocity = kept;
    return result;
}

uint32_t Phys::slide(const Vec3& initialVelocity) {
    // The copy is needed because move passes velocity itself, which the loop overwrites through
    // motion.
    const Vec3 initial = initialVelocity;
    motion = &velocity;
    float remaining = alchemy::vec3Length(*motion);
    if (!sweep(kSweepAll)) {
        *position = *position + *motion;
        return 0;
    }
    uint32_t result = 0;
    int stall = kStallLimit;
    const CollisionHits& hits = collisionLastHits();
    for (;;) {
        const float g = hits.nearest;
        if (g > kMinStep) {
            *position = *position + direction * g;
            remaining -= g;
            if (remaining < kMinStep) break;
        } else {
            // Contacts closer than kMinStep make no progress. The fifth one in a slide ends it, so
            // a tight corner cannot loop forever.
            if (stall == 1) break;
            --stall;
        }
        result |= contactResponse(*motion, initial);
        if (result & kContactLanded) {
            flags &= ~(kAirborne | kWallBelow);
            fallSpeed = 0.0f;
            break;
        }
        *motion = *motion * remaining;
        if (!sweep(kSweepAll)) {
            *position = *position + *motion;
            break;
        }
    }
    return result;
}

uint32_t Phys::contactResponse(Vec3& out, const Vec3& initialVelocity) {
    uint32_t result = 0;
    out = direction;
    const CollisionHits& hits = collisionLastHits();
    for (uint32_t i = 0; i < hits.count; ++i) {
        const CollisionContact& c = hits[i];
        if (c.mesh == nullptr) {
            result |= c.tagLetter == 'O' ? kContactWall : kContactBody;
            vec3SlideAlongPlane(out, out, c.point);
            continue;
        }
        const CollisionTriangle& tri = c.mesh->triangles[static_cast<size_t>(c.face)];
        const Vec3& n = tri.normal;
        if (tri.type == 'W') {
            if (wallCount < walls.size()) walls[wallCount++] = &tri;
            result |= kContactWall;
            if (n.y == 0.0f) {
                vec3SlideAlongPlane(out, out, n);
            } else if (out.y >= 0.0f) {
                // Moving level or upward, a leaning wall is treated as vertical, so walking into
                // it does not carry the body up the slope.
                vec3SlideAlongPlane(out, out, flatNormal(n));
            } else if (n.y >= kFloorNormalMinY) {
                // A sloped wall met on the way down is a landing while the body falls freely.
                result |= (airborne() && !(flags & kWallBelow)) ? (kContactLanded | kContactWall) : kContactWall;
                vec3SlideAlongPlane(out, out, n);
            } else {
                vec3SlideAlongPlane(out, out, n);
                // Falling onto a steep or overhanging wall, the body is steered halfway towards
                // the normal, away from the face.
                out = (out + n) * 0.5f;
                alchemy::vec3Normalize(out);
            }
        } else if (tri.type == 'F' && airborne()) {
            result |= kContactLanded;
            vec3SlideAlongPlane(out, out, n);
        } else {
            vec3SlideAlongPlane(out, out, n);
        }
    }
    // Never slide back against the original motion: a start of (1,0,0) bent to (-0.2,0,0.9) has a
    // dot product of -0.2 and stops.
    if (vec3Dot(initialVelocity, out) < 0.0f) out = {};
    return result;
}

uint32_t Phys::groundProbe() {
    *motion = {0.0f, -radius, 0.0f};
    flags |= kGroundProbe;
    const bool hit = sweep(kSweepNoCharacters);
    flags &= ~kGroundProbe;
    if (!hit) {
        fallSpeed = 0.0f;
        flags |= kAirborne;
        return 0;
    }
    const CollisionHits& hits = collisionLastHits();
    bool standing = false;
    bool wallNoted = false;
    const CollisionTriangle* edgeWall = nullptr;
    for (uint32_t i = 0; i < hits.count; ++i) {
        const CollisionContact& c = hits[i];
        if (c.mesh == nullptr) continue;
        const CollisionTriangle& tri = c.mesh->triangles[static_cast<size_t>(c.face)];
        if (tri.type == 'F') {
            if (floorCount < floors.size()) floors[floorCount++] = &tri;
            // A contact on an edge shared with a wall face does not count as standing; one other
            // floor contact is enough to stand.
            const int32_t across = c.edge >= 0 ? tri.edges[static_cast<size_t>(c.edge)].neighbour : -1;
            if (across >= 0 && c.mesh->triangles[static_cast<size_t>(across)].type == 'W')
                edgeWall = &c.mesh->triangles[static_cast<size_t>(across)];
            else
                standing = true;
        } else if (tri.type == 'W') {
            wallNoted = true;
        }
    }
    if (!standing) {
        if (wallNoted) {
            // Only walls are below, so the body falls, and kWallBelow stops contactResponse from
            // taking a sloped wall for a landing.
            flags |= kAirborne | kWallBelow;
            fallSpeed = 0.0f;
        }
        if (edgeWall != nullptr) {
            // On the rim of a floor against a wall: step off the rim instead of standing on it.
            *motion = flatNormal(edgeWall->normal) * (radius / 2.0f);
            if (!sweep(kSweepAll)) *position = *position + *motion;
            return 0;
        }
    }
    position->y -= hits.nearest;
    return kContactGround;
}

}  // namespace zimbrel::game
