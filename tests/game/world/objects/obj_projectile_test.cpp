// Projectiles over real ticks: the table-driven kinds, the gun shot and the
// scripted kinds, launched from a shooter and flown against the flat floor,
// a wall and characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fixtures/collision_meshes.h"
#include "fixtures/igb_scene_writer.h"
#include "fixtures/map_writers.h"
#include "game/chr/body_group.h"
#include "game/chr/chr_model.h"
#include "game/chr/player_control_record.h"
#include "game/chr/shooter_aim.h"
#include "game/combat/move_hooks.h"
#include "game/floor/collision.h"
#include "game/floor/free_camera.h"
#include "game/floor/game_camera.h"
#include "game/items/inventory.h"
#include "game/objects/obj_projectile.h"
#include "game/player/gun_aim.h"
#include "game/player/player_control.h"
#include "game/shell/game_flags.h"
#include "game/shell/game_random.h"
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

// A wall across the flight at x, from z 0 to z1 and from y 0 to 1000, in the active
// collision set; it faces -x unless asked.
void addWallAtX(float x, float z1 = 1000.0f, bool facingPlusX = false) {
    auto mesh = std::make_shared<CollisionMesh>();
    collisionBuildSet(*mesh, clsFromTriangles(wallAtX(x, 0.0f, z1, 0.0f, 1000.0f, facingPlusX)));
    collisionActiveSet()->instances.push_back({mesh, {}});
}

// The player placed at (1000, 100, 1000) facing +x, as a gun shot's shooter; the place.
Vec3 gunnerFacingX(ObjFloor& floor) {
    const Vec3 at{1000.0f, 100.0f, 1000.0f};
    floor.place(*floor.player, at);
    floor.player->frame.forward = {1.0f, 0.0f, 0.0f};
    floor.player->frame.right = {0.0f, 0.0f, -1.0f};
    return at;
}

// J057 flies backward along its shooter's forward axis; table kinds speed up
// by 1.2 in x and z for their first 10 steps only: a shooter tilted up keeps
// the shot's climb as launched.
TEST(ObjProjectiles, TableKindFliesAndAcceleratesTenSteps) {
    for (const float up : {0.0f, 0.6f}) {
        SCOPED_TRACE(up);
        ObjFloor floor;
        floor.place(*floor.player, {3000.0f, 0.0f, 3000.0f});
        Chr* shooter = floor.fighter({1000.0f, 1000.0f, 400.0f}, Chr::Enemy, "E10A");
        shooter->frame.face({0.0f, up, std::sqrt(1.0f - up * up)});
        Chr* projectile = floor.object("J057", shooter->frame.position);
        objLaunchProjectile(*projectile, *shooter, shooter->frame.position, 0);
        const float along = -10.0f * std::sqrt(1.0f - up * up);
        EXPECT_FLOAT_EQ(projectile->object->fwork[15], along);
        floor.tick();
        EXPECT_FLOAT_EQ(projectile->frame.position.z, 400.0f + along);
        floor.ticks(11);
        EXPECT_NEAR(projectile->object->fwork[15], along * std::pow(1.2f, 10.0f), 1e-2f);
        EXPECT_FLOAT_EQ(projectile->object->fwork[14], -10.0f * up);
    }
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
    const Vec3 at = gunnerFacingX(floor);
    Chr* shot = floor.object("J030", at);
    EXPECT_TRUE(GameFlags::instance().test(83));
    EXPECT_TRUE(GameFlags::instance().test(84));
    ASSERT_TRUE(installEveryEffect());
    objLaunchProjectile(*shot, *floor.player, at, 0);
    Chr* enemy = floor.fighter({1500.0f, 0.0f, shot->frame.position.z});
    int taken = 0;
    while (!shot->removed() && taken < 40) floor.tick(), ++taken;
    EXPECT_EQ(ObjFloor::hitsOn(floor.player), 0);
    EXPECT_EQ(ObjFloor::hitsOn(enemy, shot), 1);
    EXPECT_EQ(recordedHits().back().power, 1000.0f);
    EXPECT_EQ(recordedHits().back().attackId, 0);
    EXPECT_EQ(recordedHits().back().sourceTag, 0u);
    EXPECT_EQ(recordedHits().back().damageBits, 0u);
    EXPECT_EQ(recordedHits().back().statusBits, 0u);
    EXPECT_EQ(recordedHits().back().effectBits, 0u);
    floor.place(*enemy, {3000.0f, 0.0f, 100.0f});

    // A wall across the way at x 1800.
    addWallAtX(1800.0f, 3000.0f);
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
    EXPECT_EQ(floor.sound.lastVolume[179], 1.0f);
    EXPECT_EQ(expectEffectsAt(17, second->frame.position, {100, 100, 100}), 1);
}

