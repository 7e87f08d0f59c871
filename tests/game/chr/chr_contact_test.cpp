// Contact push: radial and box overlaps, rooms and cell reach, the 32-point
// cap, and which characters are solid bodies.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "chr_test_world.h"
#include "game/chr/chr_contact.h"
#include "game/chr/chr_tag.h"

namespace {

using namespace zimbrel::game;
using namespace zimbrel::test;
using zimbrel::alchemy::Vec3;

class ChrContact : public testing::Test {
protected:
    // An active enemy with a cylinder (or, with halfZ, a box) collider; adopted,
    // so that more than the spawn limit can crowd one spot.
    Chr* body(float x, float z, float radius, float halfX = -1.0f, float halfZ = -1.0f) {
        Chr* c = characterList().adopt(std::make_unique<Chr>());
        characterList().activate(c);
        c->kind = Chr::Enemy;
        c->tag = chrTagFromText("E01A");
        physInit(c->body, &c->frame.position, &c->collider, radius);
        c->state |= Chr::kStateActive;
        c->frame.position = {x, 0.0f, z};
        c->collider = {c, radius, 100.0f, halfX, halfZ, 100.0f};
        return c;
    }
    Vec3 push(Chr* c) {
        c->body.velocity = {};
        EXPECT_TRUE(chrContactPush(c->body));
        return c->body.velocity;
    }

