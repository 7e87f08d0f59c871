// Bodies: heading motion and speed decay, falling and landing, the ground
// probe, sliding along walls and the stop after repeated zero-distance hits.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "fixtures/collision_meshes.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/floor/collision.h"
#include "game/floor/phys.h"

using namespace zimbrel::game;
using namespace zimbrel::test;
using zimbrel::alchemy::Vec3;

namespace {

class Bodies : public testing::Test {
protected:
    Bodies() {
        gameSessionReset();
        physInit(body, &position, nullptr, 10.0f);
        body.heading = &heading;
    }
    ~Bodies() override { gameSessionReset(); }

    void floorAndWalls(std::vector<ClsTriangleDesc> extra = {}) {
        std::vector<ClsTriangleDesc> faces = floorSquare(-1000.0f, -1000.0f, 1000.0f, 1000.0f, 0.0f);
        faces.insert(faces.end(), extra.begin(), extra.end());
        auto mesh = std::make_shared<CollisionMesh>();
        collisionBuildSet(*mesh, clsFromTriangles(faces));
        auto set = std::make_shared<CollisionSet>();
        set->instances.push_back({mesh, {}});
        collisionSetActive(set);
    }

    Vec3 position;
    Vec3 heading{0.0f, 0.0f, 1.0f};
    Phys body;
};

TEST_F(Bodies, HeadingSpeedYawAndDecay) {
    body.gravityScale = 0.0f;
    body.speed = 10.0f;
    body.yaw = 90.0f;
    body.speedDecay = -3.0f;
    body.extraVelocity = {0.0f, 0.0f, 1.0f};
    const float speeds[] = {7.0f, 4.0f, 1.0f, 0.0f};
    float x = 0.0f;
    for (float expected : speeds) {
        x += body.speed;
        body.step();
        EXPECT_EQ(body.speed, expected);
        EXPECT_NEAR(position.x, x, 1e-4f);  // yaw 90 turns the heading +z to +x
    }
    EXPECT_EQ(body.speedDecay, 0.0f);  // both reset when the speed went below 0
    EXPECT_NEAR(position.z, 4.0f, 1e-4f);
    EXPECT_NEAR(body.velocity.z, 1.0f, 1e-6f);  // the velocity of the step, kept through the sweep
}

TEST_F(Bodies, WalkingOffALedgeFallsThreeSixNineAndLands) {
    floorAndWalls();
    position = {100.0f, 200.0f, -300.0f};
    body.step();  // the probe finds nothing: airborne, fall speed 0
    EXPECT_TRUE(body.airborne());
    EXPECT_EQ(position.y, 200.0f);
    const float heights[] = {197.0f, 191.0f, 182.0f, 170.0f};
    for (float h : heights) {
        EXPECT_EQ(body.step(), 0u);
        EXPECT_EQ(position.y, h);
    }
    uint32_t result = 0;
    for (int i = 0; i < 20 && body.airborne(); ++i) result = body.step();
    EXPECT_FALSE(body.airborne());
    EXPECT_EQ(result, Phys::kContactLanded | Phys::kContactGround);  // landed, then snapped by the probe
    EXPECT_EQ(body.fallSpeed, 0.0f);
    EXPECT_NEAR(position.y, 0.0f, 1e-3f);
    // Standing: the probe snaps it onto the floor and notes the face.
    EXPECT_EQ(body.step() & Phys::kContactGround, Phys::kContactGround);
    EXPECT_EQ(body.floorCount, 1u);
}

TEST_F(Bodies, FallSpeedStopsAtAHundredAndGravityScaleZeroFloats) {
    body.step();
    for (int i = 0; i < 40; ++i) body.step();
    EXPECT_EQ(body.fallSpeed, 100.0f);

    Vec3 other{0.0f, 50.0f, 0.0f};
    Phys floating;
    physInit(floating, &other, nullptr, 10.0f);
    floating.gravityScale = 0.0f;
    for (int i = 0; i < 5; ++i) floating.step();
    EXPECT_FALSE(floating.airborne());
    EXPECT_EQ(other.y, 50.0f);
}

TEST_F(Bodies, WallsStopStraightMotionAndSlideSlantedMotion) {
    floorAndWalls(wallAtX(100.0f, -1000.0f, 1000.0f, 0.0f, 300.0f, false));
    heading = {1.0f, 0.0f, 0.0f};
    body.speed = 100.0f;
    position = {50.0f, 0.0f, 0.0f};
    const uint32_t result = body.step();
    EXPECT_EQ(result & Phys::kContactWall, Phys::kContactWall);
    EXPECT_NEAR(position.x, 90.0f, 1e-3f);
    EXPECT_NEAR(position.z, 0.0f, 1e-3f);
    EXPECT_GE(body.wallCount, 1u);  // each renewed contact notes the wall again, up to 4
    EXPECT_EQ(body.walls[0]->type, 'W');

    position = {50.0f, 0.0f, 0.0f};
    heading = {std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)};
    body.step();
    EXPECT_NEAR(position.x, 90.0f, 1e-3f);
    EXPECT_NEAR(position.z, 40.0f + (100.0f - 40.0f * std::sqrt(2.0f)), 1e-2f);
}

