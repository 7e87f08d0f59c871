/*
 * Pins the rules that turn a floor number into a level, a set of class flags and, for some floors,
 * a fixed layout. The tests hold tables of literal floor numbers with the results wanted, picked
 * largely at the edges where a range starts or stops. They call the rule functions directly and
 * keep nothing between them, so they can run in any order. The last test expands its rows into
 * full spawn lists and compares these with the layouts entry by entry, which makes the order of
 * its rows part of what is checked.
 */
#include "game/floor/floor_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zimbrel::game;

TEST(FloorRules, LevelsByDungeon) {
    // The level is not simply the floor modulo 100. Floor 150 gives 50, but 400 gives 1 and 499
    // gives 100, one more than the last two digits. In the 300s the count restarts every ten
    // floors and stops after 7, so 317 gives 7 and 308 gives 0. Below 100, 99 keeps its number
    // while 91 and 98 give 0.
    const std::pair<int32_t, int32_t> cases[] = {
        {91, 0},  {98, 0},  {99, 99}, {100, 0}, {101, 1}, {150, 50}, {200, 0}, {299, 99},  {300, 0}, {301, 1},
        {307, 7}, {308, 0}, {311, 1}, {317, 7}, {321, 1}, {327, 7},  {400, 1}, {499, 100}, {500, 0}};
    for (const auto& [floor, level] : cases) EXPECT_EQ(floorLevel(floor), level) << floor;
}