    ChrWorld world;
};

TEST_F(ChrContact, TwoCylindersPushEachOtherApart) {
    Chr* a = body(0.0f, 0.0f, 20.0f);
    Chr* b = body(30.0f, 0.0f, 20.0f);
    EXPECT_NEAR(push(a).x, -10.0f, 1e-5f);
    EXPECT_NEAR(push(b).x, 10.0f, 1e-5f);
    EXPECT_EQ(push(a).y, 0.0f);
    // Off the ground the push stays horizontal.
    a->frame.position.y = b->frame.position.y = 50.0f;
    EXPECT_NEAR(push(a).y, 0.0f, 1e-5f);
}

TEST_F(ChrContact, OnTheSameSpotAlongTheOwnForwardAxis) {
    Chr* a = body(5.0f, 5.0f, 20.0f);
    body(5.0f, 5.0f, 15.0f);
    a->frame.face({1.0f, 0.0f, 0.0f});
    const Vec3 p = push(a);
    EXPECT_NEAR(p.x, 35.0f, 1e-5f);
    EXPECT_NEAR(p.z, 0.0f, 1e-5f);
}

TEST_F(ChrContact, OtherRoomsFarCellsHeightsAndSolidsGiveNoPoint) {
    Chr* a = body(0.0f, 0.0f, 20.0f);
    Chr* b = body(10.0f, 0.0f, 20.0f);
    uint32_t roomA = 0x1003;
    uint32_t roomB = 0x1004;
    a->cell = &roomA;
    b->cell = &roomB;
    EXPECT_FALSE(chrContactPush(a->body));
    b->cell = &roomA;
    EXPECT_TRUE(chrContactPush(a->body));
    b->cellColumn = 4;
    EXPECT_FALSE(chrContactPush(a->body));
    b->cellColumn = 3;
    EXPECT_TRUE(chrContactPush(a->body));
    b->frame.position.y = 150.0f;  // above a's top
    EXPECT_FALSE(chrContactPush(a->body));
    b->frame.position.y = 0.0f;
    // Room 0 is a room too.
    uint32_t room0 = 0x1000;
    a->cell = &room0;
    b->cell = &roomB;
    EXPECT_FALSE(chrContactPush(a->body));
    a->cell = &roomB;
    b->cell = &room0;
    EXPECT_FALSE(chrContactPush(a->body));
    b->cell = &roomA;
    a->cell = &roomA;
    // The reach counts from the owner's own cell.
    a->cellColumn = 5;
    b->cellColumn = 7;
    a->cellRow = 5;
    b->cellRow = 3;
    EXPECT_TRUE(chrContactPush(a->body));
    a->cellColumn = b->cellColumn = a->cellRow = b->cellRow = 0;
    // A box with one half extent of 0 touches nothing.
    a->collider.halfX = 0.0f;
    a->collider.halfZ = 30.0f;
    EXPECT_FALSE(chrContactPush(a->body));
    a->collider.halfX = a->collider.halfZ = -1.0f;
    a->tag = chrTagFromText("E19A");  // a solid enemy is never pushed
    EXPECT_TRUE(chrIsSolidBody(*a));
    EXPECT_FALSE(chrContactPush(a->body));
    a->ai.flags = 2;
    EXPECT_FALSE(chrIsSolidBody(*a));
}

// The radial test's edges: two radius-20 cylinders touch at exactly 40 apart (a
// push of 0, but a contact) and miss beyond; the other's top level with the
// owner's feet, or its feet level with the owner's top, still touch. Rows three
// cells away touch, four do not; an unknown room on either side counts as the same.
TEST_F(ChrContact, EachEdgeOfTheRadialTest) {
    uint32_t room3 = 0x1003;
    uint32_t room4 = 0x1004;
    uint32_t corridor = 0x2003;
    // clang-format off
    struct Case { const char* what; float x; float y; float top; int row; uint32_t* cellA; uint32_t* cellB; bool pushed; float px; };
    const Case cases[] = {
        {"touching at 40",            40.0f,  0.0f,   100.0f, 0, nullptr, nullptr,   true,  0.0f},
        {"just apart",                40.01f, 0.0f,   100.0f, 0, nullptr, nullptr,   false, 0.0f},
        {"its top at the feet",       30.0f,  -100.0f, 0.0f,  0, nullptr, nullptr,   true,  -10.0f},
        {"its top below the feet",    30.0f,  -100.0f, -0.1f, 0, nullptr, nullptr,   false, 0.0f},
        {"its feet at the top",       30.0f,  100.0f, 200.0f, 0, nullptr, nullptr,   true,  -10.0f},
        {"its feet above the top",    30.0f,  100.1f, 200.1f, 0, nullptr, nullptr,   false, 0.0f},
        {"three rows away",           30.0f,  0.0f,   100.0f, 3, nullptr, nullptr,   true,  -10.0f},
        {"four rows away",            30.0f,  0.0f,   100.0f, 4, nullptr, nullptr,   false, 0.0f},
        {"other room",                30.0f,  0.0f,   100.0f, 0, &room3,  &room4,    false, 0.0f},
        {"other's room unknown",      30.0f,  0.0f,   100.0f, 0, &room3,  &corridor, true,  -10.0f},
        {"own room unknown",          30.0f,  0.0f,   100.0f, 0, &corridor, &room4,  true,  -10.0f},
    };
    // clang-format on
    for (const Case& c : cases) {
        characterList().clear();
        Chr* a = body(0.0f, 0.0f, 20.0f);
        Chr* b = body(c.x, 0.0f, 20.0f);
        b->frame.position.y = c.y;
        b->collider.top = c.top;
        b->cellRow = c.row;
        a->cell = c.cellA;
        b->cell = c.cellB;
        a->body.velocity = {};
        EXPECT_EQ(chrContactPush(a->body), c.pushed) << c.what;
        if (c.pushed) EXPECT_NEAR(a->body.velocity.x, c.px, 1e-4f) << c.what;
    }
}

// An E19 enemy is solid while bits 1 and 2 of its AI flags are clear; bit 0 does
// not count.
TEST_F(ChrContact, TheE19IsSolidOnlyWithBitsOneAndTwoClear) {
    Chr* a = body(0.0f, 0.0f, 20.0f);
    a->tag = chrTagFromText("E19A");
    for (const auto& [flags, solid] :
         {std::pair{0u, true}, std::pair{1u, true}, std::pair{2u, false}, std::pair{4u, false}, std::pair{8u, true}}) {
        a->ai.flags = flags;
        EXPECT_EQ(chrIsSolidBody(*a), solid) << flags;
    }
}

TEST_F(ChrContact, SolidBodies) {
    ChrWorld again;
    Chr* npc = characterList().spawnNamed("C07A", true);
    Chr* spinner = characterList().spawnNamed("C18A", true);
    Chr* player = characterList().spawnNamed("C00A", true);
    EXPECT_TRUE(chrIsSolidBody(*npc));
    EXPECT_FALSE(chrIsSolidBody(*spinner));
    EXPECT_FALSE(chrIsSolidBody(*player));
}

TEST_F(ChrContact, BoxesPushAlongTheAxisOfTheSmallerOverlap) {
    // Owner box (half 30 x 10) and a cylinder 15 in front, 5 to the side.
    Chr* box = body(0.0f, 0.0f, 31.6f, 30.0f, 10.0f);
    Chr* cyl = body(5.0f, 15.0f, 10.0f);
    Vec3 p = push(box);  // overlaps: A = 20 - 15 = 5 along forward, B = 40 - 5 = 35 sideways
    EXPECT_NEAR(p.z, -5.0f, 1e-5f);
    EXPECT_NEAR(p.x, 0.0f, 1e-5f);
    p = push(cyl);  // the cylinder against the box, in the box's axes
    EXPECT_NEAR(p.z, 5.0f, 1e-5f);
    box->collider.halfX = 0.0f;  // a half extent of 0 is skipped
    EXPECT_FALSE(chrContactPush(cyl->body));
}

// The box test's edges, in the owner's axes (forward +z): a cylinder of radius 10
// touches a 30 x 10 box at exactly 20 in front or 40 to the side and misses beyond;
// with equal overlaps (A = B = 5) the push goes along the right axis.
TEST_F(ChrContact, EachEdgeOfTheBoxTest) {
    // clang-format off
    struct Case { const char* what; float x; float z; bool pushed; Vec3 push; };
    const Case cases[] = {
        {"in front, touching",  0.0f,  20.0f,  true,  {0.0f, 0.0f, 0.0f}},
        {"in front, apart",     0.0f,  20.01f, false, {}},
        {"beside, touching",    40.0f, 0.0f,   true,  {0.0f, 0.0f, 0.0f}},
        {"beside, apart",       40.01f, 0.0f,  false, {}},
        {"equal overlaps",      35.0f, 15.0f,  true,  {-5.0f, 0.0f, 0.0f}},
        {"more overlap ahead",  34.0f, 15.0f,  true,  {0.0f, 0.0f, -5.0f}},
    };
    // clang-format on
    for (const Case& c : cases) {
        characterList().clear();
        Chr* box = body(0.0f, 0.0f, 31.6f, 30.0f, 10.0f);
        box->frame.face({0.0f, 0.0f, 1.0f});
        body(c.x, c.z, 10.0f);
        box->body.velocity = {};
        EXPECT_EQ(chrContactPush(box->body), c.pushed) << c.what;
        if (!c.pushed) continue;
        EXPECT_NEAR(box->body.velocity.x, c.push.x, 1e-4f) << c.what;
        EXPECT_NEAR(box->body.velocity.z, c.push.z, 1e-4f) << c.what;
    }
}

TEST_F(ChrContact, OnlyTheFirstThirtyTwoPointsAreAveraged) {
    Chr* a = body(0.0f, 0.0f, 20.0f);
    for (int i = 0; i < 31; ++i) body(10.0f, 0.0f, 20.0f);  // each point at x = -30
    for (int i = 0; i < 9; ++i) body(0.0f, 10.0f, 20.0f);   // beyond the cap: points at z = -30
    const Vec3 p = push(a);
    EXPECT_NEAR(p.x, -30.0f * 31.0f / 32.0f, 1e-4f);
    EXPECT_NEAR(p.z, -30.0f / 32.0f, 1e-4f);
}

}  // namespace