// A bouncer bounces on the floor with speed 25 and is gone after its 20th bounce.
TEST(ObjProjectiles, BouncerBouncesTwentyTimes) {
    ObjFloor floor;
    floor.place(*floor.player, {3000.0f, 0.0f, 3000.0f});
    Shot shot(floor, "J063", {200.0f, 60.0f, 200.0f});
    shot.shooter->frame.forward = {0.0f, 0.0f, 0.0f};
    shot.data().fwork[13] = shot.data().fwork[15] = 0.0f;
    floor.tick();  // launched unsquashed
    EXPECT_FLOAT_EQ(shot.projectile->scale[0], 1.0f);
    EXPECT_FLOAT_EQ(shot.projectile->scale[1], 1.0f);
    int ticks = 0;
    int bounces = 0;
    while (!shot.projectile->removed() && ticks < 2000) {
        floor.tick();
        ++ticks;
        if (shot.data().iwork[18] != bounces) {
            bounces = shot.data().iwork[18];
            if (!shot.projectile->removed()) {
                // Its ray of radius 10 meets the floor with the centre 10 above it,
                // and it is moved 9 on: 1 above the floor.
                EXPECT_NEAR(shot.projectile->frame.position.y, 1.0f, 1e-3f) << bounces;
                EXPECT_FLOAT_EQ(shot.data().fwork[14], 22.0f) << bounces;  // up at 25, less 3 of the tick
                // Squashed by 0.5 on the bounce's own tick, then stretched by a third.
                EXPECT_FLOAT_EQ(shot.projectile->scale[0], 1.5f) << bounces;
                EXPECT_FLOAT_EQ(shot.projectile->scale[1], 0.5f) << bounces;
                floor.tick();
                ++ticks;
                EXPECT_FLOAT_EQ(shot.projectile->scale[0], 1.0f - 1.0f / 3.0f) << bounces;
                EXPECT_FLOAT_EQ(shot.projectile->scale[1], 1.0f + 1.0f / 3.0f) << bounces;
                EXPECT_FLOAT_EQ(shot.projectile->scale[2], 1.0f - 1.0f / 3.0f) << bounces;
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
    ASSERT_TRUE(installEveryEffect());
    floor.place(*floor.player, {1000.0f, 100.0f, 600.0f});
    Shot shot(floor, "J073", {1000.0f, 100.0f, 400.0f});
    Chr* other = floor.fighter({1000.0f, 100.0f, 800.0f});
    int ticks = 0;
    while (ObjFloor::hitsOn(floor.player) == 0 && ticks < 40) floor.tick(), ++ticks;
    EXPECT_EQ(liveEffects(), std::vector<int32_t>{23});  // the strike's spark
    EXPECT_EQ(recordedHits().back().damageBits, 0u);
    EXPECT_EQ(recordedHits().back().statusBits, 0u);
    EXPECT_EQ(recordedHits().back().effectBits, 0u);
    EXPECT_EQ(recordedHits().back().power, 1.0f);
    EXPECT_EQ(recordedHits().back().attackId, 0);
    EXPECT_EQ(recordedHits().back().sourceTag, tagOf("E10A"));
    EXPECT_EQ(ticks + floor.ticksUntilRemoved(shot.projectile, 40), 20);
    EXPECT_EQ(ObjFloor::hitsOn(floor.player), 1);
    EXPECT_EQ(ObjFloor::hitsOn(other), 1);
    EXPECT_EQ(floor.sound.count(197), 2);  // one per character struck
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

// The orbit pair and the ring end with their shooter and stop their effects
// (the ring's orbs kept by a variable 4 of 4).
TEST(ObjProjectiles, BindingDropsWithTheShooter) {
    for (const char* code : {"J070", "J071"}) {
        ObjFloor floor;
        ASSERT_TRUE(installEveryEffect());
        floor.place(*floor.player, {3000.0f, 0.0f, 3000.0f});
        Shot pair(floor, code);
        pair.shooter->ai.vars[4] = 4;
        floor.tick();
        EXPECT_FALSE(pair.projectile->removed()) << code;
        objMarkRemoved(*pair.shooter);
        floor.tick();  // the purge frees the shooter, then the pair finds it gone
        EXPECT_TRUE(pair.projectile->removed()) << code;
        for (int i = 0; i < (code[3] == '0' ? 2 : 4); ++i) {
            const EffectInstance* effect = effectsWorld().findInstance(pair.data().iwork[12 + i]);
            ASSERT_NE(effect, nullptr) << code << " " << i;
            EXPECT_EQ(effect->overrideOn, 1) << code << " " << i;
            EXPECT_EQ(effect->overrideRepeat, 0) << code << " " << i;
        }
    }

    // A table kind whose shooter is gone strikes with no source tag.
    ObjFloor struck;
    struck.place(*struck.player, {1000.0f, 100.0f, 600.0f});
    Shot shot(struck, "J050", {1000.0f, 100.0f, 400.0f});
    objMarkRemoved(*shot.shooter);
    int taken = 0;
    while (recordedHits().empty() && taken < 40) struck.tick(), ++taken;
    ASSERT_EQ(ObjFloor::hitsOn(struck.player), 1);
    EXPECT_EQ(recordedHits().back().sourceTag, 0u);
}

// The gun shot strikes a character whose cylinder (radius 30) lies within 10 of
// its place, and marks a wall its ray of radius 10 meets within one step.
TEST(ObjProjectiles, TheGunShotsSphereAndRayReachTen) {
    const struct {
        bool wall;
        float beyond;  // past the reach
    } rows[] = {{false, -0.5f}, {false, 0.5f}, {true, -0.5f}, {true, 0.5f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.wall << " " << row.beyond);
        ObjFloor floor;
        const Vec3 at = gunnerFacingX(floor);
        Chr* shot = floor.object("J030", at);
        objLaunchProjectile(*shot, *floor.player, at, 0);
        const Vec3 next = shot->frame.position + Vec3{10.0f, 0.0f, 0.0f};
        Chr* victim = nullptr;
        if (row.wall) {
            addWallAtX(next.x + 10.0f + 10.0f + row.beyond, 3000.0f);
        } else {
            victim = floor.fighter({next.x, 0.0f, next.z + 30.0f + 10.0f + row.beyond});
        }
        floor.tick();
        ASSERT_FLOAT_EQ(shot->frame.position.x, next.x);
        if (row.wall)
            EXPECT_EQ(shot->object->iwork[16], row.beyond < 0.0f ? 1 : 0);
        else
            EXPECT_EQ(ObjFloor::hitsOn(victim), row.beyond < 0.0f ? 1 : 0);
    }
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
    ASSERT_TRUE(installEveryEffect());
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
    // Its effect is told to run out to its end once, then back to 0.
    const EffectInstance* effect = effectsWorld().findInstance(shot.data().iwork[12]);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->overrideOn, 1);
    EXPECT_EQ(effect->overrideRepeat, 0);
    EXPECT_EQ(effect->overrideAt, effectsWorld().length(shot.data().iwork[12]));
    EXPECT_EQ(effect->overrideTo, 0);
    // It flies on while its effect lives, and is gone on the step after the effect is.
    floor.tick();
    EXPECT_FALSE(shot.projectile->removed());
    effectsWorld().kill(shot.data().iwork[12]);
    floor.tick();
    EXPECT_TRUE(shot.projectile->removed());
}

// Launch velocities along the shooter's forward axis: J052 30 with 2 upward,
// J064 and J065 5, J073 35; turned (0.6, 0, 0.8): the icicle 2 with 0.35
// downward, the bouncer 15 with 25 downward, the coin 5 and the blob 8 with 4
// upward (both in the words one on), the bolt 5 (no aim hook installed), the
// side throws 5 turned +90 (J055) and -90 (J056) degrees with 4 upward. The
// flight effect stands at the launch point with scale 100 (none for the icicle,
// the bouncer and the dash); the wave's is turned to the shooter's heading.
TEST(ObjProjectiles, ScriptedKindsLaunchAlongTheShootersForwardAxis) {
    // clang-format off
    const struct { const char* code; Vec3 forward; float x, y, z; int32_t flight; } rows[] = {
        {"J052", {0.0f, 0.0f, 1.0f}, 0.0f, 2.0f, 30.0f, 44},    {"J064", {0.0f, 0.0f, 1.0f}, 0.0f, 0.0f, 5.0f, 158},
        {"J065", {0.0f, 0.0f, 1.0f}, 0.0f, 0.0f, 5.0f, 93},     {"J073", {0.0f, 0.0f, 1.0f}, 0.0f, 0.0f, 35.0f, -1},
        {"J051", {0.6f, 0.0f, 0.8f}, 1.2f, -0.35f, 1.6f, -1},   {"J052", {0.6f, 0.0f, 0.8f}, 18.0f, 2.0f, 24.0f, 44},
        {"J063", {0.6f, 0.0f, 0.8f}, 9.0f, -25.0f, 12.0f, -1},  {"J064", {0.6f, 0.0f, 0.8f}, 3.0f, 0.0f, 4.0f, 158},
        {"J065", {0.6f, 0.0f, 0.8f}, 3.0f, 0.0f, 4.0f, 93},     {"J066", {0.6f, 0.0f, 0.8f}, 3.0f, 0.0f, 4.0f, 218},
        {"J068", {0.6f, 0.0f, 0.8f}, 4.8f, 4.0f, 6.4f, 77},     {"J073", {0.6f, 0.0f, 0.8f}, 21.0f, 0.0f, 28.0f, -1},
        {"J074", {0.6f, 0.0f, 0.8f}, 3.0f, 0.0f, 4.0f, 147},    {"J055", {0.6f, 0.0f, 0.8f}, 4.0f, 4.0f, -3.0f, 55},
        {"J056", {0.6f, 0.0f, 0.8f}, -4.0f, 4.0f, 3.0f, 57},
    };
    // clang-format on
    objAimHook() = {};
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.code << " facing x " << row.forward.x);
        ObjFloor floor;
        ASSERT_TRUE(installEveryEffect());
        const Vec3 at{1000.0f, 200.0f, 400.0f};
        Chr* shooter = floor.fighter(at, Chr::Enemy, "E10A");
        shooter->frame.forward = row.forward;
        shooter->frame.right = {row.forward.z, 0.0f, -row.forward.x};
        Chr* projectile = floor.object(row.code, at);
        gameRandomState() = 0x25d60fe5u;  // the next value is 0: the orb's variant 0
        objLaunchProjectile(*projectile, *shooter, at, 0);
        const size_t base = std::string(row.code) == "J066" || std::string(row.code) == "J068" ? 14 : 13;
        EXPECT_NEAR(projectile->object->fwork[base], row.x, 1e-4f);
        EXPECT_NEAR(projectile->object->fwork[base + 1], row.y, 1e-4f);
        EXPECT_NEAR(projectile->object->fwork[base + 2], row.z, 1e-4f);
        const std::vector<int32_t> effects = liveEffects();
        ASSERT_EQ(effects.size(), row.flight < 0 ? 0u : 1u);
        if (row.flight < 0) continue;
        EXPECT_EQ(expectEffectsAt(row.flight, at, {100.0f, 100.0f, 100.0f}), 1);
        const EffectInstance* flight = effectsWorld().findInstance(projectile->object->iwork[12]);
        ASSERT_NE(flight, nullptr);
        const bool wave = std::string(row.code) == "J065";
        EXPECT_EQ(flight->rotation.x, 0.0f);
        EXPECT_NEAR(flight->rotation.y, wave ? std::atan2(row.forward.x, row.forward.z) * 57.29578f : 0.0f, 1e-3f);
        EXPECT_EQ(flight->rotation.z, 0.0f);
    }
}

// The orb draws its variant from 0..2 and flies with the variant's effect (0:
// 158, 1: 160, 2: 71); the scatter orb draws its speed 5 + 25 x a fraction, then
// its turn off the shooter's forward axis, -30 + 60 x a fraction degrees, then
// its variant. The generator's next values are 0xFFFFFFFF, 0x80000000 and 0.
TEST(ObjProjectiles, OrbsDrawTheirVariantSpeedAndTurn) {
    // clang-format off
    const struct { const char* code; uint32_t state; int32_t variant, effect; float speed, turn; } rows[] = {
        {"J064", 0x26f5b720u, 2, 71, 5.0f, 0.0f},  {"J064", 0xa5d60fe5u, 1, 160, 5.0f, 0.0f},
        {"J064", 0x25d60fe5u, 0, 158, 5.0f, 0.0f},
        // the fractions 1 then 7723 / 32768, and 0 then 7735 / 32768; variant 0 both
        {"J072", 0x26f5b720u, 0, 158, 30.0f, 30.0f - 60.0f * 7723.0f / 32768.0f},
        {"J072", 0x25d60fe5u, 0, 158, 5.0f, 30.0f - 60.0f * 7735.0f / 32768.0f},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.code << " " << std::hex << row.state);
        ObjFloor floor;
        ASSERT_TRUE(installEveryEffect());
        const Vec3 at{1000.0f, 200.0f, 400.0f};
        Chr* shooter = floor.fighter(at, Chr::Enemy, "E10A");  // facing +z
        Chr* orb = floor.object(row.code, at);
        gameRandomState() = row.state;
        objLaunchProjectile(*orb, *shooter, at, 0);
        const ObjData& d = *orb->object;
        EXPECT_EQ(d.iwork[row.code[3] == '4' ? 17 : 16], row.variant);
        const std::vector<int32_t> effects = liveEffects();
        ASSERT_EQ(effects.size(), 1u);
        EXPECT_EQ(effects[0], row.effect);
        if (row.code[3] == '2') EXPECT_FLOAT_EQ(d.fwork[14], 8.0f);  // the scatter orb climbs at 8
        const float speed = std::hypot(d.fwork[13], d.fwork[15]);
        EXPECT_NEAR(speed, row.speed, 1e-4f);
        EXPECT_NEAR(std::acos(d.fwork[15] / speed) / 0.017453292f, row.turn, 1e-2f);
    }
}

