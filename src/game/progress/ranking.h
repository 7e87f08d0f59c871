// The ranking of finished runs: 50 rows of 52 bytes, one process-wide table,
// zero at start, saved with the game as it lies in memory. The non-empty rows
// come first, ranked 1, 2, 3 ... by experience, then depth, then survival, then
// the shorter play time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zimbrel::game {

// What a run is ranked by, as the ranking row and the last run end both hold it.
struct RunStats {
    int32_t level = 0;
    int32_t experience = 0;
    uint32_t floor = 0;    // the floor's number within its dungeon
    int32_t areaKind = 0;  // 0..10
    uint8_t seconds = 0;   // play time of the run
    uint8_t minutes = 0;
    uint16_t hours = 0;
};
static_assert(sizeof(RunStats) == 20);

struct RankingEntry {
    int32_t rank = 0;    // 1-based position; 0 marks an empty row
    char name[16] = {};  // Shift-JIS, at most 15 bytes, zero-terminated
    RunStats stats;
    int32_t notByDeath = 0;
    int32_t result = 0;  // the run's lowest marked result id minus 1091
    uint8_t difficulty = 0;
    uint8_t padding[3] = {};
};
static_assert(sizeof(RankingEntry) == 52);
static_assert(offsetof(RankingEntry, name) == 4 && offsetof(RankingEntry, stats) == 20);
static_assert(offsetof(RankingEntry, notByDeath) == 40 && offsetof(RankingEntry, result) == 44);
static_assert(offsetof(RankingEntry, difficulty) == 48);

inline constexpr int kRankingRows = 50;
// Moving and writing rows leaves the three padding bytes as they were.
inline constexpr size_t kRankingEntryWritten = 49;
using RankingTable = std::array<RankingEntry, kRankingRows>;
static_assert(sizeof(RankingTable) == 2600);

RankingTable& rankingTable();
void rankingTableClear();

// The row a new entry goes to, 0..49, or -1 when it ranks below all 50 rows.
int rankingFindInsertPos(const RankingEntry* table, const RankingEntry& entry);
// Inserts the entry of a run that has just ended: a new best run while flag 30
// is set marks run result 1120; the entry takes the lowest marked result; rows
// below move down (the last one is lost) and are renumbered.
void rankingInsert(RankingEntry* table, RankingEntry entry);

}  // namespace zimbrel::game
