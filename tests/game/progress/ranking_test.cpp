/*
 * Pins how a finished run finds its place among the 50 ranking rows and what inserting it changes.
 * rankingFindInsertPos is tested alone and then through rankingInsert, which moves rows down,
 * renumbers them and stores the result. The keys count in the order experience, floor,
 * not-by-death and play time; higher wins for the first three, shorter for the last. The run
 * result and the ending flag live in the shared GameFlags, so the session is reset before each
 * test and the result is set before inserting.
 */
#include "game/progress/ranking.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures/ranking_block_writer.h"
#include "game/app/session_control.h"
#include "game/shell/game_flags.h"

namespace zimbrel::game {
namespace {

using test::Bytes;
using test::RankingRowDesc;

// Splits the play time into the three stored fields, so 3661 seconds become 1 hour, 1 minute and 1
// second. The rank is left for fill or rankingInsert to set.
RankingEntry entry(int32_t experience, uint32_t floor, int32_t notByDeath, uint32_t playSeconds) {
    RankingEntry e;
    e.stats.experience = experience;
    e.stats.floor = floor;
    e.notByDeath = notByDeath;
    e.stats.hours = static_cast<uint16_t>(playSeconds / 3600);
    e.stats.minutes = static_cast<uint8_t>(playSeconds / 60 % 60);
    e.stats.seconds = static_cast<uint8_t>(playSeconds % 60);
    return e;
}

// Takes the padding along, so an equality check also notices writes outside the named fields.
Bytes tableBytes(const RankingTable& table) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(table.data());
    return Bytes(bytes, bytes + sizeof table);
}

class RankingTest : public testing::Test {
protected:
    void SetUp() override { gameSessionReset(); }

    // Rows 0..n-1 filled with ranks 1..n and the given entries.
    void fill(const std::vector<RankingEntry>& rows) {
        // Rows are stored in the order given, without sorting, so the caller must pass the best
        // run first.
        for (size_t i = 0; i < rows.size(); ++i) {
            table[i] = rows[i];
            table[i].rank = static_cast<int32_t>(i + 1);
        }
    }