// The icicle grows for 32 ticks where it was launched, 100 above the point, then
// rises 10, 9.5, ... 2.5 while it aims (100 in all) and steps 40 forward on its 48th tick.
TEST(ObjProjectiles, TheIcicleRisesAHundredWhileItAims) {
    ObjFloor floor;
    floor.place(*floor.player, {3000.0f, 0.0f, 3000.0f});
    floor.writeModel("DATA/CHR/E05/E05_ICICLE.IGB");
    Shot shot(floor, "J051");
    shot.shooter->model.anim.currentClip = 4;
    for (int axis = 0; axis < 3; ++axis) EXPECT_FLOAT_EQ(shot.projectile->scale[axis], 0.1f) << axis;
    floor.tick();
    EXPECT_FLOAT_EQ(shot.projectile->scale[1], 0.125f);
    EXPECT_NEAR(shot.projectile->frame.up.y, 0.70710678f, 1e-4f);  // rolled 45 degrees a tick
    floor.ticks(31);
    EXPECT_FLOAT_EQ(shot.projectile->frame.position.y, 300.0f);
    floor.ticks(15);
    EXPECT_FLOAT_EQ(shot.data().fwork[22], 40.0f);  // drawn 40 ahead while it aims
    ASSERT_TRUE(shot.projectile->model.animated());
    EXPECT_FLOAT_EQ(shot.data().frame[0], 1000.0f);
    EXPECT_FLOAT_EQ(shot.data().frame[2], 440.0f);
    floor.tick();
    ASSERT_FALSE(shot.projectile->removed());
    EXPECT_FLOAT_EQ(shot.projectile->frame.position.y, 400.0f);
    EXPECT_FLOAT_EQ(shot.projectile->frame.position.z, 440.0f);
    EXPECT_FLOAT_EQ(shot.data().fwork[22], 0.0f);
    EXPECT_FLOAT_EQ(shot.data().fwork[18], 2.0f);
    EXPECT_FLOAT_EQ(shot.projectile->scale[0], 1.0f);  // 0.1 + 0.025 a tick, at most 1
    // Aiming turned it 16 x 4.5 degrees away from its shooter's forward axis.
    EXPECT_NEAR(alchemy::vec3Dot(shot.projectile->frame.forward, {0.0f, 0.0f, 1.0f}), std::cos(72.0f * 0.017453292f),
                1e-3f);
    EXPECT_FLOAT_EQ(shot.data().fwork[19], 1.0f);
    floor.tick();  // released: it flies
    EXPECT_FLOAT_EQ(shot.projectile->frame.position.z, 442.0f);
    EXPECT_FLOAT_EQ(shot.projectile->frame.position.y, 400.0f - 0.35f);
    // In flight all three parts of its velocity speed up by 1.2 for 20 steps.
    shot.projectile->frame.position.y = 5000.0f;
    shot.data().fwork[13] = 1.0f;  // x from here, after the first of the 20 steps
    floor.ticks(21);
    EXPECT_NEAR(shot.data().fwork[13], std::pow(1.2f, 19.0f), 1e-2f);
    EXPECT_NEAR(shot.data().fwork[15], 2.0f * std::pow(1.2f, 20.0f), 1e-2f);
    EXPECT_NEAR(shot.data().fwork[14], -0.35f * std::pow(1.2f, 20.0f), 1e-3f);

    // While it grows it takes its shooter's forward axis as it is now.
    Shot turned(floor, "J051");
    turned.shooter->model.anim.currentClip = 4;
    turned.shooter->frame.forward = {0.6f, 0.0f, 0.8f};
    turned.shooter->frame.right = {0.8f, 0.0f, -0.6f};
    floor.tick();
    EXPECT_NEAR(turned.data().fwork[13], 1.2f, 1e-4f);
    EXPECT_NEAR(turned.data().fwork[14], -0.35f, 1e-4f);
    EXPECT_NEAR(turned.data().fwork[15], 1.6f, 1e-4f);
    EXPECT_NEAR(turned.data().fwork[20], 24.0f, 1e-4f);
    EXPECT_NEAR(turned.data().fwork[22], 32.0f, 1e-4f);
}

// The orb, the wave, the bolt and the coin speed up by 1.2 in x and z for their first 10
// steps only, each step moving by the speed before it: 5 x (1 + ... + 1.2^10),
// then 5 x 1.2^10 once more, in 12 steps.
TEST(ObjProjectiles, ScriptedKindsSpeedUpTenSteps) {
    objAimHook() = {};
    for (const float up : {0.0f, 0.6f}) {  // a shooter tilted up: the climb stays as launched
        for (const char* code : {"J064", "J065", "J074", "J066"}) {
            SCOPED_TRACE(::testing::Message() << code << " up " << up);
            const size_t base = std::string(code) == "J066" ? 14 : 13;  // the coin keeps its velocity one word on
            ObjFloor floor;
            floor.place(*floor.player, {3000.0f, 0.0f, 3000.0f});
            Chr* shooter = floor.fighter({1000.0f, 200.0f, 400.0f}, Chr::Enemy, "E10A");
            const float along = std::sqrt(1.0f - up * up);
            shooter->frame.face({0.0f, up, along});
            Chr* projectile = floor.object(code, shooter->frame.position);
            gameRandomState() = 0x26f5b720u;  // the next value is 0xFFFFFFFF: the orb's variant 2
            objLaunchProjectile(*projectile, *shooter, shooter->frame.position, 0);
            const Vec3 from = projectile->frame.position;
            floor.ticks(12);
            const ObjData& d = *projectile->object;
            EXPECT_NEAR(d.fwork[base + 2], 5.0f * along * std::pow(1.2f, 10.0f), 1e-3f);
            EXPECT_NEAR(d.fwork[base + 1], 5.0f * up, 1e-4f);
            const float flown = 25.0f * (std::pow(1.2f, 11.0f) - 1.0f) + 5.0f * std::pow(1.2f, 10.0f);
            EXPECT_NEAR(projectile->frame.position.z - from.z, along * flown, 1e-2f);
            EXPECT_NEAR(projectile->frame.position.y - from.y, 12.0f * 5.0f * up, 1e-3f);
            EXPECT_FLOAT_EQ(projectile->frame.position.x, from.x);
        }
    }
}

// The orbit pair closes in on radius 80 from 0 by a sixteenth of what is left to 84,
// turning 4.8 degrees a tick; its two spheres strike at 90 above the shooter with
// damage bits 4 and status bits 2.
TEST(ObjProjectiles, TheOrbitPairWidensAndTurnsAboutItsShooter) {
    ObjFloor floor;
    const Vec3 c{1000.0f, 0.0f, 400.0f};
    floor.place(*floor.player, {c.x, c.y + 90.0f - 40.0f, c.z + 0.6f * 5.25f});
    ASSERT_TRUE(installEveryEffect());
    Shot pair(floor, "J070", c);
    for (const size_t word : {12u, 13u}) EXPECT_EQ(effectsWorld().findInstance(pair.data().iwork[word])->effect, 71);
    floor.tick();
    EXPECT_FLOAT_EQ(pair.data().fwork[17], 5.25f);
    EXPECT_FLOAT_EQ(pair.data().fwork[14], 0.0837758f);
    Vec3 a{}, b{};
    effectsWorld().instancePosition(pair.data().iwork[12], a);
    effectsWorld().instancePosition(pair.data().iwork[13], b);
    // The quad effect's own first frame lifts it 0.15.
    EXPECT_NEAR(a.y, 90.15f, 1e-3f);
    EXPECT_NEAR(a.z, c.z + 0.6f * 5.25f, 1e-3f);
    EXPECT_NEAR(b.z, c.z - 0.6f * 5.25f, 1e-3f);
    floor.ticks(46);  // 84 - 84 x (15/16)^n first reaches 80 at n = 48
    EXPECT_LT(pair.data().fwork[17], 80.0f);
    floor.tick();
    EXPECT_FLOAT_EQ(pair.data().fwork[17], 80.0f);
    // Past pi (on the 38th turn) the angle wraps back by a whole turn; the 48th
    // tick placed the pair at the angle of 47 turns, 0.6 x 80 out.
    const float turn = 0.0837758f, wholeTurn = 2.0f * 3.14159265f;
    EXPECT_NEAR(pair.data().fwork[14], 48 * turn - wholeTurn, 1e-4f);
    const float placedAt = 47 * turn - wholeTurn;
    effectsWorld().instancePosition(pair.data().iwork[12], a);
    effectsWorld().instancePosition(pair.data().iwork[13], b);
    EXPECT_NEAR(a.x, c.x + 48.0f * std::sin(placedAt), 1e-2f);
    EXPECT_NEAR(a.z, c.z + 48.0f * std::cos(placedAt), 1e-2f);
    EXPECT_NEAR(b.x, c.x - 48.0f * std::sin(placedAt), 1e-2f);
    EXPECT_NEAR(b.z, c.z - 48.0f * std::cos(placedAt), 1e-2f);
    EXPECT_NEAR(b.y, 90.15f, 1e-3f);

    // At radius 80 and angle 0 the spheres lie 48 ahead and 48 behind: each strikes its own.
    ObjFloor wide;
    wide.place(*wide.player, {c.x, c.y + 90.0f - 40.0f, c.z + 48.0f});
    Shot second(wide, "J070", c);
    Chr* behind = wide.fighter({c.x, c.y + 90.0f - 40.0f, c.z - 48.0f}, Chr::Npc);
    second.data().fwork[17] = 80.0f;
    wide.tick();
    ASSERT_EQ(recordedHits().size(), 2u);
    EXPECT_EQ(ObjFloor::hitsOn(wide.player), 1);
    EXPECT_EQ(ObjFloor::hitsOn(behind), 1);
    for (const RecordedHit& hit : recordedHits()) {
        EXPECT_EQ(hit.attackId, 0);
        EXPECT_EQ(hit.power, 1.0f);
        EXPECT_EQ(hit.damageBits, 4u);
        EXPECT_EQ(hit.statusBits, 2u);
        EXPECT_EQ(hit.effectBits, 0u);
        EXPECT_EQ(hit.sourceTag, tagOf("E10A"));
    }
}

