// Floor collision: meshes built from CLS files, ray casts and sphere sweeps
// against triangles and bodies, and the rules that keep or drop contacts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "fixtures/collision_meshes.h"
#include "game/app/session_control.h"
#include "game/floor/collision.h"
#include "game/floor/phys.h"

using namespace zimbrel::game;
using namespace zimbrel::test;
using zimbrel::alchemy::Vec3;

namespace {

std::shared_ptr<CollisionMesh> meshOf(const std::vector<ClsTriangleDesc>& triangles) {
    auto mesh = std::make_shared<CollisionMesh>();
    collisionBuildSet(*mesh, clsFromTriangles(triangles));
    return mesh;
}

class Collision : public testing::Test {
protected:
    Collision() {
        gameSessionReset();
        set = std::make_shared<CollisionSet>();
        collisionSetActive(set);
    }
    ~Collision() override { gameSessionReset(); }

    void place(const std::vector<ClsTriangleDesc>& triangles, Vec3 at = {}) {
        set->instances.push_back({meshOf(triangles), at});
    }

    // The distance of a ray cast, or -1 for no hit.
    static float ray(Vec3 start, Vec3 vector, float radius) {
        float distance = -1.0f;
        return collisionRayCast(start, vector, radius, &distance) ? distance : -1.0f;
    }

    std::shared_ptr<CollisionSet> set;
};

TEST_F(Collision, RayDistancesAgainstAFloorAndAWall) {
    place(floorSquare(0.0f, 0.0f, 400.0f, 400.0f, 0.0f));
    place(wallAtX(300.0f, 0.0f, 400.0f, 0.0f, 200.0f, false));
    place(floorSquare(1000.0f, 0.0f, 1400.0f, 400.0f, 50.0f));                   // raised, its corner at (1000, 50, 0)
    place({{{{{1000, 50, 600}, {1000, 250, 600}, {1400, 50, 600}}}, 'W', ""}});  // facing -z
    // Off both edges by this much, a sphere of radius 10 grazes the corner: 10^2 - 2 x 7.0622^2 = 0.25.
    constexpr float kGraze = 7.0622f;
    struct Case {
        Vec3 start, vector;
        float radius, distance;
    };
    // clang-format off
    const Case cases[] = {
        {{100, 100, 100}, {0, -200, 0},  0,  100},       // straight down onto the face
        {{100, 100, 100}, {0, -200, 0},  10, 90},        // the sphere's bottom meets it
        {{-5, 100, 100},  {0, -200, 0},  10, 100 - std::sqrt(75.0f)},  // over the rim: the edge line
        {{-15, 100, 100}, {0, -200, 0},  10, -1},        // beyond the rim by more than the radius
        {{100, 100, 100}, {0, -50, 0},   10, -1},        // too short
        {{100, 100, 100}, {0, 200, 0},   10, -1},        // moving away
        {{600, 100, 100}, {0, -200, 0},  10, -1},        // outside the grid
        {{100, 50, 100},  {200, 0, 0},   10, 190},       // into the wall
        {{295, 50, 100},  {0, 0, 200},   10, -1},        // along the wall, reaching into it
        {{295, 50, 100},  {1e-5f, 0, 200}, 10, -1},      // the same: the cut cosine is 0
        {{-0.5f, 100, 100}, {0, -200, 0}, 1,  100 - std::sqrt(0.75f)},  // radius 1 over the rim
        {{1100, 50, 100}, {0, -200, 0},  0,  0},         // the centre on the raised face
        {{1100, 50.5f, 100}, {0, -200, 0}, 0, 0.5f},
        {{1100, 40, 100}, {0, -200, 0},  0,  -1},        // the centre behind it
        {{1100, 40, 100}, {0, -200, 0},  10, -1},
        {{995, 100, 100}, {0, -200, 0},  10, 50 - std::sqrt(75.0f)},   // over its rim
        {{995, 100, 0.5f}, {0, -200, 0}, 10, 50 - std::sqrt(75.0f)},   // over its rim beside the corner
        {{995, 100, -5},  {0, -200, 0},  10, 50 - std::sqrt(50.0f)},   // past its corner
        {{1000 - kGraze, 100, -kGraze}, {0, -200, 0}, 10, 50 - std::sqrt(100 - 2 * kGraze * kGraze)},
        {{1100, 100, 589.5f}, {0, 0, 1},  10, 0.5f},     // a short motion into the wall facing -z
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start.x << " " << c.vector.x << "," << c.vector.y << "," << c.vector.z);
        EXPECT_NEAR(ray(c.start, c.vector, c.radius), c.distance, 1e-3f);
    }
}

