// Hazards over real ticks: falling blocks, damage fields, eruption vents and
// the two blades.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/chr/chr_model.h"
#include "obj_floor.h"

using namespace zimbrel;
using namespace zimbrel::game;
using namespace zimbrel::test;
using alchemy::Vec3;

namespace {

// An enemy passing under a block sets it off; it waits 30 ticks, drops and
// strikes whoever it meets, then sinks back over 1000 ticks.
TEST(ObjHazards, FallingBlockDropsOnAnEnemyAndSettles) {
    ObjFloor floor;
    Chr* block = floor.object("O00L", {800.0f, 300.0f, 800.0f});
    floor.tick();
    EXPECT_EQ(block->object->iwork2[10], 0x1BEE30);
    Chr* enemy = floor.fighter({810.0f, 0.0f, 810.0f});
    floor.tick();
    EXPECT_EQ(block->object->iwork2[10], 0x1BF0A0);
    floor.ticks(30);
    EXPECT_FLOAT_EQ(block->frame.position.y, 300.0f);
    int falling = 0;
    while (block->object->iwork2[10] == 0x1BF0A0 && falling < 100) floor.tick(), ++falling;
    EXPECT_EQ(block->object->iwork2[10], 0x1BF1F0);
    ASSERT_EQ(ObjFloor::hitsOn(enemy, block), 1);
    EXPECT_EQ(recordedHits().back().damageBits, 2u);
    EXPECT_EQ(recordedHits().back().power, 0.0f);
    EXPECT_EQ(recordedHits().back().attackId, 0);
    EXPECT_EQ(recordedHits().back().sourceTag, 0u);
    EXPECT_EQ(recordedHits().back().statusBits, 0u);
    EXPECT_EQ(recordedHits().back().effectBits, 0u);
    EXPECT_FLOAT_EQ(block->frame.position.y, 400.0f);
    floor.place(*enemy, {2600.0f, 0.0f, 2600.0f});
    floor.ticks(1001);
    EXPECT_EQ(block->object->iwork2[10], 0x1BEE30);
    EXPECT_FLOAT_EQ(block->frame.position.y, 300.0f);
}

// Out of the player's room a block neither dusts nor falls.
TEST(ObjHazards, FallingBlockWaitsForThePlayersRoom) {
    ObjFloor floor;
    Chr* block = floor.object("O00L", {800.0f, 300.0f, 800.0f});
    floor.place(*floor.player, {-5000.0f, 0.0f, -5000.0f});
    floor.fighter({800.0f, 0.0f, 800.0f});
    floor.ticks(100);
    EXPECT_EQ(block->object->iwork2[10], 0x1BEE30);
}

// A damage field strikes once per contact.
TEST(ObjHazards, DamageFieldStrikesOncePerContact) {
    ObjFloor floor;
    Chr* field = floor.object("O00O", {1000.0f, 0.0f, 1000.0f});
    floor.ticks(10);
    EXPECT_EQ(ObjFloor::hitsOn(floor.player, field), 1);
    floor.place(*floor.player, {1500.0f, 0.0f, 1000.0f});
    floor.ticks(2);
    floor.place(*floor.player, {1000.0f, 0.0f, 1000.0f});
    floor.ticks(2);
    EXPECT_EQ(ObjFloor::hitsOn(floor.player, field), 2);
}

// A vent whose countdown is 0 bursts on the first tick in the room, then every
// 151 ticks (a countdown of 150, then the burst); its damage is at least 1.
TEST(ObjHazards, EruptionVentBurstsWhenItsCountdownRunsOut) {
    ObjFloor floor;
    Chr* vent = floor.object("O00P", {1000.0f, 0.0f, 1000.0f});
    vent->object->iwork[9] = 0;
    floor.player->status.hp = floor.player->status.maxHp = 5;
    floor.tick();
    EXPECT_EQ(floor.sound.count(73), 1);
    EXPECT_EQ(floor.sound.lastVolume[73], 1.0f);
    EXPECT_LT(floor.player->status.hp, 5);
    floor.ticks(150);  // the countdown of 150 runs out, the burst comes the tick after
    EXPECT_EQ(floor.sound.count(73), 1);
    floor.tick();
    EXPECT_EQ(floor.sound.count(73), 2);

    // On a floor not yet active it waits, the player in its room or not.
    ObjFloor idle;
    Chr* still = idle.object("O00P", {1000.0f, 0.0f, 1000.0f});
    still->object->iwork[9] = 0;
    idle.harness.dungeon.flags &= ~Dungeon::kFlagBuilt;
    idle.tick();
    EXPECT_EQ(idle.sound.count(73), 0);
    EXPECT_EQ(still->object->iwork[9], 0);
}

// The timed blade's cycle is 301 ticks of which 100 sweep; each tick of the
// sweep is a new attack.
TEST(ObjHazards, TimedBladeSweepsHundredTicksOfEachCycle) {
    ObjFloor floor;
    Chr* blade = floor.object("O50J", {1000.0f, 0.0f, 900.0f});
    blade->object->iwork[9] = 0;
    floor.ticks(301);
    EXPECT_EQ(ObjFloor::hitsOn(floor.player, blade), 100);
    EXPECT_EQ(floor.sound.count(44), 1);
}

// The clocked blade runs on its own clock (300 frames of 33,333,333 ns) and
// sweeps frames 51 to 150.
TEST(ObjHazards, ClockedBladeClock) {
    ObjFloor floor;
    ASSERT_TRUE(installEveryEffect());
    Chr* blade = floor.object("O00J", {1000.0f, 0.0f, 900.0f});
    ObjData& d = *blade->object;
    EXPECT_EQ(d.animClock % 30, 0);
    EXPECT_LE(d.animClock, 0);
    d.animClock = 0;
    floor.ticks(100);
    EXPECT_EQ(liveEffects(), std::vector<int32_t>{157});  // the sweep's effect
    floor.ticks(200);
    EXPECT_EQ(ObjFloor::hitsOn(floor.player, blade), 100);
    EXPECT_EQ(d.animClock, 9999999900LL);
    floor.tick();
    EXPECT_EQ(d.animTime, 9999999900LL);
    EXPECT_EQ(d.animClock, 33333333LL);
    // Each cycle starts its sweep effect and sound anew.
    EXPECT_EQ(floor.sound.count(44), 1);
    floor.ticks(300);
    EXPECT_EQ(floor.sound.count(44), 2);
}

std::string where(const Vec3& v) { return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z); }

