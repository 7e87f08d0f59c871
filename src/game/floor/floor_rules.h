// What a floor number says about a floor: its dungeon, its level within it and
// the fixed layouts of the side-dungeon floors. No state.
//
//   91..96   fixed areas (91 the hub; 91 and 92 use "MO" room files, 93..96 "ME")
//   99       a fixed floor counted in the main dungeon's range
//   100..299 the main dungeon
//   301..307, 311..317, 321..327  the three side dungeons (307, 317, 327 last)
//   400..499 the deep dungeon (499 last)
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace zimbrel::game {

// Level within the floor's dungeon: 99..299 floor % 100; side dungeons 1..7;
// 400..499 floor - 399; every other floor 0.
int32_t floorLevel(int32_t floor);
bool floorIsMainDungeon(int32_t floor);  // 99..299
bool floorIs99(int32_t floor);
bool floorIsOrdinary(int32_t floor);  // all but 91..96 and 99
bool floorIsSideDungeon1(int32_t floor);
bool floorIsSideDungeon2(int32_t floor);
bool floorIsSideDungeon3(int32_t floor);
bool floorIsSideDungeon(int32_t floor);
bool floorIsSideDungeonLast(int32_t floor);  // 307, 317, 327
bool floorIsDeepDungeon(int32_t floor);      // 400..499
bool floorIsDeepDungeonLast(int32_t floor);  // 499
// Main-dungeon floors left through a trigger of their own instead of "PT00".
bool floorHasSpecialExit(int32_t floor);

// Door `doorA` of room `roomA` joined to door `doorB` of room `roomB`; doorA 255: room A alone.
struct ScenarioLink {
    uint8_t roomA = 0;
    uint8_t doorA = 0;
    uint8_t roomB = 0;
    uint8_t doorB = 0;
};

// One fixed spawn of a side-dungeon floor, at a room-local point.
struct ScenarioSpawn {
    uint8_t roomId = 0;
    uint32_t code = 0;  // four-character code, little-endian
    std::array<float, 3> point{};
    uint8_t upsideDown = 0;  // items only: 0 upright
};

// The fixed layout of one side-dungeon floor.
struct ScenarioLayout {
    std::span<const ScenarioLink> links;
    uint8_t startRoom = 0;
    std::array<float, 3> start{};
    int32_t startYaw = 0;  // degrees
    uint8_t exitRoom = 0;
    std::array<float, 3> exit{};
    std::span<const ScenarioSpawn> spawns;
};

// The layout of a side-dungeon floor by its level; null for every other floor.
const ScenarioLayout* scenarioLayout(int32_t floor);

}  // namespace zimbrel::game
