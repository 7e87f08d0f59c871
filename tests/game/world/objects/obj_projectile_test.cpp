// Projectiles over real ticks: the table-driven kinds, the gun shot and the
// scripted kinds, launched from a shooter and flown against the flat floor,
// a wall and characters.
#include <gtest/gtest.h>

#include <cmath>

#include "fixtures/collision_meshes.h"
#include "fixtures/igb_scene_writer.h"
#include "fixtures/map_writers.h"
#include "game/chr/shooter_aim.h"
#include "game/floor/collision.h"
#include "game/items/inventory.h"
#include "game/objects/obj_projectile.h"
#include "game/shell/game_flags.h"
#include "obj_floor.h"

using namespace zimbrel;
using namespace zimbrel::game;
using namespace zimbrel::test;
using alchemy::Vec3;

namespace {

// A shooter at (1000, 200, 400) facing +z, and a projectile launched from it at its position.
struct Shot {
    ObjFloor& floor;
    Chr* shooter;
    Chr* projectile;

    Shot(ObjFloor& f, const char* code, Vec3 at = {1000.0f, 200.0f, 400.0f}) : floor(f) {
        shooter = f.fighter(at, Chr::Enemy, "E10A");
        projectile = f.object(code, at);
        objLaunchProjectile(*projectile, *shooter, at, 0);
    }
    ObjData& data() const { return *projectile->object; }
};

// J057 flies backward along its shooter's forward axis; table kinds speed up
// by 1.2 in x and z for their first 10 steps only.
TEST(ObjProjectiles, TableKindFliesAndAcceleratesTenSteps) {
    ObjFloor floor;
    floor.place(*floor.player, {3000.0f, 0.0f, 3000.0f});
    Shot shot(floor, "J057");
    EXPECT_FLOAT_EQ(shot.data().fwork[15], -10.0f);
    floor.tick();
    EXPECT_FLOAT_EQ(shot.projectile->frame.position.z, 390.0f);
    floor.ticks(11);
    EXPECT_NEAR(shot.data().fwork[15], -10.0f * std::pow(1.2f, 10.0f), 1e-2f);
    EXPECT_FLOAT_EQ(shot.data().fwork[14], 0.0f);
}

// A table kind that strikes a character ends there; J061 passes through, and
// strikes each character once per contact.
TEST(ObjProjectiles, StrikingEndsOrPassesThrough) {
    for (const char* code : {"J050", "J061"}) {
        SCOPED_TRACE(code);
        ObjFloor floor;
        floor.place(*floor.player, {1000.0f, 100.0f, 700.0f});
        Shot shot(floor, code);
        const bool passes = std::string(code) == "J061";
        int taken = 0;
        while (ObjFloor::hitsOn(floor.player) == 0 && taken < 40) floor.tick(), ++taken;
        ASSERT_EQ(ObjFloor::hitsOn(floor.player), 1);
        EXPECT_EQ(recordedHits().back().sourceTag, tagOf("E10A"));
        EXPECT_EQ(shot.projectile->removed(), !passes);
        if (passes) {
            const float z = shot.projectile->frame.position.z;
            floor.tick();
            EXPECT_GT(shot.projectile->frame.position.z, z);
            floor.ticks(2);
            EXPECT_EQ(ObjFloor::hitsOn(floor.player), 1);
        }
    }
}

// The gun shot never strikes its shooter while bound, kills with power 1000,
// and, on meeting a wall, flies one more step before it ends.
TEST(ObjProjectiles, GunShot) {
    ObjFloor floor;
    const Vec3 at{1000.0f, 100.0f, 1000.0f};
    floor.place(*floor.player, at);
    floor.player->frame.forward = {1.0f, 0.0f, 0.0f};
    floor.player->frame.right = {0.0f, 0.0f, -1.0f};
    Chr* shot = floor.object("J030", at);
    EXPECT_TRUE(GameFlags::instance().test(83));
    objLaunchProjectile(*shot, *floor.player, at, 0);
    Chr* enemy = floor.fighter({1500.0f, 0.0f, shot->frame.position.z});
    int taken = 0;
    while (!shot->removed() && taken < 40) floor.tick(), ++taken;
    EXPECT_EQ(ObjFloor::hitsOn(floor.player), 0);
    EXPECT_EQ(ObjFloor::hitsOn(enemy, shot), 1);
    floor.place(*enemy, {3000.0f, 0.0f, 100.0f});

    // A wall across the way at x 1800.
    auto mesh = std::make_shared<CollisionMesh>();
    collisionBuildSet(*mesh, clsFromTriangles(wallAtX(1800.0f, 0.0f, 3000.0f, 0.0f, 1000.0f, false)));
    collisionActiveSet()->instances.push_back({mesh, {}});
    Chr* second = floor.object("J030", at);
    objLaunchProjectile(*second, *floor.player, at, 0);
    int steps = 0;
    while (second->object->iwork[16] == 0 && steps < 60) floor.tick(), ++steps;
    ASSERT_EQ(second->object->iwork[16], 1);
    EXPECT_FALSE(second->removed());
    const float x = second->frame.position.x;
    floor.tick();
    EXPECT_TRUE(second->removed());
    EXPECT_GT(second->frame.position.x, x);
    EXPECT_EQ(floor.sound.count(179), 1);
}

// A bouncer bounces on the floor with speed 25 and is gone after its 20th bounce.
TEST(ObjProjectiles, BouncerBouncesTwentyTimes) {
    ObjFloor floor;
    floor.place(*floor.player, {3000.0f, 0.0f, 3000.0f});
    Shot shot(floor, "J063", {200.0f, 60.0f, 200.0f});
    shot.shooter->frame.forward = {0.0f, 0.0f, 0.0f};
    shot.data().fwork[13] = shot.data().fwork[15] = 0.0f;
    int ticks = 0;
    int bounces = 0;
    while (!shot.projectile->removed() && ticks < 2000) {
        floor.tick();
        ++ticks;
        if (shot.data().iwork[18] != bounces) {
            bounces = shot.data().iwork[18];
            if (!shot.projectile->removed()) {
                EXPECT_FLOAT_EQ(shot.data().fwork[14], 22.0f) << bounces;  // up at 25, less 3 of the tick
            }
        }
    }
    EXPECT_EQ(bounces, 20);
}

// The bouncer and the coin wear a model named with their shooter's fourth letter.
TEST(ObjProjectiles, TheBouncerAndTheCoinLoadTheirShootersModel) {
    const struct {
        const char* kind;
        const char* shooter;
        const char* model;
    } cases[] = {{"J063", "E22B", "DATA/CHR/E22/OBJ063B.IGB"}, {"J066", "E27C", "DATA/CHR/E27/E27C_COIN.IGB"}};
    for (const auto& c : cases) {
        ObjFloor floor;
        IgbBuilder model;  // an empty scene: enough to be loaded
        igbSceneInfo(model, igbNode(model, "igGroup", "root", {}));
        writeAssetFile(floor.data.path(), c.model, model.bytes());
        const Vec3 at{1000.0f, 200.0f, 400.0f};
        Chr* shooter = floor.fighter(at, Chr::Enemy, c.shooter);
        Chr* projectile = floor.object(c.kind, at);
        objLaunchProjectile(*projectile, *shooter, at, 0);
        EXPECT_EQ(projectile->model.parts.size(), 1u) << c.kind;
    }
}

// The dash strikes every character in its path once and flies its 19 steps.
TEST(ObjProjectiles, DashFliesNineteenSteps) {
    ObjFloor floor;
    floor.place(*floor.player, {1000.0f, 100.0f, 600.0f});
    Shot shot(floor, "J073", {1000.0f, 100.0f, 400.0f});
    Chr* other = floor.fighter({1000.0f, 100.0f, 800.0f});
    EXPECT_EQ(floor.ticksUntilRemoved(shot.projectile, 40), 20);
    EXPECT_EQ(ObjFloor::hitsOn(floor.player), 1);
    EXPECT_EQ(ObjFloor::hitsOn(other), 1);
}

// The bolt flies along the direction the aim hook answers for its shooter.
TEST(ObjProjectiles, BoltTakesTheAimHooksDirection) {
    ObjFloor floor;
    floor.place(*floor.player, {3000.0f, 0.0f, 3000.0f});
    objAimHook() = [](const Chr&, float* out) {
        out[0] = 3.0f;
        out[1] = 0.0f;
        out[2] = 4.0f;
        return true;
    };
    Shot shot(floor, "J074");
    EXPECT_FLOAT_EQ(shot.data().fwork[13], 3.0f);
    EXPECT_FLOAT_EQ(shot.data().fwork[15], 4.0f);
}

// An icicle shatters when its shooter leaves clip 4 before it is released.
TEST(ObjProjectiles, IcicleShattersWithoutItsShootersClip) {
    ObjFloor floor;
    Shot shot(floor, "J051");
    shot.shooter->model.anim.currentClip = 4;
    floor.ticks(5);
    EXPECT_FALSE(shot.projectile->removed());
    EXPECT_NEAR(shot.projectile->scale[0], 0.1f + 5 * 0.025f, 1e-5f);
    shot.shooter->model.anim.currentClip = 1;
    floor.tick();
    EXPECT_TRUE(shot.projectile->removed());
}

// The orbit pair ends with its shooter.
TEST(ObjProjectiles, BindingDropsWithTheShooter) {
    ObjFloor floor;
    floor.place(*floor.player, {3000.0f, 0.0f, 3000.0f});
    Shot pair(floor, "J070");
    floor.tick();
    EXPECT_FALSE(pair.projectile->removed());
    objMarkRemoved(*pair.shooter);
    floor.tick();  // the purge frees the shooter, then the pair finds it gone
    EXPECT_TRUE(pair.projectile->removed());
}

// Every gun shot takes one from the counter of the weapon in the sword slot,
// except on floor 99 once flag 33 is set.
TEST(ObjProjectiles, AGunShotSpendsOneOfTheWeaponsCounter) {
    // clang-format off
    const struct { int32_t floor; bool flag33; int32_t left; } rows[] = {
        {105, false, 4}, {105, true, 4}, {99, false, 4}, {99, true, 5},
    };
    // clang-format on
    for (const auto& row : rows) {
        ObjFloor floor;
        floor.harness.dungeon.floor = row.floor;
        if (row.flag33) GameFlags::instance().set(33);
        ItemInstance* gun = floor.make("GN00");
        ASSERT_NE(gun, nullptr);
        gun->counter = 5;
        itemsInventory().equipment[Inventory::kSlotSword] = gun;
        ASSERT_NE(floor.object("J030", {1000.0f, 100.0f, 1000.0f}), nullptr);
        EXPECT_EQ(gun->counter, row.left) << row.floor << " " << row.flag33;
        itemsInventory().equipment[Inventory::kSlotSword] = nullptr;
    }
}

// The wave starts 80 above its launch point and strikes until it is more than 800
// from that point (the point itself, not the raised start): the tick that reads a
// place past 800 winds it down.
TEST(ObjProjectiles, TheWaveStartsRaisedAndStopsStrikingPast800FromItsPoint) {
    ObjFloor floor;
    const Vec3 point{1000.0f, 0.0f, 400.0f};
    Shot shot(floor, "J065", point);
    EXPECT_FLOAT_EQ(shot.projectile->frame.position.x, 1000.0f);
    EXPECT_FLOAT_EQ(shot.projectile->frame.position.y, 80.0f);
    EXPECT_FLOAT_EQ(shot.projectile->frame.position.z, 400.0f);
    Vec3 read = shot.projectile->frame.position;  // the place the next tick reads
    Vec3 readBefore = read;
    int ticks = 0;
    while (shot.data().iwork[17] == 0 && ticks < 400) {
        readBefore = read;
        read = shot.projectile->frame.position;
        floor.tick();
        ++ticks;
    }
    ASSERT_EQ(shot.data().iwork[17], 1);
    EXPECT_GT(alchemy::vec3Length(read - point), 800.0f);
    EXPECT_LE(alchemy::vec3Length(readBefore - point), 800.0f);
}

// Launch velocities along the shooter's forward axis (+z here): J052 30 with 2
// upward, J064 and J065 5, J073 35.
TEST(ObjProjectiles, ScriptedKindsLaunchAlongTheShootersForwardAxis) {
    // clang-format off
    const struct { const char* code; float x, y, z; } rows[] = {
        {"J052", 0.0f, 2.0f, 30.0f}, {"J064", 0.0f, 0.0f, 5.0f}, {"J065", 0.0f, 0.0f, 5.0f}, {"J073", 0.0f, 0.0f, 35.0f},
    };
    // clang-format on
    for (const auto& row : rows) {
        ObjFloor floor;
        Shot shot(floor, row.code);
        EXPECT_FLOAT_EQ(shot.data().fwork[13], row.x) << row.code;
        EXPECT_FLOAT_EQ(shot.data().fwork[14], row.y) << row.code;
        EXPECT_FLOAT_EQ(shot.data().fwork[15], row.z) << row.code;
    }
}

}  // namespace