// An enemy sets a block off while it stands less than 150 from it across (a
// circle: the diagonal 106, 106 lies inside, 106.1, 106.1 outside); height
// does not count.
TEST(ObjHazards, FallingBlockWatchesACircleOf150) {
    constexpr Vec3 kBlock{600.0f, 300.0f, 600.0f};
    // clang-format off
    const struct { Vec3 offset; bool falls; } rows[] = {
        {{149.9f, -300.0f, 0.0f}, true},  {{150.0f, -300.0f, 0.0f}, false}, {{-149.9f, -300.0f, 0.0f}, true},
        {{-150.0f, -300.0f, 0.0f}, false}, {{0.0f, -300.0f, 149.9f}, true}, {{0.0f, -300.0f, -150.0f}, false},
        {{106.0f, -300.0f, 106.0f}, true}, {{106.1f, -300.0f, 106.1f}, false}, {{0.0f, 500.0f, 149.9f}, true},
    };
    // clang-format on
    for (const auto& row : rows) {
        ObjFloor floor;
        Chr* block = floor.object("O00L", kBlock);
        floor.fighter(kBlock + row.offset);
        floor.tick();
        EXPECT_EQ(block->object->iwork2[10], row.falls ? 0x1BF0A0 : 0x1BEE30) << where(row.offset);
    }
}

