// Making objects from their codes: the class table before the letter rule,
// the refusals and their log line, routine ids, the number of a code, the
// solid rule, the collision bodies, and names refused as path parts.
#include <gtest/gtest.h>

#include <array>

#include "game/floor/collision.h"
#include "game/objects/obj_classes.h"
#include "game/objects/obj_model.h"
#include "game/objects/obj_projectile.h"
#include "obj_floor.h"
#include "platform/log.h"
#include "test_support.h"

using namespace zimbrel;
using namespace zimbrel::game;
using namespace zimbrel::test;

namespace {

// clang-format off
TEST(ObjClasses, CodesGiveTheirClass) {
    struct Case { const char* code; uint8_t objClass; bool logged; };
    const Case cases[] = {
        {"O85C", 3, false},  {"O69C", 2, false},  {"O70C", 3, false}, {"O92C", 3, false}, {"O93C", 2, false},
        {"O41N", 10, false}, {"O43N", 11, false}, {"O50N", 16, false},
        {"O12F", 6, false},  {"O99G", 6, false},  {"O07I", 6, false},
        {"O00B", 20, false}, {"O02B", 19, false}, {"O00J", 18, false}, {"O50J", 17, false},
        {"O03A", 1, false},  {"O12D", 4, false},  {"O05K", 8, false},  {"O01Q", 15, false},
        {"O10E", 5, false},  {"O03H", 7, false},  {"O00L", 12, false}, {"O02M", 9, false},
        {"O00O", 13, false}, {"O00P", 14, false},
        {"J017", 21, false}, {"J030", 22, false}, {"J074", 22, false},
        // every other code of the class table: the props, the levers and the projectiles
        {"J018", 21, false}, {"J019", 21, false}, {"J020", 21, false}, {"J021", 21, false}, {"J022", 21, false},
        {"J023", 21, false}, {"J027", 21, false}, {"J028", 21, false}, {"J039", 21, false}, {"J046", 21, false},
        {"J047", 21, false}, {"O01B", 20, false}, {"O03B", 20, false}, {"O04B", 20, false}, {"J050", 22, false},
        {"J051", 22, false}, {"J052", 22, false}, {"J054", 22, false}, {"J055", 22, false}, {"J056", 22, false},
        {"J057", 22, false}, {"J058", 22, false}, {"J059", 22, false}, {"J060", 22, false}, {"J061", 22, false},
        {"J062", 22, false}, {"J063", 22, false}, {"J064", 22, false}, {"J065", 22, false}, {"J066", 22, false},
        {"J068", 22, false}, {"J069", 22, false}, {"J070", 22, false}, {"J071", 22, false}, {"J072", 22, false},
        {"J073", 22, false},
        {"O00R", 0, true},   {"O05B", 0, true},   {"O01J", 0, true},   {"J099", 0, true},
        {"X000", 0, false},  {"E01A", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        LogCapture log;
        EXPECT_EQ(objClassForCode(tagOf(c.code)), c.objClass);
        EXPECT_EQ(log.contains(std::string("obj: no class for '") + c.code + "' (null in FUN_0012ce70 as well)"),
                  c.logged);
    }
}
// clang-format on

TEST(ObjClasses, RoutineIdsAndNumbers) {
    EXPECT_EQ(objRoutineId(1), 0x132BB0u);
    EXPECT_EQ(objRoutineId(15), 0x132C90u);
    EXPECT_EQ(objRoutineId(16), 0x12D410u);
    EXPECT_EQ(objRoutineId(21), 0x12D460u);
    EXPECT_EQ(objRoutineId(22), 0u);
    EXPECT_EQ(tagNumber(tagOf("O85C")), 85);
    EXPECT_EQ(tagNumber(tagOf("OABC")), 0);  // not digits
    EXPECT_EQ(tagNumber(tagOf("O 7C")), 7);
    EXPECT_EQ(tagNumber(tagOf("O-3M")), -3);
    EXPECT_EQ(tagToString(tagOf("O1")), std::string("O1\0\0", 4));
}

// Objects other than walls, doors and levers answer a hit through the story
// flags' rule, which counts only non-player characters: no hit feedback.
TEST(ObjClasses, OtherObjectsAnswerAHitThroughTheStoryFlags) {
    for (const char* code : {"O00L", "O09C", "O00A", "O00Q", "O03E"}) {
        ObjFloor floor;
        Chr* object = floor.object(code, {800.0f, 0.0f, 800.0f});
        ASSERT_NE(object, nullptr) << code;
        EXPECT_EQ(objOnHit(*object, floor.player, 0), 0) << code;
    }
}

TEST(ObjSpawn, RefusedCodesSpawnNothing) {
    ObjFloor floor;
    const size_t before = characterList().live.size();
    EXPECT_EQ(floor.object("O00R", {}), nullptr);
    EXPECT_EQ(floor.object("J099", {}), nullptr);
    EXPECT_EQ(characterList().live.size(), before);
}

// A wall without its model still gives a collision body, not solid; a door's
// body goes once it is removed; a switch gives none.
TEST(ObjSpawn, CollisionBodiesOfPassageObjects) {
    ObjFloor floor;
    Chr* wall = floor.object("O01M", {400.0f, 0.0f, 400.0f});
    Chr* gate = floor.object("O40N", {800.0f, 0.0f, 400.0f});
    floor.object("O10C", {1200.0f, 0.0f, 400.0f});
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->kind, Chr::WorldObject);
    std::vector<CollBody> bodies;
    objCollisionBodies(bodies);
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0].chr, wall);
    EXPECT_EQ(bodies[0].active, 0);  // no model file here
    EXPECT_EQ(bodies[0].tagLetter, 'O');
    EXPECT_EQ(bodies[1].chr, gate);
    EXPECT_FLOAT_EQ(wall->collider.halfX, 400.0f);
    EXPECT_NEAR(wall->collider.radius, 403.1129f, 1e-3f);  // to the corner of the 400 x 50 half extents
    EXPECT_FLOAT_EQ(wall->collider.top, 500.0f);
    objMarkRemoved(*gate);
    bodies.clear();
    objCollisionBodies(bodies);
    EXPECT_EQ(bodies[1].excluded, 1);
    // The session's assembly makes it the collision's provider.
    EXPECT_TRUE(static_cast<bool>(collisionBodyProvider()));
}