TEST_F(Collision, ASphereMovingInwardFromBeyondAnEdgeTouchesIt) {
    // The sphere already reaches over the rim (x = 20) and moves back over the face: the
    // plane point lies outside the edge while the centre lies on the face's side of the
    // plane through the edge and the motion, so m is negative (it never falls below -r
    // while the plane point lies outside the edge, so testing |m| > r rejects the same).
    place(floorSquare(0.0f, 0.0f, 20.0f, 400.0f, 0.0f));
    EXPECT_TRUE(collisionRayCast({25.0f, 5.0f, 100.0f}, {-99.5f, -10.0f, 0.0f}, 10.0f, nullptr));
}

// A sphere of radius 10 sinking toward the floor's rim (x = 0) from 30 outside it, 5 above
// it, meets the edge 30.35 - sqrt(100 - 1.99^2) = 20.55 along its motion: not within 10.05.
TEST_F(Collision, AnEdgeBeyondTheMotionIsNotMet) {
    place(floorSquare(0.0f, 0.0f, 400.0f, 400.0f, 0.0f));
    EXPECT_EQ(ray({-30.0f, 5.0f, 100.0f}, {10.0f, -1.0f, 0.0f}, 10.0f), -1.0f);
    EXPECT_NEAR(ray({-30.0f, 5.0f, 100.0f}, {25.0f, -2.5f, 0.0f}, 10.0f), 20.55f, 0.01f);
}

// A sphere falling past a corner of the floor meets the corner point: 5 units off
// both edges, its radius of 10 touches it when the centre is sqrt(100 - 50) above it.
TEST_F(Collision, ASphereFallingPastACornerTouchesThePoint) {
    place(floorSquare(0.0f, 0.0f, 400.0f, 400.0f, 0.0f));
    EXPECT_NEAR(ray({-5.0f, 50.0f, -5.0f}, {0.0f, -100.0f, 0.0f}, 10.0f), 50.0f - std::sqrt(50.0f), 1e-3f);
    EXPECT_EQ(ray({-8.0f, 50.0f, -8.0f}, {0.0f, -100.0f, 0.0f}, 10.0f), -1.0f);  // sqrt(128) away
    // Half a unit off the corner: sqrt(100 - 0.25) above it.
    EXPECT_NEAR(ray({-0.35355339f, 50.0f, -0.35355339f}, {0.0f, -100.0f, 0.0f}, 10.0f), 50.0f - std::sqrt(99.75f),
                1e-3f);
}

TEST_F(Collision, EquallyNearContactsAreKeptAndFartherOnesDropped) {
    const auto triangle = [](float y) { return ClsTriangleDesc{{{{0, y, 0}, {0, y, 400}, {400, y, 0}}}, 'F', ""}; };
    place({triangle(0.0f)});
    place({triangle(-0.005f)});
    EXPECT_NEAR(ray({100, 100, 100}, {0, -200, 0}, 0), 100.0f, 1e-3f);
    EXPECT_EQ(collisionLastHits().count, 2u);

    set->instances.clear();
    place({triangle(0.0f)});
    place({triangle(-0.02f)});
    EXPECT_NEAR(ray({100, 100, 100}, {0, -200, 0}, 0), 100.0f, 1e-3f);
    EXPECT_EQ(collisionLastHits().count, 1u);

    // A nearer mesh later in the list replaces the contacts.
    set->instances.clear();
    place({triangle(-0.02f)});
    place({triangle(0.0f)});
    ray({100, 100, 100}, {0, -200, 0}, 0);
    ASSERT_EQ(collisionLastHits().count, 1u);
    EXPECT_EQ(collisionLastHits()[0].mesh, set->instances[1].mesh.get());
}

TEST_F(Collision, AMeshKeepsEightEquallyNearContacts) {
    std::vector<ClsTriangleDesc> stack(9, ClsTriangleDesc{{{{0, 0, 0}, {0, 0, 400}, {400, 0, 0}}}, 'F', ""});
    place(stack);
    ray({100, 100, 100}, {0, -200, 0}, 0);
    EXPECT_EQ(collisionLastHits().count, 8u);
    stack.push_back(stack.back());
    set->instances.clear();
    place(stack);
    ray({100, 100, 100}, {0, -200, 0}, 0);
    EXPECT_EQ(collisionLastHits().count, 8u) << "of ten";
}

