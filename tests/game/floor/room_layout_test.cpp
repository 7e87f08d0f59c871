#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <vector>

#include "dungeon_harness.h"

namespace {

using namespace zimbrel;
using namespace zimbrel::game;
using data::RdtDoor;
using zimbrel::test::DungeonHarness;
using zimbrel::test::Lcg;

uint32_t cellOf(const DungeonRoom& r, int x, int z) { return r.cells[z * r.cellColumns() + x]; }

// A 1 x 1 room, void but for its door cells, with doors on all four edges.
struct CrossRoom {
    DungeonHarness h;
    DungeonRoom& room = h.addRoom(0, 1, 1, 0, 0, 0);
    CrossRoom() { room.doors = {{0, 3, 7, 0}, {2, 3, 0, 0}, {3, 7, 4, 0}, {1, 0, 4, 0}, {3, 7, 6, 0}, {1, 0, 6, 0}}; }
    bool carve(int a, int b) { return h.dungeon.openDoorPath(room, room.doors[a], room, room.doors[b], false); }
};

// Every connector piece is drawn with its model and yaw, at its cell's centre (300 up on
// a raised cell), from the map's "MT" model file.
TEST(RoomLayout, EveryPieceDrawsItsModelAtItsYaw) {
    constexpr float kPi = 3.14159265f;
    // clang-format off
    const struct { int32_t model; float yaw; } pieces[] = {
        {0, 0}, {0, kPi / 2}, {2, 0}, {2, kPi}, {2, kPi / 2}, {2, -kPi / 2}, {6, 0}, {6, -kPi / 2}, {6, kPi},
        {6, kPi / 2}, {10, 0}, {10, kPi}, {10, kPi / 2}, {10, -kPi / 2}, {14, 0}, {15, 0}, {15, kPi}, {15, kPi / 2},
        {15, -kPi / 2},
    };
    // clang-format on
    DungeonHarness h;
    h.dungeon.fdt.mapNumber = 7;
    DungeonRoom& room = h.addRoom(1, 1, 1, 1, 2, 0);
    for (uint32_t k = 0; k < 19; ++k) room.cells[k] = 0x2000 | k;
    room.cells[19] = 0x2100;  // a raised straight
    // No piece 19: a damaged room file's cell draws nothing.
    room.cells[20] = 0x2000 | 19;
    h.dungeon.placePieces();
    ASSERT_EQ(h.dungeon.pieceInstances.size(), 20u);
    for (uint32_t k = 0; k < 20; ++k) {
        const PieceInstance& p = h.dungeon.pieceInstances[k];
        const auto& want = pieces[k % 19];
        EXPECT_EQ(p.piece, k % 19) << k;
        EXPECT_EQ(p.modelIndex, want.model) << k;
        EXPECT_NEAR(p.yaw, want.yaw, 1e-6f) << k;
        const float x = 1600.0f + static_cast<float>(k % 8) * 200.0f + 100.0f;
        const float z = 3200.0f + static_cast<float>(k / 8) * 200.0f + 100.0f;
        EXPECT_EQ(p.position, (std::array<float, 3>{x, k == 19 ? 300.0f : 0.0f, z})) << k;
        char path[40];
        std::snprintf(path, sizeof path, "DATA/MAP/M07/MT07_%02d.IGB", want.model);
        EXPECT_EQ(p.modelPath, path) << k;
    }
}

TEST(RoomLayout, CorridorsMergeWhereTheyMeet) {
    CrossRoom r;
    ASSERT_TRUE(r.carve(0, 1));                    // along z at column 3, from row 6 to row 1
    EXPECT_EQ(cellOf(r.room, 3, 6), 0x02002003u);  // door end, door to its +z side
    EXPECT_EQ(cellOf(r.room, 3, 4), 0x2000u);      // straight along z
    EXPECT_EQ(cellOf(r.room, 3, 1), 0x02002002u);  // door end, door to its -z side
    EXPECT_NE(r.room.doors[0].flags & kDoorUsed, 0);
    EXPECT_NE(r.room.doors[1].flags & kDoorUsed, 0);

    ASSERT_TRUE(r.carve(2, 3));                // along x at row 4
    EXPECT_EQ(cellOf(r.room, 3, 4), 0x200Eu);  // the crossing
    EXPECT_EQ(cellOf(r.room, 5, 4), 0x2001u);
    EXPECT_EQ(cellOf(r.room, 1, 4), 0x02002004u);  // door end, door to its -x side

    ASSERT_TRUE(r.carve(4, 5));                    // along x at row 6, through the first door end
    EXPECT_EQ(cellOf(r.room, 3, 6), 0x02002001u);  // a door end has no openings: it becomes the straight

    r.h.dungeon.placePieces();
    ASSERT_FALSE(r.h.dungeon.pieceInstances.empty());
    const PieceInstance& first = r.h.dungeon.pieceInstances.front();  // row-major: (3, 1) comes first
    EXPECT_EQ(first.cellX, 3);
    EXPECT_EQ(first.cellZ, 1);
    EXPECT_EQ(first.piece, 2);
    EXPECT_EQ(first.modelIndex, 2);
    EXPECT_EQ(first.position, (std::array<float, 3>{700, 0, 300}));
    EXPECT_EQ(first.modelPath, "DATA/MAP/M00/MT00_02.IGB");
}

// A corridor through a cell that already holds a piece takes the piece of both pieces'
// openings: along x it shows the old piece's z openings, along z its x openings.
TEST(RoomLayout, ACorridorMergesTheOpeningsOfEveryPiece) {
    // clang-format off
    const struct { uint32_t alongX; uint32_t alongZ; } merged[20] = {
        {14, 0}, {1, 14}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {11, 12}, {10, 12}, {10, 13}, {11, 13},
        {10, 14}, {11, 14}, {14, 12}, {14, 13}, {14, 14}, {1, 0}, {1, 0}, {1, 0}, {1, 0},
        {1, 0},  // no piece 19: a damaged room file's cell takes the corridor's own piece
    };
    // clang-format on
    for (uint32_t piece = 0; piece < 20; ++piece) {
        for (const bool alongX : {true, false}) {
            CrossRoom r;
            r.room.column = 2;  // the walk counts in grid cells: a room anywhere carves the same
            r.room.row = 1;
            r.room.cells[4 * 8 + 3] = 0x2000 | piece;
            ASSERT_TRUE(alongX ? r.carve(2, 3) : r.carve(0, 1)) << piece;
            const uint32_t want = alongX ? merged[piece].alongX : merged[piece].alongZ;
            EXPECT_EQ(cellOf(r.room, 3, 4), 0x2000u | want) << "piece " << piece << (alongX ? " along x" : " along z");
        }
    }
}

// A corridor turns only on its room's first row or column, toward the cell outside the
// far door, and a turn takes the corner of the side it came from and the side it leaves
// by; it must reach that cell along the far door's axis.
TEST(RoomLayout, ACorridorTurnsWithTheCornerOfItsTwoOpenings) {
    struct Cell {
        int x;
        int z;
        uint32_t word;
    };
    struct Case {
        const char* name;
        RdtDoor from;
        RdtDoor to;
        bool carved;
        std::vector<Cell> cells;  // z below 0: the room above, when the far door is there
        bool farDoorAbove = false;
    };
    // clang-format off
    const Case cases[] = {
        {"+z down the first column, then +x", {2, 0, 0, 0}, {3, 7, 4, 0}, true,
         {{0, 1, 0x02002002}, {0, 2, 0x2000}, {0, 3, 0x2000}, {0, 4, 0x2008}, {1, 4, 0x2001}, {5, 4, 0x2001},
          {6, 4, 0x02002005}}},
        {"-z up to the first row, +x along it, then +z", {0, 3, 7, 0}, {0, 6, 4, 0}, true,
         {{3, 6, 0x02002003}, {3, 1, 0x2000}, {3, 0, 0x2009}, {4, 0, 0x2001}, {5, 0, 0x2001}, {6, 0, 0x2006},
          {6, 1, 0x2000}, {6, 2, 0x2000}, {6, 3, 0x02002003}}},
        {"-x to the first column, -z up it, then +x", {3, 7, 5, 0}, {3, 5, 1, 0}, true,
         {{6, 5, 0x02002005}, {1, 5, 0x2001}, {0, 5, 0x2008}, {0, 4, 0x2000}, {0, 2, 0x2000}, {0, 1, 0x2009},
          {1, 1, 0x2001}, {3, 1, 0x2001}, {4, 1, 0x02002005}}},
        {"+x along the first row, then -z into the room above", {1, 2, 0, 0}, {0, 5, 5, 0}, true,
         {{3, 0, 0x02002004}, {4, 0, 0x2001}, {5, 0, 0x2007}, {5, -1, 0x2000}, {5, -3, 0x2000}, {5, -4, 0x02002002}},
         true},
        // Turned back on its own line, a corridor takes the straight of that line.
        {"-x onto the first column, back +x", {3, 2, 3, 0}, {3, 7, 3, 0}, true,
         {{0, 3, 0x2001}, {1, 3, 0x02002001}, {5, 3, 0x2001}, {6, 3, 0x02002005}}},
        {"+x on the first row, back -x, then +z", {1, 2, 0, 0}, {0, 1, 4, 0}, true,
         {{4, 0, 0x2001}, {3, 0, 0x02002001}, {1, 0, 0x2009}, {1, 2, 0x2000}, {1, 3, 0x02002003}}},
        {"-z onto the first row, back +z", {0, 3, 3, 0}, {0, 3, 6, 0}, true,
         {{3, 0, 0x2000}, {3, 2, 0x02002000}, {3, 4, 0x2000}, {3, 5, 0x02002003}}},
        {"+z on the first column, back -z, then +x", {2, 0, 3, 0}, {3, 4, 2, 0}, true,
         {{0, 5, 0x2000}, {0, 4, 0x02002000}, {0, 2, 0x2009}, {2, 2, 0x2001}, {3, 2, 0x02002005}}},
        {"-x along the first row into its corner, +z down the first column", {3, 7, 0, 0}, {3, 1, 3, 0}, true,
         {{6, 0, 0x02002005}, {1, 0, 0x2001}, {0, 0, 0x2009}, {0, 2, 0x2000}, {0, 3, 0x02002004}}},
        {"-x along the first row into its corner, then a z door on the first column", {3, 7, 0, 0}, {2, 0, 0, 0},
         false, {{0, 0, 0x2009}, {0, 1, 0}}},
        {"a door of the other axis straight ahead", {3, 7, 5, 0}, {0, 2, 6, 0}, false, {}},
        // Cells carved before a walk fails stay carved.
        {"-x along the first row, +z at the far door's column", {3, 7, 0, 0}, {1, 0, 4, 0}, false,
         {{6, 0, 0x02002005}, {2, 0, 0x2001}, {1, 0, 0x2009}, {1, 1, 0x2000}, {1, 3, 0x2000}, {1, 4, 0}, {0, 0, 0}}},
        {"-x along the first row into its corner, then +z", {3, 7, 0, 0}, {2, 0, 3, 0}, false,
         {{6, 0, 0x02002005}, {1, 0, 0x2001}, {0, 0, 0x2009}, {0, 1, 0x2000}, {0, 3, 0x2000}, {0, 4, 0}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        DungeonHarness h;
        DungeonRoom& room = h.addRoom(0, 1, 1, 2, 1, 0);  // away from the grid's corner
        DungeonRoom& far = c.farDoorAbove ? h.addRoom(1, 1, 1, 2, 0, 0) : room;
        room.doors = {c.from};
        far.doors.push_back(c.to);
        EXPECT_EQ(h.dungeon.openDoorPath(room, room.doors[0], far, far.doors.back(), false), c.carved) << c.name;
        for (const Cell& cell : c.cells) {
            const uint32_t word = cell.z < 0 ? cellOf(far, cell.x, cell.z + 8) : cellOf(room, cell.x, cell.z);
            EXPECT_EQ(word, cell.word) << c.name << " at " << cell.x << ", " << cell.z;
        }
    }

    // Straight on inside a third room, not one of the two it joins, the walk fails.
    DungeonHarness h;
    DungeonRoom& a = h.addRoom(0, 1, 1, 0, 0, 0);
    DungeonRoom& between = h.addRoom(1, 1, 1, 1, 0, 0);
    DungeonRoom& b = h.addRoom(2, 1, 1, 2, 0, 0);
    a.doors = {{1, 6, 3, 0}};
    b.doors = {{3, 1, 3, 0}};
    EXPECT_FALSE(h.dungeon.openDoorPath(a, a.doors[0], b, b.doors[0], false));
    EXPECT_EQ(cellOf(between, 0, 3), 0x2001u);  // its first column is carved
    EXPECT_EQ(cellOf(between, 1, 3), 0u);
}

// A room goes where its door meets the door it joins: the blocks of both doors, with the
// coordinate across each door's edge taken from that edge. A door of the wrong side or
// level is passed over, and so is a place on another placed room; touching one is allowed.
TEST(RoomLayout, ARoomFitsWhereItsDoorMeetsTheDoor) {
    struct Case {
        const char* name;
        std::array<int16_t, 4> from;  // width, height, column, row
        RdtDoor door;
        std::array<uint8_t, 2> size;   // the candidate's width and height
        std::vector<RdtDoor> doors;    // the candidate's
        std::array<int16_t, 4> other;  // a placed room: width, height, column, row (width 0: none)
        int fitted;                    // the candidate's door that fits, -1 none
        int16_t column;
        int16_t row;
        bool otherPlaced = true;
        bool otherFirst = false;  // the other room in the first slot
    };
    // clang-format off
    const Case cases[] = {
        {"+x door", {2, 1, 3, 2}, {1, 15, 3, 0}, {1, 2}, {{3, 0, 11, 0}}, {}, 0, 5, 1},
        {"-z door", {1, 1, 0, 0}, {0, 4, 0, 0}, {2, 2}, {{2, 12, 15, 0}}, {}, 0, -1, -2},
        {"+z door", {1, 2, 1, 1}, {2, 5, 15, 0}, {1, 1}, {{0, 3, 0, 0}}, {}, 0, 1, 3},
        {"-x door", {1, 1, 2, 0}, {3, 0, 5, 0}, {2, 1}, {{1, 15, 2, 0}}, {}, 0, 0, 0},
        {"-z door in the second block column", {2, 1, 0, 0}, {0, 12, 0, 0}, {1, 1}, {{2, 4, 6, 0}}, {}, 0, 1, -1},
        {"+x door in the second block row", {1, 2, 0, 0}, {1, 6, 12, 0}, {1, 1}, {{3, 1, 4, 0}}, {}, 0, 1, 1},
        {"wrong side, wrong level", {1, 1, 2, 0}, {3, 0, 5, 1}, {2, 1}, {{3, 0, 2, 1}, {1, 15, 2, 0}, {1, 15, 2, 1}}, {}, 2, 0, 0},
        {"a room in the way", {1, 1, 2, 0}, {3, 0, 5, 0}, {2, 1}, {{1, 15, 2, 0}}, {1, 1, 1, 0}, -1, 0, 0},
        {"a room in the way below", {2, 1, 3, 2}, {1, 15, 3, 0}, {1, 2}, {{3, 0, 11, 0}}, {1, 1, 5, 2}, -1, 0, 0},
        {"a room in the way in the first slot", {1, 1, 2, 0}, {3, 0, 5, 0}, {2, 1}, {{1, 15, 2, 0}}, {1, 1, 1, 0}, -1, 0, 0,
         true, true},
        {"a room not placed where it would go", {1, 1, 2, 0}, {3, 0, 5, 0}, {2, 1}, {{1, 15, 2, 0}}, {1, 1, 1, 0}, 0, 0, 0,
         false},
        {"touching on the left", {1, 1, 2, 0}, {3, 0, 5, 0}, {2, 1}, {{1, 15, 2, 0}}, {1, 1, -1, 0}, 0, 0, 0},
        {"touching on the right", {2, 1, 3, 2}, {1, 15, 3, 0}, {1, 2}, {{3, 0, 11, 0}}, {1, 1, 6, 1}, 0, 5, 1},
        {"touching below", {1, 1, 2, 0}, {3, 0, 5, 0}, {2, 1}, {{1, 15, 2, 0}}, {2, 1, 0, 1}, 0, 0, 0},
        {"touching above", {2, 1, 3, 2}, {1, 15, 3, 0}, {1, 2}, {{3, 0, 11, 0}}, {1, 1, 5, 0}, 0, 5, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        DungeonHarness h;
        auto addOther = [&] {
            DungeonRoom& other = h.addRoom(3, static_cast<uint8_t>(c.other[0]), static_cast<uint8_t>(c.other[1]),
                                           c.other[2], c.other[3]);
            if (!c.otherPlaced) other.state = 0;
        };
        if (c.other[0] != 0 && c.otherFirst) addOther();
        DungeonRoom& from =
            h.addRoom(1, static_cast<uint8_t>(c.from[0]), static_cast<uint8_t>(c.from[1]), c.from[2], c.from[3]);
        DungeonRoom& candidate = h.addRoom(2, c.size[0], c.size[1]);
        candidate.state = 0;
        candidate.doors = c.doors;
        if (c.other[0] != 0 && !c.otherFirst) addOther();
        const RdtDoor* fitted = h.dungeon.fitRoomAtDoor(from, c.door, candidate);
        EXPECT_EQ(fitted == nullptr ? -1 : static_cast<int>(fitted - candidate.doors.data()), c.fitted) << c.name;
        EXPECT_EQ(candidate.placed(), c.fitted >= 0) << c.name;
        if (c.fitted < 0) continue;
        EXPECT_EQ(candidate.column, c.column) << c.name;
        EXPECT_EQ(candidate.row, c.row) << c.name;
    }
}

TEST(RoomLayout, TestWalksRefuseAnotherLevelsCorridor) {
    CrossRoom r;
    r.room.cells[4 * 8 + 3] = 0x2100;  // a raised straight where the z corridor passes
    EXPECT_FALSE(r.h.dungeon.openDoorPath(r.room, r.room.doors[0], r.room, r.room.doors[1], true));
    EXPECT_EQ(r.room.doors[0].flags & kDoorUsed, 0);  // a test walk marks nothing
    EXPECT_EQ(cellOf(r.room, 3, 6), 0u);
    r.room.cells[4 * 8 + 3] = 0x1100;  // raised floor is no corridor
    EXPECT_TRUE(r.h.dungeon.openDoorPath(r.room, r.room.doors[0], r.room, r.room.doors[1], true));

    // At a turn, the cell one step on in the old direction and the cell one step back
    // against the new one refuse too.
    struct Case {
        const char* name;
        RdtDoor from;
        RdtDoor to;
        std::array<int, 2> raised;  // the cell holding a raised straight
        bool clear;
    };
    // clang-format off
    const Case cases[] = {
        {"on past a turn from +z", {2, 0, 0, 0}, {3, 7, 4, 0}, {0, 5}, false},
        {"back of a turn from -z to +x", {0, 3, 7, 0}, {0, 6, 4, 0}, {2, 0}, false},
        {"on past a turn from +x to +z", {0, 3, 7, 0}, {0, 6, 4, 0}, {7, 0}, false},
        {"back of a turn from -x to -z", {3, 7, 5, 0}, {3, 5, 1, 0}, {0, 6}, false},
        {"beside the corridor", {0, 3, 7, 0}, {0, 6, 4, 0}, {2, 1}, true},
        {"diagonal to a turn", {2, 0, 0, 0}, {3, 7, 4, 0}, {1, 5}, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        DungeonHarness h;
        DungeonRoom& room = h.addRoom(0, 1, 1, 0, 0, 0);
        room.doors = {c.from, c.to};
        room.cells[c.raised[1] * 8 + c.raised[0]] = 0x2101;
        EXPECT_EQ(h.dungeon.openDoorPath(room, room.doors[0], room, room.doors[1], true), c.clear) << c.name;
    }
}

// Placed rooms whose facing doors of one level meet across the edge between them are
// joined by a door end on each side; a gap between the rooms, or doors that do not face
// each other, join nothing.
TEST(RoomLayout, AdjacentRoomsJoinTheirFacingDoors) {
    struct Case {
        const char* name;
        std::array<int16_t, 2> first;   // column and row of the room with the first door
        std::array<int16_t, 2> second;  // of the room with the second door
        RdtDoor doorFirst;
        RdtDoor doorSecond;
        std::array<int, 2> cellFirst;   // the first room's cell outside its door
        std::array<int, 2> cellSecond;  // the second room's
        uint32_t wordFirst;             // 0: nothing carved
        uint32_t wordSecond;
        std::array<int, 2> raised = {-1, -1};  // a raised straight in the second room
    };
    // clang-format off
    const Case cases[] = {
        {"along x",          {0, 0}, {1, 0}, {1, 6, 3, 0}, {3, 1, 3, 0}, {7, 3}, {0, 3}, 0x02002004, 0x02002004},
        {"along z",          {0, 1}, {0, 0}, {0, 3, 1, 0}, {2, 3, 6, 0}, {3, 0}, {3, 7}, 0x02002003, 0x02002002},
        {"along x, the first room on the right", {1, 0}, {0, 0}, {3, 1, 3, 0}, {1, 6, 3, 0}, {0, 3}, {7, 3}, 0x02002005, 0x02002004},
        {"along z, the first room above", {0, 0}, {0, 1}, {2, 3, 6, 0}, {0, 3, 1, 0}, {3, 7}, {3, 0}, 0x02002002, 0x02002002},
        {"along x, doors in different rows", {0, 0}, {1, 0}, {1, 6, 3, 0}, {3, 1, 5, 0}, {7, 3}, {0, 5}, 0x02002004, 0x02002004},
        {"another level's corridor on the way", {0, 0}, {1, 0}, {1, 6, 3, 0}, {3, 1, 5, 0}, {7, 3}, {0, 5}, 0, 0, {0, 4}},
        {"a gap between",    {0, 0}, {2, 0}, {1, 6, 3, 0}, {3, 1, 3, 0}, {7, 3}, {0, 3}, 0, 0},
        {"not facing",       {0, 0}, {1, 0}, {1, 6, 3, 0}, {1, 1, 3, 0}, {7, 3}, {2, 3}, 0, 0},
        {"another level",    {0, 0}, {1, 0}, {1, 6, 3, 0}, {3, 1, 3, 1}, {7, 3}, {0, 3}, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        DungeonHarness h;
        DungeonRoom& first = h.addRoom(1, 1, 1, c.first[0], c.first[1], 0);
        DungeonRoom& second = h.addRoom(2, 1, 1, c.second[0], c.second[1], 0);
        first.doors = {c.doorFirst};
        second.doors = {c.doorSecond};
        if (c.raised[0] >= 0) second.cells[c.raised[1] * 8 + c.raised[0]] = 0x2101;
        h.dungeon.joinAdjacentDoors();
        EXPECT_EQ(cellOf(first, c.cellFirst[0], c.cellFirst[1]), c.wordFirst) << c.name;
        EXPECT_EQ(cellOf(second, c.cellSecond[0], c.cellSecond[1]), c.wordSecond) << c.name;
        EXPECT_EQ((first.doors[0].flags & kDoorUsed) != 0, c.wordFirst != 0) << c.name;
    }
}

TEST(RoomLayout, LastFloorsOfTheSideDungeonsAreRoomNineAlone) {
    for (int32_t floor : {307, 317, 327}) {
        DungeonHarness h(floor);
        const bool nineFirst = floor == 327;  // room 9 in the first slot or the second
        if (!nineFirst) h.addRoom(4, 1, 1).state = 0;
        DungeonRoom& nine = h.addRoom(9, 2, 1);
        if (nineFirst) h.addRoom(4, 1, 1).state = 0;
        nine.state = 0;
        nine.column = 5;
        nine.doors = {{0, 3, 1, 0}, {1, 14, 3, 1}, {2, 5, 6, 0}, {3, 1, 4, 0}};
        h.random = 7;
        h.dungeon.layOut();
        EXPECT_TRUE(nine.placed());
        EXPECT_FALSE(h.dungeon.roomById(4)->placed());
        EXPECT_EQ(nine.column, 0);
        EXPECT_EQ(h.dungeon.layoutCursor, &nine);
        EXPECT_EQ(cellOf(nine, 3, 0), 0x2000u | 16u);  // caps
        EXPECT_EQ(cellOf(nine, 15, 3), 0x2100u | 17u);
        EXPECT_EQ(cellOf(nine, 5, 7), 0x2000u | 15u);
        EXPECT_EQ(cellOf(nine, 0, 4), 0x2000u | 18u);
        EXPECT_EQ(h.dungeon.gridWidth, 16);
        EXPECT_EQ(h.dungeon.gridHeight, 8);
        EXPECT_EQ(h.random, 7u);  // scenario floors draw nothing
    }
}

TEST(RoomLayout, ForcedRoomsComeFirstFromFloorNinety) {
    for (const auto& [floor, seed] : {std::pair{89, 1u}, {89, 5u}, {89, 108u}, {90, 1u}}) {
        DungeonHarness h(floor);
        for (uint8_t i = 0; i < 3; ++i) h.addRoom(i, 1, 1).state = 0;
        h.dungeon.rooms[1].roomFlags = kRoomForced;
        h.dungeon.rooms[2].roomFlags = kRoomForced;
        h.random = seed;
        DungeonRoom* start = h.dungeon.attachRoom(nullptr);
        if (floor == 90) {
            EXPECT_EQ(start, &h.dungeon.rooms[1]);
            EXPECT_EQ(h.random, 1u);
            EXPECT_EQ(h.dungeon.attachRoom(nullptr), &h.dungeon.rooms[2]);
            EXPECT_EQ(h.random, 1u);
        } else {
            Lcg lcg{seed};
            EXPECT_EQ(start, &h.dungeon.rooms[lcg.below(17) % 3]) << seed;
            EXPECT_EQ(h.random, lcg.x);
        }
    }
    DungeonHarness h;  // a forced room in the first slot, where the draw would take the second
    for (uint8_t i = 0; i < 2; ++i) h.addRoom(i, 1, 1).state = 0;
    h.dungeon.rooms[0].roomFlags = kRoomForced;
    h.random = 150;
    EXPECT_EQ(h.dungeon.attachRoom(nullptr), &h.dungeon.rooms[0]);
}

TEST(RoomLayout, ConnectionsAlternateTheDoorAxis) {
    struct Case {
        uint8_t lastAxis;
        std::vector<uint8_t> sides;
        int expectedAxis;  // -1: door n mod count
    };
    const Case cases[] = {{1, {1, 0, 3}, 0}, {0, {1, 0, 3}, 1}, {1, {1, 3}, -1}, {0xFF, {1, 0, 3}, -1}};
    for (const Case& c : cases) {
        for (uint32_t k = 0; k < 40; ++k) {
            const uint32_t seed = k < 20 ? k : k * 0x9E3779B9u;  // small seeds all draw a low n
            DungeonHarness h;
            DungeonRoom& from = h.addRoom(0, 1, 1);
            for (uint8_t s : c.sides) from.doors.push_back(RdtDoor{s, 3, 3, 0});
            DungeonRoom& lone = h.addRoom(1, 1, 1);  // no doors: nothing fits
            lone.state = 0;
            h.dungeon.lastDoorAxis = c.lastAxis;
            h.random = seed;
            EXPECT_FALSE(h.dungeon.connectRooms(from, lone));
            Lcg lcg{seed};
            const uint32_t n = lcg.below(static_cast<uint32_t>(c.sides.size()) + 1);
            const int axis = c.expectedAxis >= 0 ? c.expectedAxis : c.sides[n % c.sides.size()] & 1;
            EXPECT_EQ(h.dungeon.lastDoorAxis, axis);
            EXPECT_EQ(h.random, lcg.x);
        }
    }
}

// Rooms of one block with a door on each side edge line up in a row.
void addRowRoom(DungeonHarness& h, uint8_t id) {
    DungeonRoom& r = h.addRoom(id, 1, 1, 0, 0, 0);
    r.state = 0;
    r.doors = {{1, 6, 3, 0}, {3, 1, 3, 0}};
}

// A door that fits nothing gives way to the next free door of the room, used doors
// passed over.
TEST(RoomLayout, AConnectionTriesTheNextFreeDoorInTurn) {
    for (uint32_t seed = 0; seed < 20; ++seed) {
        DungeonHarness h;
        DungeonRoom& from = h.addRoom(0, 1, 1, 0, 0, 0);
        from.doors = {{1, 6, 3, 0}, {3, 1, 4, kDoorUsed}, {1, 6, 5, 0}, {3, 1, 3, 0}};
        DungeonRoom& candidate = h.addRoom(1, 1, 1, 0, 0, 0);
        candidate.state = 0;
        candidate.doors = {{1, 6, 3, 0}};  // fits only a door on the -x edge
        h.random = seed;
        EXPECT_TRUE(h.dungeon.connectRooms(from, candidate)) << seed;
        EXPECT_TRUE(candidate.placed()) << seed;
        EXPECT_EQ(candidate.column, -1) << seed;
        EXPECT_EQ(candidate.row, 0) << seed;
        EXPECT_NE(from.doors[3].flags & kDoorUsed, 0) << seed;
        EXPECT_EQ(from.doors[0].flags & kDoorUsed, 0) << seed;
        EXPECT_EQ(from.doors[2].flags & kDoorUsed, 0) << seed;
    }
    // A room without doors, or with every door used, joins nothing and keeps the last axis.
    for (const uint8_t used : {uint8_t{0}, uint8_t{1}}) {
        DungeonHarness h;
        DungeonRoom& from = h.addRoom(0, 1, 1, 0, 0, 0);
        if (used != 0) from.doors = {{1, 6, 3, kDoorUsed}, {3, 1, 3, kDoorUsed}};
        DungeonRoom& candidate = h.addRoom(1, 1, 1, 0, 0, 0);
        candidate.state = 0;
        candidate.doors = {{1, 6, 3, 0}, {3, 1, 3, 0}};
        h.dungeon.lastDoorAxis = 0;
        EXPECT_FALSE(h.dungeon.connectRooms(from, candidate)) << int{used};
        EXPECT_FALSE(candidate.placed()) << int{used};
        EXPECT_EQ(h.dungeon.lastDoorAxis, 0) << int{used};
    }
}

// A candidate that cannot be joined gives way to the next one in slot order.
TEST(RoomLayout, AFailedCandidateGivesWayToTheNextInSlotOrder) {
    DungeonHarness h;  // floor 105: the forced room is the first candidate
    DungeonRoom& from = h.addRoom(0, 1, 1, 0, 0, 0);
    from.doors = {{1, 6, 3, 0}};
    DungeonRoom& doorless = h.addRoom(1, 1, 1, 0, 0, 0);
    doorless.state = 0;
    doorless.roomFlags = kRoomForced;
    addRowRoom(h, 2);
    addRowRoom(h, 3);
    EXPECT_EQ(h.dungeon.attachRoom(&from), &h.dungeon.rooms[2]);
    EXPECT_FALSE(doorless.placed());
    EXPECT_TRUE(h.dungeon.rooms[2].placed());
    EXPECT_EQ(h.dungeon.rooms[2].column, 1);
    EXPECT_FALSE(h.dungeon.rooms[3].placed());
}

// The chain length is the floor table's choice picked by the top two bits of the draw
// after the start room's.
TEST(RoomLayout, TheChainLengthIsPickedByTheTopTwoBits) {
    for (uint32_t seed = 0; seed < 12; ++seed) {
        DungeonHarness h;
        h.dungeon.fdt.roomCountChoices = {1, 2, 3, 4};
        addRowRoom(h, 0);
        h.random = seed;
        h.dungeon.layOut();
        Lcg lcg{seed};
        lcg.below(17);
        EXPECT_EQ(h.dungeon.chainLength, 1 + (lcg.next() >> 30)) << seed;
    }
}

// Floor 303 joins room 3's door 0 to room 4's door 2, then room 4's door 0 to room 6's
// door 2: a column of rooms up the grid from room 3, shifted so the topmost is on row 0.
TEST(RoomLayout, AScenarioFloorJoinsItsRoomsByItsLinks) {
    DungeonHarness h(303);
    const std::vector<RdtDoor> doors = {{0, 3, 1, 0}, {1, 6, 3, 0}, {2, 3, 6, 0}};
    for (const uint8_t id : {6, 4, 3}) {
        DungeonRoom& room = h.addRoom(id, 1, 1, 5, 5, 0);
        room.state = 0;
        room.doors = doors;
    }
    h.dungeon.layOut();
    DungeonRoom& three = *h.dungeon.roomById(3);
    DungeonRoom& four = *h.dungeon.roomById(4);
    DungeonRoom& six = *h.dungeon.roomById(6);
    EXPECT_EQ(h.dungeon.layoutCursor, &three);
    for (const DungeonRoom* r : {&three, &four, &six}) {
        EXPECT_TRUE(r->placed()) << int{r->id};
        EXPECT_EQ(r->column, 0) << int{r->id};
    }
    EXPECT_EQ(three.row, 2);
    EXPECT_EQ(four.row, 1);
    EXPECT_EQ(six.row, 0);
    EXPECT_EQ(h.dungeon.originX, 0);
    EXPECT_EQ(h.dungeon.originZ, -16);
    EXPECT_EQ(h.dungeon.gridWidth, 8);
    EXPECT_EQ(h.dungeon.gridHeight, 24);
    EXPECT_EQ(cellOf(three, 3, 0), 0x02002003u);  // the corridors' door ends
    EXPECT_EQ(cellOf(four, 3, 7), 0x02002002u);
    EXPECT_EQ(cellOf(four, 3, 0), 0x02002003u);
    EXPECT_EQ(cellOf(six, 3, 7), 0x02002002u);
    EXPECT_EQ(cellOf(three, 7, 3), 0x2000u | 17u);  // caps on the doors left
    EXPECT_EQ(cellOf(three, 3, 7), 0x2000u | 15u);
    EXPECT_EQ(cellOf(six, 3, 0), 0x2000u | 16u);

    // Door 0 on the -x edge and door 2 on the +x edge: a row of rooms leftward, shifted
    // so the leftmost is in column 0.
    DungeonHarness left(303);
    for (const uint8_t id : {6, 4, 3}) {
        DungeonRoom& room = left.addRoom(id, 1, 1, 5, 5, 0);
        room.state = 0;
        room.doors = {{3, 1, 3, 0}, {0, 3, 1, 0}, {1, 6, 3, 0}};
    }
    left.dungeon.layOut();
    const DungeonRoom& first = *left.dungeon.roomById(3);
    const DungeonRoom& second = *left.dungeon.roomById(4);
    const DungeonRoom& last = *left.dungeon.roomById(6);
    EXPECT_EQ(first.column, 2);
    EXPECT_EQ(second.column, 1);
    EXPECT_EQ(last.column, 0);
    for (const DungeonRoom* r : {&first, &second, &last}) EXPECT_EQ(r->row, 0) << int{r->id};
    EXPECT_EQ(left.dungeon.originX, -16);
    EXPECT_EQ(left.dungeon.originZ, 0);
    EXPECT_EQ(left.dungeon.gridWidth, 24);
    EXPECT_EQ(left.dungeon.gridHeight, 8);
    EXPECT_EQ(cellOf(first, 0, 3), 0x02002005u);
    EXPECT_EQ(cellOf(second, 7, 3), 0x02002004u);
    EXPECT_EQ(cellOf(second, 0, 3), 0x02002005u);
    EXPECT_EQ(cellOf(last, 7, 3), 0x02002004u);
    EXPECT_EQ(cellOf(first, 7, 3), 0x2000u | 17u);
    EXPECT_EQ(cellOf(last, 0, 3), 0x2000u | 18u);
}

// When the newest room takes no further room, the chain grows from the placed rooms in
// slot order, the first slot included.
TEST(RoomLayout, AStuckChainGrowsFromThePlacedRoomsInSlotOrder) {
    DungeonHarness h;  // floor 105: forced rooms are taken in slot order
    h.dungeon.fdt.roomCountChoices = {3, 3, 3, 3};
    const std::vector<RdtDoor> doors[] = {{{1, 6, 3, 0}, {3, 1, 3, 0}}, {{3, 1, 3, 0}}, {{1, 6, 3, 0}}};
    for (uint8_t i = 0; i < 3; ++i) {
        DungeonRoom& room = h.addRoom(i, 1, 1, 0, 0, 0);
        room.state = 0;
        room.roomFlags = kRoomForced;
        room.doors = doors[i];
    }
    h.dungeon.layOut();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(h.dungeon.rooms[i].placed()) << i;
    EXPECT_EQ(h.dungeon.rooms[2].column, 0);
    EXPECT_EQ(h.dungeon.rooms[0].column, 1);
    EXPECT_EQ(h.dungeon.rooms[1].column, 2);
    EXPECT_EQ(h.dungeon.gridWidth, 24);
}

TEST(RoomLayout, AFloorWithoutRoomsLaysOutNothing) {
    DungeonHarness h;
    h.dungeon.layOut();
    EXPECT_EQ(h.dungeon.layoutCursor, nullptr);
    EXPECT_EQ(h.dungeon.gridWidth, 0);
    EXPECT_EQ(h.dungeon.gridHeight, 0);
}

TEST(RoomLayout, ChainLengthZeroGrowsUntilNothingFits) {
    for (uint8_t length : {0, 2}) {
        DungeonHarness h;
        h.dungeon.fdt.roomCountChoices = {length, length, length, length};
        for (uint8_t id = 0; id < 4; ++id) addRowRoom(h, id);
        h.random = 3;
        h.dungeon.layOut();
        int placed = 0;
        for (int i = 0; i < 4; ++i) placed += h.dungeon.rooms[i].placed() ? 1 : 0;
        EXPECT_EQ(placed, length == 0 ? 4 : 2);
        EXPECT_EQ(h.dungeon.chainLength, length);
        EXPECT_EQ(h.dungeon.gridWidth, placed * 8);
        EXPECT_EQ(h.dungeon.originZ, 0);
    }
}

}  // namespace
