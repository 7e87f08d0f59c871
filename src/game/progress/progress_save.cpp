#include "game/progress/progress_save.h"

#include <algorithm>
#include <cstring>

#include "game/progress/progress_hooks.h"
#include "game/progress/ranking.h"
#include "game/progress/resume_floor.h"
#include "game/shell/player_name.h"
#include "game/shell/save_record.h"

namespace zimbrel::game {

namespace {

constexpr size_t kRankingBytes = sizeof(RankingTable);
static_assert(kRankingBytes == 2600);
constexpr uint32_t kFloorLimit = 1000;

void packRanking(uint8_t* dst) { std::memcpy(dst, rankingTable().data(), kRankingBytes); }

// A row is valid with rank <= 50, area kind <= 10 and not-by-death 0 or 1; one bad
// row drops the whole table.
bool rankingRowValid(const RankingEntry& row) {
    return static_cast<uint32_t>(row.rank) <= 50 && static_cast<uint32_t>(row.stats.areaKind) <= 10 &&
           (row.notByDeath == 0 || row.notByDeath == 1);
}

void unpackRanking(const uint8_t* src) {
    RankingTable& table = rankingTable();
    std::memcpy(table.data(), src, kRankingBytes);
    if (!std::all_of(table.begin(), table.end(), rankingRowValid)) {
        rankingTableClear();
        return;
    }
    // The ranking page shows a row's depth as -100 x floor; no floor the game writes comes near the limit.
    for (RankingEntry& row : table) row.stats.floor = std::min(row.stats.floor, kFloorLimit - 1);
}

bool rankingBlockSound(const uint8_t* block) {
    RankingTable table;
    std::memcpy(table.data(), block, kRankingBytes);
    return std::all_of(table.begin(), table.end(), rankingRowValid);
}

const char* progressPlayerName() { return ui::playerNameBuffer().text; }

RankingEntry* progressRankingBlock() { return rankingTable().data(); }

}  // namespace

void progressInstallSaveHooks() {
    SaveHooks& hooks = SaveHooks::instance();
    hooks.packRanking = &packRanking;
    hooks.unpackRanking = &unpackRanking;
    hooks.rankingSound = &rankingBlockSound;
    hooks.resumeFloor = &saveResumeFloor;
    ProgressHooks& progress = progressHooks();
    progress.playerName = &progressPlayerName;
    progress.rankingBlock = &progressRankingBlock;
}

}  // namespace zimbrel::game