TEST_F(Collision, InstancesPlaceMeshesAndATouchingSphereReportsZero) {
    place(floorSquare(0.0f, 0.0f, 400.0f, 400.0f, 0.0f), {1000.0f, 50.0f, 0.0f});
    EXPECT_NEAR(ray({1100, 100, 100}, {0, -200, 0}, 0), 50.0f, 1e-3f);
    EXPECT_EQ(collisionLastHits()[0].point.x, 1000.0f);
    EXPECT_EQ(ray({100, 100, 100}, {0, -200, 0}, 0), -1.0f);
    EXPECT_EQ(ray({1100, 60, 100}, {0, -5, 0}, 10), 0.0f);  // already touching
}

TEST_F(Collision, WithoutAnActiveSetNothingHits) {
    place(floorSquare(0.0f, 0.0f, 400.0f, 400.0f, 0.0f));
    collisionSetActive(nullptr);
    EXPECT_EQ(ray({100, 100, 100}, {0, -200, 0}, 0), -1.0f);
    EXPECT_EQ(collisionLastHits().count, 0u);
    // A set without meshes meets no body either.
    auto bare = std::make_shared<CollisionSet>();
    Vec3 at{0, 0, 100};
    const Vec3 right{1, 0, 0}, forward{0, 0, 1};
    CollShape cylinder{nullptr, 30.0f, 100.0f, -1.0f, -1.0f, 100.0f};
    Phys body;
    physInit(body, &at, &cylinder, 30.0f);
    uint32_t cellWord = 0x1003;
    bare->cellLookup = [&](const Vec3&) { return &cellWord; };
    bare->objectBodies = [&](std::vector<CollBody>& out) {
        out.push_back({nullptr, &body, &at, &right, &forward, 'O', 1, 0, 0, nullptr, 0, 0});
    };
    collisionSetActive(bare);
    EXPECT_EQ(ray({0, 50, 0}, {0, 0, 80}, 10), -1.0f);
    collisionSetActive(nullptr);
}

// A set activated without object bodies takes the process-wide provider; one with
// its own keeps them.
TEST_F(Collision, ASetWithoutObjectBodiesTakesTheProvider) {
    const CollBodyProvider saved = collisionBodyProvider();
    int calls = 0;
    collisionSetBodyProvider([&calls](std::vector<CollBody>&) { ++calls; });
    auto plain = std::make_shared<CollisionSet>();
    collisionSetActive(plain);
    ASSERT_TRUE(static_cast<bool>(plain->objectBodies));
    std::vector<CollBody> bodies;
    plain->objectBodies(bodies);
    EXPECT_EQ(calls, 1);
    auto own = std::make_shared<CollisionSet>();
    bool ownCalled = false;
    own->objectBodies = [&ownCalled](std::vector<CollBody>&) { ownCalled = true; };
    collisionSetActive(own);
    own->objectBodies(bodies);
    EXPECT_TRUE(ownCalled);
    EXPECT_EQ(calls, 1);
    collisionSetActive(nullptr);
    collisionSetBodyProvider(saved);
}

TEST_F(Collision, ARayOfRadius45PassesAGapOnlyWhenItMissesBothWalls) {
    // Two walls facing each other across a gap of 100 along x.
    place(wallAtX(0.0f, -500.0f, 500.0f, -100.0f, 300.0f, true));
    place(wallAtX(100.0f, -500.0f, 500.0f, -100.0f, 300.0f, false));
    EXPECT_EQ(ray({50, 50, -400}, {0, 0, 800}, 45), -1.0f);
    EXPECT_GE(ray({44, 50, -400}, {20, 0, 800}, 45), 0.0f);
}

