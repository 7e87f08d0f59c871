// The flags entering a floor sets, floor by floor: every row of the main and deep
// dungeons' level tables, the side dungeons at both ends of each range, the story
// flags of the main dungeon's levels with flag 5, and the floors just outside each
// range, which set nothing. Each row compares every flag that changed.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/shell/game_flags.h"
#include "game/world/floor_load.h"
#include "game_world_rig.h"

namespace {

using namespace zimbrel::game;

struct EntryFlagsRow {
    int32_t floor;
    std::set<uint32_t> before;
    std::set<uint32_t> set;      // flags newly set
    std::set<uint32_t> cleared;  // flags of `before` cleared
    uint32_t counter26 = 0;
};

std::set<uint32_t> entryFlagsSet() {
    std::set<uint32_t> out;
    for (uint32_t f = 0; f < GameFlags::kFlagCount; ++f)
        if (GameFlags::instance().test(f)) out.insert(f);
    return out;
}

void entryFlagsCheck(const EntryFlagsRow& row) {
    zimbrel::test::GameWorldRig rig;
    for (uint32_t f : row.before) GameFlags::instance().set(f);
    const std::set<uint32_t> before = entryFlagsSet();
    gameRuntime().currentFloor = row.floor;
    floorEntryFlags(gameRuntime());
    const std::set<uint32_t> after = entryFlagsSet();
    std::set<uint32_t> set, cleared;
    for (uint32_t f : after)
        if (before.count(f) == 0) set.insert(f);
    for (uint32_t f : before)
        if (after.count(f) == 0) cleared.insert(f);
    EXPECT_EQ(set, row.set) << "floor " << row.floor;
    EXPECT_EQ(cleared, row.cleared) << "floor " << row.floor;
    EXPECT_EQ(GameCounters::instance().words[26], row.counter26) << "floor " << row.floor;
}

// Run results are kept in their own bank: result r is flag r + 2809.
constexpr uint32_t entryRunResult(uint32_t r) { return r + 2809; }

TEST(FloorEntryFlags, EachMainDungeonLevelSetsItsFlag) {
    // clang-format off
    const std::pair<int32_t, uint32_t> levels[] = {
        {0, 984},  {1, 985},  {2, 986},  {3, 987},  {4, 988},  {5, 989},  {6, 990},   {7, 991},
        {8, 992},  {10, 993}, {11, 994}, {12, 995}, {14, 996}, {15, 997}, {16, 998},  {18, 999},
        {20, 1000}, {25, 1001}, {28, 1002}, {29, 1003}, {39, 1004}, {30, 1007}, {22, 1008},
    };
    // clang-format on
    for (const auto& [level, flag] : levels) entryFlagsCheck({100 + level, {}, {1270, flag}, {}});
    // Levels outside the table set only the main dungeon's flag.
    for (const int32_t level : {9, 13, 17, 19, 21, 23, 24, 26, 27, 31, 38, 40, 99})
        entryFlagsCheck({100 + level, {}, {1270}, {}});
    // The second hundred counts its levels from 0 again; 299 is the last main floor.
    entryFlagsCheck({200, {}, {1270, 984}, {}});
    entryFlagsCheck({230, {}, {1270, 1007}, {}});
    entryFlagsCheck({299, {}, {1270}, {}});
}

TEST(FloorEntryFlags, StoryFlagsOfTheMainDungeonWithFlagFive) {
    // clang-format off
    const EntryFlagsRow rows[] = {
        {113, {5},         {1270, 42},                   {}},
        {104, {5},         {1270, 41, 988},              {}},
        {103, {5},         {1270, 40, 987},              {}},
        {102, {5},         {1270, 38, 39, 986},          {}},
        {102, {5, 38},     {1270, 39, 986},              {38}},
        {102, {5, 38, 39}, {1270, 986},                  {38}},
        {101, {5},         {1270, 985},                  {}},
        {105, {5},         {1270, 989},                  {}},
        {114, {5},         {1270, 996},                  {}},
        {100, {5},         {1270, 984, 32, entryRunResult(1119)}, {}, 1},
        {100, {5, 22},     {1270, 984, 32, entryRunResult(1114), entryRunResult(1119)}, {}, 1},
        {100, {5, 37},     {1270, 984, 32, entryRunResult(1119), entryRunResult(1127)}, {}, 1},
        {100, {22, 37},    {1270, 984},                  {}},
        {113, {},          {1270},                       {}},
        {104, {},          {1270, 988},                  {}},
        {102, {38},        {1270, 986},                  {}},
    };
    // clang-format on
    for (const EntryFlagsRow& row : rows) entryFlagsCheck(row);
}

TEST(FloorEntryFlags, SideDungeonsAtBothEndsOfEachRange) {
    // clang-format off
    const EntryFlagsRow rows[] = {
        {301, {}, {765}, {}}, {304, {}, {768}, {}}, {307, {}, {771}, {}},
        {311, {}, {772}, {}}, {313, {}, {774}, {}}, {317, {}, {778}, {}},
        {321, {}, {779}, {}}, {327, {}, {785}, {}},
        {300, {}, {}, {}},    {308, {}, {}, {}},    {310, {}, {}, {}}, {318, {}, {}, {}},
        {320, {}, {}, {}},    {328, {}, {}, {}},
    };
    // clang-format on
    for (const EntryFlagsRow& row : rows) entryFlagsCheck(row);
}

TEST(FloorEntryFlags, DeepDungeonLevelsOnlyWithFlag919) {
    // clang-format off
    const EntryFlagsRow rows[] = {
        {401, {919}, {52}, {}}, {404, {919}, {53}, {}}, {409, {919}, {54}, {}}, {414, {919}, {55}, {}},
        {498, {919}, {56}, {}},
        {400, {919}, {}, {}},   {402, {919}, {}, {}},   {499, {919}, {}, {}},
        {401, {},    {}, {}},   {498, {},    {}, {}},
        {500, {919}, {}, {}},   {399, {919}, {}, {}},
    };
    // clang-format on
    for (const EntryFlagsRow& row : rows) entryFlagsCheck(row);
}

TEST(FloorEntryFlags, TheFixedFloorsAndTheFloorsBetween) {
    // clang-format off
    const EntryFlagsRow rows[] = {
        {91, {}, {982}, {}}, {92, {}, {46, 983}, {}}, {99, {}, {1005}, {}}, {99, {5}, {1005}, {}},
        {90, {}, {}, {}},    {93, {}, {}, {}},        {98, {}, {}, {}},     {0, {}, {}, {}},
    };
    // clang-format on
    for (const EntryFlagsRow& row : rows) entryFlagsCheck(row);
}

}  // namespace
