// Floor switches over real ticks: who presses them, what one press fires
// (shots, jets, pistons, beams), releasing, and the traps' own flight.
#include <gtest/gtest.h>

#include <string>

#include "obj_floor.h"

using namespace zimbrel;
using namespace zimbrel::game;
using namespace zimbrel::test;
using alchemy::Vec3;

namespace {

constexpr Vec3 kSwitchAt{600.0f, 0.0f, 600.0f};

int placedWithTag(const ObjFloor& floor, const char* code) {
    int n = 0;
    for (Chr* chr : floor.withTag(code)) n += chr->kind == Chr::PlacedObject ? 1 : 0;
    return n;
}

// An enemy presses a switch as the player does, once per stepping on; a
// non-player character never does. Switch 9 fires its three emitters: numbers
// 9 to 11 shoot O00D shots; switch 10's emitter 12 shoots an O01D shot.
TEST(ObjSwitches, PressingFiresTheEmittersOncePerStep) {
    ObjFloor floor;
    floor.object("O09C", kSwitchAt);
    floor.object("O10C", {1600.0f, 0.0f, 600.0f});
    for (const char* code : {"O09D", "O10D", "O11D", "O12D"}) floor.object(code, {2000.0f, 0.0f, 2000.0f});
    Chr* npc = floor.fighter(kSwitchAt, Chr::Npc, "C05A");
    floor.tick();
    EXPECT_EQ(placedWithTag(floor, "O00D"), 0);
    Chr* enemy = floor.fighter(kSwitchAt);
    floor.tick();
    EXPECT_EQ(placedWithTag(floor, "O00D"), 3);
    EXPECT_EQ(floor.sound.count(29), 1);
    floor.ticks(3);  // standing still fires nothing more
    EXPECT_EQ(placedWithTag(floor, "O00D"), 3);
    floor.place(*enemy, {2600.0f, 0.0f, 2600.0f});
    floor.place(*npc, {2600.0f, 0.0f, 2600.0f});
    floor.tick();
    floor.place(*enemy, kSwitchAt);
    floor.tick();
    EXPECT_EQ(placedWithTag(floor, "O00D"), 6);
    floor.place(*enemy, {1600.0f, 0.0f, 600.0f});
    floor.tick();
    EXPECT_EQ(placedWithTag(floor, "O01D"), 1);
}

// A character presses a switch when it stands strictly within 100 of it across
// (x and z) and strictly within 20 of its height: the switch is moved here, the
// enemy stands still on the floor.
TEST(ObjSwitches, PressedOnlyStrictlyWithinTheSwitchsReach) {
    // clang-format off
    const struct { Vec3 offset; bool pressed; } cases[] = {
        {{99.9f, 0.0f, 0.0f}, true},  {{100.0f, 0.0f, 0.0f}, false}, {{-99.9f, 0.0f, 0.0f}, true},
        {{-100.0f, 0.0f, 0.0f}, false}, {{0.0f, 0.0f, 99.9f}, true}, {{0.0f, 0.0f, -100.0f}, false},
        {{0.0f, 19.9f, 0.0f}, true},  {{0.0f, 20.0f, 0.0f}, false},  {{0.0f, -19.9f, 0.0f}, true},
        {{0.0f, -20.0f, 0.0f}, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        ObjFloor floor;
        Chr* plate = floor.object("O06C", kSwitchAt + c.offset);
        floor.object("O03D", {200.0f, 100.0f, 200.0f});
        floor.fighter(kSwitchAt);
        floor.tick();
        const std::string where =
            std::to_string(c.offset.x) + " " + std::to_string(c.offset.y) + " " + std::to_string(c.offset.z);
        EXPECT_EQ((plate->object->iwork[12] & 1) != 0, c.pressed) << where;
        EXPECT_EQ(placedWithTag(floor, "O00D"), c.pressed ? 1 : 0) << where;
    }
}

// A switch in no row of the table: number 0 activates the emitter O00D, 1 to 4
// activate O01D, any other number nothing. Both emitters (numbers 0 and 1) shoot
// O00D shots, told apart by where they start.
TEST(ObjSwitches, SwitchesOutsideTheTableActivateTheFirstEmitters) {
    const Vec3 firstAt{200.0f, 100.0f, 200.0f};
    const Vec3 secondAt{400.0f, 100.0f, 200.0f};
    // clang-format off
    const struct { const char* plate; int first; int second; } cases[] = {
        {"O00C", 1, 0}, {"O01C", 0, 1}, {"O04C", 0, 1}, {"O29C", 0, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        ObjFloor floor;
        floor.object(c.plate, kSwitchAt);
        floor.object("O00D", firstAt);
        floor.object("O01D", secondAt);
        floor.fighter(kSwitchAt);
        floor.tick();
        int first = 0;
        int second = 0;
        for (Chr* chr : floor.withTag("O00D")) {
            if (chr->kind != Chr::PlacedObject) continue;
            first += chr->frame.position.x == firstAt.x ? 1 : 0;
            second += chr->frame.position.x == secondAt.x ? 1 : 0;
        }
        EXPECT_EQ(first, c.first) << c.plate;
        EXPECT_EQ(second, c.second) << c.plate;
    }
}

// A shot waits 45 ticks at its emitter, then flies 30 a tick along the
// emitter's forward axis and ends at the first character it strikes.
TEST(ObjSwitches, ShotTrapWaitsThenFliesAndStrikes) {
    ObjFloor floor;
    floor.object("O06C", kSwitchAt);
    Chr* emitter = floor.object("O03D", {200.0f, 100.0f, 200.0f});
    floor.fighter(kSwitchAt);
    floor.place(*floor.player, {200.0f, 0.0f, 200.0f + 30.0f * 50});
    floor.tick();
    ASSERT_EQ(placedWithTag(floor, "O00D"), 1);
    Chr* shot = nullptr;
    for (Chr* c : floor.withTag("O00D"))
        if (c != emitter) shot = c;
    ASSERT_NE(shot, nullptr);
    floor.ticks(44);  // the shot's own tick of the press counted the first
    EXPECT_FLOAT_EQ(shot->frame.position.z, 200.0f);
    EXPECT_EQ(floor.sound.count(12), 1);
    floor.tick();
    EXPECT_FLOAT_EQ(shot->frame.position.z, 230.0f);
    const int taken = floor.ticksUntilRemoved(shot, 100);
    EXPECT_GT(taken, 40);
    ASSERT_EQ(ObjFloor::hitsOn(floor.player), 1);
    EXPECT_EQ(recordedHits().back().damageBits, 1u);
}

// A piston extends 7 ticks, holds 30, retracts 11; a second activation while
// it moves does nothing; it strikes 200 behind its face.
TEST(ObjSwitches, PistonCycle) {
    ObjFloor floor;
    floor.object("O22C", kSwitchAt);
    Chr* piston = floor.object("O03E", {1000.0f, 0.0f, 200.0f});
    ObjData& d = *piston->object;
    Chr* enemy = floor.fighter(kSwitchAt);
    floor.tick();
    EXPECT_EQ(d.iwork2[11], 0x1BC300);
    int extending = 1;
    while (d.iwork2[11] == 0x1BC300 && extending < 50) floor.tick(), ++extending;
    EXPECT_EQ(extending, 7);
    EXPECT_FLOAT_EQ(piston->frame.position.x, 1000.0f - 200.0f);
    floor.place(*enemy, {2600.0f, 0.0f, 2600.0f});
    floor.tick();
    floor.place(*enemy, kSwitchAt);  // pressed again while holding
    int holding = 1;
    while (d.iwork2[11] == 0x1BC3B0 && holding < 50) floor.tick(), ++holding;
    EXPECT_EQ(holding, 30);
    int retracting = 0;
    while (d.iwork2[11] == 0x1BC3F0 && retracting < 50) floor.tick(), ++retracting;
    EXPECT_EQ(retracting, 11);
    EXPECT_FLOAT_EQ(piston->frame.position.x, 1000.0f);
}

// A beam between two posts strikes a character in it every 8 ticks; releasing
// switch 45 puts it out, releasing another switch leaves its beams on.
TEST(ObjSwitches, BeamStrikesEveryEightTicksUntilReleased) {
    ObjFloor floor;
    floor.object("O45C", kSwitchAt);
    Chr* post = floor.object("O00H", {200.0f, 0.0f, 1000.0f});
    floor.object("O02H", {1200.0f, 0.0f, 1000.0f});
    floor.place(*floor.player, {700.0f, 0.0f, 1000.0f});
    Chr* enemy = floor.fighter(kSwitchAt);
    floor.tick();
    EXPECT_EQ(floor.sound.count(53), 1);
    floor.ticks(24);  // attack ids 0, 8, 16 and 24
    EXPECT_EQ(ObjFloor::hitsOn(floor.player, post), 4);
    EXPECT_EQ(recordedHits().back().damageBits, 4u);
    floor.place(*enemy, {2600.0f, 0.0f, 2600.0f});
    floor.tick();
    recordedHits().clear();
    floor.ticks(24);
    EXPECT_EQ(ObjFloor::hitsOn(floor.player, post), 0);
    EXPECT_EQ(post->object->iwork[10], -1);
}

// A jet vent's jet ends with its effect: without the effects file it is gone at once.
TEST(ObjSwitches, JetTrapWithoutEffectRemovesItself) {
    ObjFloor floor;
    floor.object("O30C", kSwitchAt);
    floor.object("O00F", {1000.0f, 0.0f, 200.0f});
    floor.fighter(kSwitchAt);
    floor.tick();  // the jet runs its first tick in the same pass
    EXPECT_EQ(floor.sound.count(186), 1);
    EXPECT_EQ(placedWithTag(floor, "O00F"), 0);
}

// Switches and emitters stand still while no floor is loaded or active.
TEST(ObjSwitches, InactiveFloorPressesNothing) {
    ObjFloor floor;
    floor.object("O06C", kSwitchAt);
    floor.object("O03D", {200.0f, 0.0f, 200.0f});
    floor.fighter(kSwitchAt);
    floor.harness.dungeon.flags &= ~Dungeon::kFlagBuilt;
    floor.ticks(3);
    EXPECT_EQ(placedWithTag(floor, "O00D"), 0);
    setCurrentDungeon(nullptr);
    floor.ticks(3);
    EXPECT_EQ(placedWithTag(floor, "O00D"), 0);
}

}  // namespace