TEST_F(Collision, BodiesOfCharactersAndObjects) {
    place(floorSquare(-1000.0f, -1000.0f, 1000.0f, 1000.0f, -1.0f));
    Vec3 cylinderAt{0, 0, 200};
    Vec3 boxAt{300, 0, 0};
    const Vec3 right{1, 0, 0}, forward{0, 0, 1};
    Vec3 boxRight = right, boxForward = forward;
    CollShape cylinder{nullptr, 30.0f, 100.0f, -1.0f, -1.0f, 100.0f};
    CollShape box{nullptr, 0.0f, 100.0f, 20.0f, 40.0f, 100.0f};
    Phys cylinderBody, boxBody;
    physInit(cylinderBody, &cylinderAt, &cylinder, 30.0f);
    physInit(boxBody, &boxAt, &box, 20.0f);
    uint32_t cellWord = 0x1003;  // room 3 everywhere
    set->cellLookup = [&](const Vec3&) { return &cellWord; };
    uint8_t cylinderExcluded = 0;
    set->objectBodies = [&](std::vector<CollBody>& out) {
        out.push_back(
            {nullptr, &cylinderBody, &cylinderAt, &right, &forward, 'O', 1, cylinderExcluded, 0, nullptr, 0, 0});
        out.push_back({nullptr, &boxBody, &boxAt, &boxRight, &boxForward, 'J', 1, 0, 0, nullptr, 0, 0});
    };
    // A ray of radius 10 at height 50 ending near the cylinder: stops 40 before its axis.
    EXPECT_NEAR(ray({0, 50, 0}, {0, 0, 180}, 10), 160.0f, 1e-3f);
    ASSERT_EQ(collisionLastHits().count, 1u);
    EXPECT_EQ(collisionLastHits()[0].body, &cylinderBody);
    EXPECT_EQ(collisionLastHits()[0].tagLetter, 'O');
    EXPECT_NEAR(collisionLastHits()[0].point.z, -1.0f, 1e-5f);
    // Rays that end within the two radii (40) of its axis, square on or to the side, also
    // with the cylinder moved off x = 0: the touch lies the two radii from the axis, and
    // the normal points from the axis to it. A ray that passes through and ends beyond
    // it, or moves away from it, meets nothing; its top and the ray's own top (radius +
    // start y) count as touching at equal heights.
    // clang-format off
    const struct { Vec3 start, vector; float distance; Vec3 normal; Vec3 at = {0, 0, 200}; } cylinderRays[] = {
        {{0, 50, 0},    {0, 0, 160}, 160.0f,  {0, 0, -1}},  // ends exactly 40 from the axis
        {{0, 50, 0},    {0, 0, 165}, 160.0f,  {0, 0, -1}},
        {{0, 50, 159.5f}, {0, 0, 20}, 0.5f,   {0, 0, -1}},
        {{20, 50, 0},   {0, 0, 180}, 200.0f - std::sqrt(1200.0f), {0.5f, 0, -std::sqrt(0.75f)}},
        {{-1, 50, 0},   {0, 0, 180}, 160.0126f, {-0.025f, 0, -0.9996875f}},
        {{-200, 50, 200}, {180, 0, 0}, 160.0f, {-1, 0, 0}},
        {{-200, 50, 180}, {180, 0, 0}, 200.0f - std::sqrt(1200.0f), {-std::sqrt(0.75f), 0, -0.5f}},
        {{0, 100, 0},   {0, 0, 180}, 160.0f,  {0, 0, -1}},  // at its top
        {{0, -10, 0},   {0, 0, 180}, 160.0f,  {0, 0, -1}},  // the ray's top at its base
        {{0, -10.5f, 0}, {0, 0, 180}, -1.0f,  {}},
        {{0, 50, 0},    {0, 0, 400}, -1.0f,   {}},           // through it
        {{0, 50, 165},  {0, 0, -5},  -1.0f,   {}},           // away from it, overlapping
        {{-300, 50, 0}, {0, 0, 160}, 160.0f,  {0, 0, -1}, {-300, 0, 200}},
        {{-280, 50, 0}, {0, 0, 180}, 200.0f - std::sqrt(1200.0f), {0.5f, 0, -std::sqrt(0.75f)}, {-300, 0, 200}},
    };
    // clang-format on
    for (const auto& c : cylinderRays) {
        cylinderAt = c.at;
        const std::string what = std::to_string(c.start.x) + " " + std::to_string(c.start.y) + " " +
                                 std::to_string(c.start.z) + " " + std::to_string(c.vector.z);
        EXPECT_NEAR(ray(c.start, c.vector, 10), c.distance, 1e-2f) << what;
        if (c.distance >= 0.0f) {
            EXPECT_NEAR(collisionLastHits()[0].point.x, c.normal.x, 1e-4f) << what;
            EXPECT_NEAR(collisionLastHits()[0].point.z, c.normal.z, 1e-4f) << what;
        }
    }
    cylinderAt = {0, 0, 200};
    // Toward the box: its -x side lies at 280.
    EXPECT_NEAR(ray({0, 50, 0}, {400, 0, 0}, 10), 270.0f, 1e-3f);
    EXPECT_EQ(collisionLastHits()[0].point.x, -1.0f);
    // Each side, square on and by either end within the ray's radius, with its axis as the
    // normal; beyond the end widened by the radius the ray passes.
    // clang-format off
    const struct { Vec3 start, vector; float distance; Vec3 normal; } sides[] = {
        {{300, 50, 200},  {0, 0, -200}, 150.0f, {0, 0, 1}},   // +z side at z = 40
        {{325, 50, 200},  {0, 0, -200}, 150.0f, {0, 0, 1}},
        {{275, 50, 200},  {0, 0, -200}, 150.0f, {0, 0, 1}},
        {{330, 50, 200},  {0, 0, -200}, 150.0f, {0, 0, 1}},   // exactly the radius beyond either end
        {{270, 50, 200},  {0, 0, -200}, 150.0f, {0, 0, 1}},
        {{335, 50, 200},  {0, 0, -200}, -1.0f,  {}},
        {{500, 50, 0},    {-400, 0, 0}, 170.0f, {1, 0, 0}},   // +x side at x = 320
        {{300, 50, -200}, {0, 0, 200},  150.0f, {0, 0, -1}},  // -z side at z = -40
        {{0, 50, 0},      {270, 0, 0},  270.0f, {-1, 0, 0}},  // met at the very end of the motion
        {{0, 50, 45},     {400, 0, 0},  270.0f, {-1, 0, 0}},  // -x side at x = 280
        {{0, 50, -45},    {400, 0, 0},  270.0f, {-1, 0, 0}},
        {{0, 50, 50},     {400, 0, 0},  270.0f, {-1, 0, 0}},
        {{0, 50, -50},    {400, 0, 0},  270.0f, {-1, 0, 0}},
        {{0, 50, 55},     {400, 0, 0},  -1.0f,  {}},
        {{0, 100, 0},     {400, 0, 0},  270.0f, {-1, 0, 0}},  // level with its top
        {{0, -10, 0},     {400, 0, 0},  270.0f, {-1, 0, 0}},  // the ray's top at its base
        {{0, 150, 0},     {400, 0, 0},  -1.0f,  {}},          // above it
        {{0, -10.5f, 0},  {400, 0, 0},  -1.0f,  {}},          // below it
        {{269.5f, 50, 0}, {20, 0, 0},   0.5f,   {-1, 0, 0}},
        {{275, 50, 0},    {20, 0, 0},   0.0f,   {-1, 0, 0}},  // already touching
        {{279.5f, 50, 0}, {20, 0, 0},   0.0f,   {-1, 0, 0}},  // its centre half a unit before the side
        {{325, 50, 0},    {0, 0, 20},   -1.0f,  {}},          // along the +x side, within the radius
        {{335, 50, 0},    {0, 0, 20},   -1.0f,  {}},          // along it, beyond the radius
        {{0, 50, -200},   {400, 0, 300}, 337.5f, {-1, 0, 0}}, // slanted: the -z side is passed, the -x side met
    };
    // clang-format on
    for (const auto& c : sides) {
        EXPECT_NEAR(ray(c.start, c.vector, 10), c.distance, 1e-3f) << c.start.x << " " << c.start.z;
        if (c.distance >= 0.0f) EXPECT_EQ(collisionLastHits()[0].point, c.normal) << c.start.x << " " << c.start.z;
    }
    // Turned by 30 degrees and standing at z = 500, the box's flat extents are its corners'
    // extremes: x 300 -+ (20 cos 30 + 40 sin 30), z 500 -+ (20 sin 30 + 40 cos 30). A touch
    // near the end of a long motion is met too.
    const float turn = 30.0f * 3.14159265f / 180.0f;
    const float ex = 20.0f * std::cos(turn) + 40.0f * std::sin(turn);
    const float ez = 20.0f * std::sin(turn) + 40.0f * std::cos(turn);
    boxAt = {300, 0, 500};
    boxRight = {std::cos(turn), 0, -std::sin(turn)};
    boxForward = {std::sin(turn), 0, std::cos(turn)};
    // clang-format off
    const struct { Vec3 start, vector; float distance; Vec3 normal; } turned[] = {
        {{0, 50, 500},    {400, 0, 0},  300 - ex - 10,  {-1, 0, 0}},
        {{600, 50, 500},  {-400, 0, 0}, 300 - ex - 10,  {1, 0, 0}},
        {{300, 50, 200},  {0, 0, 400},  300 - ez - 10,  {0, 0, -1}},
        {{300, 50, 800},  {0, 0, -400}, 300 - ez - 10,  {0, 0, 1}},
        {{300, 50, -500}, {0, 0, 946},  1000 - ez - 10, {0, 0, -1}},
    };
    // clang-format on
    for (const auto& c : turned) {
        EXPECT_NEAR(ray(c.start, c.vector, 10), c.distance, 1e-3f) << c.start.x << " " << c.start.z;
        if (c.distance >= 0.0f) EXPECT_EQ(collisionLastHits()[0].point, c.normal) << c.start.x << " " << c.start.z;
    }
    boxAt = {300, 0, 0};
    boxRight = right;
    boxForward = forward;
    // A shape of no x extent is neither a box nor a cylinder; one of half a unit is a box.
    box.halfX = 0.0f;
    EXPECT_EQ(ray({0, 50, 0}, {400, 0, 0}, 10), -1.0f);
    box.halfX = 0.5f;
    EXPECT_NEAR(ray({0, 50, 0}, {400, 0, 0}, 10), 289.5f, 1e-3f);
    box.halfX = 20.0f;
    // An excluded object, or one without a shape, is not met.
    cylinderExcluded = 1;
    EXPECT_EQ(ray({0, 50, 0}, {0, 0, 180}, 10), -1.0f) << "excluded";
    cylinderExcluded = 0;
    cylinderBody.shape = nullptr;
    EXPECT_EQ(ray({0, 50, 0}, {0, 0, 180}, 10), -1.0f) << "without a shape";
    cylinderBody.shape = &cylinder;
    // Room 0 is a room like any other.
    cellWord = 0x1000;
    EXPECT_NEAR(ray({0, 50, 0}, {0, 0, 180}, 10), 160.0f, 1e-3f) << "room 0";
    cellWord = 0x1003;
    // Above the tops, or in another room: nothing. (A body is only met by a motion that ends near it.)
    EXPECT_EQ(ray({0, 150, 0}, {0, 0, 180}, 10), -1.0f);
    set->cellLookup = [&](const Vec3& p) { return p.z > 100.0f ? &cellWord : nullptr; };
    EXPECT_EQ(ray({0, 50, 0}, {0, 0, 180}, 10), -1.0f);
    uint32_t otherRoom = 0x1004;
    set->cellLookup = [&](const Vec3& p) { return p.z > 100.0f ? &cellWord : &otherRoom; };
    EXPECT_EQ(ray({0, 50, 0}, {0, 0, 180}, 10), -1.0f) << "starting in room 4";
}

