/*
 * Follows the session's table of enemy kinds through spawns and despawns. A spawn takes or shares
 * the slot of its kind and raises the live count, a despawn lowers it, and capturing the limits
 * fixes the counts reached so far. The table lives in the game session, which the fixture resets
 * on both sides of a test; slots are read by index because their order is part of what is checked.
 */
#include "game/world/enemy_kinds.h"

#include <gtest/gtest.h>

#include "fixtures/le_bytes.h"
#include "game/shell/game_session.h"

namespace {

using namespace zimbrel::game;
using zimbrel::test::fourCC;

class EnemyKinds : public ::testing::Test {
protected:
    void SetUp() override { gameSessionReset(); }
    void TearDown() override { gameSessionReset(); }
    const EnemyKindSlot& slot(int i) { return gameSession().enemyKinds.slots[i]; }
};

TEST_F(EnemyKinds, LimitsAreTheCountsOnceTheFloorIsPlaced) {
    for (int i = 0; i < 3; ++i) enemyKindsOnSpawn(fourCC("E01A"));
    enemyKindsOnSpawn(fourCC("C00A"));
    enemyKindsCaptureLimits();
    enemyKindsOnDespawn(fourCC("E01A"));
    enemyKindsOnDespawn(fourCC("E01A"));
    // Three spawns less two despawns leave 1 live, while the highest count and the limit stay at
    // 3.
    EXPECT_EQ(slot(0).live, 1u);
    EXPECT_EQ(slot(0).highest, 3u);
    EXPECT_EQ(slot(0).limit, 3u);
    EXPECT_EQ(enemyKindsLiveCount(), 1u);  // the player's kind never counts

    // A kind whose characters all died gives its slot to the next new kind, with its highest and limit.
    enemyKindsOnDespawn(fourCC("E01A"));
    enemyKindsOnSpawn(fourCC("E02B"));
    EXPECT_EQ(slot(0).tag, fourCC("E02B"));
    EXPECT_EQ(slot(0).live, 1u);
    EXPECT_EQ(slot(0).limit, 3u);

    enemyKindsKeepOnly(fourCC("C00A"));
    EXPECT_EQ(slot(0).tag, 0u);
    // The kept kind stays in slot 1; it does not move down into the emptied slot 0.
    EXPECT_EQ(slot(1).tag, fourCC("C00A"));
    gameSession().enemyKinds.respawnTimer = 40;
    enemyKindsReset();
    EXPECT_EQ(slot(1).tag, 0u);
    // The reset empties the slots but leaves the respawn timer running where it was.
    EXPECT_EQ(gameSession().enemyKinds.respawnTimer, 40);
}

TEST_F(EnemyKinds, AnEleventhKindIsNotTracked) {
    for (char c = 'A'; c < 'A' + 10; ++c) {
        const char tag[5] = {'E', '0', '1', c, 0};
        enemyKindsOnSpawn(fourCC(tag));
    }
    enemyKindsOnSpawn(fourCC("E09Z"));
    // The despawn of a kind without a slot must not lower another kind's count, so the total stays
    // at 10.
    enemyKindsOnDespawn(fourCC("E09Z"));
    EXPECT_EQ(enemyKindsLiveCount(), 10u);
    for (int i = 0; i < EnemyKindTracker::kSlots; ++i) EXPECT_NE(slot(i).tag, fourCC("E09Z"));
}

}  // namespace