    RankingTable table{};
};

struct PositionCase {
    const char* name;
    RankingEntry row;  // row 0 of a one-row table
    RankingEntry fresh;
    // Row index where the fresh run goes: 0 puts it above the existing row, 1 in the empty row
    // below.
    int expected;
};

// clang-format off
const std::vector<PositionCase> kPositionCases = {
    {"more experience goes above",             entry(100, 5, 1, 60),  entry(101, 1, 0, 9000), 0},
    {"less experience goes below",             entry(100, 5, 1, 60),  entry(99, 9, 1, 1),     1},
    {"negative experience compares signed",    entry(-5, 5, 1, 60),   entry(0, 1, 1, 60),     0},
    {"deeper floor at equal experience",       entry(100, 5, 1, 60),  entry(100, 6, 0, 9000), 0},
    {"floor compares unsigned",                entry(100, 0x80000000u, 1, 60), entry(100, 1, 1, 1), 1},
    {"survived run above a death, longer time", entry(100, 5, 0, 60), entry(100, 5, 1, 9000), 0},
    {"death below a survived run",             entry(100, 5, 1, 9000), entry(100, 5, 0, 1),   1},
    {"shorter time among equals",              entry(100, 5, 1, 3661), entry(100, 5, 1, 3660), 0},
    {"equal in every key goes below",          entry(100, 5, 1, 60),  entry(100, 5, 1, 60),   1},
    {"longer time goes below",                 entry(100, 5, 0, 60),  entry(100, 5, 0, 61),   1},
    {"an hour outweighs the minutes",          entry(100, 5, 1, 3600), entry(100, 5, 1, 3599), 0},
    {"a minute outweighs the seconds",         entry(100, 5, 1, 60),  entry(100, 5, 1, 59),   0},
};
// clang-format on

TEST_F(RankingTest, FindInsertPosOrdersByExperienceFloorSurvivalTime) {
    for (const PositionCase& c : kPositionCases) {
        table = RankingTable{};
        fill({c.row});
        EXPECT_EQ(rankingFindInsertPos(table.data(), c.fresh), c.expected) << c.name;
    }
    // Equal runs go below each other, yet a run of zeros gets row 0 of a blank table: blank rows
    // count as free places and are not compared as runs.
    table = RankingTable{};
    EXPECT_EQ(rankingFindInsertPos(table.data(), entry(0, 0, 0, 0)), 0) << "empty table";
}

TEST_F(RankingTest, FullTableLeavesAnEntryBelowAllRowsOut) {
    std::vector<RankingEntry> rows;
    // Experience runs from 1000 down to 951, so a run with 950 finds no place and the position is
    // -1.
    for (int i = 0; i < kRankingRows; ++i) rows.push_back(entry(1000 - i, 5, 1, 60));
    fill(rows);
    const Bytes before = tableBytes(table);
    const RankingEntry low = entry(950, 5, 1, 60);  // equal to the last row: goes below it
    EXPECT_EQ(rankingFindInsertPos(table.data(), low), -1);
    GameFlags::instance().setRunResult(1154);
    rankingInsert(table.data(), low);
    EXPECT_EQ(tableBytes(table), before);
}

TEST_F(RankingTest, InsertFillsDownwardAndABetterRunPushesTheOthersDown) {
    GameFlags::instance().setRunResult(1154);
    rankingInsert(table.data(), entry(50, 3, 1, 100));
    rankingInsert(table.data(), entry(40, 3, 1, 100));
    rankingInsert(table.data(), entry(30, 3, 0, 100));
    // 45 lands between 50 and 40 despite its deeper floor, since experience decides first; 40 and
    // 30 move to ranks 3 and 4.
    rankingInsert(table.data(), entry(45, 9, 1, 100));
    std::vector<std::pair<int32_t, int32_t>> rankAndExperience;
    for (const RankingEntry& row : table) rankAndExperience.emplace_back(row.rank, row.stats.experience);
    const std::vector<std::pair<int32_t, int32_t>> expected = {{1, 50}, {2, 45}, {3, 40}, {4, 30}};
    EXPECT_EQ(std::vector(rankAndExperience.begin(), rankAndExperience.begin() + 4), expected);
    EXPECT_EQ(table[4].rank, 0);
    EXPECT_EQ(table[1].result, 63);  // result 1154
}

TEST_F(RankingTest, InsertIntoAFullTableLosesTheLastRowAndWritesOnly49Bytes) {
    std::vector<RankingEntry> rows;
    for (int i = 0; i < kRankingRows; ++i) rows.push_back(entry(1000 - 10 * i, 5, 1, 60));
    fill(rows);
    // All rows start with the same padding, so the check at the end shows whether the fresh
    // entry's own padding was copied in along with its 49 bytes.
    for (RankingEntry& row : table) std::memset(row.padding, 0xAB, sizeof row.padding);
    GameFlags::instance().setRunResult(1154);
    rankingInsert(table.data(), entry(995, 5, 1, 60));
    EXPECT_EQ(table[1].stats.experience, 995);
    EXPECT_EQ(table[1].rank, 2);
    EXPECT_EQ(table[2].stats.experience, 990);
    EXPECT_EQ(table[2].rank, 3);
    EXPECT_EQ(table[49].stats.experience, 1000 - 10 * 48);  // the old row 49 is gone
    EXPECT_EQ(table[49].rank, 50);
    for (const RankingEntry& row : table) EXPECT_EQ(row.padding[0], 0xAB);
}

TEST_F(RankingTest, NewBestRunAfterTheEndingMarksResult1120) {
    GameFlags& flags = GameFlags::instance();
    flags.set(30);
    flags.setRunResult(1154);
    rankingInsert(table.data(), entry(10, 1, 1, 1));
    EXPECT_EQ(flags.firstRunResult(), 1120u);
    // The stored value lies 1091 below the run result in both cases here: 1120 gives 29 and 1154
    // gives 63.
    EXPECT_EQ(table[0].result, 29);

    // Without this the 1120 from the first insert would still be reported first and hide the 1154.
    flags.clearRunResults();
    flags.setRunResult(1154);
    rankingInsert(table.data(), entry(5, 1, 1, 1));  // second place: no mark
    EXPECT_EQ(table[1].result, 63);
    EXPECT_EQ(flags.firstRunResult(), 1154u);
}

TEST_F(RankingTest, EntryBytesMatchTheBlockLayout) {
    RankingEntry e = entry(123456, 42, 1, 2 * 3600 + 3 * 60 + 4);
    e.rank = 7;
    std::strcpy(e.name, "NAME");
    e.stats.level = 99;
    e.stats.areaKind = 10;
    e.result = 63;
    e.difficulty = 3;
    RankingRowDesc desc{7, "NAME", 99, 123456, 42, 10, 4, 3, 2, 1, 63, 3};
    const auto* bytes = reinterpret_cast<const uint8_t*>(&e);
    // Compares the struct with bytes the fixture writes separately, so a moved field or changed
    // padding shows up. The 7384 seconds must appear as 4 seconds, 3 minutes and 2 hours.
    EXPECT_EQ(Bytes(bytes, bytes + sizeof e), test::rankingRowBytes(desc));
}

}  // namespace
}  // namespace zimbrel::game