// A block falls 30 ticks after it was set off, 1 more a tick each tick, until
// below the floor (25 ticks from 300: at 0 it goes on), then stands 100 above
// its place and sinks 0.1 a tick. It strikes with a sphere of radius 30.
TEST(ObjHazards, FallingBlockTimingAndSphere) {
    constexpr Vec3 kBlock{600.0f, 300.0f, 600.0f};
    {
        ObjFloor floor;
        ASSERT_TRUE(installEveryEffect());
        Chr* block = floor.object("O00L", kBlock);
        block->object->iwork[13] = 5;  // no dust while it falls
        floor.fighter(kBlock + Vec3{140.0f, -300.0f, 0.0f});
        floor.tick();
        int falling = 0;
        while (block->object->iwork2[10] == 0x1BF0A0 && falling < 100) floor.tick(), ++falling;
        EXPECT_EQ(falling, 55);
        EXPECT_EQ(liveEffects(), std::vector<int32_t>{40});
        // The landing effect stands where the block went below the floor (300 - 325).
        EXPECT_EQ(expectEffectsAt(40, {600.0f, -25.0f, 600.0f}, {100.0f, 100.0f, 100.0f}), 1);
        EXPECT_FLOAT_EQ(block->frame.position.y, 400.0f);
        floor.tick();
        EXPECT_FLOAT_EQ(block->frame.position.y, 399.9f);
    }
    // clang-format off
    const struct { Vec3 offset; bool struck; } rows[] = {
        {{59.5f, -300.0f, 0.0f}, true}, {{60.5f, -300.0f, 0.0f}, false}, {{0.0f, -300.0f, -59.5f}, true},
        {{0.0f, -300.0f, -60.5f}, false},
    };
    // clang-format on
    for (const auto& row : rows) {
        ObjFloor floor;
        Chr* block = floor.object("O00L", kBlock);
        Chr* enemy = floor.fighter(kBlock + row.offset);
        floor.ticks(60);
        EXPECT_EQ(ObjFloor::hitsOn(enemy, block), row.struck ? 1 : 0) << where(row.offset);
    }
}

// A waiting block in the player's room raises dust (effect 167) when its
// countdown is out and draws a new one of 30 + 2 x (0..30).
TEST(ObjHazards, FallingBlockDust) {
    ObjFloor floor;
    ASSERT_TRUE(installEveryEffect());
    Chr* block = floor.object("O00L", {600.0f, 300.0f, 600.0f});
    block->object->iwork[13] = 1;
    floor.tick();
    EXPECT_TRUE(liveEffects().empty());
    EXPECT_EQ(block->object->iwork[13], 0);  // down by one a tick
    floor.tick();
    EXPECT_EQ(liveEffects(), std::vector<int32_t>{167});
    const int32_t countdown = block->object->iwork[13];
    EXPECT_GE(countdown, 30);
    EXPECT_LE(countdown, 90);
    EXPECT_EQ(countdown % 2, 0);
    // The largest draw, 30, gives 90.
    block->object->iwork[13] = 0;
    gameRandomState() = 0x26f5b720u;  // the next value is 0xFFFFFFFF
    floor.tick();
    EXPECT_EQ(block->object->iwork[13], 90);

    // One step earlier the countdown draws 4 (38), a the largest, 20, and b 4:
    // the dust lies flat at (x + 10, 0.1, z - 6), scaled (100, 100.1, 100).
    ObjFloor second;
    ASSERT_TRUE(installEveryEffect());
    Chr* placed = second.object("O00L", {600.0f, 300.0f, 600.0f});
    placed->object->iwork[13] = 0;
    gameRandomState() = 0x93defb85u;
    second.tick();
    EXPECT_EQ(placed->object->iwork[13], 38);
    ASSERT_EQ(liveEffects(), std::vector<int32_t>{167});
    EXPECT_EQ(expectEffectsAt(167, {610.0f, 0.1f, 594.0f}, {100.0f, 100.1f, 100.0f}), 1);
}