// A hit sphere reaches a character's cylinder of radius 30 while their horizontal
// gap is at most the sphere's radius + 30: the orbit pair's spheres (10, at 48 ahead
// and behind at radius 80), the dash's (20, from its first place) and the homing
// shot's burst (20).
TEST(ObjProjectiles, HitSpheresReachTheCylinderAtTheirRadiusAndNoFurther) {
    const struct {
        const char* code;
        Vec3 victim;  // from the launch point
        bool struck;
        float angle = 0.0f;  // the orbit pair's
    } rows[] = {
        {"J070", {48.0f + 39.5f, 50.0f, 0.0f}, true, 1.5707964f},
        {"J070", {48.0f + 40.5f, 50.0f, 0.0f}, false, 1.5707964f},
        {"J070", {-48.0f - 39.5f, 50.0f, 0.0f}, true, 1.5707964f},
        {"J070", {0.0f, 50.0f, 48.0f + 39.5f}, true},
        {"J070", {0.0f, 50.0f, 48.0f + 40.5f}, false},
        {"J070", {0.0f, 50.0f, -48.0f - 39.5f}, true},
        {"J070", {0.0f, 50.0f, -48.0f - 40.5f}, false},
        {"J073", {49.5f, 0.0f, 0.0f}, true},
        {"J073", {50.5f, 0.0f, 0.0f}, false},
        {"J054", {49.5f, 0.0f, 0.0f}, true},
        {"J054", {50.5f, 0.0f, 0.0f}, false},
        // The pair's spheres are 90 above the shooter: a cylinder standing 100 up clears them.
        {"J070", {0.0f, 99.5f, 48.0f}, true},
        {"J070", {0.0f, 100.5f, 48.0f}, false},
        {"J070", {0.0f, 99.5f, -48.0f}, true},
        {"J070", {0.0f, 100.5f, -48.0f}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.code << " " << row.victim.x << " " << row.victim.z);
        ObjFloor floor;
        floor.place(*floor.player, {3000.0f, 0.0f, 3000.0f});
        const Vec3 at{1000.0f, row.code[3] == '0' ? 0.0f : 100.0f, 400.0f};
        Shot shot(floor, row.code, at);
        Chr* victim = floor.fighter(at + row.victim, Chr::Npc);
        if (row.code[3] == '0') {
            shot.data().fwork[17] = 80.0f;
            shot.data().fwork[14] = row.angle;
            floor.tick();
        } else if (row.code[3] == '4') {  // the homing shot past its 16 steps bursts where it stands
            shot.projectile->frame.position = at;
            shot.data().iwork[16] = 16;
            floor.tick();
        } else {
            floor.ticks(20);
        }
        EXPECT_EQ(ObjFloor::hitsOn(victim), row.struck ? 1 : 0);
    }
}

// The ring bursts its orbs from the index its shooter's AI variable 4 names up to
// the last; the ones below it keep turning 100 above the shooter.
TEST(ObjProjectiles, TheOrbitRingBurstsTheOrbsFromTheShootersVariable) {
    for (int32_t k : {0, 2, 4}) {
        ObjFloor floor;
        floor.place(*floor.player, {3000.0f, 0.0f, 3000.0f});
        ASSERT_TRUE(installEveryEffect());
        Shot ring(floor, "J071");
        if (k == 0) {
            // Four orbs, the third and fourth set half way through their effect.
            const std::vector<int32_t> effects = liveEffects();
            EXPECT_EQ(std::count(effects.begin(), effects.end(), 205), 4);
            for (int i = 0; i < 4; ++i) {
                const int32_t id = ring.data().iwork[12 + i];
                EXPECT_EQ(effectsWorld().findInstance(id)->frame, i < 2 ? 0 : effectsWorld().length(id) / 2) << i;
            }
        }
        ring.shooter->ai.vars[4] = static_cast<uint32_t>(k);
        floor.tick();
        for (int i = 0; i < 4; ++i) EXPECT_EQ(ring.data().iwork[12 + i] != 0, i < k) << k << " " << i;
        EXPECT_EQ(floor.sound.count(54), 4 - k) << k;
        if (k < 4) EXPECT_EQ(floor.sound.lastVolume[54], 1.0f) << k;
        int bursts = 0;
        for (const EffectInstance& burst : effectsWorld().instances) {
            if (burst.inUse == 0 || burst.effect != 86) continue;
            ++bursts;
            EXPECT_EQ(burst.scale[0], 50.0f) << k;
        }
        EXPECT_EQ(bursts, 4 - k) << k;
        EXPECT_FLOAT_EQ(ring.data().fwork[16], -0.10471976f) << k;
        if (k == 4) {
            // Radius 10 + (64 - 10) / 16 at angle 0: ahead, behind, right, left; the
            // quad's own first frame lifts each 0.15.
            const float r = 13.375f;
            const Vec3 expected[4] = {{1000.0f, 300.15f, 400.0f + r},
                                      {1000.0f, 300.15f, 400.0f - r},
                                      {1000.0f + r, 300.15f, 400.0f},
                                      {1000.0f - r, 300.15f, 400.0f}};
            for (int i = 0; i < 4; ++i) {
                Vec3 at{};
                effectsWorld().instancePosition(ring.data().iwork[12 + i], at);
                EXPECT_NEAR(at.x, expected[i].x, 1e-3f) << i;
                EXPECT_NEAR(at.y, expected[i].y, 1e-3f) << i;
                EXPECT_NEAR(at.z, expected[i].z, 1e-3f) << i;
            }
            floor.ticks(30);  // past -pi the angle wraps up by a whole turn
            EXPECT_NEAR(ring.data().fwork[16], 2.0f * 3.14159265f - 31 * 0.10471976f, 1e-3f);
            // 64 - 54 x (15/16)^n first reaches 60 at n = 41, and stays there.
            floor.ticks(9);
            EXPECT_LT(ring.data().fwork[17], 60.0f);
            floor.tick();
            EXPECT_FLOAT_EQ(ring.data().fwork[17], 60.0f);
            // Placed at the angle of 40 turns, wrapped: 2 pi - 40 x 6 degrees (120).
            const float sinA = 0.8660254f, cosA = -0.5f;
            const Vec3 at120[4] = {{1000.0f + 60 * sinA, 300.15f, 400.0f + 60 * cosA},
                                   {1000.0f - 60 * sinA, 300.15f, 400.0f - 60 * cosA},
                                   {1000.0f + 60 * cosA, 300.15f, 400.0f - 60 * sinA},
                                   {1000.0f - 60 * cosA, 300.15f, 400.0f + 60 * sinA}};
            for (int i = 0; i < 4; ++i) {
                Vec3 at{};
                effectsWorld().instancePosition(ring.data().iwork[12 + i], at);
                EXPECT_NEAR(at.x, at120[i].x, 1e-2f) << i;
                EXPECT_NEAR(at.y, at120[i].y, 1e-2f) << i;
                EXPECT_NEAR(at.z, at120[i].z, 1e-2f) << i;
            }
        }
    }
}

// The table kinds by their row: launch speed along the shooter's forward axis
// (+z here), the flight effect, and how they strike the player ahead of them;
// the reach of their hit sphere (its radius + a cylinder's 30) from the launch
// point; the sound and surface effect where they meet a wall; the flight
// effect's scale, turned to the shooter's heading (90 for a shooter facing +x)
// but for J058's row. J060 and J062 share J058's row.
TEST(ObjProjectiles, TableKindsLaunchAndStrikeByTheirRow) {
    // clang-format off
    const struct {
        const char* code; float speed; int32_t flight; float power;
        uint32_t damage, effectBits; int32_t hitSound, hitEffect; bool ends;
        float radius; int32_t wallSound, wallEffect; Vec3 scale; bool faces;
    } rows[] = {
        {"J050",   5.0f,  27, 1.0f, 0, 0x2000000, -1, -1, true,  20.0f, 202, 15, {100, 100, 100}, true},
        {"J057", -10.0f,  63, 1.0f, 0, 0,         51, 24, true,  10.0f,  51, 15, {100, 100, 100}, true},
        {"J058",   5.0f,  71, 1.0f, 4, 0,         -1, -1, true,  20.0f, 127, 72, {100, 100, 100}, false},
        {"J059",  10.0f, 214, 0.2f, 0, 0x1000,    51, 22, true,  10.0f,  51, 15, {100, 100, 100}, true},
        {"J060",   5.0f,  71, 1.0f, 4, 0,         -1, -1, true,  20.0f, 127, 72, {100, 100, 100}, false},
        {"J061",  10.0f,  76, 1.0f, 0, 0x4000000, -1, -1, false, 20.0f,  -1, 15, {200, 200, 400}, true},
        {"J062",   5.0f,  71, 1.0f, 4, 0,         -1, -1, true,  20.0f, 127, 72, {100, 100, 100}, false},
        {"J069",   5.0f,  95, 1.0f, 0, 0x4000000, -1, -1, true,  20.0f,  -1, 15, {100, 100, 100}, true},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        ObjFloor floor;
        ASSERT_TRUE(installEveryEffect());
        const Vec3 at{1000.0f, 100.0f, 400.0f};
        floor.place(*floor.player, {at.x, at.y, at.z + (row.speed > 0.0f ? 150.0f : -150.0f)});
        Shot shot(floor, row.code, at);
        EXPECT_FLOAT_EQ(shot.data().fwork[15], row.speed);
        EXPECT_EQ(liveEffects(), std::vector<int32_t>{row.flight});
        int ticks = 0;
        while (recordedHits().empty() && ticks < 40) floor.tick(), ++ticks;
        ASSERT_EQ(recordedHits().size(), 1u);
        const RecordedHit& hit = recordedHits().back();
        EXPECT_EQ(hit.victim, floor.player);
        EXPECT_EQ(hit.attackId, 0);
        EXPECT_FLOAT_EQ(hit.power, row.power);
        EXPECT_EQ(hit.damageBits, row.damage);
        EXPECT_EQ(hit.statusBits, 0u);
        EXPECT_EQ(hit.effectBits, row.effectBits);
        EXPECT_EQ(shot.projectile->removed(), row.ends);
        EXPECT_EQ(floor.sound.ids, row.hitSound >= 0 ? std::vector<int32_t>{row.hitSound} : std::vector<int32_t>{});
        if (row.hitSound >= 0) EXPECT_EQ(floor.sound.lastVolume[row.hitSound], 1.0f);
        if (row.hitEffect >= 0)
            EXPECT_EQ(expectEffectsAt(row.hitEffect, shot.projectile->frame.position, {100, 100, 100}), 1);
        const std::vector<int32_t> effects = liveEffects();
        if (row.hitEffect >= 0) EXPECT_EQ(std::count(effects.begin(), effects.end(), row.hitEffect), 1);

        // A character beside the launch point, just within and just beyond the reach.
        for (const float beyond : {-0.5f, 0.5f}) {
            ObjFloor edge;
            edge.place(*edge.player, {3000.0f, 0.0f, 3000.0f});
            Shot near(edge, row.code, at);
            Chr* victim = edge.fighter({at.x + 30.0f + row.radius + beyond, at.y, at.z}, Chr::Npc);
            edge.ticks(20);
            EXPECT_EQ(ObjFloor::hitsOn(victim), beyond < 0.0f ? 1 : 0) << beyond;
        }

        // Flying along +x into a wall 150 ahead (behind, for J057).
        ObjFloor walled;
        ASSERT_TRUE(installEveryEffect());
        walled.place(*walled.player, {3000.0f, 0.0f, 3000.0f});
        const bool back = row.speed < 0.0f;
        addWallAtX(at.x + (back ? -150.0f : 150.0f), 1000.0f, back);
        Chr* shooter = walled.fighter(at, Chr::Enemy, "E10A");
        shooter->frame.forward = {1.0f, 0.0f, 0.0f};
        shooter->frame.right = {0.0f, 0.0f, -1.0f};
        Chr* projectile = walled.object(row.code, at);
        objLaunchProjectile(*projectile, *shooter, at, 0);
        const EffectInstance* flight = effectsWorld().findInstance(projectile->object->iwork[12]);
        ASSERT_NE(flight, nullptr);
        EXPECT_EQ(flight->rotation.x, 0.0f);
        EXPECT_NEAR(flight->rotation.y, row.faces ? 90.0f : 0.0f, 1e-3f);
        EXPECT_EQ(flight->rotation.z, 0.0f);
        EXPECT_EQ(flight->forwardOffset, 0.0f);
        EXPECT_EQ(flight->scale[0], row.scale.x);
        EXPECT_EQ(flight->scale[1], row.scale.y);
        EXPECT_EQ(flight->scale[2], row.scale.z);
        EXPECT_GT(walled.ticksUntilRemoved(projectile, 40), 0);
        EXPECT_EQ(walled.sound.ids, row.wallSound >= 0 ? std::vector<int32_t>{row.wallSound} : std::vector<int32_t>{});
        if (row.wallSound >= 0) EXPECT_EQ(walled.sound.lastVolume[row.wallSound], 1.0f);
        EXPECT_EQ(liveEffects(), std::vector<int32_t>{row.wallEffect});
        // It ends 9 past where its ray of radius 10 touches the wall, and its mark's
        // normal row has the flat wall's y raised to 0.001.
        EXPECT_NEAR(projectile->frame.position.x, at.x + (back ? -149.0f : 149.0f), 1e-3f);
        for (const EffectInstance& mark : effectsWorld().instances)
            if (mark.inUse != 0 && mark.effect == row.wallEffect) EXPECT_NEAR(mark.placement[5], 0.1f, 1e-5f);
    }
}

