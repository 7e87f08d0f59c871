/*
 * Sorts floor numbers into dungeons by fixed ranges and holds the layouts of the 21 side-dungeon
 * floors. Each layout row points at a list of room links and, where the floor has them, a list of
 * spawns, beside its start and exit points. scenarioLayout turns a floor number into a row through
 * the range tests and floorLevel, so the ranges, the level offsets and the order of the rows in
 * kLayouts must change together. The tables are constant and last for the whole run, so a returned
 * layout stays valid.
 */
#include "game/floor/floor_rules.h"

#include "game/shell/four_cc.h"

namespace zimbrel::game {
// The ranges do not overlap, so the order of the tests does not matter. Floor 150 gives 50 and
// floor 313 gives 3. Floors 100 and 200 give 0, the same as a floor outside the ranges, so a 0
// alone does not tell the two apart.
int32_t floorLevel(int32_t floor) {
    if (floor >= 99 && floor <= 299) return floor % 100;
    if (floorIsSideDungeon1(floor)) return floor - 300;
    if (floorIsSideDungeon2(floor)) return floor - 310;
    if (floorIsSideDungeon3(floor)) return floor - 320;
    // The offset is 399 rather than 400, so this dungeon's levels run from 1 to 100.
    if (floorIsDeepDungeon(floor)) return floor - 399;
    return 0;
}

// Takes in 99 as well, so this and floorIs99 are both true for that floor; a caller that wants
// only 100 to 299 has to ask both.
bool floorIsMainDungeon(int32_t floor) { return floor >= 99 && floor <= 299; }
bool floorIs99(int32_t floor) { return floor == 99; }
// Tests only for the excluded numbers: it is also true for a floor that no dungeon claims, such as
// 97 or 310, and for negative numbers.
bool floorIsOrdinary(int32_t floor) { return !((floor >= 91 && floor <= 96) || floor == 99); }
bool floorIsSideDungeon1(int32_t floor) { return floor >= 301 && floor <= 307; }
bool floorIsSideDungeon2(int32_t floor) { return floor >= 311 && floor <= 317; }
bool floorIsSideDungeon3(int32_t floor) { return floor >= 321 && floor <= 327; }
bool floorIsSideDungeon(int32_t floor) {
    return floorIsSideDungeon1(floor) || floorIsSideDungeon2(floor) || floorIsSideDungeon3(floor);
}
// These are the level 7 floors, whose rows in kLayouts are alike: room 9 alone, with the same
// start and exit points.
bool floorIsSideDungeonLast(int32_t floor) { return floor == 307 || floor == 317 || floor == 327; }
bool floorIsDeepDungeon(int32_t floor) { return floor >= 400 && floor <= 499; }
bool floorIsDeepDungeonLast(int32_t floor) { return floor == 499; }
bool floorHasSpecialExit(int32_t floor) { return floor == 139 || floor == 216 || floor == 222 || floor == 230; }

namespace {

// Fits the uint8_t door field and cannot be mistaken for a door of these tables, whose doors run
// from 0 to 3.
constexpr uint8_t kAlone = 255;  // a link naming one room and no door

// Apart from the lone-room lists, each list is a path written in order: the first link leaves the
// layout's startRoom, each later link leaves the room the one before it entered, and the last
// enters the exitRoom. A change to a list has to be matched by the rooms in its kLayouts row.
constexpr ScenarioLink kLinks301[] = {{0, 0, 1, 2}};
constexpr ScenarioLink kLinks302[] = {{0, 0, 2, 1}};
// Door 0 of room 3 joins door 2 of room 4, then door 0 of room 4 joins door 2 of room 6, which
// gives the path 3, 4, 6 from start to exit.
constexpr ScenarioLink kLinks303[] = {{3, 0, 4, 2}, {4, 0, 6, 2}};
constexpr ScenarioLink kLinks304[] = {{15, 0, 6, 2}, {6, 0, 3, 1}};
constexpr ScenarioLink kLinks305[] = {{15, 1, 4, 1}, {4, 2, 3, 0}};
constexpr ScenarioLink kLinks306[] = {{14, 2, 12, 0}, {12, 3, 1, 0}};
// Room 9 is both start and exit here; the last two zeros do not name a room and a door.
constexpr ScenarioLink kLinks307[] = {{9, kAlone, 0, 0}};
constexpr ScenarioLink kLinks311[] = {{3, 1, 2, 0}, {2, 1, 15, 0}};
constexpr ScenarioLink kLinks312[] = {{3, 0, 4, 2}, {4, 1, 15, 1}};
// Three links make the path 6, 0, 4, 3. Room 0 is a real room here, not a mark for none.
constexpr ScenarioLink kLinks313[] = {{6, 0, 0, 1}, {0, 2, 4, 0}, {4, 1, 3, 1}};
constexpr ScenarioLink kLinks314[] = {{15, 0, 6, 2}, {6, 0, 14, 0}};
constexpr ScenarioLink kLinks315[] = {{8, 2, 15, 0}, {15, 1, 6, 0}};
// This floor has links but no spawn list: its row in kLayouts ends in an empty span, as do those
// of 301, 307, 317 and 327.
constexpr ScenarioLink kLinks316[] = {{6, 0, 14, 0}, {14, 2, 12, 0}};
constexpr ScenarioLink kLinks317[] = {{9, kAlone, 0, 0}};
constexpr ScenarioLink kLinks321[] = {{1, 1, 2, 0}, {2, 1, 15, 0}};
constexpr ScenarioLink kLinks322[] = {{4, 1, 0, 1}, {0, 0, 2, 1}};
constexpr ScenarioLink kLinks323[] = {{4, 0, 6, 2}, {6, 1, 7, 1}};
constexpr ScenarioLink kLinks324[] = {{2, 0, 6, 1}, {6, 2, 3, 0}};
constexpr ScenarioLink kLinks325[] = {{8, 2, 4, 0}, {4, 1, 15, 1}, {15, 0, 12, 3}};
constexpr ScenarioLink kLinks326[] = {{14, 2, 12, 0}};
constexpr ScenarioLink kLinks327[] = {{9, kAlone, 0, 0}};

// Points are local to the room named first, so equal coordinates in two rooms are different
// places. The rooms named in a spawn list all occur in the same floor's links, and a new entry
// should keep to them.
constexpr ScenarioSpawn kSpawns302[] = {{2, fourCc("E18A"), {1900.0f, 0.0f, 1100.0f}, 0}};
// The two equal E18A entries are two spawns at one point, so dropping the repeat would change the
// count.
constexpr ScenarioSpawn kSpawns303[] = {{3, fourCc("SD01"), {1400.0f, 0.0f, 1400.0f}, 0},
                                        {4, fourCc("E18A"), {800.0f, 0.0f, 1000.0f}, 0},
                                        {4, fourCc("E18A"), {800.0f, 0.0f, 1000.0f}, 0}};
constexpr ScenarioSpawn kSpawns304[] = {{3, fourCc("CT01"), {1400.0f, 0.0f, 1800.0f}, 0},
                                        {6, fourCc("HT00"), {1000.0f, 0.0f, 1100.0f}, 0}};
constexpr ScenarioSpawn kSpawns305[] = {
    {4, fourCc("E18A"), {1000.0f, 0.0f, 1100.0f}, 0}, {4, fourCc("E18A"), {1000.0f, 0.0f, 1100.0f}, 0},
    {4, fourCc("E18A"), {1000.0f, 0.0f, 1100.0f}, 0}, {4, fourCc("E18A"), {1000.0f, 0.0f, 1100.0f}, 0},
    {3, fourCc("E18A"), {1400.0f, 0.0f, 900.0f}, 0},  {3, fourCc("E18A"), {1400.0f, 0.0f, 900.0f}, 0},
    {3, fourCc("E18A"), {1400.0f, 0.0f, 900.0f}, 0},  {3, fourCc("E18A"), {1400.0f, 0.0f, 900.0f}, 0}};
constexpr ScenarioSpawn kSpawns306[] = {{1, fourCc("E18A"), {1200.0f, 0.0f, 1100.0f}, 0}};
constexpr ScenarioSpawn kSpawns311[] = {
    {3, fourCc("SD01"), {1200.0f, 0.0f, 1200.0f}, 0},  {3, fourCc("BN02"), {1600.0f, 0.0f, 1000.0f}, 0},
    {3, fourCc("CT01"), {2000.0f, 0.0f, 1600.0f}, 0},  {2, fourCc("E18A"), {1900.0f, 0.0f, 1300.0f}, 0},
    {2, fourCc("E18A"), {1900.0f, 0.0f, 1300.0f}, 0},  {2, fourCc("E18A"), {1900.0f, 0.0f, 1300.0f}, 0},
    {15, fourCc("MT00"), {1300.0f, 0.0f, 2100.0f}, 0}, {15, fourCc("E18A"), {1700.0f, 0.0f, 2100.0f}, 0}};
constexpr ScenarioSpawn kSpawns312[] = {
    {15, fourCc("MT00"), {1200.0f, 0.0f, 2100.0f}, 0}, {15, fourCc("E18A"), {1700.0f, 0.0f, 2100.0f}, 0},
    {4, fourCc("E03A"), {900.0f, 0.0f, 1100.0f}, 0},   {4, fourCc("E03A"), {900.0f, 0.0f, 1100.0f}, 0},
    {4, fourCc("TP00"), {900.0f, 0.0f, 1900.0f}, 0},   {4, fourCc("BN14"), {600.0f, 0.0f, 800.0f}, 0},
    {4, fourCc("BN15"), {700.0f, 0.0f, 1100.0f}, 0}};
// The second TP00 entry ends in 1, the one entry in these tables set upside down.
constexpr ScenarioSpawn kSpawns313[] = {
    {6, fourCc("TP00"), {600.0f, 0.0f, 1000.0f}, 0},  {6, fourCc("TP00"), {800.0f, 0.0f, 600.0f}, 1},
    {0, fourCc("BN02"), {800.0f, 0.0f, 600.0f}, 0},   {4, fourCc("E18A"), {800.0f, 0.0f, 1400.0f}, 0},
    {4, fourCc("E18A"), {800.0f, 0.0f, 1400.0f}, 0},  {3, fourCc("E18A"), {1400.0f, 0.0f, 1600.0f}, 0},
    {3, fourCc("E18A"), {1400.0f, 0.0f, 1600.0f}, 0}, {3, fourCc("BN02"), {1400.0f, 0.0f, 1400.0f}, 0}};
constexpr ScenarioSpawn kSpawns314[] = {{6, fourCc("BN06"), {1400.0f, 0.0f, 1400.0f}, 0},
                                        {6, fourCc("BN08"), {800.0f, 0.0f, 1600.0f}, 0},
                                        {6, fourCc("BN15"), {600.0f, 0.0f, 1200.0f}, 0},
                                        {6, fourCc("BN03"), {1200.0f, 0.0f, 1000.0f}, 0}};
// One BN00 and ten equal E18A entries, all in room 15.
constexpr ScenarioSpawn kSpawns315[] = {
    {15, fourCc("BN00"), {900.0f, 0.0f, 2100.0f}, 0},  {15, fourCc("E18A"), {1700.0f, 0.0f, 2100.0f}, 0},
    {15, fourCc("E18A"), {1700.0f, 0.0f, 2100.0f}, 0}, {15, fourCc("E18A"), {1700.0f, 0.0f, 2100.0f}, 0},
    {15, fourCc("E18A"), {1700.0f, 0.0f, 2100.0f}, 0}, {15, fourCc("E18A"), {1700.0f, 0.0f, 2100.0f}, 0},
    {15, fourCc("E18A"), {1700.0f, 0.0f, 2100.0f}, 0}, {15, fourCc("E18A"), {1700.0f, 0.0f, 2100.0f}, 0},
    {15, fourCc("E18A"), {1700.0f, 0.0f, 2100.0f}, 0}, {15, fourCc("E18A"), {1700.0f, 0.0f, 2100.0f}, 0},
    {15, fourCc("E18A"), {1700.0f, 0.0f, 2100.0f}, 0}};
constexpr ScenarioSpawn kSpawns321[] = {{2, fourCc("BX00"), {1900.0f, 0.0f, 900.0f}, 0},
                                        {2, fourCc("BX00"), {1300.0f, 0.0f, 700.0f}, 0},
                                        {2, fourCc("C18A"), {1000.0f, 0.0f, 600.0f}, 0},
                                        {2, fourCc("MT00"), {2000.0f, 0.0f, 1600.0f}, 0}};
constexpr ScenarioSpawn kSpawns322[] = {
    {4, fourCc("LQ13"), {800.0f, 0.0f, 800.0f}, 0}, {2, fourCc("E18A"), {800.0f, 0.0f, 600.0f}, 0},
    {2, fourCc("E18A"), {800.0f, 0.0f, 600.0f}, 0}, {2, fourCc("E18A"), {800.0f, 0.0f, 600.0f}, 0},
    {0, fourCc("E18A"), {800.0f, 0.0f, 600.0f}, 0}, {0, fourCc("E18A"), {800.0f, 0.0f, 600.0f}, 0}};
constexpr ScenarioSpawn kSpawns323[] = {{4, fourCc("LQ12"), {1000.0f, 0.0f, 1000.0f}, 0},
                                        {6, fourCc("BN05"), {800.0f, 0.0f, 1400.0f}, 0},
                                        {6, fourCc("E18A"), {1000.0f, 0.0f, 1000.0f}, 0},
                                        {6, fourCc("E18A"), {1000.0f, 0.0f, 1000.0f}, 0},
                                        {6, fourCc("E18A"), {1000.0f, 0.0f, 1000.0f}, 0}};
constexpr ScenarioSpawn kSpawns324[] = {
    {2, fourCc("MT00"), {2000.0f, 0.0f, 1000.0f}, 0}, {6, fourCc("LQ10"), {1000.0f, 0.0f, 1200.0f}, 0},
    {6, fourCc("E18A"), {1000.0f, 0.0f, 1000.0f}, 0}, {6, fourCc("E18A"), {1000.0f, 0.0f, 1000.0f}, 0},
    {6, fourCc("E18A"), {1000.0f, 0.0f, 1000.0f}, 0}, {6, fourCc("E18A"), {1400.0f, 0.0f, 1200.0f}, 0},
    {6, fourCc("E18A"), {1400.0f, 0.0f, 1200.0f}, 0}, {6, fourCc("E18A"), {1400.0f, 0.0f, 1200.0f}, 0}};
// Rooms 8, 4 and 15 have entries, listed in path order; the exit room 12 has none.
constexpr ScenarioSpawn kSpawns325[] = {
    {8, fourCc("BN18"), {1200.0f, 0.0f, 600.0f}, 0},   {8, fourCc("BN18"), {1100.0f, 0.0f, 900.0f}, 0},
    {8, fourCc("WM08"), {600.0f, 0.0f, 800.0f}, 0},    {8, fourCc("BN18"), {800.0f, 0.0f, 1000.0f}, 0},
    {8, fourCc("BN18"), {600.0f, 0.0f, 1400.0f}, 0},   {4, fourCc("BN18"), {1000.0f, 0.0f, 800.0f}, 0},
    {4, fourCc("BN18"), {600.0f, 0.0f, 1000.0f}, 0},   {4, fourCc("E18A"), {1100.0f, 0.0f, 1400.0f}, 0},
    {4, fourCc("E18A"), {1100.0f, 0.0f, 1400.0f}, 0},  {4, fourCc("E18A"), {1100.0f, 0.0f, 1400.0f}, 0},
    {4, fourCc("E18A"), {1100.0f, 0.0f, 1400.0f}, 0},  {4, fourCc("E18A"), {1100.0f, 0.0f, 1400.0f}, 0},
    {4, fourCc("E18A"), {1100.0f, 0.0f, 1400.0f}, 0},  {4, fourCc("BN18"), {900.0f, 0.0f, 1700.0f}, 0},
    {15, fourCc("BN18"), {2200.0f, 0.0f, 2000.0f}, 0}, {15, fourCc("BN18"), {1600.0f, 0.0f, 2200.0f}, 0},
    {15, fourCc("BN18"), {1000.0f, 0.0f, 1200.0f}, 0}, {15, fourCc("BN18"), {800.0f, 0.0f, 800.0f}, 0}};
constexpr ScenarioSpawn kSpawns326[] = {{12, fourCc("E18A"), {800.0f, 0.0f, 1600.0f}, 0}};

// By level 1..7 within each side dungeon.
const ScenarioLayout kLayouts[3][7] = {
    {
        {kLinks301, 0, {800.0f, 0.0f, 700.0f}, 180, 1, {1200.0f, 0.0f, 1400.0f}, {}},
        {kLinks302, 0, {800.0f, 0.0f, 700.0f}, 180, 2, {700.0f, 0.0f, 550.0f}, kSpawns302},
        {kLinks303, 3, {2100.0f, 0.0f, 1700.0f}, 270, 6, {600.0f, 0.0f, 650.0f}, kSpawns303},
        {kLinks304, 15, {800.0f, 0.0f, 2000.0f}, 180, 3, {650.0f, 0.0f, 1600.0f}, kSpawns304},
        {kLinks305, 15, {700.0f, 0.0f, 1300.0f}, 0, 3, {650.0f, 0.0f, 1600.0f}, kSpawns305},
        {kLinks306, 14, {1200.0f, 0.0f, 800.0f}, 0, 1, {1200.0f, 0.0f, 1400.0f}, kSpawns306},
        {kLinks307, 9, {700.0f, 0.0f, 700.0f}, 0, 9, {1200.0f, 0.0f, 1200.0f}, {}},
    },
    {
        {kLinks311, 3, {1100.0f, 0.0f, 1700.0f}, 270, 15, {900.0f, 0.0f, 2100.0f}, kSpawns311},
        {kLinks312, 3, {1100.0f, 0.0f, 1700.0f}, 180, 15, {900.0f, 0.0f, 2100.0f}, kSpawns312},
        {kLinks313, 6, {1300.0f, 0.0f, 1300.0f}, 90, 3, {1300.0f, 0.0f, 900.0f}, kSpawns313},
        {kLinks314, 15, {1300.0f, 0.0f, 2100.0f}, 90, 14, {900.0f, 0.0f, 700.0f}, kSpawns314},
        {kLinks315, 8, {900.0f, 0.0f, 900.0f}, 0, 6, {1100.0f, 0.0f, 1300.0f}, kSpawns315},
        {kLinks316, 6, {1400.0f, 0.0f, 1750.0f}, 180, 12, {600.0f, 0.0f, 1800.0f}, {}},
        {kLinks317, 9, {700.0f, 0.0f, 700.0f}, 0, 9, {1200.0f, 0.0f, 1200.0f}, {}},
    },
    {
        {kLinks321, 1, {600.0f, 0.0f, 1900.0f}, 180, 15, {900.0f, 0.0f, 2100.0f}, kSpawns321},
        {kLinks322, 4, {800.0f, 0.0f, 1200.0f}, 180, 2, {700.0f, 0.0f, 550.0f}, kSpawns322},
        {kLinks323, 4, {800.0f, 0.0f, 1600.0f}, 180, 7, {1100.0f, 0.0f, 1200.0f}, kSpawns323},
        {kLinks324, 2, {1900.0f, 0.0f, 1500.0f}, 180, 3, {1100.0f, 0.0f, 1700.0f}, kSpawns324},
        {kLinks325, 8, {1000.0f, 0.0f, 800.0f}, 0, 12, {600.0f, 0.0f, 900.0f}, kSpawns325},
        {kLinks326, 14, {1200.0f, 0.0f, 800.0f}, 0, 12, {1600.0f, 300.0f, 800.0f}, kSpawns326},
        {kLinks327, 9, {700.0f, 0.0f, 700.0f}, 0, 9, {1200.0f, 0.0f, 1200.0f}, {}},
    },
};

}  // namespace

const ScenarioLayout* scenarioLayout(int32_t floor) {
    // Without this check a floor such as 100 would reach the lookup with level 0 and an index of
    // -1.
    if (!floorIsSideDungeon(floor)) return nullptr;
    // The 2 needs no test of its own, as only the third side dungeon is left by then.
    const int32_t dungeon = floorIsSideDungeon1(floor) ? 0 : floorIsSideDungeon2(floor) ? 1 : 2;
    // Floor 313 is dungeon 1 and level 3, so it gets kLayouts[1][2], which starts in room 6.
    return &kLayouts[dungeon][floorLevel(floor) - 1];
}

}  // namespace zimbrel::game
