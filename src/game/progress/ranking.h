// The 50-row ranking table of finished runs, one process-wide table, zero at
// start. For now a row is its thirteen words (rank first, area kind in word 8,
// the not-by-death value in word 10); the named fields, the order of the
// ranking and its insertion come with the ranking's issue.
#pragma once

#include <array>
#include <cstdint>

namespace zimbrel::game {

struct RankingEntry {
    uint32_t words[13];
};
static_assert(sizeof(RankingEntry) == 52);

inline constexpr int kRankingRows = 50;
using RankingTable = std::array<RankingEntry, kRankingRows>;

RankingTable& rankingTable();
void rankingTableClear();

}  // namespace zimbrel::game