// A damage field strikes with a sphere of radius 20 (damage bit 1, effect bit
// 0x1000): just inside and outside on every axis against an upright cylinder
// of radius 30 and height 150.
TEST(ObjHazards, DamageFieldSphere) {
    constexpr Vec3 kField{600.0f, 0.0f, 600.0f};
    // clang-format off
    const struct { Vec3 offset; bool struck; } rows[] = {
        {{49.5f, 0.0f, 0.0f}, true},  {{50.5f, 0.0f, 0.0f}, false},  {{-49.5f, 0.0f, 0.0f}, true},
        {{-50.5f, 0.0f, 0.0f}, false}, {{0.0f, 0.0f, 49.5f}, true},  {{0.0f, 0.0f, -50.5f}, false},
        {{0.0f, 19.5f, 0.0f}, true},  {{0.0f, 20.5f, 0.0f}, false},  {{0.0f, -169.5f, 0.0f}, true},
        {{0.0f, -170.5f, 0.0f}, false},
    };
    // clang-format on
    for (const auto& row : rows) {
        ObjFloor floor;
        Chr* field = floor.object("O00O", kField);
        floor.place(*floor.player, kField + row.offset);
        floor.tick();
        ASSERT_EQ(ObjFloor::hitsOn(floor.player, field), row.struck ? 1 : 0) << where(row.offset);
        if (row.struck) {
            EXPECT_EQ(recordedHits().back().damageBits, 2u);
            EXPECT_EQ(recordedHits().back().effectBits, 0x1000u);
            EXPECT_EQ(recordedHits().back().power, 0.0f);
            EXPECT_EQ(recordedHits().back().attackId, 0);
            EXPECT_EQ(recordedHits().back().statusBits, 0u);
            EXPECT_EQ(recordedHits().back().sourceTag, 0u);
        }
    }
}

// A vent's burst (effect 171, sound 73) strikes whoever stands strictly within
// 200 of it across (x and z) and strictly within 20 in height.
TEST(ObjHazards, EruptionVentBox) {
    constexpr Vec3 kVent{600.0f, 0.0f, 600.0f};
    // clang-format off
    const struct { Vec3 offset; bool struck; } rows[] = {
        {{199.9f, 0.0f, 0.0f}, true},  {{200.0f, 0.0f, 0.0f}, false},  {{-199.9f, 0.0f, 0.0f}, true},
        {{-200.0f, 0.0f, 0.0f}, false}, {{0.0f, 0.0f, 199.9f}, true},  {{0.0f, 0.0f, 200.0f}, false},
        {{0.0f, 0.0f, -199.9f}, true}, {{0.0f, 0.0f, -200.0f}, false}, {{0.0f, 19.9f, 0.0f}, true},
        {{0.0f, 20.0f, 0.0f}, false},  {{0.0f, -19.9f, 0.0f}, true},   {{0.0f, -20.0f, 0.0f}, false},
        {{199.9f, 19.9f, -199.9f}, true},
    };
    // clang-format on
    for (const auto& row : rows) {
        ObjFloor floor;
        ASSERT_TRUE(installEveryEffect());
        Chr* vent = floor.object("O00P", kVent);
        vent->object->iwork[9] = 0;
        Chr* enemy = floor.fighter(kVent + row.offset);
        floor.tick();
        EXPECT_EQ(enemy->status.hp < 100, row.struck) << where(row.offset);
        const std::vector<int32_t> effects = liveEffects();
        EXPECT_EQ(std::count(effects.begin(), effects.end(), 171), 1) << where(row.offset);
        EXPECT_EQ(floor.sound.count(73), 1) << where(row.offset);
    }
}