TEST(ObjSpawn, SolidByClass) {
    ObjFloor floor;
    EXPECT_TRUE(objIsSolid(*floor.object("O00D", {})));   // emitters always
    EXPECT_TRUE(objIsSolid(*floor.object("J050", {})));   // projectiles always
    EXPECT_FALSE(objIsSolid(*floor.object("O00L", {})));  // a block without its model
    EXPECT_FALSE(objIsSolid(*floor.object("O00N", {})));
}

TEST(ObjLaunch, OnlyProjectilesAreLaunched) {
    ObjFloor floor;
    Chr* emitter = floor.object("O00D", {100.0f, 0.0f, 100.0f});
    objLaunchProjectile(*emitter, *floor.player, {500.0f, 0.0f, 500.0f}, 0);
    EXPECT_FLOAT_EQ(emitter->frame.position.x, 100.0f);
    Chr plain;
    objLaunchProjectile(plain, *floor.player, {500.0f, 0.0f, 500.0f}, 0);
    EXPECT_FLOAT_EQ(plain.frame.position.x, 0.0f);
    Chr* shot = floor.object("J050", {});
    objLaunchProjectile(*shot, *floor.player, {500.0f, 0.0f, 500.0f}, 0);
    EXPECT_FLOAT_EQ(shot->frame.position.x, 500.0f);
}