TEST_F(Bodies, RepeatedHitsAtDistanceZeroEndTheSlide) {
    // Pressed into a corner: every sweep hits at 0, so the body stays where it is.
    std::vector<ClsTriangleDesc> walls = wallAtX(100.0f, -1000.0f, 1000.0f, 0.0f, 300.0f, false);
    std::vector<ClsTriangleDesc> back = wallAtX(-100.0f, -1000.0f, 1000.0f, 0.0f, 300.0f, false);
    for (ClsTriangleDesc& t : back)
        for (zimbrel::data::ClsVec3& c : t.corners) std::swap(c.x, c.z);  // mirrored: at z = -100, facing +z
    walls.insert(walls.end(), back.begin(), back.end());
    floorAndWalls(walls);
    position = {90.0f, 0.0f, -90.0f};
    heading = {std::sqrt(0.5f), 0.0f, -std::sqrt(0.5f)};
    body.speed = 50.0f;
    body.step();
    EXPECT_NEAR(position.x, 90.0f, 1e-3f);
    EXPECT_NEAR(position.z, -90.0f, 1e-3f);
}

// A body with a shape of its own meets the characters in its way: one that is
// active and pushable stops it at the touch (radius 30 each, so 60 before its
// axis); one that is not pushable lets it pass.
TEST_F(Bodies, ACharacterInTheWayStopsABodyWithAShape) {
    floorAndWalls();
    Chr walker;
    CollShape own{&walker, 30.0f, 0.0f, -1.0f, -1.0f, 200.0f};
    physInit(body, &position, &own, 30.0f);
    body.heading = &heading;
    body.gravityScale = 0.0f;
    Vec3 otherAt{0.0f, 0.0f, 200.0f};
    CollShape otherShape{nullptr, 30.0f, 0.0f, -1.0f, -1.0f, 200.0f};
    Phys other;
    physInit(other, &otherAt, &otherShape, 30.0f);
    const Vec3 right{1, 0, 0}, forward{0, 0, 1};
    uint8_t pushable = 1;
    collisionActiveSet()->characterBodies = [&](std::vector<CollBody>& out) {
        out.push_back({nullptr, &other, &otherAt, &right, &forward, 'C', 1, 0, pushable, nullptr, 0, 0});
    };
    position = {0.0f, 0.0f, 100.0f};
    body.speed = 100.0f;
    EXPECT_EQ(body.step() & Phys::kContactBody, Phys::kContactBody);
    EXPECT_NEAR(position.z, 140.0f, 1e-3f);
    pushable = 0;
    position = {0.0f, 0.0f, 100.0f};
    EXPECT_EQ(body.step(), 0u);
    EXPECT_NEAR(position.z, 200.0f, 1e-3f);
}

// The ground probe of a body far from the player runs every tick within 1000, every
// 2nd tick within 2000, every 8th within 4000, every 16th within 6000, else every 32nd:
// a body off the floor finds out on that tick. Gravity scale 2 falls by 6, 12, 18.
TEST_F(Bodies, FarBodiesProbeTheGroundLessOftenAndGravityScales) {
    floorAndWalls();
    // clang-format off
    const struct { float distance; int ticks; } cases[] = {
        {0.0f, 1}, {999.0f, 1}, {1000.0f, 2}, {1999.0f, 2}, {2000.0f, 8}, {3999.0f, 8},
        {4000.0f, 16}, {5999.0f, 16}, {6000.0f, 32}, {9000.0f, 32},
    };
    // clang-format on
    Vec3 player;
    collisionActiveSet()->playerPosition = &player;
    for (const auto& c : cases) {
        Vec3 at{5000.0f, 200.0f, 0.0f};
        Phys far;
        physInit(far, &at, nullptr, 10.0f);
        player = {5000.0f + c.distance, 200.0f, 0.0f};
        int ticks = 0;
        while (!far.airborne() && ticks < 40) {
            far.step();
            ++ticks;
        }
        EXPECT_EQ(ticks, c.ticks) << c.distance;
    }
    collisionActiveSet()->playerPosition = nullptr;
    position = {5000.0f, 200.0f, 0.0f};
    body.gravityScale = 2.0f;
    body.step();
    for (float h : {194.0f, 182.0f, 164.0f}) {
        body.step();
        EXPECT_EQ(position.y, h);
    }
}

}  // namespace
