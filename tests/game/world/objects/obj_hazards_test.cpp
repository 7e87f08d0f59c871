// Hazards over real ticks: falling blocks, damage fields, eruption vents and
// the two blades.
#include <gtest/gtest.h>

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
    EXPECT_LT(floor.player->status.hp, 5);
    floor.ticks(150);  // the countdown of 150 runs out, the burst comes the tick after
    EXPECT_EQ(floor.sound.count(73), 1);
    floor.tick();
    EXPECT_EQ(floor.sound.count(73), 2);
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
    Chr* blade = floor.object("O00J", {1000.0f, 0.0f, 900.0f});
    ObjData& d = *blade->object;
    EXPECT_EQ(d.animClock % 30, 0);
    EXPECT_LE(d.animClock, 0);
    d.animClock = 0;
    floor.ticks(300);
    EXPECT_EQ(ObjFloor::hitsOn(floor.player, blade), 100);
    EXPECT_EQ(d.animClock, 9999999900LL);
    floor.tick();
    EXPECT_EQ(d.animTime, 9999999900LL);
    EXPECT_EQ(d.animClock, 33333333LL);
}

}  // namespace
