// The collision body of a character, world object or item entity: a sphere on
// the owner's position (centre raised by the radius) that moves each tick by a
// speed along the owner's heading plus extra velocity, falls when it has no
// ground, slides along the walls and floors of the active collision set, is
// pushed by other characters and reports what it touched as contact flags.
#pragma once

#include <array>
#include <cstdint>

#include "alchemy/vec3.h"
#include "game/floor/collision.h"

namespace zimbrel::game {

struct Phys {
    // Contact flags: the result of step().
    static constexpr uint32_t kContactWall = 0x1;     // a wall face or an object body ('O')
    static constexpr uint32_t kContactBody = 0x2;     // a character body, or the contact push moved it
    static constexpr uint32_t kContactLanded = 0x10;  // met a floor face while airborne
    static constexpr uint32_t kContactGround = 0x20;  // the ground probe snapped the body down
    // flags
    static constexpr uint32_t kAirborne = 0x1;
    static constexpr uint32_t kWallBelow = 0x2;  // set with kAirborne by the ground probe
    static constexpr uint32_t kGroundProbe = 0x10000;
    // Sweep modes: 1 leaves character bodies out, 7 includes them.
    static constexpr int kSweepNoCharacters = 1;
    static constexpr int kSweepAll = 7;
    static constexpr float kMaxFallSpeed = 100.0f;

    Phys() = default;
    Phys(const Phys&) = delete;  // motion points into the body itself
    Phys& operator=(const Phys&) = delete;

    CollisionMesh* mesh = nullptr;      // scratch: the mesh being tested
    alchemy::Vec3* position = nullptr;  // the owner's position (feet)
    alchemy::Vec3* motion = &velocity;
    float radius = 0.0f;
    alchemy::Vec3 centreOffset;
    alchemy::Vec3 sweepCentre;  // scratch
    alchemy::Vec3 direction;    // scratch: the unit motion
    alchemy::Vec3 reverseDirection;
    float motionLength = 0.0f;
    uint32_t flags = 0;
    float gravityScale = 1.0f;  // 0: floats, no fall and no ground probe
    float fallSpeed = 0.0f;
    uint32_t wallCount = 0;  // walls touched by the last slide
    std::array<const CollisionTriangle*, 4> walls{};
    uint32_t floorCount = 0;  // floor faces found under the body by the last ground probe
    std::array<const CollisionTriangle*, 4> floors{};
    CollShape* shape = nullptr;
    uint32_t probeTicks = 0;
    uint32_t lastResult = 0;
    alchemy::Vec3 velocity;
    alchemy::Vec3 extraVelocity;  // added to the heading velocity every tick
    alchemy::Vec3 knockVelocity;  // written by the knock-back, read by the reactions
    float speed = 0.0f;           // along the heading, units per tick
    float yaw = 0.0f;             // heading yaw offset, degrees
    float speedDecay = 0.0f;      // added to speed after each step
    const alchemy::Vec3* heading = nullptr;

    bool airborne() const { return (flags & kAirborne) != 0; }

    // One tick; returns the contact flags.
    uint32_t step();
    uint32_t move();
    uint32_t slide(const alchemy::Vec3& initialVelocity);
    uint32_t contactResponse(alchemy::Vec3& out, const alchemy::Vec3& initialVelocity);
    uint32_t groundProbe();
    void clearContacts();
    // Sweeps the sphere along *motion against the active set; the contacts go to collisionLastHits().
    bool sweep(int mode);
    // The swept-sphere test against one triangle of `mesh` (mesh-local); records a contact.
    void testTriangle(CollisionMesh& target, uint32_t face);
};

void physInit(Phys& phys, alchemy::Vec3* position, CollShape* shape, float radius);

}  // namespace zimbrel::game
