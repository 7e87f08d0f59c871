/*
 * Places a finished run in a ranking table and shifts the worse rows down to make room. The search
 * stops at the first empty row, so insertion moves rows without leaving gaps and renumbers them.
 * The entry's result comes from the run-result marks, so insertion has to happen before those
 * marks are cleared.
 */
#include "game/progress/ranking.h"

#include <cstring>

#include "game/shell/game_flags.h"

namespace zimbrel::game {

namespace {

constexpr uint32_t kNewBestResult = 1120;
constexpr uint32_t kEndingFlag = 30;

uint32_t playSeconds(const RunStats& s) {
    return uint32_t{s.hours} * 3600u + uint32_t{s.minutes} * 60u + uint32_t{s.seconds};
}

void writeRow(RankingEntry& dst, const RankingEntry& src) {
    std::memcpy(static_cast<void*>(&dst), &src, kRankingEntryWritten);
}

}  // namespace

void rankingTableClear() { rankingTable() = RankingTable{}; }

// A complete tie, play time included, falls through to the next row, so an equal later run lands
// below the earlier one.
int rankingFindInsertPos(const RankingEntry* table, const RankingEntry& entry) {
    for (int i = 0; i < kRankingRows; ++i) {
        const RankingEntry& row = table[i];
        if (row.rank == 0) return i;
        if (row.stats.experience != entry.stats.experience) {
            if (row.stats.experience < entry.stats.experience) return i;
            continue;
        }
        if (row.stats.floor != entry.stats.floor) {
            if (row.stats.floor < entry.stats.floor) return i;
            continue;
        }
        // A run that was survived ranks above a death, whatever the play times.
        if (row.notByDeath == 0 && entry.notByDeath == 1) return i;
        if (row.notByDeath == entry.notByDeath && playSeconds(entry.stats) < playSeconds(row.stats)) return i;
    }
    return -1;
}

void rankingInsert(RankingEntry* table, RankingEntry entry) {
    GameFlags& flags = GameFlags::instance();
    const int pos = rankingFindInsertPos(table, entry);
    if (pos == 0 && flags.test(kEndingFlag)) flags.setRunResult(kNewBestResult);
    entry.result = static_cast<int32_t>(flags.firstRunResult()) - static_cast<int32_t>(GameFlags::kRunResultFirst);
    if (pos < 0) return;
    // Goes from row 48 upwards so each row is copied before it is overwritten. With pos 3 the old
    // row 3 becomes row 4 with rank 5, and the entry takes rank 4.
    for (int i = kRankingRows - 2; i >= pos; --i) {
        writeRow(table[i + 1], table[i]);
        if (table[i + 1].rank != 0) table[i + 1].rank = i + 2;
    }
    entry.rank = pos + 1;
    writeRow(table[pos], entry);
}

}  // namespace zimbrel::game