// A vent's damage: truncate((maximum HP x 0.1 + floor level) x (element bonus
// + 1) x incoming scale), at least 1. The enemy's fire resistance r gives the
// bonus (7 - r) / 10; its incoming scale is 1.
TEST(ObjHazards, EruptionVentDamage) {
    // clang-format off
    const struct { int32_t floor; int32_t maxHp; int32_t resist; int32_t damage; int32_t guard = 0; } rows[] = {
        {105, 100, 7, 15}, {150, 100, 7, 60}, {105, 100, 5, 18}, {105, 100, 0, 25},
        {100, 20, 7, 2},   {100, 19, 7, 1},   {100, 5, 7, 1},
        {105, 100, 7, 11, 255},  // a full guard bonus takes a quarter off: 15 x 0.75
    };
    // clang-format on
    for (const auto& row : rows) {
        ObjFloor floor;
        floor.harness.dungeon.floor = row.floor;
        Chr* vent = floor.object("O00P", {600.0f, 0.0f, 600.0f});
        vent->object->iwork[9] = 0;
        Chr* enemy = floor.fighter({600.0f, 0.0f, 600.0f});
        enemy->status.maxHp = enemy->status.hp = row.maxHp;
        enemy->status.resist[0] = row.resist;
        enemy->status.flagBonus[4] = row.guard;  // the guard bonus
        floor.tick();
        EXPECT_EQ(row.maxHp - enemy->status.hp, row.damage)
            << "floor " << row.floor << " max " << row.maxHp << " resist " << row.resist << " guard " << row.guard;
        // The burst strikes as fire: the hit sound of damage bits 1 only.
        EXPECT_EQ(floor.sound.count(171), 1);
        EXPECT_EQ(floor.sound.count(172) + floor.sound.count(173), 0);
    }
}

// A burst spoils the food lying in the same box as it strikes (strictly within
// 200 across, 20 in height): meat (HT) becomes HT02 and fish (MT) MT03; other
// items, and food already spoilt, stay as they are.
TEST(ObjHazards, EruptionVentSpoilsFoodInItsBox) {
    // clang-format off
    const struct { Vec3 offset; const char* code; const char* after; } rows[] = {
        {{199.9f, 0.0f, 0.0f}, "HT00", "HT02"},   {{200.0f, 0.0f, 0.0f}, "HT00", "HT00"},
        {{-199.9f, 0.0f, 0.0f}, "MT00", "MT03"},  {{-200.0f, 0.0f, 0.0f}, "MT00", "MT00"},
        {{0.0f, 0.0f, 199.9f}, "HT01", "HT02"},   {{0.0f, 0.0f, 200.0f}, "HT01", "HT01"},
        {{0.0f, 0.0f, -199.9f}, "MT01", "MT03"},  {{0.0f, 0.0f, -200.0f}, "MT01", "MT01"},
        {{0.0f, 19.9f, 0.0f}, "HT00", "HT02"},    {{0.0f, 20.0f, 0.0f}, "HT00", "HT00"},
        {{0.0f, -19.9f, 0.0f}, "MT00", "MT03"},   {{0.0f, -20.0f, 0.0f}, "MT00", "MT00"},
        {{0.0f, 0.0f, 0.0f}, "HT02", "HT02"},     {{0.0f, 0.0f, 0.0f}, "MT03", "MT03"},
        {{0.0f, 0.0f, 0.0f}, "SD01", "SD01"},
    };
    // clang-format on
    for (const auto& row : rows) {
        ObjFloor floor;
        ASSERT_TRUE(installEveryEffect());
        Chr* entity = floor.lyingItem(row.code, 600.0f, 600.0f);
        ASSERT_NE(entity, nullptr) << row.code;
        ItemInstance* item = entity->itemLink;
        ASSERT_EQ(item->code, tagOf(row.code)) << row.code << " before the burst";
        Chr* vent = floor.object("O00P", entity->frame.position - row.offset);
        vent->object->iwork[9] = 0;
        floor.tick();
        EXPECT_EQ(floor.sound.count(73), 1) << where(row.offset);
        EXPECT_EQ(item->code, tagOf(row.after)) << row.code << " at " << where(row.offset);
    }
}