// The gun shot starts 12 up and 30 along its forward axis turned 5 degrees about
// the vertical, and flies at 10 along that axis.
TEST(ObjProjectiles, TheGunShotStartsBesideTheMuzzle) {
    ObjFloor floor;
    const Vec3 at{1000.0f, 100.0f, 1000.0f};
    floor.place(*floor.player, at);
    Chr* shot = floor.object("J030", at);
    objLaunchProjectile(*shot, *floor.player, at, 0);
    EXPECT_NEAR(shot->frame.position.x, 1000.0f + 30.0f * 0.08715574f, 1e-3f);
    EXPECT_NEAR(shot->frame.position.y, 112.0f, 1e-3f);
    EXPECT_NEAR(shot->frame.position.z, 1000.0f + 30.0f * 0.9961947f, 1e-3f);
    EXPECT_FLOAT_EQ(shot->object->fwork[13], 0.0f);
    EXPECT_FLOAT_EQ(shot->object->fwork[14], 0.0f);
    EXPECT_FLOAT_EQ(shot->object->fwork[15], 10.0f);
}

// In first person the gun shot climbs with the camera's pitch c (velocity y
// fastSin(c) x 10, the table sine of 1024 steps a turn, truncated: 0.3 reads
// step 48, -0.2 step -32) and its effect 20, at the muzzle point, is pitched by -c in
// degrees; otherwise, or without a camera, it flies level and unpitched. The
// effect turns to the heading of the shooter's forward axis (+x: 90).
TEST(ObjProjectiles, TheGunShotClimbsWithTheFirstPersonCamerasPitch) {
    // clang-format off
    const struct { bool firstPerson; bool camera; float pitch; float climb; float effectPitch; } rows[] = {
        {true,  true,   0.3f,  2.9028468f, -17.188734f},
        {true,  true,  -0.2f, -1.9509032f,  11.459156f},
        {false, true,   0.3f,  0.0f,        0.0f},
        {true,  false,  0.3f,  0.0f,        0.0f},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.firstPerson << " " << row.camera << " " << row.pitch);
        ObjFloor floor;
        ASSERT_TRUE(installEveryEffect());
        CameraTarget target;
        CameraProjection projection;
        GameCamera camera(&target, &projection, {});
        camera.appliedPitch = row.pitch;
        PlayerControl control;
        control.flags = row.firstPerson ? PlayerControl::kFirstPerson : 0u;
        control.camera = row.camera ? &camera : nullptr;
        setPlayerControl(&control);
        const Vec3 at{1000.0f, 100.0f, 1000.0f};
        floor.place(*floor.player, at);
        floor.player->frame.forward = {1.0f, 0.0f, 0.0f};
        floor.player->frame.right = {0.0f, 0.0f, -1.0f};
        Chr* shot = floor.object("J030", at);
        objLaunchProjectile(*shot, *floor.player, at, 0);
        setPlayerControl(nullptr);
        EXPECT_FLOAT_EQ(shot->object->fwork[13], 10.0f);
        EXPECT_NEAR(shot->object->fwork[14], row.climb, 1e-4f);
        EXPECT_FLOAT_EQ(shot->object->fwork[15], 0.0f);
        const EffectInstance* effect = effectsWorld().findInstance(shot->object->iwork[11]);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->effect, 20);
        EXPECT_EQ(effect->forwardOffset, 0.0f);
        EXPECT_EQ(effect->scale[0], 100.0f);
        EXPECT_EQ(effect->scale[1], 100.0f);
        EXPECT_EQ(effect->scale[2], 100.0f);
        EXPECT_NEAR(effect->rotation.x, row.effectPitch, 1e-3f);
        EXPECT_NEAR(effect->rotation.y, 90.0f, 1e-3f);
        EXPECT_EQ(effect->rotation.z, 0.0f);
        Vec3 position;
        alchemy::mat4GetTranslation(position, effect->placement);
        EXPECT_FLOAT_EQ(position.x, at.x);
        EXPECT_FLOAT_EQ(position.y, at.y + kEffectRaise);
        EXPECT_FLOAT_EQ(position.z, at.z);
        // Its first 10 steps speed it up by 1.2 in all three components.
        floor.place(*floor.player, {3000.0f, 0.0f, 3000.0f});
        floor.ticks(11);
        ASSERT_FALSE(shot->removed());
        EXPECT_NEAR(shot->object->fwork[13], 10.0f * std::pow(1.2f, 10.0f), 1e-3f);
        EXPECT_NEAR(shot->object->fwork[14], row.climb * std::pow(1.2f, 10.0f), 1e-3f);
    }
}

// A coin that meets a wall stops 9 past where its ray of radius 10 touches it,
// plays sound 177 and lays effect 15 on the wall: rows a, n and b times 100
// for the wall's normal n = (-1, 0, 0), a = n x (0, 1, 0), b = a x n, with the
// flat normal's y raised to 0.001, and the coin's place.
TEST(ObjProjectiles, TheCoinMarksTheWallItMeets) {
    ObjFloor floor;
    ASSERT_TRUE(installEveryEffect());
    floor.place(*floor.player, {3000.0f, 0.0f, 3000.0f});
    const Vec3 at{1000.0f, 100.0f, 400.0f};
    addWallAtX(at.x + 150.0f);
    Chr* shooter = floor.fighter(at, Chr::Enemy, "E27A");
    shooter->frame.forward = {1.0f, 0.0f, 0.0f};
    shooter->frame.right = {0.0f, 0.0f, -1.0f};
    Chr* coin = floor.object("J066", at);
    objLaunchProjectile(*coin, *shooter, at, 0);
    ASSERT_GT(floor.ticksUntilRemoved(coin, 60), 0);
    EXPECT_EQ(floor.sound.ids, std::vector<int32_t>{177});
    int marks = 0;
    for (const EffectInstance& mark : effectsWorld().instances) {
        if (mark.inUse == 0 || mark.effect != 15) continue;
        ++marks;
        const float expected[16] = {0.0f, 0.0f,   -100.0f, 0.0f, -100.0f, 0.1f,   0.0f,   0.0f,
                                    0.0f, 100.0f, 0.0f,    0.0f, 1149.0f, 100.0f, 400.0f, 1.0f};
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(mark.placement[i], expected[i], 1e-3f) << "element " << i;
    }
    EXPECT_EQ(marks, 1);
}