TEST(FloorRules, Classes) {
    // Rows are filled by position, so the order of these flags must match the columns of the table
    // below.
    struct Case {
        int32_t floor;
        bool main, ordinary, side, sideLast, deep, deepLast, specialExit;
    };
    // The classes overlap rather than exclude each other: 307 is ordinary, side and last of its
    // side dungeon at once. Main and ordinary are independent too, since 99 is only main, 97 only
    // ordinary and 139 both. Neighbours mark the edges: 499 is deep and 500 is not, 307 is side
    // and 310 is not.
    const Case cases[] = {
        {91, false, false, false, false, false, false, false}, {96, false, false, false, false, false, false, false},
        {97, false, true, false, false, false, false, false},  {98, false, true, false, false, false, false, false},
        {99, true, false, false, false, false, false, false},  {139, true, true, false, false, false, false, true},
        {216, true, true, false, false, false, false, true},   {300, false, true, false, false, false, false, false},
        {307, false, true, true, true, false, false, false},   {310, false, true, false, false, false, false, false},
        {316, false, true, true, false, false, false, false},  {327, false, true, true, true, false, false, false},
        {499, false, true, false, false, true, true, false},   {500, false, true, false, false, false, false, false},
        {299, true, true, false, false, false, false, false},  {317, false, true, true, true, false, false, false},
        {222, true, true, false, false, false, false, true},   {230, true, true, false, false, false, false, true},
        {400, false, true, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(floorIsMainDungeon(c.floor), c.main) << c.floor;
        EXPECT_EQ(floorIsOrdinary(c.floor), c.ordinary) << c.floor;
        EXPECT_EQ(floorIsSideDungeon(c.floor), c.side) << c.floor;
        EXPECT_EQ(floorIsSideDungeonLast(c.floor), c.sideLast) << c.floor;
        EXPECT_EQ(floorIsDeepDungeon(c.floor), c.deep) << c.floor;
        EXPECT_EQ(floorIsDeepDungeonLast(c.floor), c.deepLast) << c.floor;
        EXPECT_EQ(floorHasSpecialExit(c.floor), c.specialExit) << c.floor;
    }
    // The whole number has to match, not its last two digits, hence the check with 199.
    EXPECT_TRUE(floorIs99(99));
    EXPECT_FALSE(floorIs99(199));
    EXPECT_TRUE(floorIsSideDungeon1(305) && floorIsSideDungeon2(315) && floorIsSideDungeon3(325));
    EXPECT_FALSE(floorIsSideDungeon1(315) || floorIsSideDungeon2(305) || floorIsSideDungeon3(317));
}

TEST(FloorRules, ScenarioLayoutsOfTheSideDungeons) {
    // No layout is a null pointer, which differs from a layout with no spawns. 300 and 310 lie
    // just before a run of seven floors, 308, 318 and 328 just after one.
    for (int32_t floor : {300, 308, 310, 318, 328, 105, 400}) EXPECT_EQ(scenarioLayout(floor), nullptr) << floor;
    for (int32_t floor : {307, 317, 327}) {
        const ScenarioLayout* last = scenarioLayout(floor);
        // Stops the test here on null, because the next lines read through the pointer.
        ASSERT_NE(last, nullptr);
        ASSERT_EQ(last->links.size(), 1u);
        EXPECT_EQ(last->links[0].roomA, 9);
        EXPECT_EQ(last->links[0].doorA, 255);
        EXPECT_TRUE(last->spawns.empty());
    }
    const ScenarioLayout* f325 = scenarioLayout(325);
    ASSERT_NE(f325, nullptr);
    EXPECT_EQ(f325->links.size(), 3u);
    EXPECT_EQ(f325->links[2].roomA, 15);
    EXPECT_EQ(f325->links[2].doorB, 3);
    // Twelve single rows plus the one repeated six times make 18 entries.
    EXPECT_EQ(f325->spawns.size(), 18u);  // thirteen rows, one of them six times
    const ScenarioLayout* f326 = scenarioLayout(326);
    EXPECT_EQ(f326->exit[1], 300.0f);
    // Entry 1 is the second of the floor's two TP00 spawns, the only one in the row table below
    // that is upside down.
    EXPECT_EQ(scenarioLayout(313)->spawns[1].upsideDown, 1);
    // One BN00 followed by ten E18A.
    EXPECT_EQ(scenarioLayout(315)->spawns.size(), 11u);
}

// Each side-dungeon floor's fixed spawns, in order: room id, code, room-local
// point (y 0), how many times in a row, upside down.
TEST(FloorRules, ScenarioSpawnListsOfEachSideDungeonFloor) {
    // Rows of one floor must stand in the layout's own order, as entries are compared by index. A
    // repeated spawn takes one row only when its copies are adjacent.
    struct Row {
        int32_t floor;
        uint8_t room;
        const char* code;
        float x, z;
        int times;
        uint8_t upsideDown;
    };
    // clang-format off
    const Row rows[] = {
        {302, 2, "E18A", 1900, 1100, 1, 0},
        {303, 3, "SD01", 1400, 1400, 1, 0}, {303, 4, "E18A", 800, 1000, 2, 0},
        {304, 3, "CT01", 1400, 1800, 1, 0}, {304, 6, "HT00", 1000, 1100, 1, 0},
        {305, 4, "E18A", 1000, 1100, 4, 0}, {305, 3, "E18A", 1400, 900, 4, 0},
        {306, 1, "E18A", 1200, 1100, 1, 0},
        {311, 3, "SD01", 1200, 1200, 1, 0}, {311, 3, "BN02", 1600, 1000, 1, 0}, {311, 3, "CT01", 2000, 1600, 1, 0},
        {311, 2, "E18A", 1900, 1300, 3, 0}, {311, 15, "MT00", 1300, 2100, 1, 0}, {311, 15, "E18A", 1700, 2100, 1, 0},
        {312, 15, "MT00", 1200, 2100, 1, 0}, {312, 15, "E18A", 1700, 2100, 1, 0}, {312, 4, "E03A", 900, 1100, 2, 0},
        {312, 4, "TP00", 900, 1900, 1, 0}, {312, 4, "BN14", 600, 800, 1, 0}, {312, 4, "BN15", 700, 1100, 1, 0},
        {313, 6, "TP00", 600, 1000, 1, 0}, {313, 6, "TP00", 800, 600, 1, 1}, {313, 0, "BN02", 800, 600, 1, 0},
        {313, 4, "E18A", 800, 1400, 2, 0}, {313, 3, "E18A", 1400, 1600, 2, 0}, {313, 3, "BN02", 1400, 1400, 1, 0},
        {314, 6, "BN06", 1400, 1400, 1, 0}, {314, 6, "BN08", 800, 1600, 1, 0}, {314, 6, "BN15", 600, 1200, 1, 0},
        {314, 6, "BN03", 1200, 1000, 1, 0},
        {315, 15, "BN00", 900, 2100, 1, 0}, {315, 15, "E18A", 1700, 2100, 10, 0},
        {321, 2, "BX00", 1900, 900, 1, 0}, {321, 2, "BX00", 1300, 700, 1, 0}, {321, 2, "C18A", 1000, 600, 1, 0},
        {321, 2, "MT00", 2000, 1600, 1, 0},
        {322, 4, "LQ13", 800, 800, 1, 0}, {322, 2, "E18A", 800, 600, 3, 0}, {322, 0, "E18A", 800, 600, 2, 0},
        {323, 4, "LQ12", 1000, 1000, 1, 0}, {323, 6, "BN05", 800, 1400, 1, 0}, {323, 6, "E18A", 1000, 1000, 3, 0},
        {324, 2, "MT00", 2000, 1000, 1, 0}, {324, 6, "LQ10", 1000, 1200, 1, 0}, {324, 6, "E18A", 1000, 1000, 3, 0},
        {324, 6, "E18A", 1400, 1200, 3, 0},
        {325, 8, "BN18", 1200, 600, 1, 0}, {325, 8, "BN18", 1100, 900, 1, 0}, {325, 8, "WM08", 600, 800, 1, 0},
        {325, 8, "BN18", 800, 1000, 1, 0}, {325, 8, "BN18", 600, 1400, 1, 0}, {325, 4, "BN18", 1000, 800, 1, 0},
        {325, 4, "BN18", 600, 1000, 1, 0}, {325, 4, "E18A", 1100, 1400, 6, 0}, {325, 4, "BN18", 900, 1700, 1, 0},
        {325, 15, "BN18", 2200, 2000, 1, 0}, {325, 15, "BN18", 1600, 2200, 1, 0}, {325, 15, "BN18", 1000, 1200, 1, 0},
        {325, 15, "BN18", 800, 800, 1, 0},
        {326, 12, "E18A", 800, 1600, 1, 0},
    };
    // clang-format on
    const auto codeOf = [](const char* t) {
        // Packs four characters with the first in the lowest byte, so "E18A" becomes 0x41383145.
        // Going through uint8_t first keeps a signed char above 127 from spreading its sign into
        // the higher bytes.
        return static_cast<uint32_t>(static_cast<uint8_t>(t[0])) |
               static_cast<uint32_t>(static_cast<uint8_t>(t[1])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(t[2])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(t[3])) << 24;
    };
    for (int32_t base : {300, 310, 320}) {
        // Visits floors 1 to 7 of each ten. Those without a row, such as 301 and 316, must still
        // have a layout, with an empty spawn list. A row for a floor outside these runs would
        // never be compared.
        for (int32_t floor = base + 1; floor <= base + 7; ++floor) {
            std::vector<ScenarioSpawn> want;
            for (const Row& r : rows) {
                if (r.floor != floor) continue;
                for (int i = 0; i < r.times; ++i)
                    want.push_back({r.room, codeOf(r.code), {r.x, 0.0f, r.z}, r.upsideDown});
            }
            const ScenarioLayout* layout = scenarioLayout(floor);
            ASSERT_NE(layout, nullptr) << floor;
            // The sizes must agree before the loop below indexes both lists. A mismatch ends the
            // whole test, so later floors then go unchecked.
            ASSERT_EQ(layout->spawns.size(), want.size()) << "floor " << floor;
            for (size_t i = 0; i < want.size(); ++i) {
                const ScenarioSpawn& got = layout->spawns[i];
                // The entry number counts expanded spawns, not table rows: entry 5 of floor 315 is
                // the fifth E18A.
                const std::string at = "floor " + std::to_string(floor) + " entry " + std::to_string(i);
                EXPECT_EQ(got.roomId, want[i].roomId) << at;
                EXPECT_EQ(got.code, want[i].code) << at;
                // Exact comparison works here because the coordinates are whole numbers that a
                // float holds without rounding.
                EXPECT_EQ(got.point, want[i].point) << at;
                EXPECT_EQ(got.upsideDown, want[i].upsideDown) << at;
            }
        }
    }
}

}  // namespace
