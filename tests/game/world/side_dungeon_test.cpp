#include <gtest/gtest.h>

#include <numbers>

#include "game/floor/dungeon_harness.h"
#include "game/shell/four_cc.h"

namespace {

using namespace zimbrel;
using namespace zimbrel::game;
using zimbrel::test::DungeonHarness;
using zimbrel::test::Lcg;

zimbrel::test::RdtDesc ringRoom(uint8_t id, std::vector<data::RdtDoor> doors) {
    zimbrel::test::RdtDesc r;
    r.roomId = id;
    r.cells = zimbrel::test::rdtRingRoomCells(1, 1);
    r.doors = std::move(doors);
    r.spawns.clear();
    return r;
}

zimbrel::test::FloorFilesDesc sideFloor(int floor, std::vector<zimbrel::test::RdtDesc> rooms) {
    zimbrel::test::FloorFilesDesc f;
    f.floor = floor;
    f.table.roomIds.clear();
    f.table.entities.clear();
    f.table.itemCount = 0;
    for (const auto& r : rooms) f.table.roomIds.push_back(r.roomId);
    f.rooms = std::move(rooms);
    return f;
}

// Floor 302 joins door 0 of room 0 to door 1 of room 2 and starts the player in
// room 0; its one scenario spawn stands in room 2 and so does the exit.
TEST(SideDungeon, AFloorFollowsItsScenario) {
    DungeonHarness h(302);
    zimbrel::test::writeFloorFiles(
        h.dir.path(), sideFloor(302, {ringRoom(0, {{0, 3, 1, 0}}), ringRoom(2, {{1, 6, 3, 0}, {2, 3, 6, 0}})}));
    std::vector<std::string> spawned;
    int entity = 0;
    h.dungeon.entityHooks.spawn = [&](unsigned code) -> void* {
        spawned.push_back(fourCcText(code));
        return &entity;
    };
    h.random = 21;
    std::string error;
    ASSERT_TRUE(h.dungeon.load(302, 301, &error)) << error;
    h.dungeon.layOut();
    ASSERT_TRUE(h.dungeon.loadCollision(&error)) << error;  // side-dungeon floors use the pieces
    h.dungeon.build();

    const DungeonRoom& r0 = h.dungeon.rooms[0];
    const DungeonRoom& r2 = h.dungeon.rooms[1];
    EXPECT_EQ(h.dungeon.layoutCursor, &h.dungeon.rooms[0]);
    EXPECT_EQ(r0.row, 1);  // room 2 went above it, then the grid was shifted
    EXPECT_EQ(r2.row, 0);
    EXPECT_EQ(r0.cells[3], 0x02002003u);            // outside room 0's door: door to its +z side
    EXPECT_EQ(r2.cells[7 * 8 + 3], 0x02002002u);    // outside room 2's door: door to its -z side
    EXPECT_EQ(r2.cells[3 * 8 + 7], 0x2000u | 17u);  // its unused door is capped
    EXPECT_EQ(h.dungeon.pieceInstances.size(), 3u);

    EXPECT_EQ(h.dungeon.playerStart.position, (std::array<float, 3>{900, 0, 2400}));
    EXPECT_EQ(h.dungeon.playerStart.yaw, 180.0f * (std::numbers::pi_v<float> / 180.0f));
    EXPECT_EQ(spawned, (std::vector<std::string>{"E18A", "PT00"}));
    ASSERT_EQ(h.dungeon.placements.size(), 2u);
    Lcg lcg{21};
    const Placement& enemy = h.dungeon.placements[0];
    EXPECT_EQ(enemy.kind, PlacementKind::ScenarioSpawn);
    EXPECT_EQ(enemy.position, (std::array<float, 3>{2000, 0, 1200}));
    EXPECT_EQ(enemy.facing, static_cast<float>(lcg.below(32769)) / 32768.0f * 359.0f);
    EXPECT_EQ(enemy.room, 1);
    const Placement& exit = h.dungeon.placements[1];
    EXPECT_EQ(exit.kind, PlacementKind::Trigger);
    EXPECT_EQ(exit.position, (std::array<float, 3>{800, 0, 650}));
    EXPECT_EQ(exit.room, 1);
    EXPECT_EQ(h.dungeon.exitRoom, 1);
    EXPECT_EQ(h.dungeon.exitCellX, 4);
    EXPECT_EQ(h.dungeon.exitCellZ, 3);
    EXPECT_EQ(h.random, lcg.x);  // the facing was the floor's only draw
}

TEST(SideDungeon, MissingScenarioRoomsStopTheLayout) {
    struct Case {
        int32_t floor;
        std::vector<uint8_t> ids;
        const char* message;
        bool firstPlaced;
    };
    const Case cases[] = {{303, {4, 6}, "dungeon: scenario room missing", false},
                          {303, {3, 6}, "dungeon: scenario room2 missing", true}};
    for (const Case& c : cases) {
        DungeonHarness h(c.floor);
        for (uint8_t id : c.ids) h.addRoom(id, 1, 1).state = 0;
        h.dungeon.rooms[0].doors = {{0, 3, 1, 0}};
        testing::internal::CaptureStderr();
        h.dungeon.layOut();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_EQ(h.dungeon.rooms[0].placed(), c.firstPlaced);
        EXPECT_EQ(h.dungeon.rooms[0].cells[3], 0x1000u);  // stopped before any door was capped
    }
}

// Door and piece numbers come from outside data: out of range they are logged and
// skipped, never used to index.
TEST(SideDungeon, OutOfRangeIndicesAreSkipped) {
    {
        DungeonHarness h(301);
        h.addRoom(0, 1, 1).state = 0;  // link 0 d0 -> 1 d2, but room 0 has no doors
        h.addRoom(1, 1, 1).state = 0;
        testing::internal::CaptureStderr();
        h.dungeon.layOut();
        EXPECT_NE(testing::internal::GetCapturedStderr().find("dungeon: scenario door out of range"),
                  std::string::npos);
        EXPECT_TRUE(h.dungeon.rooms[0].placed());
        EXPECT_FALSE(h.dungeon.rooms[1].placed());
    }
    {
        DungeonHarness h;
        DungeonRoom& room = h.addRoom(0, 1, 1);
        room.cells[5] = 0x2000u | 40u;
        room.cells[6] = 0x2000u | 1u;
        testing::internal::CaptureStderr();
        h.dungeon.placePieces();
        EXPECT_NE(testing::internal::GetCapturedStderr().find("connector piece out of range"), std::string::npos);
        ASSERT_EQ(h.dungeon.pieceInstances.size(), 1u);
        EXPECT_EQ(h.dungeon.pieceInstances[0].cellX, 6);
        // A corridor over the bad cell does not read the piece table with it.
        room.doors = {{3, 7, 3, 0}, {1, 0, 3, 0}};
        for (int x = 1; x < 7; ++x) room.cells[24 + x] = x == 5 ? 0x2000u | 40u : 0;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(h.dungeon.openDoorPath(room, room.doors[0], room, room.doors[1], false));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(room.cells[24 + 5], 0x2001u);
    }
}

}  // namespace
