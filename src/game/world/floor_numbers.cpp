/*
 * Sorts floor numbers into dungeons by fixed ranges that do not overlap, and derives the level
 * from the range found.
 */
#include "game/world/floor_numbers.h"

namespace zimbrel::game {

bool floorIsMainDungeon(int32_t floor) { return floor >= 99 && floor <= 299; }
bool floorIsSideDungeon1(int32_t floor) { return floor >= 301 && floor <= 307; }
bool floorIsSideDungeon2(int32_t floor) { return floor >= 311 && floor <= 317; }
bool floorIsSideDungeon3(int32_t floor) { return floor >= 321 && floor <= 327; }

bool floorIsSideDungeon(int32_t floor) {
    return floorIsSideDungeon1(floor) || floorIsSideDungeon2(floor) || floorIsSideDungeon3(floor);
}

bool floorIsSideDungeonLast(int32_t floor) { return floor == 307 || floor == 317 || floor == 327; }
bool floorIsDeepDungeon(int32_t floor) { return floor >= 400 && floor <= 499; }
bool floorIsDeepDungeonLast(int32_t floor) { return floor == 499; }

// Floor 312 gives 2, and 400 gives 1 because 399 is subtracted. Floors 100 and 200 give 0, so a
// zero does not mean the floor lies outside the dungeons.
int32_t floorLevel(int32_t floor) {
    if (floorIsMainDungeon(floor)) return floor % 100;
    if (floorIsSideDungeon(floor)) return floor % 10;
    if (floorIsDeepDungeon(floor)) return floor - 399;
    return 0;
}

}  // namespace zimbrel::game