// While the gun aims with the orbit camera, the shot flies along the solved
// launch: velocity (direction x 10, fastSin(pitch) x 10, direction z x 10), and
// its effect turned by (-pitch, the direction's heading) in degrees.
TEST(ObjProjectiles, TheGunShotTakesTheSolvedLaunch) {
    ObjFloor floor;
    ASSERT_TRUE(installEveryEffect());
    const float yaw = 0.5f;  // the camera behind the player, looking along -(sin, 0, cos)
    const Vec3 at{1000.0f, 100.0f, 1000.0f};
    floor.place(*floor.player, at);
    floor.player->frame.forward = {-std::sin(yaw), 0.0f, -std::cos(yaw)};
    floor.player->frame.right = {-std::cos(yaw), 0.0f, std::sin(yaw)};
    CameraTarget target;
    CameraProjection projection;
    GameCamera camera(&target, &projection, {});
    PlayerControl control;
    control.camera = &camera;
    setPlayerControl(&control);
    FreeCameraState& orbit = freeCameraState();
    orbit.active = 1;
    orbit.yaw = yaw;
    orbit.smoothedDistance = -1.0f;
    moveHooks().weaponStance = [] { return 3; };
    playerAimHooks().settingsAssistLevel = [] { return 0; };
    playerAimHooks().settingsCameraAttacks = [] { return true; };
    ASSERT_TRUE(gunAimActive());
    Chr* shot = floor.object("J030", at);
    objLaunchProjectile(*shot, *floor.player, at, 0);
    Vec3 direction;
    float pitch = 0.0f;
    ASSERT_TRUE(gunAimSolveLaunch(*floor.player, at, shot->frame.position, direction, pitch));
    setPlayerControl(nullptr);
    ASSERT_GT(std::fabs(direction.x), 0.1f);
    ASSERT_GT(std::fabs(pitch), 0.01f);
    EXPECT_FLOAT_EQ(shot->object->fwork[13], direction.x * 10.0f);
    EXPECT_FLOAT_EQ(shot->object->fwork[14], fastSin(pitch) * 10.0f);
    EXPECT_FLOAT_EQ(shot->object->fwork[15], direction.z * 10.0f);
    const EffectInstance* effect = effectsWorld().findInstance(shot->object->iwork[11]);
    ASSERT_NE(effect, nullptr);
    EXPECT_NEAR(effect->rotation.x, -pitch * 57.29578f, 1e-3f);
    EXPECT_NEAR(effect->rotation.y, std::atan2(direction.x, direction.z) * 57.29578f, 1e-3f);
    EXPECT_EQ(effect->rotation.z, 0.0f);
}

// The scatter orb's third kind (a kind chosen at launch, set here) lays effect 72
// on the face it meets, unchanged when the face is a wall: rows a, n and b times
// 100, where n is the face's normal, a = normalise(n x ref) and b =
// normalise(a x n), ref (0, 1, 0) on a wall ('W') and (0, 0, 1) on any other face.
TEST(ObjProjectiles, TheSurfaceEffectLiesAlongTheFaceItMeets) {
    const Vec3 c{1000.0f, 0.0f, 600.0f};
    const Vec3 t{0.8f, 0.0f, -0.6f};  // along the wall
    // clang-format off
    const struct { const char* name; std::vector<ClsTriangleDesc> faces; Vec3 normal, from, velocity; float rows[9]; } cases[] = {
        // A wall facing (-0.6, 0, -0.8), met flying along +z.
        {"wall", {{{{{c.x - 1000 * t.x, 0, c.z - 1000 * t.z}, {c.x - 1000 * t.x, 1000, c.z - 1000 * t.z},
                     {c.x + 1000 * t.x, 1000, c.z + 1000 * t.z}}}, 'W', ""},
                  {{{{c.x + 1000 * t.x, 1000, c.z + 1000 * t.z}, {c.x + 1000 * t.x, 0, c.z + 1000 * t.z},
                     {c.x - 1000 * t.x, 0, c.z - 1000 * t.z}}}, 'W', ""}},
         {-0.6f, 0.0f, -0.8f}, {c.x, 200.0f, c.z - 100.0f}, {0.0f, 0.0f, 10.0f}, {80, 0, -60, -60, 0, -80, 0, 100, 0}},
        // A floor sloping with the normal (-2, 6, -3) / 7 (y = (2 dx + 3 dz) / 6), met falling.
        {"slope", {{{{{c.x - 3000, -2500, c.z - 3000}, {c.x - 3000, 500, c.z + 3000}, {c.x + 3000, 2500, c.z + 3000}}}, 'F', ""}},
         {-2.0f / 7, 6.0f / 7, -3.0f / 7}, {c.x - 300.0f, 200.0f, c.z}, {0.0f, -10.0f, 0.0f},
         {94.868330f, 31.622777f, 0, -28.571429f, 85.714286f, -42.857143f, -13.552618f, 40.657854f, 90.350790f}},
    };
    // clang-format on
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ObjFloor floor;
        ASSERT_TRUE(installEveryEffect());
        floor.place(*floor.player, {3000.0f, 0.0f, 3000.0f});
        auto mesh = std::make_shared<CollisionMesh>();
        collisionBuildSet(*mesh, clsFromTriangles(k.faces));
        ASSERT_NEAR(mesh->triangles[0].normal.x, k.normal.x, 1e-4f);
        ASSERT_NEAR(mesh->triangles[0].normal.y, k.normal.y, 1e-4f);
        ASSERT_NEAR(mesh->triangles[0].normal.z, k.normal.z, 1e-4f);
        auto set = std::make_shared<CollisionSet>();
        set->instances.push_back({mesh, {}});
        collisionSetActive(set);
        Shot orb(floor, "J072", k.from);
        orb.data().iwork[16] = 2;
        orb.data().fwork[13] = k.velocity.x;
        orb.data().fwork[14] = k.velocity.y;
        orb.data().fwork[15] = k.velocity.z;
        ASSERT_GT(floor.ticksUntilRemoved(orb.projectile, 100), 0);
        EXPECT_EQ(floor.sound.count(127), 1);
        int marks = 0;
        for (const EffectInstance& mark : effectsWorld().instances) {
            if (mark.inUse == 0 || mark.effect != 72) continue;
            ++marks;
            EXPECT_EQ(mark.forwardOffset, 0.0f);
            for (int row = 0; row < 3; ++row) {
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(mark.placement[row * 4 + i], k.rows[row * 3 + i], 1e-3f) << row << " " << i;
                EXPECT_EQ(mark.placement[row * 4 + 3], 0.0f);
            }
        }
        EXPECT_EQ(marks, 1);
    }
}

// A bouncer that meets a wall bursts there (sound 363, effect 244) instead of
// bouncing.
TEST(ObjProjectiles, ABouncerBurstsOnAWall) {
    ObjFloor floor;
    ASSERT_TRUE(installEveryEffect());
    floor.place(*floor.player, {3000.0f, 0.0f, 3000.0f});
    const Vec3 at{1000.0f, 60.0f, 400.0f};
    addWallAtX(at.x + 100.0f);
    Chr* shooter = floor.fighter(at, Chr::Enemy, "E22A");
    shooter->frame.forward = {1.0f, 0.0f, 0.0f};
    shooter->frame.right = {0.0f, 0.0f, -1.0f};
    Chr* bouncer = floor.object("J063", at);
    objLaunchProjectile(*bouncer, *shooter, at, 0);
    ASSERT_GT(floor.ticksUntilRemoved(bouncer, 100), 0);
    EXPECT_LT(bouncer->object->iwork[18], 20);
    EXPECT_EQ(floor.sound.count(363), 1);
    const std::vector<int32_t> effects = liveEffects();
    EXPECT_EQ(std::count(effects.begin(), effects.end(), 244), 1);
}

// The kinds that tell a wall from the floor: each flown straight down onto the
// floor where one floor face alone answers, and level into a wall ahead. The
// orbs end by their variant (0: sound 209, effect 45; 1: 190 and 40; 2: 127 and
// the surface effect 72); the elemental orb is moved onto the floor (its centre
// 10 above where its ray meets it, then 9 on), the scatter orb, falling by 1 a
// tick, bursts where it stands (at 14, when a fall of 14 would bring it to 0).
TEST(ObjProjectiles, KindsEndByTheFaceTheyMeet) {
    const struct {
        const char* kind;
        bool wall;
        int32_t sound;   // played at the hit
        int32_t effect;  // spawned at the hit
        bool removed;    // ended by the hit
        int32_t variant = 0;
        float restY = -1.0f;  // where it ends, when checked
    } cases[] = {
        {"J055", false, 54, 56, true},
        {"J055", true, 54, 229, true},
        {"J056", false, 184, 58, true},
        {"J056", true, 184, 230, true},
        {"J068", false, 54, 78, false},
        {"J068", true, 54, 231, true},
        {"J063", false, -1, 70, false},
        {"J063", true, 363, 244, true},
        {"J064", false, 209, 45, true, 0, 1.0f},
        {"J064", false, 190, 40, true, 1, 1.0f},
        {"J064", false, 127, 72, true, 2, 1.0f},
        {"J072", false, 209, 45, true, 0, 14.0f},
        {"J072", false, 190, 40, true, 1, 14.0f},
        {"J072", false, 127, 72, true, 2, 14.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.wall ? " wall" : " floor") + " variant " + std::to_string(c.variant));
        ObjFloor floor;
        ASSERT_TRUE(installEveryEffect());
        floor.place(*floor.player, {3000.0f, 0.0f, 3000.0f});
        const Vec3 at{1000.0f, 60.0f, 400.0f};  // far from the floor square's diagonal seam
        addWallAtX(at.x + 100.0f);
        Chr* shooter = floor.fighter({at.x, at.y, at.z - 300.0f}, Chr::Enemy, "E22A");
        Chr* shot = floor.object(c.kind, at);
        objLaunchProjectile(*shot, *shooter, at, 0);
        const int base = std::string(c.kind) == "J068" ? 14 : 13;  // the blob keeps its velocity one word on
        const Vec3 v = c.wall ? Vec3{10.0f, 0.0f, 0.0f} : Vec3{0.0f, -10.0f, 0.0f};
        shot->object->fwork[base] = v.x;
        shot->object->fwork[base + 1] = v.y;
        shot->object->fwork[base + 2] = v.z;
        if (std::string(c.kind) == "J064") shot->object->iwork[17] = c.variant;
        if (std::string(c.kind) == "J072") shot->object->iwork[16] = c.variant;
        const bool blob = std::string(c.kind) == "J068", bouncer = std::string(c.kind) == "J063";
        // A patch laid or a bounce made leaves the shot in the world.
        const auto landed = [&] {
            return (blob && shot->object->iwork[13] > 0) || (bouncer && shot->object->iwork[18] > 0);
        };
        for (int ticks = 0; ticks < 40 && !shot->removed() && !(landed() && !c.wall); ++ticks) floor.tick();
        const std::vector<int32_t> effects = liveEffects();
        EXPECT_EQ(std::count(effects.begin(), effects.end(), c.effect), 1);
        if (c.sound >= 0) EXPECT_EQ(floor.sound.count(c.sound), 1);
        EXPECT_EQ(shot->removed(), c.removed);
        if (blob && !c.wall) EXPECT_EQ(shot->object->iwork[13], 120);
        if (bouncer && !c.wall) EXPECT_EQ(shot->object->iwork[18], 1);
        if (c.sound >= 0) EXPECT_EQ(floor.sound.lastVolume[c.sound], 1.0f);
        if (c.restY >= 0.0f) EXPECT_NEAR(shot->frame.position.y, c.restY, 1e-3f);
        if ((c.removed && c.effect != 72) || (blob && !c.wall))
            EXPECT_EQ(expectEffectsAt(c.effect, shot->frame.position, {100, 100, 100}), 1);
    }
}