// Both blades sweep six spheres of radius 30, 30 apart ahead of the blade
// (the first 30 ahead): against an upright cylinder of radius 30 the sweep
// reaches from 30 behind to 240 ahead and 60 to each side.
TEST(ObjHazards, BladeSweepSpheres) {
    constexpr Vec3 kBlade{600.0f, 0.0f, 600.0f};
    // clang-format off
    const struct { Vec3 offset; bool struck; } rows[] = {
        {{0.0f, 0.0f, 239.5f}, true}, {{0.0f, 0.0f, 240.5f}, false}, {{0.0f, 0.0f, -29.5f}, true},
        {{0.0f, 0.0f, -30.5f}, false}, {{59.5f, 0.0f, 90.0f}, true}, {{60.5f, 0.0f, 90.0f}, false},
        {{-59.5f, 0.0f, 90.0f}, true}, {{-60.5f, 0.0f, 90.0f}, false}, {{0.0f, 29.5f, 90.0f}, true},
        {{0.0f, 30.5f, 90.0f}, false}, {{0.0f, -179.5f, 90.0f}, true}, {{0.0f, -180.5f, 90.0f}, false},
    };
    // clang-format on
    for (const char* code : {"O50J", "O00J"}) {
        for (const auto& row : rows) {
            ObjFloor floor;
            Chr* blade = floor.object(code, kBlade);
            ASSERT_FLOAT_EQ(blade->frame.forward.z, 1.0f);
            blade->object->iwork[9] = 60;                // the timed blade within its sweep
            blade->object->animClock = 60 * 33333333LL;  // the clocked blade likewise
            floor.place(*floor.player, kBlade + row.offset);
            floor.tick();
            EXPECT_EQ(ObjFloor::hitsOn(floor.player, blade), row.struck ? 1 : 0) << code << " " << where(row.offset);
            if (!row.struck) continue;
            // A bare hit: no power, no bits but 0x1000, no source, the tick's
            // counter (or the clock's low word) as the attack id.
            const RecordedHit& hit = recordedHits().back();
            EXPECT_EQ(hit.power, 0.0f) << code;
            EXPECT_EQ(hit.damageBits, 0u) << code;
            EXPECT_EQ(hit.statusBits, 0u) << code;
            EXPECT_EQ(hit.effectBits, 0x1000u) << code;
            EXPECT_EQ(hit.sourceTag, 0u) << code;
            EXPECT_EQ(hit.attackId, code[1] == '5' ? 61 : 2033333313) << code;
        }
    }
}

