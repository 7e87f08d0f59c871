// Doors, walls, levers, the rising wall and the sinking plate over real ticks:
// who may strike them, their durations and the passages they open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "game/ai/ai_nav.h"
#include "game/chr/chr_model.h"
#include "game/floor/collision.h"
#include "game/objects/obj_data.h"
#include "game/shell/game_flags.h"
#include "obj_floor.h"

using namespace zimbrel;
using namespace zimbrel::game;
using namespace zimbrel::test;
using alchemy::Vec3;

namespace {

constexpr Vec3 kAt{800.0f, 0.0f, 800.0f};

// A door struck twice opens once; it loses its collision after 10 ticks and
// is gone after 42; an enemy's hit does nothing.
TEST(ObjDoors, StruckDoorOpensOnceAndLeaves) {
    ObjFloor floor;
    floor.writeModel("DATA/MAP/M07/MG07_00.IGB");
    attackTable().clear();  // the door takes the first slot, 0, which is a slot like any other
    Chr* door = floor.object("O10N", kAt);
    Chr* enemy = floor.fighter({1500.0f, 0.0f, 1500.0f});
    EXPECT_EQ(objOnHit(*door, enemy, 0), 0);
    EXPECT_EQ(door->object->iwork2[10], 0);
    const int32_t slot = door->hitVolume;
    ASSERT_EQ(slot, 0);
    EXPECT_EQ(attackTable().hitVolumes[static_cast<size_t>(slot)].owner, door);
    EXPECT_EQ(objOnHit(*door, floor.player, 0), 1);
    EXPECT_EQ(objOnHit(*door, floor.player, 0), 1);
    EXPECT_EQ(floor.sound.count(15), 1);
    EXPECT_EQ(floor.sound.lastVolume[15], 1.0f);
    EXPECT_EQ(door->hitVolume, -1);
    EXPECT_EQ(attackTable().hitVolumes[static_cast<size_t>(slot)].owner, nullptr);  // its volume is released
    EXPECT_FLOAT_EQ(door->collider.halfX, 200.0f);  // set back after the waypoints were linked
    EXPECT_FLOAT_EQ(door->collider.halfZ, 10.0f);
    EXPECT_FLOAT_EQ(door->collider.heightOffset, 500.0f);
    EXPECT_FLOAT_EQ(door->collider.top, kAt.y + 500.0f);
    EXPECT_FLOAT_EQ(door->collider.radius, std::sqrt(40100.0f));
    floor.ticks(9);
    EXPECT_FLOAT_EQ(door->collider.halfX, 200.0f);
    floor.tick();
    EXPECT_FLOAT_EQ(door->collider.halfX, 0.0f);
    EXPECT_EQ(floor.ticksUntilRemoved(door, 100), 32);
    EXPECT_FLOAT_EQ(door->object->frame[1], kAt.y + 415.0f);  // drawn at the end of its rise
}

// A door that opens links the waypoints of its room again as if it stood open: two
// waypoints on either side of it, apart while it is closed, are linked once it is struck.
TEST(ObjDoors, AnOpenedDoorLinksTheWaypointsOfItsRoomThroughIt) {
    ObjFloor floor;
    floor.writeModel("DATA/MAP/M07/MG07_00.IGB");
    // Bodies stand in the rooms of the floor's cells, as a loaded floor tells them.
    collisionActiveSet()->cellLookup = [&floor](const Vec3& at) -> uint32_t* {
        const float p[3] = {at.x, at.y, at.z};
        int32_t column = 0;
        int32_t row = 0;
        return floor.harness.dungeon.cellAt(p, column, row);
    };
    Chr* door = floor.object("O10N", kAt);
    DungeonRoom& room = floor.harness.dungeon.rooms[0];
    for (int row : {2, 5}) room.cells[size_t(row * room.cellColumns() + 4)] |= 0x20000;  // (900, 500), (900, 1100)
    aiBuildWaypoints();
    const AiWaypointList& waypoints = aiWaypointLists()[0];
    ASSERT_EQ(waypoints.count, 2);
    EXPECT_EQ(waypoints.entries[0].links[0], -1) << "the closed door stands between them";
    EXPECT_EQ(objOnHit(*door, floor.player, 0), 1);
    EXPECT_EQ(waypoints.entries[0].links[0], 1);
    EXPECT_EQ(waypoints.entries[1].links[0], 0);
}

// Every hit of the player on a wall or a door shows spark 5 at scale 100, 30
// ahead of the player and 80 up; a door struck a second time shows it again.
TEST(ObjDoors, TheHitSparkLiesAheadOfThePlayer) {
    for (const char* code : {"O00M", "O10N", "O35N"}) {
        SCOPED_TRACE(code);
        ObjFloor floor;
        ASSERT_TRUE(installEveryEffect());
        floor.player->frame.forward = {1.0f, 0.0f, 0.0f};
        floor.player->frame.right = {0.0f, 0.0f, -1.0f};
        floor.place(*floor.player, {1000.0f, 10.0f, 1000.0f});
        Chr* device = floor.object(code, kAt);
        for (int hit = 1; hit <= 2; ++hit) {
            objOnHit(*device, floor.player, 0);
            EXPECT_EQ(expectEffectsAt(5, {1030.0f, 90.0f, 1000.0f}, {100.0f, 100.0f, 100.0f}), hit);
        }
    }
}

// A locked door (O33N, O35N, O36N, O37N) shakes up 11 ticks and down 7, then
// rests 30 below, two puffs of effect 161 on its frame 30 before and behind
// it; the doors numbered beside them open.
TEST(ObjDoors, LockedDoorShakesAndStays) {
    // clang-format off
    const struct { const char* code; bool locked; } rows[] = {
        {"O33N", true}, {"O35N", true}, {"O36N", true}, {"O37N", true}, {"O34N", false}, {"O38N", false},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        ObjFloor floor;
        ASSERT_TRUE(installEveryEffect());
        floor.writeModel("DATA/MAP/M07/MG07_00.IGB");
        Chr* door = floor.object(row.code, kAt);
        door->frame.forward = {0.6f, 0.0f, 0.8f};
        door->frame.right = {0.8f, 0.0f, -0.6f};
        EXPECT_EQ(objOnHit(*door, floor.player, 0), 1);
        EXPECT_EQ(door->object->iwork2[10], row.locked ? 0x1BE530 : 0x1BE450);
        if (!row.locked) continue;
        int ticks = 0;
        while (door->object->iwork2[10] != 0 && ticks < 100) floor.tick(), ++ticks;
        EXPECT_EQ(ticks, 18);
        EXPECT_FLOAT_EQ(door->object->fwork[17], -30.0f);
        EXPECT_FLOAT_EQ(door->object->frame[1], kAt.y - 30.0f);  // drawn at its offset
        EXPECT_FALSE(door->removed());
        EXPECT_EQ(effectsOnFrameAt(161, *door, kAt + Vec3{18.0f, 0.0f, 24.0f}), 1);
        EXPECT_EQ(effectsOnFrameAt(161, *door, kAt - Vec3{18.0f, 0.0f, 24.0f}), 1);
    }
}

// A wall takes the player's attack power a hit (O03M twice from an attack with
// damage bit 0), breaks at 0 and leaves 10 ticks later.
TEST(ObjWalls, PlayerHitsWearTheWallDown) {
    ObjFloor floor;
    floor.player->status.attack = 30;
    const int32_t power = floor.player->status.attackPower(-1);
    ASSERT_GT(power, 0);
    Chr* wall = floor.object("O00M", kAt);
    Chr* strong = floor.object("O03M", {1600.0f, 0.0f, 800.0f});
    Chr* enemy = floor.fighter({1500.0f, 0.0f, 1500.0f});
    EXPECT_EQ(objOnHit(*wall, enemy, 0), 0);
    EXPECT_EQ(objOnHit(*wall, floor.player, 1), 1);
    EXPECT_EQ(wall->object->iwork[13], 100 - power);
    objOnHit(*strong, floor.player, 1);
    EXPECT_EQ(strong->object->iwork[13], 100 - 2 * power);
    objOnHit(*strong, floor.player, 0);
    EXPECT_EQ(strong->object->iwork[13], 100 - 3 * power);
    while (wall->object->iwork[13] > 0) objOnHit(*wall, floor.player, 0);
    EXPECT_EQ(floor.sound.count(55), 1);
    EXPECT_EQ(floor.sound.lastVolume[55], 1.0f);
    // Breaking, it fades from a pale blue to black over 10 frames (mode 128).
    const ChrTint& tint = wall->model.tint;
    EXPECT_TRUE(tint.active);
    EXPECT_EQ(tint.mode, 128u);
    EXPECT_EQ(tint.frames, 10);
    EXPECT_EQ(tint.startColour, (ChrTint::Colour{0.5f, 0.75f, 1.0f, 1.0f}));
    EXPECT_EQ(tint.targetColour, (ChrTint::Colour{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(objOnHit(*wall, floor.player, 0), 0);
    EXPECT_EQ(floor.ticksUntilRemoved(wall, 100), 10);
}

// A player's hit counts while the wall has hit points above 0 and breaks it
// when they reach 0 or less (then 0).
TEST(ObjWalls, AHitCountsAboveZeroAndBreaksAtZero) {
    for (const int32_t extra : {-1, 0, 1}) {  // hit points: 1, the power, the power + 1
        SCOPED_TRACE(extra);
        ObjFloor floor;
        floor.player->status.attack = 30;
        const int32_t power = floor.player->status.attackPower(-1);
        ASSERT_GT(power, 1);
        Chr* wall = floor.object("O00M", kAt);
        wall->object->iwork[13] = extra < 0 ? 1 : power + extra;
        EXPECT_EQ(objOnHit(*wall, floor.player, 0), 1);
        EXPECT_EQ(wall->object->iwork[13], extra > 0 ? 1 : 0);
        EXPECT_EQ(floor.sound.count(55), extra > 0 ? 0 : 1);
        EXPECT_EQ(wall->object->iwork[14], extra > 0 ? 0 : 10);
    }
}

// Each breakable wall number wears its model, is as wide as its row (50
// deep, 500 high) and breaks with its own effect.
TEST(ObjWalls, EachNumberOfTheWallTable) {
    // clang-format off
    const struct { const char* code; const char* model; float halfX; int32_t effect; } rows[] = {
        {"O00M", "DATA/MAP/M06/MG06_05.IGB", 200, 176}, {"O01M", "DATA/MAP/M06/MG06_06.IGB", 400, 177},
        {"O02M", "DATA/MAP/M04/MG04_01.IGB", 600, 178}, {"O03M", "DATA/MAP/M05/MG05_01.IGB", 600, 178},
    };
    // clang-format on
    for (const auto& row : rows) {
        ObjFloor floor;
        ASSERT_TRUE(installEveryEffect());
        floor.writeModel(row.model);
        floor.player->status.attack = 30;
        Chr* wall = floor.object(row.code, kAt);
        EXPECT_EQ(wall->model.parts.size(), 1u) << row.code;
        EXPECT_NE(wall->model.flags & ChrModel::kFlagShadowLocked, 0u) << row.code << ": no shadow";
        EXPECT_FLOAT_EQ(wall->collider.halfX, row.halfX) << row.code;
        EXPECT_FLOAT_EQ(wall->collider.halfZ, 50.0f) << row.code;
        EXPECT_FLOAT_EQ(wall->collider.top, kAt.y + 500.0f) << row.code;
        EXPECT_FLOAT_EQ(wall->collider.radius, std::sqrt(row.halfX * row.halfX + 2500.0f)) << row.code;
        // Its hit volume is the same box.
        ASSERT_GE(wall->hitVolume, 0) << row.code;
        const HitVolume& volume = attackTable().hitVolumes[static_cast<size_t>(wall->hitVolume)];
        EXPECT_EQ(volume.owner, wall) << row.code;
        EXPECT_FLOAT_EQ(volume.heightOffset, 500.0f) << row.code;
        EXPECT_FLOAT_EQ(volume.halfX, row.halfX) << row.code;
        EXPECT_FLOAT_EQ(volume.halfZ, 50.0f) << row.code;
        for (int i = 0; i < 200 && wall->object->iwork[13] > 0; ++i) objOnHit(*wall, floor.player, 0);
        const std::vector<int32_t> effects = liveEffects();
        EXPECT_EQ(std::count(effects.begin(), effects.end(), row.effect), 1) << row.code;
        for (const int32_t other : {176, 177, 178})
            if (other != row.effect) EXPECT_EQ(std::count(effects.begin(), effects.end(), other), 0) << row.code;
    }
}

// The gates and doors stand in their collision boxes: gates 100 across, O42N
// 10 deep and O40N, O41N 15; doors 200 by 10; the rising wall 100 by 6; all
// 500 high; the sinking plate 100 by 100 and 490 high.
TEST(ObjDoors, CollisionBoxesOfGatesAndDoors) {
    // clang-format off
    const struct { const char* code; float halfX, halfZ, height = 500.0f; } rows[] = {
        {"O40N", 100, 15}, {"O41N", 100, 15}, {"O42N", 100, 10}, {"O39N", 200, 10}, {"O43N", 200, 10},
        {"O50N", 100, 6},  {"O02B", 100, 100, 490},
    };
    // clang-format on
    for (const auto& row : rows) {
        ObjFloor floor;
        Chr* chr = floor.object(row.code, kAt);
        EXPECT_FLOAT_EQ(chr->collider.halfX, row.halfX) << row.code;
        EXPECT_FLOAT_EQ(chr->collider.halfZ, row.halfZ) << row.code;
        EXPECT_FLOAT_EQ(chr->collider.top, kAt.y + row.height) << row.code;
        EXPECT_FLOAT_EQ(chr->collider.radius, std::sqrt(row.halfX * row.halfX + row.halfZ * row.halfZ)) << row.code;
        floor.tick();  // each tick sets the top again from the place
        EXPECT_FLOAT_EQ(chr->collider.top, kAt.y + row.height) << row.code;
    }
}

TEST(ObjWalls, NumberOutOfTheTablesIsOnlyLogged) {
    for (const char* code : {"O04M", "O07M"}) {  // the tables hold 0 to 3
        ObjFloor floor;
        LogCapture log;
        Chr* wall = floor.object(code, kAt);
        EXPECT_TRUE(log.contains(std::string("obj: ") + code + " number out of the O??M tables")) << code;
        EXPECT_EQ(wall->hitVolume, -1) << code;
        EXPECT_EQ(objOnHit(*wall, floor.player, 0), 1) << code;  // no hit points: the hit does nothing more
        EXPECT_EQ(wall->object->iwork[13], 100) << code;
    }
}

// The flag-72 levers follow each other; a lever turned off rests at -35
// degrees, one that starts off at -30.
TEST(ObjLevers, Flag72LeversAndRestingAngles) {
    ObjFloor floor;
    GameFlags& flags = GameFlags::instance();
    Chr* first = floor.object("O00B", kAt);
    Chr* second = floor.object("O01B", {1600.0f, 0.0f, 800.0f});
    Chr* third = floor.object("O03B", {2000.0f, 0.0f, 800.0f});
    EXPECT_FLOAT_EQ(third->object->fwork[14], -30.0f);
    floor.tick();
    Chr* enemy = floor.fighter({1500.0f, 0.0f, 1500.0f});
    EXPECT_EQ(objOnHit(*first, enemy, 0), 0);  // an enemy's hit does nothing
    EXPECT_EQ(first->object->iwork2[10], 0);
    EXPECT_EQ(floor.sound.count(43), 0);
    EXPECT_EQ(objOnHit(*first, floor.player, 0), 0);  // no hit feedback
    EXPECT_EQ(floor.sound.count(43), 1);
    EXPECT_EQ(floor.sound.lastVolume[43], 1.0f);
    EXPECT_EQ(objOnHit(*first, floor.player, 0), 0);  // while it turns a hit does nothing
    EXPECT_EQ(floor.sound.count(43), 1);
    int ticks = 0;
    while (first->object->iwork2[10] != 0 && ticks < 50) floor.tick(), ++ticks;
    EXPECT_EQ(ticks, 8);
    EXPECT_TRUE(flags.test(72));
    EXPECT_EQ(second->object->iwork2[10], 0x1B8C40);  // follows by itself
    floor.ticks(10);
    EXPECT_EQ(second->object->iwork[15], 1);
    floor.sound.ids.clear();
    EXPECT_EQ(objOnHit(*second, floor.player, 0), 0);  // flag 72 set: nothing at all
    EXPECT_EQ(second->object->iwork2[10], 0);
    EXPECT_EQ(floor.sound.count(43), 0);
    // The flag-73 lever on and off again rests at -35 and clears its flag.
    objOnHit(*third, floor.player, 0);
    floor.ticks(8);
    EXPECT_TRUE(flags.test(73));
    objOnHit(*third, floor.player, 0);
    floor.ticks(8);
    EXPECT_FALSE(flags.test(73));
    EXPECT_FLOAT_EQ(third->object->fwork[14], -35.0f);
    EXPECT_EQ(floor.sound.count(18), 1);  // the loop of the flag-73 lever while on
}

// The flag-74 lever plays 2D sound 48 when it has turned on, and nothing when
// it has turned off.
TEST(ObjLevers, TheFlag74LeverSoundsWhenTurnedOn) {
    ObjFloor floor;
    Chr* lever = floor.object("O04B", kAt);
    floor.tick();
    objOnHit(*lever, floor.player, 0);
    floor.ticks(7);
    EXPECT_EQ(floor.sound.count(48), 0);
    floor.tick();
    EXPECT_TRUE(GameFlags::instance().test(74));
    EXPECT_EQ(floor.sound.count(48), 1);
    EXPECT_EQ(floor.sound.lastVolume[48], 1.0f);
    objOnHit(*lever, floor.player, 0);
    floor.ticks(8);
    EXPECT_FALSE(GameFlags::instance().test(74));
    EXPECT_EQ(floor.sound.count(48), 1);
}

std::vector<std::string>& worldCalls() {
    static std::vector<std::string> calls;
    return calls;
}

// The flag-73 lever, having turned, asks for a crossfade of 10 frames and shows
// the map's toggle pieces for its state (child 1 while off); on it loops 2D
// sound 18, off it stops that sound with fade 2.
TEST(ObjLevers, TheFlag73LeverTogglesTheMapAndLoopsItsSound) {
    ObjFloor floor;
    worldCalls().clear();
    objWorldHooks().crossfade = [](float value, int32_t frames) {
        worldCalls().push_back("crossfade " + std::to_string(value) + " " + std::to_string(frames));
    };
    objWorldHooks().mapToggle = [](bool off) { worldCalls().push_back(off ? "toggle off" : "toggle on"); };
    floor.sound.playHandle = 1;  // the first handle a sound manager gives
    Chr* lever = floor.object("O03B", kAt);
    floor.tick();
    objOnHit(*lever, floor.player, 0);
    floor.ticks(8);
    ASSERT_TRUE(GameFlags::instance().test(73));
    EXPECT_EQ(worldCalls(), (std::vector<std::string>{"crossfade 0.000000 10", "toggle on"}));
    EXPECT_EQ(floor.sound.count(18), 1);
    EXPECT_EQ(floor.sound.lastVolume[18], 1.0f);
    EXPECT_EQ(lever->object->iwork[16], 1);
    EXPECT_TRUE(floor.sound.stops.empty());
    objOnHit(*lever, floor.player, 0);
    floor.ticks(8);
    ASSERT_FALSE(GameFlags::instance().test(73));
    EXPECT_EQ(worldCalls(),
              (std::vector<std::string>{"crossfade 0.000000 10", "toggle on", "crossfade 0.000000 10", "toggle off"}));
    EXPECT_EQ(floor.sound.stops, (std::vector<std::pair<uint32_t, int32_t>>{{1u, 2}}));
    EXPECT_EQ(lever->object->iwork[16], 0);
    EXPECT_EQ(floor.sound.count(18), 1);
}

// Gates by the third character of their code, the door, the rising wall, the
// plate and the lever wear their models with flags 0x40000011 (added to the
// default 0x40000010) and no animation: their shadows are locked off.
TEST(ObjDoors, ModelsOfGatesDoorsPassagesAndLevers) {
    // clang-format off
    const struct { const char* code; const char* model; int32_t gateIndex = -1; } rows[] = {
        {"O40N", "DATA/MAP/M00/MG00_01.IGB", 0}, {"O41N", "DATA/MAP/M02/MG02_02.IGB", 1},
        {"O42N", "DATA/MAP/M04/MG04_05.IGB", 2}, {"O10N", "DATA/MAP/M07/MG07_00.IGB"},
        {"O50N", "DATA/MAP/M02/MG02_00.IGB"},    {"O02B", "DATA/MAP/M06/MG06_04.IGB"},
        {"O00B", "DATA/MAP/M06/MG06_07.IGB"},
    };
    // clang-format on
    for (const auto& row : rows) {
        ObjFloor floor;
        floor.writeModel(row.model);
        Chr* chr = floor.object(row.code, kAt);
        ASSERT_NE(chr, nullptr) << row.code;
        EXPECT_EQ(chr->model.parts.size(), 1u) << row.code;
        EXPECT_EQ(chr->modelFlags, 0x40000011u) << row.code;
        EXPECT_NE(chr->model.flags & ChrModel::kFlagShadowLocked, 0u) << row.code;
        if (row.gateIndex >= 0) EXPECT_EQ(chr->object->iwork[11], row.gateIndex) << row.code;
    }
}

// The rising wall rises while flag 201 is set and no shot has set flag 83 or 84,
// once the player stands within 100 of it along x and 150 along z, and leaves
// after 49 ticks.
TEST(ObjPassages, RisingWallRisesUnlessAShotWasFired) {
    // clang-format off
    const struct { float dx, dz; uint32_t shot; bool rises; } rows[] = {
        {100.0f, -150.0f, 0, true}, {100.0f, -150.0f, 83, false}, {100.0f, -150.0f, 84, false},
        {-100.0f, 150.0f, 0, true}, {101.0f, 0.0f, 0, false},     {0.0f, -151.0f, 0, false},
        {0.0f, 151.0f, 0, false},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.dx << " " << row.dz << " " << row.shot);
        ObjFloor floor;
        GameFlags& flags = GameFlags::instance();
        flags.set(201);
        if (row.shot != 0) flags.set(row.shot);
        Chr* wall = floor.object("O50N", kAt);
        floor.place(*floor.player, {kAt.x + row.dx, 0.0f, kAt.z + row.dz});
        floor.tick();
        EXPECT_EQ(wall->object->iwork2[10], row.rises ? 0x1BEBC0 : 0x1BEA90);
        EXPECT_EQ(floor.sound.count(15), row.rises ? 1 : 0);
        if (row.rises) EXPECT_EQ(floor.sound.lastVolume[15], 1.0f);
        if (row.rises) {
            EXPECT_EQ(floor.ticksUntilRemoved(wall, 100), 49);
        }
    }

    // It is drawn 175 above its place, and the rise on top.
    ObjFloor floor;
    floor.writeModel("DATA/MAP/M02/MG02_00.IGB");
    GameFlags::instance().set(201);
    Chr* wall = floor.object("O50N", {kAt.x, 20.0f, kAt.z});
    floor.place(*floor.player, {3000.0f, 0.0f, 3000.0f});
    floor.tick();
    EXPECT_FLOAT_EQ(wall->object->frame[1], 20.0f + 175.0f);
    floor.place(*floor.player, {kAt.x, 0.0f, kAt.z});
    floor.ticks(4);  // the tick that starts the rise, then three of 10
    EXPECT_FLOAT_EQ(wall->object->frame[1], 20.0f + 30.0f + 175.0f);
    EXPECT_FLOAT_EQ(wall->object->frame[0], kAt.x);
    EXPECT_FLOAT_EQ(wall->object->frame[2], kAt.z);
}

// The plate sinks only from exactly y 0, 3 a tick down to -500.
TEST(ObjPassages, SinkingPlate) {
    ObjFloor floor;
    Chr* plate = floor.object("O02B", kAt);
    Chr* raised = floor.object("O02B", {1600.0f, 0.5f, 800.0f});
    floor.tick();
    GameFlags::instance().set(72);
    int ticks = 0;
    do floor.tick(), ++ticks;
    while (plate->object->iwork2[10] != 0 && ticks < 400);
    EXPECT_EQ(ticks, 167);
    EXPECT_EQ(floor.sound.count(17), 1);
    EXPECT_EQ(floor.sound.lastVolume[17], 1.0f);
    EXPECT_FLOAT_EQ(plate->frame.position.y, -500.0f);
    EXPECT_FLOAT_EQ(raised->frame.position.y, 0.5f);
}

}  // namespace
