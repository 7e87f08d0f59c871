/*
 * Checks the save hooks that load the 2600-byte ranking block into the live ranking table and pack
 * it again. Each test builds a block, passes it to unpackRanking and reads rankingTable. That
 * table is shared session state, so the session is reset around each test. A row with a field out
 * of bounds is refused, while a floor that is too deep is only lowered.
 */
#include "game/progress/progress_save.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fixtures/le_bytes.h"
#include "fixtures/ranking_block_writer.h"
#include "game/app/session_control.h"
#include "game/progress/progress_hooks.h"
#include "game/progress/ranking.h"
#include "game/shell/save_record.h"

namespace zimbrel::game {
namespace {

using test::Bytes;

class ProgressSaveTest : public testing::Test {
protected:
    void SetUp() override { gameSessionReset(); }
    void TearDown() override { gameSessionReset(); }
};

TEST_F(ProgressSaveTest, RankingWithABadRowIsDroppedWhole) {
    Bytes block(2600, 0);
    test::putU32(block, 0, 1);        // row 0: rank 1
    test::putU32(block, 52, 2);       // row 1: rank 2
    test::putU32(block, 52 + 40, 2);  // row 1: not-by-death 2
    SaveHooks::instance().unpackRanking(block.data());
    // The valid row 0 must not survive either, so the whole table is compared as bytes: 50 rows of
    // 52 bytes, all zero.
    const auto* tableBytes = reinterpret_cast<const uint8_t*>(rankingTable().data());
    EXPECT_EQ(Bytes(tableBytes, tableBytes + 2600), Bytes(2600, 0));

    test::putU32(block, 52 + 40, 1);
    test::putU32(block, 52 + 32, 10);  // area kind 10 is allowed
    SaveHooks::instance().unpackRanking(block.data());
    EXPECT_EQ(rankingTable()[1].rank, 2);
    EXPECT_EQ(rankingTable()[1].stats.areaKind, 10);
    EXPECT_EQ(progressHooks().rankingBlock(), rankingTable().data());

    // The 0xEE fill exposes any byte that packRanking leaves unwritten, because the unused rows of
    // the block are zero.
    Bytes packed(2600, 0xEE);
    SaveHooks::instance().packRanking(packed.data());
    EXPECT_EQ(packed, block);
}

// The bounds of a loaded row: rank at most 50, area kind at most 10, not-by-death 0 or 1.
TEST_F(ProgressSaveTest, RankingRowBoundsOnBothSides) {
    // clang-format off
    const struct { int32_t rank, areaKind, notByDeath; bool kept; } rows[] = {
        {50, 10, 1, true}, {51, 0, 1, false}, {1, 11, 1, false}, {1, 0, 0, true}, {1, 0, 2, false},
        {-1, 0, 1, false}, {1, -1, 1, false},
    };
    // clang-format on
    for (const auto& row : rows) {
        gameSessionReset();
        Bytes block(2600, 0);
        // The casts keep the bits, so a rank of -1 is stored as 0xFFFFFFFF and must be refused
        // just like 51.
        test::putU32(block, 0, static_cast<uint32_t>(row.rank));
        test::putU32(block, 32, static_cast<uint32_t>(row.areaKind));
        test::putU32(block, 40, static_cast<uint32_t>(row.notByDeath));
        SaveHooks::instance().unpackRanking(block.data());
        EXPECT_EQ(rankingTable()[0].rank, row.kept ? row.rank : 0)
            << row.rank << " " << row.areaKind << " " << row.notByDeath;
    }
}

TEST_F(ProgressSaveTest, RankingFloorsAreBoundWhenRead) {
    test::RankingRowDesc deep;
    deep.rank = 1;
    // This floor is read as 999 and the 12 below passes unchanged; unlike a bad rank, it does not
    // cost the row.
    deep.floor = 21474837;
    test::RankingRowDesc shallow;
    shallow.rank = 2;
    shallow.floor = 12;
    const Bytes block = test::rankingBlockBytes({deep, shallow});
    SaveHooks::instance().unpackRanking(block.data());
    EXPECT_EQ(rankingTable()[0].rank, 1);
    EXPECT_EQ(rankingTable()[0].stats.floor, 999u);
    EXPECT_EQ(rankingTable()[1].stats.floor, 12u);
}

}  // namespace
}  // namespace zimbrel::game