// Each kind's ray (radius 10) meets a wall ahead within one step: flown level
// at 10 a tick, a kind whose centre is 10 + 10 - 0.5 from the wall ends on its
// first step with its own sound (at volume 1; the orbs as variant 0), one
// 10 + 10 + 0.5 from it flies on.
TEST(ObjProjectiles, ScriptedKindsMeetAWallTenBeyondTheirStep) {
    const struct {
        const char* code;
        int32_t sound;
    } rows[] = {{"J051", 190}, {"J052", 209}, {"J055", 54}, {"J056", 184}, {"J063", 363},
                {"J064", 209}, {"J066", 177}, {"J068", 54}, {"J072", 209}, {"J074", 127}};
    for (const auto& row : rows) {
        const char* code = row.code;
        for (const float edge : {-0.5f, 0.5f}) {
            SCOPED_TRACE(::testing::Message() << code << " " << edge);
            ObjFloor floor;
            floor.place(*floor.player, {3000.0f, 0.0f, 3000.0f});
            const Vec3 at{1000.0f, 100.0f, 400.0f};
            Shot shot(floor, code, at);
            ObjData& d = shot.data();
            if (std::string(code) == "J051") d.iwork[16] = 48;  // released: flying
            if (std::string(code) == "J064") d.iwork[17] = 0;
            if (std::string(code) == "J072") d.iwork[16] = 0;
            const Vec3 from = shot.projectile->frame.position;
            addWallAtX(from.x + 20.0f + edge);
            const size_t base = std::string(code) == "J066" || std::string(code) == "J068" ? 14 : 13;
            d.fwork[base] = 10.0f;
            d.fwork[base + 1] = d.fwork[base + 2] = 0.0f;
            floor.tick();
            EXPECT_EQ(shot.projectile->removed(), edge < 0.0f);
            EXPECT_EQ(floor.sound.count(row.sound), edge < 0.0f ? 1 : 0);
            if (edge < 0.0f) EXPECT_EQ(floor.sound.lastVolume[row.sound], 1.0f);
        }
    }
}

// In flight the bomb's velocity drops by 0.25 a tick, the side throws' and the
// blob's by 0.5, the scatter orb's by 1.
TEST(ObjProjectiles, FallingKindsDropTheirClimbEachStep) {
    const struct {
        const char* code;
        float fall;
    } rows[] = {{"J052", 0.25f}, {"J055", 0.5f}, {"J056", 0.5f}, {"J068", 0.5f}, {"J072", 1.0f}};
    for (const auto& row : rows) {
        ObjFloor floor;
        floor.place(*floor.player, {3000.0f, 0.0f, 3000.0f});
        Shot shot(floor, row.code, {1000.0f, 500.0f, 400.0f});
        const size_t y = std::string(row.code) == "J068" ? 15 : 14;
        const float climb = shot.data().fwork[y];
        const Vec3 from = shot.projectile->frame.position;
        floor.tick();
        EXPECT_FLOAT_EQ(shot.data().fwork[y], climb - row.fall) << row.code;
        EXPECT_FLOAT_EQ(shot.projectile->frame.position.y, from.y + climb) << row.code;
    }
}

// The scripted kinds' own hits on their first step, a victim beside their flight
// (across it, so that later steps only draw away): the sphere reaches a cylinder
// of radius 30 at its radius + 30 and no further, and a struck victim takes the
// kind's power and bits, from the projectile with attack id 0 and the shooter's
// tag; the sound and effect of the strike; the kind ends or flies on. The orbs'
// variants (0, 1, 2) strike with damage bits 1, 2, 4; the icicle is taken at its
// release (phase 48), the bomb's burst reaches 100 + 30 from it.
TEST(ObjProjectiles, ScriptedKindsStrikeByTheirOwnHit) {
    // clang-format off
    const struct {
        const char* code; int variant; float reach; float power;
        uint32_t damage, status, effectBits; int32_t sound, effect; float effectScale; bool ends;
    } rows[] = {
        {"J051", 0, 40.0f, 1.0f, 2, 0, 0x4000000, -1, 40, 150.0f, true},
        {"J052", 0, 40.0f, 1.0f, 1, 0, 0, 209, 45, 200.0f, true},
        {"J055", 0, 40.0f, 1.0f, 0, 0, 0x20, 363, 229, 100.0f, true},
        {"J056", 0, 40.0f, 1.0f, 1, 0, 0, -1, -1, 100.0f, true},
        {"J063", 0, 40.0f, 1.0f, 0, 0, 0, 363, 244, 100.0f, true},
        {"J064", 0, 50.0f, 1.0f, 1, 0, 0, -1, -1, 100.0f, true},
        {"J064", 1, 50.0f, 1.0f, 2, 0, 0, -1, -1, 100.0f, true},
        {"J064", 2, 50.0f, 1.0f, 4, 0, 0, -1, -1, 100.0f, true},
        {"J065", 0, 110.0f, 1.0f, 0, 0, 0x8000, -1, -1, 100.0f, false},
        {"J066", 0, 40.0f, 1.0f, 0, 0, 0, 177, 23, 100.0f, true},
        {"J068", 0, 40.0f, 1.0f, 0, 32, 0, 363, 231, 100.0f, true},
        {"J072", 0, 50.0f, 1.0f, 1, 0, 0, -1, -1, 100.0f, true},
        {"J072", 1, 50.0f, 1.0f, 2, 0, 0, -1, -1, 100.0f, true},
        {"J072", 2, 50.0f, 1.0f, 4, 0, 0, -1, -1, 100.0f, true},
        {"J074", 0, 50.0f, 0.0f, 0, 0, 0x800, 127, 148, 100.0f, true},
    };
    // clang-format on
    for (const auto& row : rows) {
        const std::string code = row.code;
        for (const float edge : {-0.5f, 0.5f}) {
            SCOPED_TRACE(::testing::Message() << code << " variant " << row.variant << " gap " << row.reach + edge);
            ObjFloor floor;
            ASSERT_TRUE(installEveryEffect());
            floor.place(*floor.player, {3000.0f, 0.0f, 3000.0f});
            const Vec3 at{1000.0f, 100.0f, 400.0f};
            Shot shot(floor, row.code, at);
            ObjData& d = shot.data();
            if (code == "J051") d.iwork[16] = 48;  // released: flying
            if (code == "J064") d.iwork[17] = row.variant;
            if (code == "J072") d.iwork[16] = row.variant;
            const int base = code == "J066" || code == "J068" ? 14 : 13;
            Vec3 across{-d.fwork[static_cast<size_t>(base + 2)], 0.0f, d.fwork[static_cast<size_t>(base)]};
            alchemy::vec3Normalize(across);
            const Vec3 from = shot.projectile->frame.position;
            Chr* victim = floor.fighter(
                {from.x + across.x * (row.reach + edge), at.y, from.z + across.z * (row.reach + edge)}, Chr::Npc);
            floor.tick();
            if (edge > 0.0f) {
                EXPECT_EQ(ObjFloor::hitsOn(victim), 0);
                EXPECT_FALSE(shot.projectile->removed());
                continue;
            }
            ASSERT_EQ(ObjFloor::hitsOn(victim), 1);
            const RecordedHit& hit = recordedHits().front();
            EXPECT_EQ(hit.attacker, shot.projectile);
            EXPECT_EQ(hit.attackId, 0);
            EXPECT_EQ(hit.sourceTag, shot.shooter->tag);
            EXPECT_FLOAT_EQ(hit.power, row.power);
            EXPECT_EQ(hit.damageBits, row.damage);
            EXPECT_EQ(hit.statusBits, row.status);
            EXPECT_EQ(hit.effectBits, row.effectBits);
            if (row.sound >= 0) EXPECT_EQ(floor.sound.lastVolume[row.sound], 1.0f);
            for (const int32_t sound : {209, 363, 177, 127})
                EXPECT_EQ(floor.sound.count(sound), sound == row.sound ? 1 : 0) << sound;
            for (const int32_t effect : {40, 45, 229, 244, 23, 231, 148}) {
                const int n = expectEffectsAt(effect, from, {row.effectScale, row.effectScale, row.effectScale});
                EXPECT_EQ(n, effect == row.effect ? 1 : 0) << effect;
            }
            EXPECT_EQ(shot.projectile->removed(), row.ends);
        }
    }
}

