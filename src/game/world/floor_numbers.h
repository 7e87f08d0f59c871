// What a floor number says about its floor: the dungeon it belongs to and its
// level within it. 91..96 are the fixed areas (91 the hub), 99 and 100..299 the
// main dungeon, 301..307, 311..317 and 321..327 the three side dungeons, and
// 400..499 the deep dungeon.
#pragma once

#include <cstdint>

namespace zimbrel::game {

// 99..299: floor % 100; side dungeons 1..7; 400..499: 1..100; other floors 0.
int32_t floorLevel(int32_t floor);
bool floorIsMainDungeon(int32_t floor);
bool floorIsSideDungeon1(int32_t floor);
bool floorIsSideDungeon2(int32_t floor);
bool floorIsSideDungeon3(int32_t floor);
bool floorIsSideDungeon(int32_t floor);
bool floorIsSideDungeonLast(int32_t floor);
bool floorIsDeepDungeon(int32_t floor);
bool floorIsDeepDungeonLast(int32_t floor);

}  // namespace zimbrel::game
