/*
 * Checks what a dungeon floor puts into its rooms: cell picks, spawn entries from the room data,
 * rolled and fixed items, enemies, the player's start and the exits. A test sets up a harness
 * dungeon with a floor number, rooms, game flags and a random state, calls a placing method and
 * reads the result back, mostly from the dungeon's placement list. The random state is shared by
 * the picks and rolls, so several tests replay the same draws with a generator of their own and
 * compare the final state, which also catches a draw too many or too few. Cell words carry state
 * as well: a pick sets bit 20, and later picks pass that cell over.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "dungeon_harness.h"
#include "game/shell/four_cc.h"

namespace {

using namespace zimbrel::game;
using zimbrel::test::DungeonHarness;
using zimbrel::test::Lcg;
using zimbrel::test::rdtSpawn;

// Makes a spawn entry at height 0. The facing is in degrees, and -1 asks for a random one.
// Condition 0 places the entry without a flag, a positive value needs that flag set, and a
// negative value is never placed itself.
DungeonSpawn spawn(const char* code, float x, float z, float facing, int32_t condition) {
    const auto raw = rdtSpawn(code, x, 0.0f, z, facing, condition);
    return DungeonSpawn{raw.tag, {x, 0.0f, z}, facing, condition};
}

// Codes in the order they were placed, so comparing the whole vector checks order and duplicates
// as well as presence.
std::vector<std::string> codesOf(const Dungeon& d) {
    std::vector<std::string> codes;
    for (const Placement& p : d.placements) codes.push_back(fourCcText(p.code));
    return codes;
}

// The cell walk as the rules describe it: skip n eligible cells cyclically within
// a budget of (n + 1) x total visits.
bool literalPick(const DungeonRoom& room, uint32_t& state, uint32_t kind, int32_t& chosen) {
    // A zero word is no floor, and bit 20 or 24 rules a cell out for every kind. Kind 0 then takes
    // the rest; another kind must equal the 0xF000 digit, and 0x2000 also needs a low byte of 0 or
    // 1. So 0x1100 passes for 0x1000, while 0x2004 passes for kind 0 but not for 0x2000.
    auto eligible = [&](uint32_t w) {
        if (w == 0 || (w & ((1u << 20) | (1u << 24))) != 0) return false;
        if (kind == 0) return true;
        if ((w & 0xF000) != kind) return false;
        return kind != 0x2000 || (w & 0xFF) <= 1;
    };
    const uint32_t total = static_cast<uint32_t>(room.cells.size());
    Lcg lcg{state};
    uint32_t skip = lcg.below(total + 1);
    // With at least one eligible cell, skip + 1 laps meet at least skip + 1 eligible visits, so
    // the budget runs out only when the room has none. It is what ends the loop in that case.
    uint64_t budget = (uint64_t{skip} + 1) * total;
    // Stored before the walk, so a pick costs exactly one draw whether it succeeds or fails.
    state = lcg.x;
    for (uint32_t i = 0;; i = (i + 1) % total) {
        if (eligible(room.cells[i])) {
            if (skip == 0) {
                chosen = static_cast<int32_t>(i);
                return true;
            }
            --skip;
        }
        if (budget == 0) return false;
        --budget;
    }
}

// Runs the dungeon's pick and the plain walk above from the same random state and expects the same
// cell, the same result and the same state afterwards, over rooms one and two grid units wide.
TEST(RoomContents, CellPickMatchesTheLiteralWalk) {
    for (uint32_t seed = 1; seed < 160; ++seed) {
        DungeonHarness h;
        DungeonRoom& room = h.addRoom(0, 1 + seed % 2, 1, 1, 2);
        Lcg fill{seed * 7919u};
        // The last two words are floor with a blocking bit set, so no kind may choose them, and
        // 0x2004 is eligible for kind 0 only.
        const uint32_t words[] = {0, 0x1000, 0x1100, 0x2000, 0x2001, 0x2004, 0x1000 | (1u << 20), 0x1000 | (1u << 24)};
        // Sparse rooms too, down to none eligible.
        const uint32_t density = seed % 5;
        // Density 0, at each seed divisible by 5, leaves the room all zero and so exercises the
        // failing pick. At density 4 about four cells in five get a word, though that word may
        // itself be 0.
        for (uint32_t& w : room.cells) w = fill.below(5) < density ? words[fill.below(8)] : 0;
        for (uint32_t kind : {0u, 0x1000u, 0x2000u}) {
            uint32_t expectState = seed;
            int32_t chosen = -1;
            const bool expected = literalPick(room, expectState, kind, chosen);
            h.random = seed;
            // A successful pick marks its cell, so the cells are copied here and put back below;
            // otherwise the next kind would search a room with one cell fewer.
            const std::vector<uint32_t> before = room.cells;
            float out[3] = {-1, -1, -1};
            ASSERT_EQ(h.dungeon.pickCellInRoom(room, out, kind), expected) << seed << " " << kind;
            // Compared before the early continue, because a failed pick must use up its draw too.
            EXPECT_EQ(h.random, expectState);
            if (!expected) continue;
            const int32_t columns = room.cellColumns();
            // The room stands at column 1, row 2 of a grid with steps of 1600, its cells are 200
            // wide, and the result is a cell's centre. In a room of 8 columns, index 10 is column
            // 2, row 1: x = 1600 + 400 + 100 = 2100 and z = 3200 + 200 + 100 = 3500.
            EXPECT_EQ(out[0], 1600.0f + (chosen % columns) * 200.0f + 100.0f);
            // Any bit in 0xF00 raises the point to 300: 0x1100 gives 300, 0x1000 and 0x2001 give
            // 0.
            EXPECT_EQ(out[1], (before[chosen] & 0xF00) != 0 ? 300.0f : 0.0f);
            EXPECT_EQ(out[2], 3200.0f + (chosen / columns) * 200.0f + 100.0f);
            EXPECT_EQ(room.cells[chosen], before[chosen] | (1u << 20));
            room.cells = before;
        }
    }
}

TEST(RoomContents, PicksOnABuiltFloorLeaveTheCellsAlone) {
    DungeonHarness h;
    DungeonRoom& room = h.addRoom(0, 1, 1);
    // Once the built flag is set, a pick still finds a cell but no longer marks it, so picks made
    // later do not use up the floor.
    h.dungeon.flags = Dungeon::kFlagBuilt;
    float out[3];
    ASSERT_TRUE(h.dungeon.pickCellInRoom(room, out, 0x1000));
    for (uint32_t w : room.cells) EXPECT_EQ(w, 0x1000u);
}

TEST(RoomContents, SpawnCellPicks) {
    DungeonHarness h;
    h.addRoom(0, 1, 1, 0, 0);
    h.addRoom(1, 1, 1, 1, 0);
    h.random = 99;
    float out[3];
    // Negative exclude: false at once, no draw.
    EXPECT_FALSE(h.dungeon.pickSpawnCell(out, -1, 0x1000));
    EXPECT_EQ(h.random, 99u);
    // Excluding room 0 always lands in room 1, whichever room the walk meets first.
    for (uint32_t seed = 0; seed < 50; ++seed) {
        h.random = seed;
        ASSERT_TRUE(h.dungeon.pickSpawnCell(out, 0, 0x1000));
        // Room 0 covers x from 0 to 1600 and its last cell centre is at 1500, so an x of 1600 or
        // more can only come from room 1.
        EXPECT_GE(out[0], 1600.0f);
    }
    // Forced and unplaced rooms are never picked.
    h.dungeon.rooms[1].roomFlags = kRoomForced;
    // Room 1 is now ruled out by its forced flag and room 0 by state 0, which leaves the pick no
    // room at all and makes it return false.
    h.dungeon.rooms[0].state = 0;
    EXPECT_FALSE(h.dungeon.pickCell(out, 0));
}

TEST(RoomContents, RoomSpawnEntries) {
    struct Case {
        const char* name;
        std::vector<DungeonSpawn> entries;
        std::set<unsigned> flags;
        std::vector<std::string> placed;
    };
    // A positive condition whose flag is set places its entry and takes the group, so the later
    // O00B is dropped. A negative one with its flag set takes the group without being placed. An
    // unconditional entry takes nothing, which is why two O00A both appear. In the last row flag
    // 1634 is found first, and since its floor and room differ from 108 and 10, the matching row
    // for 1636 is not reached.
    const Case cases[] = {
        {"two unconditional", {spawn("O00A", 100, 100, 0, 0), spawn("O00A", 200, 100, 0, 0)}, {}, {"O00A", "O00A"}},
        {"flag set: first of group", {spawn("O00A", 100, 100, 0, 12), spawn("O00B", 200, 100, 0, 0)}, {12}, {"O00A"}},
        {"flag clear: the other", {spawn("O00A", 100, 100, 0, 12), spawn("O00B", 200, 100, 0, 0)}, {}, {"O00B"}},
        {"negative marks the group", {spawn("O00A", 100, 100, 0, -12), spawn("O00B", 200, 100, 0, 0)}, {12}, {}},
        {"negative never placed", {spawn("O00A", 100, 100, 0, -12), spawn("O00B", 200, 100, 0, 0)}, {}, {"O00B"}},
        {"O99Z ends a group",
         {spawn("O00A", 100, 100, 0, 12), spawn("O99Z", 300, 300, 0, 0), spawn("O00B", 200, 100, 0, 0)},
         {12},
         {"O00A", "O99Z", "O00B"}},
        {"items group by whole code",
         {spawn("SD01", 100, 100, 0, 12), spawn("SD01", 300, 100, 0, 0), spawn("SD02", 200, 100, 0, 0)},
         {12},
         {"SD01", "SD02"}},
        {"C05 takes the first set alternative",
         {spawn("C05A", 100, 100, 0, 0), spawn("C05A", 200, 100, 0, 0)},
         {5, 184},
         {"C05B"}},
        {"C05 falls back to C05D", {spawn("C05X", 100, 100, 0, 0)}, {5}, {"C05D"}},
        {"C05 not after the story", {spawn("C05A", 100, 100, 0, 0)}, {5, 30}, {}},
        {"PLAY is never placed", {spawn("PLAY", 100, 100, 0, 0)}, {}, {}},
        {"C07A on its floor and room", {spawn("C07A", 100, 100, 0, 0)}, {1636}, {"C07A"}},
        {"C07A: an earlier set row decides", {spawn("C07A", 100, 100, 0, 0)}, {1634, 1636}, {}},
    };
    for (const Case& c : cases) {
        DungeonHarness h(108);
        h.flags = c.flags;
        // Floor 108 and room 10 are the place where flag 1636 lets C07A stand, so the C07A cases
        // depend on both numbers.
        DungeonRoom& room = h.addRoom(10, 1, 1);
        room.spawns = c.entries;
        // Both passes run over the same entries, and the expected lists show that no entry is
        // placed twice by them.
        h.dungeon.placeCharacters(0);
        h.dungeon.placeCharacters(1);
        EXPECT_EQ(codesOf(h.dungeon), c.placed) << c.name;
    }
    // A placed C05 sets flag 1039, so no later "C05" is placed on this or a later floor.
    DungeonHarness h(108);
    h.flags = {5};
    h.addRoom(10, 1, 1).spawns = {spawn("C05A", 100, 100, 0, 0), spawn("O00A", 0, 0, 0, 0),
                                  spawn("C05B", 200, 100, 0, 0)};
    // Pass 1 alone leaves O00A out. Both C05 entries are unconditional, so the group rule would
    // not hold the second one back; flag 1039, set by the first, does.
    h.dungeon.placeCharacters(1);
    EXPECT_EQ(codesOf(h.dungeon), std::vector<std::string>{"C05D"});
    EXPECT_EQ(h.flags.count(1039), 1u);
}

// A "C05" entry becomes the code of the first alternative whose flag is set
// (flag 5 is needed for any of them and gives C05D last).
TEST(RoomContents, EveryC05Alternative) {
    // clang-format off
    const struct { unsigned flag; const char* code; } rows[] = {
        {192, "C05A"}, {184, "C05B"}, {174, "C05F"}, {186, "C05K"}, {178, "C05E"}, {182, "C05I"},
        {190, "C05G"}, {180, "C05C"}, {176, "C05H"}, {188, "C05J"}, {5, "C05D"},
    };
    // clang-format on
    for (size_t i = 0; i < std::size(rows); ++i) {
        // This row's flag and every later row's: the row itself is the first set one.
        DungeonHarness h(108);
        // Flag 5 is the last row, so each of these sets contains it, as any C05 needs.
        for (size_t k = i; k < std::size(rows); ++k) h.flags.insert(rows[k].flag);
        h.addRoom(10, 1, 1).spawns = {spawn("C05X", 100, 100, 0, 0)};
        h.dungeon.placeCharacters(0);
        h.dungeon.placeCharacters(1);
        EXPECT_EQ(codesOf(h.dungeon), std::vector<std::string>{rows[i].code}) << rows[i].flag;
    }
}

// "C07A" stands only on the floors and in the room of the first row whose flag
// is set (the last row needs none).
TEST(RoomContents, EveryC07ARow) {
    // clang-format off
    const struct { unsigned flag; int32_t floorA, floorB; uint8_t room; } rows[] = {
        {1634, 102, 0, 2}, {1635, 106, 206, 13}, {1636, 108, 208, 10}, {1637, 111, 211, 10},
        {204, 114, 214, 10}, {0, 120, 0, 3},
    };
    // clang-format on
    auto placed = [](unsigned flag, int32_t floor, uint8_t room) {
        // Flag 0 stands for no flag set, which leads to the last row. The result is true only when
        // C07A is the single placement after both passes.
        DungeonHarness h(floor);
        if (flag != 0) h.flags = {flag};
        h.addRoom(room, 1, 1).spawns = {spawn("C07A", 100, 100, 0, 0)};
        h.dungeon.placeCharacters(0);
        h.dungeon.placeCharacters(1);
        return codesOf(h.dungeon) == std::vector<std::string>{"C07A"};
    };
    for (const auto& row : rows) {
        const std::string name = "flag " + std::to_string(row.flag);
        EXPECT_TRUE(placed(row.flag, row.floorA, row.room)) << name;
        // A floorB of 0 means the row has just one floor.
        if (row.floorB != 0) {
            EXPECT_TRUE(placed(row.flag, row.floorB, row.room)) << name;
        }
        EXPECT_FALSE(placed(row.flag, row.floorA + 1, row.room)) << name;
        EXPECT_FALSE(placed(row.flag, row.floorA, static_cast<uint8_t>(row.room + 1))) << name;
    }
}

// With flags 30, 960 and 965 each listed deep floor gets three extra enemies of
// its code; the floors beside it none.
TEST(RoomContents, ExtraEnemiesOfEachDeepFloor) {
    // clang-format off
    const struct { int32_t floor; const char* code; } rows[] = {
        {426, "E24A"}, {430, "E24A"}, {433, "E27A"}, {438, "E27A"}, {439, "E25A"}, {440, "E25A"}, {444, "E26A"},
        {445, "E26A"}, {446, "E24B"}, {455, "E27B"}, {456, "E27B"}, {460, "E25B"}, {466, "E26B"}, {469, "E26B"},
        {471, "E24C"}, {479, "E27C"}, {483, "E25C"}, {489, "E25C"}, {493, "E26C"}, {498, "E26C"},
    };
    // clang-format on
    std::set<int32_t> listed;
    // Some listed floors are neighbours, such as 438, 439 and 440, so the check of the floors
    // beside a row has to skip those that have a row of their own.
    for (const auto& row : rows) listed.insert(row.floor);
    auto extras = [](int32_t floor, std::set<unsigned> flags) {
        DungeonHarness h(floor);
        h.flags = std::move(flags);
        h.addRoom(1, 1, 1);
        int entity = 0;
        // Hands back a non-null pointer to a local that outlives the call. The test adds no
        // entities to the floor table, so the codes returned are the extras alone.
        h.dungeon.entityHooks.spawn = [&](unsigned) -> void* { return &entity; };
        h.dungeon.spawnFloorEntities();
        return codesOf(h.dungeon);
    };
    for (const auto& row : rows) {
        EXPECT_EQ(extras(row.floor, {30, 960, 965}), std::vector<std::string>(3, row.code)) << row.floor;
        // Flag 965 is needed as well: with only 30 and 960 set nothing is added.
        EXPECT_TRUE(extras(row.floor, {30, 960}).empty()) << row.floor;
        for (int32_t beside : {row.floor - 1, row.floor + 1}) {
            if (listed.count(beside) == 0) {
                EXPECT_TRUE(extras(beside, {30, 960, 965}).empty()) << beside;
            }
        }
    }
}

TEST(RoomContents, RoomSpawnPositionsAndModels) {
    DungeonHarness h(105);
    DungeonRoom& room = h.addRoom(3, 1, 1, 1, 2);
    room.spawns = {spawn("O00A", 300, 500, 30, 0), spawn("J025", 100, 100, 0, 0), spawn("O00B", -1, 500, 0, 0)};
    int spawned = 0;
    h.dungeon.entityHooks.spawn = [&](unsigned) -> void* { return &spawned; };
    h.random = 5;
    h.dungeon.placeCharacters(0);
    ASSERT_EQ(h.dungeon.placements.size(), 3u);
    const Placement& o = h.dungeon.placements[0];
    // Room-local points count from the centre of the room's first cell, hence the extra 100. From
    // the room's corner O00A is at (400, 600), which falls in column 2, row 3.
    EXPECT_EQ(o.position, (std::array<float, 3>{1600 + 100 + 300, 0, 3200 + 100 + 500}));
    EXPECT_EQ(o.facing, 30.0f);
    // This is the room's slot in the dungeon's list, not its id 3.
    EXPECT_EQ(o.room, 0);
    EXPECT_NE(room.cells[3 * 8 + 2] & (1u << 20), 0u);  // the cell under it is taken
    const Placement& model = h.dungeon.placements[1];
    EXPECT_EQ(model.kind, PlacementKind::RoomModel);
    EXPECT_EQ(model.note, "DATA/MAP/M99/MR99_01.IGB");
    // A negative x takes a random floor cell of the room: 62 are left once O00A took
    // local cell (2, 3) and J025 local cell (1, 1).
    Lcg lcg{5};
    // The walk skips 0 to 64 eligible cells cyclically, and with 62 left the skip counts modulo
    // 62: a skip of 63 ends on the same cell as a skip of 1.
    const int32_t k = static_cast<int32_t>(lcg.below(65) % 62);
    int32_t index = -1;
    // Turns k into a cell index by counting only the free cells, passing over the two already
    // taken.
    for (int32_t i = 0, seen = 0; i < 64 && index < 0; ++i) {
        if (i == 3 * 8 + 2 || i == 1 * 8 + 1) continue;
        if (seen++ == k) index = i;
    }
    EXPECT_EQ(h.dungeon.placements[2].position,
              (std::array<float, 3>{1600 + (index % 8) * 200.0f + 100, 0, 3200 + (index / 8) * 200.0f + 100}));
    // One draw in all: the first two entries give their positions, and none of the three asks for
    // a random facing.
    EXPECT_EQ(h.random, lcg.x);
}

TEST(RoomContents, RandomFacingTopsOutAt359) {
    DungeonHarness h(105);
    // The position is given and the facing is -1, so the first draw goes to the facing.
    h.addRoom(3, 1, 1).spawns = {spawn("O00A", 100, 100, -1, 0)};
    h.random = 653637408u;  // the next state is 0xffffffff: k = 32768
    h.dungeon.placeCharacters(0);
    ASSERT_EQ(h.dungeon.placements.size(), 1u);
    EXPECT_EQ(h.dungeon.placements[0].facing, 359.0f);
}

TEST(RoomContents, ItemCategoryOverrides) {
    struct Case {
        unsigned flag;
        std::set<int32_t> allowed;
    };
    // Only membership is checked, so a set lists what may come up, not what must. Flag 920 rules
    // out categories 0 to 2, 921 rules out 3 and 4, and 922 leaves just 8 and 9.
    const Case cases[] = {{920, {3, 4, 5, 6, 7, 8, 9, 10, 11, -1}},
                          {921, {0, 1, 2, 5, 6, 7, 8, 9, 10, 11, -1}},
                          {922, {8, 9}},
                          {924, {-1}},
                          {925, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1}}};
    for (const Case& c : cases) {
        DungeonHarness h;
        h.dungeon.fdtLoaded = true;
        // The twelve weights add up to 8 x 10 + 4 x 5 = 100.
        h.dungeon.fdt.itemWeights = {10, 10, 10, 10, 10, 10, 10, 10, 5, 5, 5, 5};
        h.flags = {c.flag};
        for (uint32_t seed = 0; seed < 200; ++seed) {
            h.random = seed * 0x9E3779B9u;  // spread over the whole state: the draws cover 0..99
            EXPECT_EQ(c.allowed.count(h.dungeon.rollItemCategory()), 1u) << c.flag << " " << seed;
        }
    }
    // 924: no draw at all; without a floor table -1 and no draw either.
    DungeonHarness h;
    h.dungeon.fdtLoaded = true;
    h.flags = {924};
    h.random = 3;
    EXPECT_EQ(h.dungeon.rollItemCategory(), -1);
    h.dungeon.fdtLoaded = false;
    h.flags.clear();
    EXPECT_EQ(h.dungeon.rollItemCategory(), -1);
    EXPECT_EQ(h.random, 3u);
    // The item roll is the top byte of one draw.
    h.dungeon.itemPick = [](int category, unsigned roll) { return static_cast<unsigned>(category * 1000) + roll; };
    // Category -1 gives code 0 and no draw. The hook's formula could not yield 0 for -1, so its
    // result is not what comes back.
    EXPECT_EQ(h.dungeon.rollItemInCategory(-1), 0u);
    EXPECT_EQ(h.random, 3u);
    Lcg lcg{3};
    EXPECT_EQ(h.dungeon.rollItemInCategory(4), 4000u + (lcg.next() >> 24));
}

TEST(RoomContents, ItemsUnderFlags) {
    for (unsigned flag : {922u, 924u}) {
        DungeonHarness h;
        h.addRoom(1, 1, 1);
        h.dungeon.fdtLoaded = true;
        h.dungeon.fdt.itemCount = 20;
        h.dungeon.fdt.itemWeights = {10, 10, 10, 10, 10, 10, 10, 10, 5, 5, 5, 5};
        // Under flag 922 the category is 8 or 9: 9 yields TP00, while 8 yields code 0 and checks
        // what happens when a category has no item to give.
        h.dungeon.itemPick = [](int category, unsigned) { return category == 8 ? 0u : fourCc("TP00"); };
        h.flags = {flag};
        h.dungeon.placeItems();
        // Flag 924 makes each category roll -1, so none of the 20 items is placed.
        if (flag == 924) {
            EXPECT_TRUE(h.dungeon.placements.empty());
            continue;
        }
        ASSERT_EQ(h.dungeon.placements.size(), 20u);
        for (const Placement& p : h.dungeon.placements) {
            // An item without a code still counts among the 20 and is recorded with a note naming
            // its category.
            EXPECT_TRUE(p.code == fourCc("TP00") || p.note == "category TL") << p.note;
        }
    }
}

// The two fixed items of the main dungeon (floors 99 to 299): each in its room of its
// map at its room-local offset, when one draw in 0..100 falls below 80.
TEST(RoomContents, FixedItemsOfTheMainDungeon) {
    struct Row {
        int32_t floor;
        int32_t map;
        uint8_t room;
        const char* code;
        float x, z;  // room-local
        bool placed;
    };
    // The placed rows test both ends of the floor range, 99 and 299. Each of the others breaks one
    // condition: floor 300 or 98 just outside, the wrong map, or the wrong room.
    const Row rows[] = {
        {105, 2, 31, "LQ22", 1950, 1450, true},  {99, 6, 30, "MT00", 550, 400, true},
        {299, 2, 31, "LQ22", 1950, 1450, true},  {300, 2, 31, "LQ22", 1950, 1450, false},
        {98, 6, 30, "MT00", 550, 400, false},    {105, 3, 31, "LQ22", 1950, 1450, false},
        {105, 2, 32, "LQ22", 1950, 1450, false}, {105, 6, 31, "MT00", 550, 400, false},
    };
    for (const Row& r : rows) {
        for (uint32_t seed : {0u, 0xC0000000u}) {  // draws 23 and 99
            const std::string name = std::to_string(r.floor) + " map " + std::to_string(r.map) + " room " +
                                     std::to_string(r.room) + " seed " + std::to_string(seed);
            DungeonHarness h(r.floor);
            h.dungeon.fdt.mapNumber = r.map;
            // Three by two grid units are 4800 by 3200, so the offset (1950, 1450) lies inside the
            // room.
            h.addRoom(r.room, 3, 2, 1, 2);
            h.random = seed;
            h.dungeon.placeItems();
            // Seed 0 draws 23, below 80, and places the item; the other seed draws 99 and does
            // not, even where floor, map and room all match.
            if (!r.placed || seed != 0) {
                EXPECT_TRUE(h.dungeon.placements.empty()) << name;
                continue;
            }
            ASSERT_EQ(h.dungeon.placements.size(), 1u) << name;
            const Placement& p = h.dungeon.placements[0];
            EXPECT_EQ(p.kind, PlacementKind::FixedItem) << name;
            EXPECT_EQ(fourCcText(p.code), r.code) << name;
            EXPECT_EQ(p.position, (std::array<float, 3>{1600 + 100 + r.x, 0, 3200 + 100 + r.z})) << name;
            // The slot in the room list again, not the room id 31 or 30.
            EXPECT_EQ(p.room, 0) << name;
        }
    }
}

// On the hub, coming from floor 92 with flag 96 set, a "TP00" entry is not placed;
// any other way it is, and other codes always are.
TEST(RoomContents, HubTrapAfterFloor92) {
    struct Case {
        int32_t floor;
        int32_t previous;
        bool flag96;
        std::vector<std::string> placed;
    };
    // The first row meets all three conditions, and each later row breaks exactly one: the flag,
    // the previous floor, then the hub itself.
    const Case cases[] = {
        {91, 92, true, {"O00A"}},
        {91, 92, false, {"TP00", "O00A"}},
        {91, 93, true, {"TP00", "O00A"}},
        {95, 92, true, {"TP00", "O00A"}},
    };
    for (const Case& c : cases) {
        DungeonHarness h(c.floor);
        h.dungeon.previousFloor = c.previous;
        if (c.flag96) h.flags = {96};
        h.addRoom(1, 1, 1).spawns = {spawn("TP00", 100, 100, 0, 0), spawn("O00A", 200, 100, 0, 0)};
        h.dungeon.placeCharacters(0);
        EXPECT_EQ(codesOf(h.dungeon), c.placed) << c.floor << " from " << c.previous << " flag " << c.flag96;
    }
}

// The player's start by floor: the hub's fixed point when coming from floor 92 or
// from 301 to 499, room 9's (700, 0, 700) on floor 499, room slot 0's (800, 0, 1000)
// facing pi/2 on floor 140, else the room file's "PLAY" point as it is; without one
// and without a floor cell the start stays at (0, 0, 0). The room stands at column 1, row 2.
TEST(RoomContents, PlayerStartByFloor) {
    constexpr float kPi = 3.14159265f;
    struct Case {
        int32_t floor;
        int32_t previous;
        uint8_t roomId;
        bool play;      // the room file holds PLAY at (700, 0, 500) facing 90
        uint32_t fill;  // the room's cells
        std::array<float, 3> start;
        float yaw;
    };
    const std::array<float, 3> hub{-600, 0, -100};
    const std::array<float, 3> play{700, 0, 500};
    // 301 and 499 are the ends of the range that leads to the hub's fixed point; 300 and 500 lie
    // just outside and fall back to PLAY. The PLAY point is used without the room's offset, unlike
    // the starts on floors 499 and 140, which add 1600 + 100 and 3200 + 100. Its facing of 90
    // degrees becomes a yaw of pi/2.
    const Case cases[] = {
        {91, 92, 1, true, 0x1000, hub, kPi},
        {91, 301, 1, true, 0x1000, hub, kPi},
        {91, 499, 1, true, 0x1000, hub, kPi},
        {91, 300, 1, true, 0x1000, play, kPi / 2},
        {91, 500, 1, true, 0x1000, play, kPi / 2},
        {91, 100, 1, true, 0x1000, play, kPi / 2},
        {499, 498, 9, true, 0x1000, {1600 + 100 + 700, 0, 3200 + 100 + 700}, 0},
        {140, 139, 4, true, 0x1000, {1600 + 100 + 800, 0, 3200 + 100 + 1000}, kPi / 2},
        {105, 104, 1, false, 0, {0, 0, 0}, -1},  // yaw random
    };
    for (const Case& c : cases) {
        DungeonHarness h(c.floor);
        h.dungeon.previousFloor = c.previous;
        DungeonRoom& room = h.addRoom(c.roomId, 2, 2, 1, 2, c.fill);
        if (c.play) room.spawns = {spawn("PLAY", 700, 500, 90, 0)};
        h.dungeon.computePlayerStart();
        // The start counts as valid even when no cell was found and it stays at the origin.
        EXPECT_EQ(h.dungeon.playerStart.valid, 1) << c.floor << " from " << c.previous;
        EXPECT_EQ(h.dungeon.playerStart.position, c.start) << c.floor << " from " << c.previous;
        // A negative expected yaw marks the case whose yaw is random, so it is not compared.
        if (c.yaw >= 0) EXPECT_NEAR(h.dungeon.playerStart.yaw, c.yaw, 1e-5f) << c.floor << " from " << c.previous;
    }
}

// An ordinary floor with no floor cell: the exit stands at (0, 0, 0), off every room,
// and names no exit room.
TEST(RoomContents, ExitWithoutAFloorCell) {
    DungeonHarness h(105);
    h.addRoom(1, 1, 1, 1, 2, 0);
    // Preset to a value other than -1, so the check below proves that placeExit overwrote it.
    h.dungeon.exitRoom = 3;
    h.dungeon.placeExit();
    // The exit is still recorded when no cell can hold it.
    ASSERT_EQ(h.dungeon.placements.size(), 1u);
    EXPECT_EQ(fourCcText(h.dungeon.placements[0].code), "PT00");
    EXPECT_EQ(h.dungeon.placements[0].position, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(h.dungeon.exitRoom, -1);
    EXPECT_EQ(h.dungeon.exitCellX, 0);
    EXPECT_EQ(h.dungeon.exitCellZ, 0);
}

TEST(RoomContents, CorridorEnemiesNeedStraights) {
    DungeonHarness h;
    DungeonRoom& room = h.addRoom(1, 1, 1);
    // A word of kind 0x2000 whose low byte is 4, above the 1 that a corridor pick accepts, so the
    // room offers no cell for these enemies.
    room.cells[9] = 0x2004;  // a door end only
    h.dungeon.fdt.entities = {{fourCc("E19A"), 2}};
    int entity = 0;
    int spawns = 0;
    // Counting the calls shows that the hook is not even reached without a cell, beyond nothing
    // being recorded.
    h.dungeon.entityHooks.spawn = [&](unsigned) -> void* {
        ++spawns;
        return &entity;
    };
    h.dungeon.spawnFloorEntities();
    EXPECT_EQ(spawns, 0);
    EXPECT_TRUE(h.dungeon.placements.empty());

    // On a straight along x the facing is 90 or 270 by one draw.
    room.cells[10] = 0x2001;
    // Cell 10 is now the only one that fits, so the position is the centre of column 2, row 1, at
    // (500, 0, 300), whatever the draws.
    h.random = 11;
    h.dungeon.fdt.entities = {{fourCc("E16B"), 1}};
    h.dungeon.spawnFloorEntities();
    Lcg lcg{11};
    // The order of draws matters: one in 0..16, then the cell skip in 0..64, then one in 0..100
    // for the facing. Swapping or dropping one changes both the facing and the final state.
    lcg.below(17);
    lcg.below(65);
    const float facing = lcg.below(101) < 50 ? 90.0f : 270.0f;
    ASSERT_EQ(h.dungeon.placements.size(), 1u);
    EXPECT_EQ(h.dungeon.placements[0].facing, facing);
    EXPECT_EQ(h.dungeon.placements[0].position, (std::array<float, 3>{2 * 200 + 100, 0, 1 * 200 + 100}));
    EXPECT_EQ(h.random, lcg.x);
}

TEST(RoomContents, HubTriggers) {
    for (bool late : {false, true}) {
        DungeonHarness h(91);
        // Flag 712 takes away the third trigger, PT12, and leaves the other two.
        if (late) h.flags = {712};
        h.dungeon.exitRoom = 4;
        h.dungeon.placeExit();
        const std::vector<std::string> expected =
            late ? std::vector<std::string>{"PT10", "PT11"} : std::vector<std::string>{"PT10", "PT11", "PT12"};
        EXPECT_EQ(codesOf(h.dungeon), expected);
        EXPECT_EQ(h.dungeon.exitRoom, 4);  // the hub's exit fields stay
        EXPECT_EQ(h.dungeon.placements[0].position, (std::array<float, 3>{-584.74f, 0, -2100}));
    }
}

// The hub's three exits at their places.
TEST(RoomContents, HubTriggerPlaces) {
    DungeonHarness h(91);
    h.dungeon.placeExit();
    ASSERT_EQ(h.dungeon.placements.size(), 3u);
    EXPECT_EQ(h.dungeon.placements[0].position, (std::array<float, 3>{-584.74f, 0, -2100}));
    EXPECT_EQ(h.dungeon.placements[1].position, (std::array<float, 3>{1600, 0, -2600}));
    EXPECT_EQ(h.dungeon.placements[2].position, (std::array<float, 3>{-780, 0, 2700}));
}

TEST(RoomContents, NoExitOnFloorsLeftOtherwise) {
    // On these floors no exit is placed and the preset exit room is cleared to -1.
    for (int32_t floor : {99, 139, 140, 216, 222, 230}) {
        DungeonHarness h(floor);
        h.addRoom(1, 1, 1);
        h.dungeon.exitRoom = 3;
        h.dungeon.placeExit();
        EXPECT_EQ(h.dungeon.exitRoom, -1) << floor;
        EXPECT_TRUE(h.dungeon.placements.empty()) << floor;
    }
    // Here too nothing is placed, but exitRoom keeps its preset 3, which tells a floor that
    // placeExit leaves alone from one where it clears the field.
    for (int32_t floor : {92, 98, 300, 309, 500}) {
        DungeonHarness h(floor);
        h.addRoom(1, 1, 1);
        h.dungeon.exitRoom = 3;
        h.dungeon.placeExit();
        EXPECT_EQ(h.dungeon.exitRoom, 3) << floor;
        EXPECT_TRUE(h.dungeon.placements.empty()) << floor;
    }
}

}  // namespace
