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
        only(faces);
    }
    // A set of these faces alone.
    void only(const std::vector<ClsTriangleDesc>& faces) {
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

    // Any velocity but zero moves the body, one unit along a single axis too.
    for (const Vec3& unit : {Vec3{1.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f}, Vec3{0.0f, 0.0f, 1.0f}}) {
        const Vec3 from = position;
        body.extraVelocity = unit;
        body.step();
        EXPECT_EQ(position, from + unit) << unit.x << " " << unit.y << " " << unit.z;
    }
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
    EXPECT_EQ(body.wallCount, 4u);  // the first hit and four at distance 0 before the stall ends it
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
    uint8_t active = 1;
    uint8_t excluded = 0;
    collisionActiveSet()->characterBodies = [&](std::vector<CollBody>& out) {
        out.push_back({nullptr, &other, &otherAt, &right, &forward, 'C', active, excluded, pushable, nullptr, 0, 0});
    };
    position = {0.0f, 0.0f, 100.0f};
    body.speed = 100.0f;
    EXPECT_EQ(body.step() & Phys::kContactBody, Phys::kContactBody);
    EXPECT_NEAR(position.z, 140.0f, 1e-3f);
    pushable = 0;
    position = {0.0f, 0.0f, 100.0f};
    EXPECT_EQ(body.step(), 0u);
    EXPECT_NEAR(position.z, 200.0f, 1e-3f);
    pushable = 1;
    // An inactive or excluded character, or one whose shape has radius 0, is passed through too.
    const struct {
        const char* what;
        uint8_t active, excluded;
        float radius;
    } passed[] = {{"inactive", 0, 0, 30.0f}, {"excluded", 1, 1, 30.0f}, {"radius 0", 1, 0, 0.0f}};
    for (const auto& c : passed) {
        active = c.active;
        excluded = c.excluded;
        otherShape.radius = c.radius;
        position = {0.0f, 0.0f, 100.0f};
        EXPECT_EQ(body.step(), 0u) << c.what;
        EXPECT_NEAR(position.z, 200.0f, 1e-3f) << c.what;
    }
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

// A wall turns the motion by its slope: a vertical one (normal y exactly 0) along
// itself; a sloped one met level or rising along its flat normal; met falling, along
// itself, a landing while airborne with no wall below; a steep one (normal y below
// sin 1 degree) met falling, halfway toward its normal. A floor face lands only an
// airborne body. A motion turned against the initial velocity stops.
TEST_F(Bodies, AWallContactTurnsTheMotionByItsSlope) {
    const float h = std::sqrt(0.5f);
    // A wall at x = 100 facing -x, and a slope rising from x = 100 with normal (-0.6, 0.8, 0).
    const std::vector<ClsTriangleDesc> vertical = wallAtX(100.0f, -1000.0f, 1000.0f, -1000.0f, 1000.0f, false);
    const std::vector<ClsTriangleDesc> slope{{{{{100, 0, -1000}, {100, 0, 1000}, {500, 300, 0}}}, 'W', ""}};
    const std::vector<ClsTriangleDesc> floorSlope{{{{{100, 0, -1000}, {100, 0, 1000}, {500, 300, 0}}}, 'F', ""}};
    // x = 100 + y / 100: normal (-0.99995, 0.0099995, 0).
    const std::vector<ClsTriangleDesc> steep{{{{{90, -1000, -1000}, {110, 1000, 1000}, {110, 1000, -1000}}}, 'W', ""}};
    const Vec3 level{1, 0, 0};
    // clang-format off
    const struct {
        const char* what; const std::vector<ClsTriangleDesc>* faces; Vec3 d; uint32_t flags; Vec3 out; uint32_t result;
        Vec3 initial;
    } cases[] = {
        {"vertical, falling",        &vertical, {h, -h, 0},      0, {0, -1, 0},      Phys::kContactWall, {h, -h, 0}},
        {"vertical, falling, initial level", &vertical, {h, -h, 0}, 0, {0, -1, 0},   Phys::kContactWall, level},
        {"vertical, level",          &vertical, {h, 0, h},       0, {0, 0, 1},       Phys::kContactWall, {h, 0, h}},
        {"sloped, level",            &slope,    {h, 0, h},       0, {0, 0, 1},       Phys::kContactWall, {h, 0, h}},
        {"sloped, rising",           &slope,    {0.8f, 0.6f, 0}, 0, {0, 1, 0},       Phys::kContactWall, level},
        {"sloped, falling",          &slope,    {h, -h, 0},      0, {0.8f, 0.6f, 0}, Phys::kContactWall, level},
        {"sloped, falling airborne", &slope,    {h, -h, 0},      Phys::kAirborne, {0.8f, 0.6f, 0},
         Phys::kContactLanded | Phys::kContactWall, level},
        {"sloped, airborne on a wall below", &slope, {h, -h, 0}, Phys::kAirborne | Phys::kWallBelow, {0.8f, 0.6f, 0},
         Phys::kContactWall, level},
        {"steep, falling",           &steep,    {h, -h, 0},      0, {0, 0, 0},       Phys::kContactWall, {h, -h, 0}},
        {"a sloped floor, walking",  &floorSlope, level,         0, {0.8f, 0.6f, 0}, 0, level},
        {"a sloped floor, airborne", &floorSlope, level,         Phys::kAirborne, {0.8f, 0.6f, 0},
         Phys::kContactLanded, level},
    };
    // clang-format on
    for (const auto& c : cases) {
        only(*c.faces);
        ASSERT_TRUE(collisionRayCast({0.0f, 50.0f, 0.0f}, {400.0f, 0.0f, 0.0f}, 10.0f, nullptr)) << c.what;
        ASSERT_EQ(collisionLastHits().count, 1u) << c.what;
        body.flags = c.flags;
        body.direction = c.d;
        Vec3 out;
        EXPECT_EQ(body.contactResponse(out, c.initial), c.result) << c.what;
        EXPECT_NEAR(out.x, c.out.x, 1e-4f) << c.what;
        EXPECT_NEAR(out.y, c.out.y, 1e-4f) << c.what;
        EXPECT_NEAR(out.z, c.out.z, 1e-4f) << c.what;
    }
}

// The ground probe: a body whose probe meets a floor only on its edge next to a wall
// (the rim of a ledge) steps half its radius off along the wall's flat normal and is
// not snapped; one over the floor snaps onto it; one over a sloped wall alone snaps
// and becomes airborne on a wall below. At most four floor faces are noted.
TEST_F(Bodies, TheGroundProbeStepsOffALedgesRim) {
    std::vector<ClsTriangleDesc> ledge = floorSquare(-1000.0f, -1000.0f, 100.0f, 1000.0f, 0.0f);
    const std::vector<ClsTriangleDesc> cliff = wallAtX(100.0f, -1000.0f, 1000.0f, -300.0f, 0.0f, true);
    std::vector<ClsTriangleDesc> cliffFirst = cliff;  // the wall is the mesh's first face
    cliffFirst.insert(cliffFirst.end(), ledge.begin(), ledge.end());
    ledge.insert(ledge.end(), cliff.begin(), cliff.end());
    const std::vector<ClsTriangleDesc> slope{{{{{100, 0, -1000}, {100, 0, 1000}, {500, 300, 0}}}, 'W', ""}};
    std::vector<ClsTriangleDesc> floorThenSlope = floorSquare(-1000.0f, -1000.0f, 100.0f, 1000.0f, 0.0f);
    floorThenSlope.push_back(slope[0]);
    std::vector<ClsTriangleDesc> fan;  // six floor faces around the origin
    for (int i = 0; i < 6; ++i) {
        const float a = static_cast<float>(i) * 3.1415927f / 3.0f, b = a + 3.1415927f / 3.0f;
        fan.push_back(
            {{{{0, 0, 0}, {500 * std::sin(a), 0, 500 * std::cos(a)}, {500 * std::sin(b), 0, 500 * std::cos(b)}}},
             'F',
             ""});
    }
    // clang-format off
    const struct {
        const char* what; const std::vector<ClsTriangleDesc>* faces; Vec3 at; uint32_t result; Vec3 after;
        uint32_t flags; uint32_t floors;
    } cases[] = {
        {"on the rim",            &ledge,      {105, 5, 0},   0,                     {110, 5, 0},      0, 1},
        {"on the rim, wall first", &cliffFirst, {105, 5, 0},  0,                     {110, 5, 0},      0, 1},
        {"over the floor",        &ledge,      {95, 5, 0},    Phys::kContactGround, {95, 0, 0},       0, 1},
        {"over a slope",          &slope,      {300, 155, 0}, Phys::kContactGround, {300, 152.5f, 0},
         Phys::kAirborne | Phys::kWallBelow, 0},
        {"over nothing",          &ledge,      {500, 5, 0},   0,                     {500, 5, 0},      Phys::kAirborne, 0},
        {"over a floor and a slope, as near", &floorThenSlope, {96.66667f, 5, 0}, Phys::kContactGround,
         {96.66667f, 0, 0}, 0, 1},
        {"over six faces",        &fan,        {0, 5, 0},     Phys::kContactGround, {0, 0, 0},        0, 4},
    };
    // clang-format on
    for (const auto& c : cases) {
        only(*c.faces);
        position = c.at;
        body.flags = 0;
        body.fallSpeed = 7.0f;
        body.clearContacts();
        EXPECT_EQ(body.groundProbe(), c.result) << c.what;
        EXPECT_NEAR(position.x, c.after.x, 1e-3f) << c.what;
        EXPECT_NEAR(position.y, c.after.y, 1e-3f) << c.what;
        EXPECT_NEAR(position.z, c.after.z, 1e-3f) << c.what;
        EXPECT_EQ(body.flags, c.flags) << c.what;
        EXPECT_EQ(body.floorCount, c.floors) << c.what;
        EXPECT_EQ(body.fallSpeed, c.flags != 0 ? 0.0f : 7.0f) << c.what;
    }
}

}  // namespace