TEST(CollisionBuild, BadIndicesAreRejectedAndBadNeighboursCleared) {
    gameSessionReset();
    zimbrel::data::ClsFile cls = clsFromTriangles(floorSquare(0.0f, 0.0f, 200.0f, 200.0f, 0.0f));
    cls.faces.push_back(cls.faces[0]);
    cls.faces[2].corners[1] = 999;                                            // no such vertex: the face is left out
    cls.faces[0].neighbour[0] = 7;                                            // no such face
    cls.faces[1].neighbour[2] = 2;                                            // the face that is left out
    cls.cells.push_back({static_cast<uint32_t>(cls.faceIndices.size()), 5});  // beyond the list
    CollisionMesh mesh;
    collisionBuildSet(mesh, cls);
    ASSERT_EQ(mesh.triangles.size(), 2u);
    EXPECT_EQ(mesh.triangles[0].edges[0].neighbour, -1);
    EXPECT_EQ(mesh.triangles[1].edges[2].neighbour, -1);
    EXPECT_EQ(mesh.cells.back().count, 0u);
    EXPECT_EQ(mesh.countX, cls.nx);
    for (uint32_t face : mesh.cellTriangles) EXPECT_LT(face, mesh.triangles.size());
}

// A value in range for its type but far outside any floor leaves out its face, or the
// grid a damaged head describes, and names the file and the value.
TEST(CollisionBuild, FarOutValuesLeaveOutTheirFaceOrGridAndNameTheFile) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    using zimbrel::data::ClsFile;
    struct Case {
        const char* name;
        void (*damage)(ClsFile&);
        size_t triangles;  // kept
        bool grid;         // the cell lists are kept
        const char* logged;
    };
    // clang-format off
    const Case cases[] = {
        {"huge vertex",      [](ClsFile& c) { c.vertices[c.faces[0].corners[1]].x = -6.9e12f; }, 1, true, "-6.9e+12"},
        {"infinite vertex",  [](ClsFile& c) { c.vertices[c.faces[0].corners[0]].z = kInf; },     1, true, "inf"},
        {"NaN vertex",       [](ClsFile& c) { c.vertices[c.faces[0].corners[2]].y = kNaN; },     1, true, "nan"},
        {"huge normal",      [](ClsFile& c) { c.vectors[c.faces[1].normal].y = 1e30f; },         1, true, "1e+30"},
        {"NaN cell size",    [](ClsFile& c) { c.cellSizeZ = kNaN; },                             2, false, "cell size nan"},
        {"negative cell",    [](ClsFile& c) { c.cellSizeX = -200.0f; },                          2, false, "cell size -200"},
        {"far-off origin",   [](ClsFile& c) { c.originX = 2147483000; },                         2, false, "grid origin 2147483000"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gameSessionReset();
        ClsFile cls = clsFromTriangles(floorSquare(0.0f, 0.0f, 200.0f, 200.0f, 0.0f));
        cls.source = "DATA/MAP/M01/MR01_01.CLS";
        // Each face has vertices of its own in the fixture, so damage stays in one face.
        c.damage(cls);
        testing::internal::CaptureStderr();
        auto mesh = std::make_shared<CollisionMesh>();
        collisionBuildSet(*mesh, cls);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(mesh->triangles.size(), c.triangles);
        EXPECT_EQ(!mesh->cells.empty(), c.grid);
        EXPECT_NE(log.find("DATA/MAP/M01/MR01_01.CLS"), std::string::npos) << log;
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        for (uint32_t face : mesh->cellTriangles) EXPECT_LT(face, mesh->triangles.size());
        // Queries from anywhere, also from far off, end without a fault; a kept grid still hits.
        auto set = std::make_shared<CollisionSet>();
        set->instances.push_back({mesh, {}});
        collisionSetActive(set);
        for (float far : {1e30f, -kInf, kNaN}) {
            collisionRayCast({far, 100, far}, {0, -200, 0}, 10, nullptr);
            collisionRayCast({100, 100, 100}, {far, far, far}, 10, nullptr);
        }
        float distance = -1.0f;
        EXPECT_EQ(collisionRayCast({100, 100, 100}, {0, -200, 0}, 0, &distance), c.grid);
    }
    gameSessionReset();
}