TEST(ObjPaths, NamesThatWouldLeaveTheDataAreRefused) {
    struct Case {
        const char* name;
        bool safe;
    };
    const Case cases[] = {{"TEX_A.IGB", true}, {"../X.IGB", false}, {"A/B.IGB", false}, {"A\\B", false},
                          {"C:X", false},      {"..", false},       {"", false},        {"/ROOT", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_EQ(objSafePathName(c.name), c.safe);
        EXPECT_EQ(log.contains("obj: refused path name"), !c.safe);
    }
}

TEST(ObjPaths, AFailingTexturePackIsTriedAndLoggedOnce) {
    ObjFloor floor;
    TempDir dir;
    characterList().dataRoot = dir.path();
    LogCapture log;
    EXPECT_EQ(objTexturePack("DATA/MAP/M00/NONE.IGB"), nullptr);
    EXPECT_EQ(objTexturePack("DATA/MAP/M00/NONE.IGB"), nullptr);
    EXPECT_EQ(log.count("obj: texture pack DATA/MAP/M00/NONE.IGB"), 1);
}

// Objects are made at scale 1 on every axis.
TEST(ObjSpawn, ObjectsAreMadeAtScaleOne) {
    ObjFloor floor;
    for (const char* code : {"O01M", "O00D", "J050"}) {
        const Chr* chr = floor.object(code, {});
        ASSERT_NE(chr, nullptr) << code;
        EXPECT_EQ(chr->scale, (std::array<float, 3>{1.0f, 1.0f, 1.0f})) << code;
    }
}

// A player or enemy is found only alive (or with object data or a special part);
// characters of the other kinds whatever their HP.
TEST(ObjSpawn, FindingACharacterSkipsDeadPlayersAndEnemies) {
    ObjFloor floor;
    // clang-format off
    const struct { uint32_t kind; int32_t hp, specialPart; bool found; } rows[] = {
        {Chr::Enemy, 0, -1, false}, {Chr::Enemy, 1, -1, true}, {Chr::Player, 0, -1, false}, {Chr::Npc, 0, -1, true},
        {Chr::Enemy, 0, 0, true},  // a part of a larger enemy
    };
    // clang-format on
    for (const auto& row : rows) {
        Chr* chr = floor.fighter({0.0f, 0.0f, 0.0f}, row.kind, "E07A");
        chr->status.hp = row.hp;
        chr->specialPart = row.specialPart;
        EXPECT_EQ(objFindCharacter(tagOf("E07A"), row.kind) == chr, row.found)
            << row.kind << " " << row.hp << " " << row.specialPart;
        objMarkRemoved(*chr);
        floor.ticks(1);
    }
}

// A lever's running sound (iwork 16) is stopped, fade 2, when the lever goes.
TEST(ObjSpawn, ARemovedLeverStopsItsSound) {
    for (const int32_t handle : {0, 1, 9}) {
        ObjFloor floor;
        Chr* lever = floor.object("O00B", {});
        ASSERT_NE(lever, nullptr);
        lever->object->iwork[16] = handle;
        floor.sound.stops.clear();
        objOnRemove(*lever);
        if (handle == 0) {
            EXPECT_TRUE(floor.sound.stops.empty());
        } else {
            ASSERT_EQ(floor.sound.stops.size(), 1u) << handle;
            EXPECT_EQ(floor.sound.stops[0], (std::pair<uint32_t, int32_t>{uint32_t(handle), 2}));
        }
    }
}

// The behaviours' services: who counts as a fighter, the effect matrices (rows
// scaled by 100, the position last), an item's carrier and the random angle
// (0 to 359 degrees).
TEST(ObjServices, FightersEffectMatricesAndTheRandomAngle) {
    ObjFloor floor;
    Chr* enemy = floor.fighter({0.0f, 0.0f, 0.0f});
    Chr* npc = floor.fighter({0.0f, 0.0f, 0.0f}, Chr::Npc, "C03A");
    Chr* gone = floor.fighter({0.0f, 0.0f, 0.0f});
    objMarkRemoved(*gone);
    EXPECT_TRUE(objIsFighter(*enemy));
    EXPECT_TRUE(objIsFighter(*floor.player));
    EXPECT_FALSE(objIsFighter(*npc));
    EXPECT_FALSE(objIsFighter(*gone));
    EXPECT_FALSE(objIsFighter(*floor.object("J050", {})));

    const float plain[16] = {100, 0, 0, 0, 0, 100, 0, 0, 0, 0, 100, 0, 1, 2, 3, 1};
    const alchemy::Mat4 p = objEffectPlainMatrix({1.0f, 2.0f, 3.0f});
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], plain[i]) << i;
    enemy->frame.right = {0.5f, 0.25f, 0.75f};  // any axes: they are copied, scaled by 100
    enemy->frame.up = {0.25f, 0.5f, 0.125f};
    enemy->frame.forward = {0.75f, 0.125f, 0.5f};
    const float turned[16] = {50, 25, 75, 0, 25, 50, 12.5f, 0, 75, 12.5f, 50, 0, 4, 5, 6, 1};
    const alchemy::Mat4 f = objEffectFrameMatrix(*enemy, {4.0f, 5.0f, 6.0f});
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(f[i], turned[i], 1e-3f) << i;

    // An item's carrier hands its item on while it lies in the world and is not removed.
    Chr* carrier = floor.lyingItem("SD01", 500.0f, 500.0f);
    ASSERT_NE(carrier, nullptr);
    EXPECT_EQ(objCarriedItem(*carrier), carrier->itemLink);
    carrier->flags &= ~Chr::kFlagInWorld;
    EXPECT_EQ(objCarriedItem(*carrier), nullptr);
    carrier->flags |= Chr::kFlagInWorld;
    objMarkRemoved(*carrier);
    EXPECT_EQ(objCarriedItem(*carrier), nullptr);

    gameRandomState() = 0x26f5b720u;  // the next draw is the largest, 32768 of 0..32768
    EXPECT_NEAR(objRandomAngle(), 359.0f * 3.14159265f / 180.0f, 1e-5f);
}

}  // namespace