// The bomb bursts on its first strike and its burst strikes with damage bits 1
// whoever stands within 100 + 30 of it.
TEST(ObjProjectiles, TheBombsBurstReachesAHundred) {
    for (const float edge : {-0.5f, 0.5f}) {
        ObjFloor floor;
        floor.place(*floor.player, {3000.0f, 0.0f, 3000.0f});
        const Vec3 at{1000.0f, 100.0f, 400.0f};
        Shot shot(floor, "J052", at);
        floor.fighter({at.x + 20.0f, at.y, at.z}, Chr::Npc);
        Chr* far = floor.fighter({at.x - 130.0f - edge, at.y, at.z}, Chr::Npc);
        floor.tick();
        EXPECT_TRUE(shot.projectile->removed()) << edge;
        ASSERT_EQ(ObjFloor::hitsOn(far), edge < 0.0f ? 1 : 0) << edge;
        for (const RecordedHit& hit : recordedHits()) {
            if (hit.victim != far) continue;
            EXPECT_FLOAT_EQ(hit.power, 1.0f);
            EXPECT_EQ(hit.damageBits, 1u);
            EXPECT_EQ(hit.statusBits | hit.effectBits, 0u);
        }
    }
}

// A blob falls by 0.5 a tick in flight; where it lands on the floor its patch
// strikes (radius 30: a cylinder's 30 beyond) with status bits 32 for 119 ticks
// and is gone on the 120th.
TEST(ObjProjectiles, TheBlobsPatchLastsAHundredAndTwentyTicks) {
    for (const float edge : {-0.5f, 0.5f}) {
        ObjFloor floor;
        ASSERT_TRUE(installEveryEffect());
        floor.place(*floor.player, {3000.0f, 0.0f, 3000.0f});
        Shot blob(floor, "J068", {1000.0f, 60.0f, 400.0f});
        floor.tick();
        EXPECT_FLOAT_EQ(blob.data().fwork[15], 3.5f);
        blob.data().fwork[14] = blob.data().fwork[16] = 0.0f;
        blob.data().fwork[15] = -10.0f;
        for (int i = 0; i < 20 && blob.data().iwork[13] == 0; ++i) floor.tick();
        ASSERT_EQ(blob.data().iwork[13], 120);
        const Vec3 at = blob.projectile->frame.position;
        Chr* victim = floor.fighter({at.x + 60.0f + edge, 0.0f, at.z}, Chr::Npc);
        floor.ticks(119);
        EXPECT_FALSE(blob.projectile->removed()) << edge;
        ASSERT_EQ(ObjFloor::hitsOn(victim), edge < 0.0f ? 1 : 0) << edge;
        if (edge < 0.0f) {
            const RecordedHit& hit = recordedHits().front();
            EXPECT_EQ(hit.attacker, blob.projectile);
            EXPECT_EQ(hit.attackId, 0);
            EXPECT_FLOAT_EQ(hit.power, 1.0f);
            EXPECT_EQ(hit.damageBits, 0u);
            EXPECT_EQ(hit.statusBits, 32u);
            EXPECT_EQ(hit.effectBits, 0u);
        }
        const int32_t patch = blob.data().iwork[12];
        floor.tick();
        EXPECT_TRUE(blob.projectile->removed()) << edge;
        const EffectInstance* effect = effectsWorld().findInstance(patch);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->effect, 78);
        EXPECT_EQ(effect->overrideOn, 1);
        EXPECT_EQ(effect->overrideRepeat, 0);
        EXPECT_EQ(effect->overrideAt, effectsWorld().length(patch));
        EXPECT_EQ(effect->overrideTo, 0);
    }
}

// The homing shot starts 300 short of the player along the line from the launch
// point (at the player's height), its flight effect 47 at the launch point, and
// faces its shooter's forward axis; it flies 16 steps of 20 along its forward
// axis (turning toward the player) with its effect, then bursts where it is: effect 50 and a hit of radius 20
// (power 1, no bits). Once its shooter is gone it ends on its next step.
TEST(ObjProjectiles, TheHomingShotStartsShortOfThePlayerAndFliesSixteenSteps) {
    ObjFloor floor;
    ASSERT_TRUE(installEveryEffect());
    const Vec3 player{1300.0f, 0.0f, 800.0f};
    floor.place(*floor.player, player);
    const Vec3 at{1000.0f, 100.0f, 400.0f};
    Chr* shooter = floor.fighter(at, Chr::Enemy, "E10A");
    shooter->frame.forward = {0.6f, 0.0f, 0.8f};  // toward the player
    shooter->frame.right = {0.8f, 0.0f, -0.6f};
    Chr* shot = floor.object("J054", at);
    gameRandomState() = 0x26f5b720u;  // the next value is 0xFFFFFFFF: a roll of 30 x 1 - 15 degrees
    objLaunchProjectile(*shot, *shooter, at, 0);
    EXPECT_NEAR(shot->frame.up.y, std::cos(15.0f * 0.017453292f), 1e-4f);
    const Vec3 start{1300.0f - 180.0f, 0.0f, 800.0f - 240.0f};
    EXPECT_NEAR(shot->frame.position.x, start.x, 1e-3f);
    EXPECT_NEAR(shot->frame.position.y, start.y, 1e-3f);
    EXPECT_NEAR(shot->frame.position.z, start.z, 1e-3f);
    EXPECT_NEAR(shot->frame.forward.x, 0.6f, 1e-4f);
    EXPECT_NEAR(shot->frame.forward.z, 0.8f, 1e-4f);
    EXPECT_EQ(expectEffectsAt(47, at, {100.0f, 100.0f, 100.0f}), 1);
    EXPECT_EQ(shot->object->iwork[16], 0);
    const int32_t flight = shot->object->iwork[12];
    floor.ticks(14);  // still short of the player: straight on
    EXPECT_EQ(shot->object->iwork[16], 14);
    const Vec3 flown = start + Vec3{0.6f, 0.0f, 0.8f} * 280.0f;
    EXPECT_NEAR(shot->frame.position.x, flown.x, 1e-2f);
    EXPECT_NEAR(shot->frame.position.z, flown.z, 1e-2f);
    Vec3 shown{};
    effectsWorld().instancePosition(flight, shown);
    EXPECT_NEAR(shown.x, flown.x, 1e-2f);
    EXPECT_NEAR(shown.z, flown.z, 1e-2f);
    const EffectInstance* flightEffect = effectsWorld().findInstance(flight);
    ASSERT_NE(flightEffect, nullptr);
    EXPECT_EQ(flightEffect->rotation.x, 0.0f);
    EXPECT_NEAR(flightEffect->rotation.y, std::atan2(0.6f, 0.8f) * 57.29578f, 1e-3f);
    EXPECT_EQ(flightEffect->rotation.z, 0.0f);
    floor.ticks(2);
    ASSERT_FALSE(shot->removed());
    EXPECT_EQ(shot->object->iwork[16], 16);
    EXPECT_TRUE(recordedHits().empty());
    floor.tick();
    EXPECT_TRUE(shot->removed());
    EXPECT_EQ(expectEffectsAt(50, shot->frame.position, {100.0f, 100.0f, 100.0f}), 1);
    ASSERT_EQ(ObjFloor::hitsOn(floor.player), 1);
    const RecordedHit& hit = recordedHits().front();
    EXPECT_EQ(hit.attacker, shot);
    EXPECT_EQ(hit.attackId, 0);
    EXPECT_EQ(hit.sourceTag, shooter->tag);
    EXPECT_FLOAT_EQ(hit.power, 1.0f);
    EXPECT_EQ(hit.damageBits | hit.statusBits | hit.effectBits, 0u);

    // Its shooter gone, it ends on its next step.
    Chr* second = floor.object("J054", at);
    objLaunchProjectile(*second, *shooter, at, 0);
    objMarkRemoved(*shooter);
    floor.tick();
    EXPECT_TRUE(second->removed());
}

// Only the icicle wears the icicle model, with animation mode 1 (its shadow free)
// and flags 0x40000001; a removed gun shot stops its flight effect.
TEST(ObjProjectiles, TheIcicleModelAndTheGunShotsEffectAtRemoval) {
    for (const char* code : {"J051", "J050"}) {
        ObjFloor floor;
        floor.writeModel("DATA/CHR/E05/E05_ICICLE.IGB");
        Chr* chr = floor.object(code, {1000.0f, 100.0f, 400.0f});
        const bool icicle = code[3] == '1';
        EXPECT_EQ(chr->model.parts.size(), icicle ? 1u : 0u) << code;
        if (icicle) EXPECT_EQ(chr->modelFlags, 0x40000011u) << code;
        if (icicle) EXPECT_EQ(chr->model.flags & ChrModel::kFlagShadowLocked, 0u) << code;
    }
    ObjFloor floor;
    ASSERT_TRUE(installEveryEffect());
    const Vec3 at{1000.0f, 100.0f, 1000.0f};
    floor.place(*floor.player, at);
    Chr* shot = floor.object("J030", at);
    objLaunchProjectile(*shot, *floor.player, at, 0);
    const int32_t id = shot->object->iwork[11];
    ASSERT_NE(effectsWorld().findInstance(id), nullptr);
    EXPECT_EQ(effectsWorld().findInstance(id)->overrideOn, 0);
    objMarkRemoved(*shot);
    floor.tick();
    ASSERT_NE(effectsWorld().findInstance(id), nullptr);
    EXPECT_EQ(effectsWorld().findInstance(id)->overrideOn, 1);
    EXPECT_EQ(effectsWorld().findInstance(id)->overrideRepeat, 0);
}

}  // namespace