TEST(CollisionVectors, RotateAndSlide) {
    Vec3 out;
    vec3RotatedY(static_cast<float>(M_PI / 2), {1, 2, 0}, out);
    EXPECT_NEAR(out.x, 0.0f, 1e-6f);
    EXPECT_EQ(out.y, 2.0f);
    EXPECT_NEAR(out.z, -1.0f, 1e-6f);
    vec3RotatedY(static_cast<float>(M_PI / 6), {0, 0, 2}, out);  // x' = x cos + z sin, z' = z cos - x sin
    EXPECT_NEAR(out.x, 1.0f, 1e-6f);
    EXPECT_NEAR(out.z, std::sqrt(3.0f), 1e-6f);
    vec3RotatedY(static_cast<float>(M_PI / 6), {2, 0, 0}, out);
    EXPECT_NEAR(out.x, std::sqrt(3.0f), 1e-6f);
    EXPECT_NEAR(out.z, -1.0f, 1e-6f);
    ASSERT_TRUE(vec3SlideAlongPlane(out, {1, 0, 1}, {-1, 0, 0}));
    EXPECT_NEAR(out.z, 1.0f, 1e-6f);
    EXPECT_NEAR(out.x, 0.0f, 1e-6f);
    out = {5, 5, 5};
    EXPECT_FALSE(vec3SlideAlongPlane(out, {-1, 0, 0}, {-1, 0, 0}));
    EXPECT_EQ(out.x, 5.0f);
}

}  // namespace