// The timed blade sweeps on counters 51 to 150, lights effect 169 with sound
// 44 on the first, lets it go after 150 and starts over after 300; the
// clocked blade sweeps on frames 51 to 150 with effect 157.
TEST(ObjHazards, BladeWindowsAtTheirEdges) {
    // clang-format off
    const struct { int32_t before; bool sweeps; } timed[] = {
        {49, false}, {50, true}, {149, true}, {150, false}, {299, false}, {300, false}, {-1, false},
    };
    // clang-format on
    for (const auto& row : timed) {
        ObjFloor floor;
        ASSERT_TRUE(installEveryEffect());
        Chr* blade = floor.object("O50J", {1000.0f, 0.0f, 900.0f});
        blade->object->iwork[9] = row.before;
        floor.tick();
        EXPECT_EQ(ObjFloor::hitsOn(floor.player, blade), row.sweeps ? 1 : 0) << row.before;
        EXPECT_EQ(liveEffects(), row.sweeps ? std::vector<int32_t>{169} : std::vector<int32_t>{}) << row.before;
        EXPECT_EQ(floor.sound.count(44), row.sweeps ? 1 : 0) << row.before;
        if (row.sweeps) EXPECT_EQ(floor.sound.lastVolume[44], 1.0f) << row.before;
        EXPECT_EQ(blade->object->iwork[9], row.before == 300 ? 0 : row.before + 1) << row.before;
    }
    const struct {
        int64_t frameBefore;
        bool sweeps;
    } clocked[] = {{49, false}, {50, true}, {149, true}, {150, false}};
    for (const auto& row : clocked) {
        ObjFloor floor;
        ASSERT_TRUE(installEveryEffect());
        Chr* blade = floor.object("O00J", {1000.0f, 0.0f, 900.0f});
        blade->object->animClock = row.frameBefore * 33333333LL;
        floor.tick();
        EXPECT_EQ(ObjFloor::hitsOn(floor.player, blade), row.sweeps ? 1 : 0) << row.frameBefore;
        EXPECT_EQ(liveEffects(), row.sweeps ? std::vector<int32_t>{157} : std::vector<int32_t>{}) << row.frameBefore;
        EXPECT_EQ(floor.sound.count(44), row.sweeps ? 1 : 0) << row.frameBefore;
        if (row.sweeps) EXPECT_EQ(floor.sound.lastVolume[44], 1.0f) << row.frameBefore;
    }

    // Past the window each blade lets its sweep effect run out: no more
    // repeats, up to the effect's own end.
    for (const char* code : {"O50J", "O00J"}) {
        ObjFloor floor;
        ASSERT_TRUE(installEveryEffect());
        Chr* blade = floor.object(code, {1000.0f, 0.0f, 900.0f});
        ObjData& d = *blade->object;
        const bool timed = code[1] == '5';
        if (timed)
            d.iwork[9] = 149;
        else
            d.animClock = 149 * 33333333LL;
        floor.tick();
        int32_t& effect = timed ? d.iwork[10] : d.iwork[12];
        const int32_t id = effect;
        ASSERT_NE(effectsWorld().findInstance(id), nullptr) << code;
        EXPECT_EQ(effectsWorld().findInstance(id)->overrideOn, 0) << code;
        floor.tick();
        EXPECT_EQ(effect, -1) << code;
        const EffectInstance* instance = effectsWorld().findInstance(id);
        ASSERT_NE(instance, nullptr) << code;
        EXPECT_EQ(instance->overrideOn, 1) << code;
        EXPECT_EQ(instance->overrideRepeat, 0) << code;
        EXPECT_EQ(instance->overrideAt, effectsWorld().length(id)) << code;
        EXPECT_EQ(instance->overrideTo, 0) << code;
    }
}

// Both blades wait -30 x (a draw of 0..10) ticks before their first cycle (at
// most 300), a vent 0..60 before its first burst and a block 0..60 before its
// first dust; a clocked blade's delay counts up by 1 a tick.
TEST(ObjHazards, FirstCountdownsAreDrawnAtSpawn) {
    // clang-format off
    const struct { const char* code; uint32_t state; int64_t countdown; } rows[] = {
        {"O50J", 0x26f5b720u, -300}, {"O00J", 0x26f5b720u, -300},  // the next value is 0xFFFFFFFF
        {"O00P", 0x26f5b720u, 60},   {"O00L", 0x26f5b720u, 60},    // the largest draws
        {"O50J", 0x25d60fe5u, 0},    {"O00J", 0x25d60fe5u, 0},     // the next value is 0
        {"O00P", 0x25d60fe5u, 0},    {"O00L", 0x25d60fe5u, 0},
    };
    // clang-format on
    for (const auto& row : rows) {
        ObjFloor floor;
        gameRandomState() = row.state;
        Chr* chr = floor.object(row.code, {1000.0f, 0.0f, 900.0f});
        const ObjData& d = *chr->object;
        const std::string code = row.code;
        const int64_t countdown = code == "O00J" ? d.animClock : code == "O00L" ? d.iwork[13] : d.iwork[9];
        EXPECT_EQ(countdown, row.countdown) << row.code << " " << std::hex << row.state;
    }
    ObjFloor floor;
    Chr* blade = floor.object("O00J", {1000.0f, 0.0f, 900.0f});
    blade->object->animClock = -3;
    floor.tick();
    EXPECT_EQ(blade->object->animClock, -2);
}

