#include "game/progress/resume_floor.h"

#include <span>

#include "game/floor/floor_rules.h"
#include "game/shell/game_flags.h"

namespace zimbrel::game {

namespace {

constexpr int32_t kHubFloor = 91;
constexpr int32_t kBackUp = 99;  // a replacement of 99 sends the player back up
constexpr uint32_t kResumeFloorEndingFlag = 30;

// With `flag` set, going on to `floor` leads to `replacement` instead.
struct NextFloorRow {
    uint32_t flag;
    int32_t floor;
    int32_t replacement;
};

// Used while flag 30 is clear; once it is set only the last eleven rows apply.
constexpr NextFloorRow kNextFloorRows[] = {
    {34, 116, 216}, {35, 122, 222}, {36, 130, 230}, {33, 105, 99},  {34, 117, 99},  {35, 123, 99},  {36, 131, 99},
    {37, 140, 99},  {73, 108, 208}, {73, 111, 211}, {73, 113, 213}, {73, 114, 214}, {73, 115, 215}, {73, 123, 223},
    {73, 129, 229}, {74, 106, 206}, {74, 128, 228}, {74, 131, 231}, {74, 132, 232}};
constexpr size_t kRowsAfterEnding = 11;

int32_t mainDungeonNext(const GameFlags& flags, int32_t next) {
    if (next == 141) return kBackUp;
    const bool ended = flags.test(kResumeFloorEndingFlag);
    if (ended && next == 140) {
        if (!flags.test(957)) return kHubFloor;
        if (flags.test(713) && flags.test(963) && !flags.test(965)) return 140;
        return kBackUp;
    }
    std::span<const NextFloorRow> rows(kNextFloorRows);
    if (ended) rows = rows.last(kRowsAfterEnding);
    for (const NextFloorRow& row : rows) {
        if (row.floor != next) continue;
        if (flags.test(row.flag)) return row.replacement;
        // A clear flag ends the scan unless the row would only send the player back up.
        if (row.replacement != kBackUp) break;
    }
    return next;
}

}  // namespace

int32_t saveResumeFloor(int32_t floor) {
    if (floor <= 99) return kHubFloor;
    if (floorIsSideDungeonLast(floor) || floorIsDeepDungeonLast(floor)) return kHubFloor;
    if (floorIsSideDungeon1(floor)) return floorLevel(floor) + 301;
    if (floorIsSideDungeon2(floor)) return floorLevel(floor) + 311;
    if (floorIsSideDungeon3(floor)) return floorLevel(floor) + 321;
    if (floorIsDeepDungeon(floor)) return floorLevel(floor) + 400;
    return mainDungeonNext(GameFlags::instance(), floorLevel(floor) + 101);
}

}  // namespace zimbrel::game
