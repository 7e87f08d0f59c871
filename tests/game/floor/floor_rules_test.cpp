#include "game/floor/floor_rules.h"

#include <gtest/gtest.h>

namespace {

using namespace zimbrel::game;

TEST(FloorRules, LevelsByDungeon) {
    const std::pair<int32_t, int32_t> cases[] = {
        {91, 0},  {98, 0},  {99, 99}, {100, 0}, {101, 1}, {150, 50}, {200, 0}, {299, 99},  {300, 0}, {301, 1},
        {307, 7}, {308, 0}, {311, 1}, {317, 7}, {321, 1}, {327, 7},  {400, 1}, {499, 100}, {500, 0}};
    for (const auto& [floor, level] : cases) EXPECT_EQ(floorLevel(floor), level) << floor;
}

TEST(FloorRules, Classes) {
    struct Case {
        int32_t floor;
        bool main, ordinary, side, sideLast, deep, deepLast, specialExit;
    };
    const Case cases[] = {
        {91, false, false, false, false, false, false, false}, {96, false, false, false, false, false, false, false},
        {97, false, true, false, false, false, false, false},  {98, false, true, false, false, false, false, false},
        {99, true, false, false, false, false, false, false},  {139, true, true, false, false, false, false, true},
        {216, true, true, false, false, false, false, true},   {300, false, true, false, false, false, false, false},
        {307, false, true, true, true, false, false, false},   {310, false, true, false, false, false, false, false},
        {316, false, true, true, false, false, false, false},  {327, false, true, true, true, false, false, false},
        {499, false, true, false, false, true, true, false},   {500, false, true, false, false, false, false, false},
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
    EXPECT_TRUE(floorIs99(99));
    EXPECT_FALSE(floorIs99(199));
    EXPECT_TRUE(floorIsSideDungeon1(305) && floorIsSideDungeon2(315) && floorIsSideDungeon3(325));
    EXPECT_FALSE(floorIsSideDungeon1(315) || floorIsSideDungeon2(305) || floorIsSideDungeon3(317));
}

TEST(FloorRules, ScenarioLayoutsOfTheSideDungeons) {
    for (int32_t floor : {300, 308, 310, 318, 328, 105, 400}) EXPECT_EQ(scenarioLayout(floor), nullptr) << floor;
    for (int32_t floor : {307, 317, 327}) {
        const ScenarioLayout* last = scenarioLayout(floor);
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
    EXPECT_EQ(f325->spawns.size(), 18u);  // thirteen rows, one of them six times
    const ScenarioLayout* f326 = scenarioLayout(326);
    EXPECT_EQ(f326->exit[1], 300.0f);
    EXPECT_EQ(scenarioLayout(313)->spawns[1].upsideDown, 1);
    EXPECT_EQ(scenarioLayout(315)->spawns.size(), 11u);
}

}  // namespace