// A blade counts while the player is in its room or its effect is on: out of
// the room, a waiting blade stands still and a sweeping one sweeps on. The
// clocked blade's delay counts by 1 a tick, its sweep by a frame.
TEST(ObjHazards, TimedBladeCountsOutOfTheRoomOnlyWhileItsEffectIsOn) {
    for (const bool sweeping : {false, true}) {
        ObjFloor floor;
        ASSERT_TRUE(installEveryEffect());
        Chr* blade = floor.object("O50J", {1000.0f, 0.0f, 900.0f});
        blade->object->iwork[9] = sweeping ? 60 : -5;
        floor.tick();
        floor.place(*floor.player, {-5000.0f, 0.0f, -5000.0f});
        floor.ticks(3);
        EXPECT_EQ(blade->object->iwork[9], sweeping ? 64 : -4) << sweeping;
    }
    for (const bool sweeping : {false, true}) {
        ObjFloor floor;
        ASSERT_TRUE(installEveryEffect());
        Chr* blade = floor.object("O00J", {1000.0f, 0.0f, 900.0f});
        blade->object->animClock = sweeping ? 60 * 33333333LL : -5;
        floor.tick();
        floor.place(*floor.player, {-5000.0f, 0.0f, -5000.0f});
        floor.ticks(3);
        EXPECT_EQ(blade->object->animClock, sweeping ? 64 * 33333333LL : -4) << "clocked " << sweeping;
    }
}

// Each scenery prop and hazard wears its model with its flags (added to the
// default 0x40000010 of every character); a prop of
// animation mode 1 keeps its shadow free, mode 0 locks it off. J022 brings
// J046 and J047.
TEST(ObjHazards, ModelsOfPropsAndHazards) {
    // clang-format off
    const struct { const char* code; const char* model; uint32_t flags; bool locked; } rows[] = {
        {"J017", "DATA/OBJ/OBJ017.IGB",      0x40000031u, true},
        {"J018", "DATA/MAP/M51/MG51_00.IGB", 0x40000031u, true},
        {"J019", "DATA/MAP/M50/MG50_00.IGB", 0x40000031u, true},
        {"J020", "DATA/MAP/M56/MG56_00.IGB", 0x40000031u, true},
        {"J021", "DATA/MAP/M56/MG56_01.IGB", 0x40000031u, true},
        {"J046", "DATA/MAP/M55/MG55_00.IGB", 0x40000031u, true},
        {"J047", "DATA/MAP/M55/MG55_01.IGB", 0x40000031u, true},
        {"J039", "DATA/CHR/C14/OBJ039.IGB",  0x40000031u, false},
        {"J027", "DATA/MAP/M51/MG51_01.IGB", 0x48000031u, true},
        {"J028", "DATA/MAP/M02/MG02_03.IGB", 0x48000031u, true},
        {"J022", "DATA/MAP/M55/ME55_00.IGB", 0x40000001u, true},
        {"J023", "DATA/MAP/M99/MR99_00.IGB", 0x40000001u, true},
        {"O00L", "DATA/MAP/M05/MG05_02.IGB", 0x40000011u, true},
        {"O00J", "DATA/MAP/M00/MG00_00.IGB", 0x40000011u, true},
    };
    // clang-format on
    for (const auto& row : rows) {
        ObjFloor floor;
        floor.writeModel(row.model);
        Chr* chr = floor.object(row.code, {600.0f, 0.0f, 600.0f});
        ASSERT_NE(chr, nullptr) << row.code;
        EXPECT_EQ(chr->model.parts.size(), 1u) << row.code;
        EXPECT_EQ(chr->modelFlags, 0x40000010u | row.flags) << row.code;
        EXPECT_EQ((chr->model.flags & ChrModel::kFlagShadowLocked) != 0, row.locked) << row.code;
    }
    ObjFloor floor;
    floor.object("J022", {600.0f, 0.0f, 600.0f});
    EXPECT_EQ(floor.withTag("J046").size(), 1u);
    EXPECT_EQ(floor.withTag("J047").size(), 1u);
}

}  // namespace
