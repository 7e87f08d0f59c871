#include "game/chr/enemy_kinds.h"

#include <gtest/gtest.h>

#include "fixtures/le_bytes.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/floor/dungeon_harness.h"
#include "game/shell/game_random.h"

namespace {

using namespace zimbrel::game;
using zimbrel::test::fourCC;

class EnemyKinds : public ::testing::Test {
protected:
    void SetUp() override { gameSessionReset(); }
    void TearDown() override { gameSessionReset(); }
    const EnemyKindSlot& slot(int i) { return enemyKindTracker().slots[i]; }
};

TEST_F(EnemyKinds, LimitsAreTheCountsOnceTheFloorIsPlaced) {
    for (int i = 0; i < 3; ++i) enemyKindsOnSpawn(fourCC("E01A"));
    enemyKindsOnSpawn(fourCC("C00A"));
    enemyKindsCaptureLimits();
    enemyKindsOnDespawn(fourCC("E01A"));
    enemyKindsOnDespawn(fourCC("E01A"));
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
    EXPECT_EQ(slot(1).tag, fourCC("C00A"));
    enemyKindTracker().respawnTimer = 40;
    enemyKindsReset();
    EXPECT_EQ(slot(1).tag, 0u);
    EXPECT_EQ(enemyKindTracker().respawnTimer, 40);
}

TEST_F(EnemyKinds, AnEleventhKindIsNotTracked) {
    for (char c = 'A'; c < 'A' + 10; ++c) {
        const char tag[5] = {'E', '0', '1', c, 0};
        enemyKindsOnSpawn(fourCC(tag));
    }
    enemyKindsOnSpawn(fourCC("E09Z"));
    enemyKindsOnDespawn(fourCC("E09Z"));
    EXPECT_EQ(enemyKindsLiveCount(), 10u);
    for (int i = 0; i < EnemyKindTracker::kSlots; ++i) EXPECT_NE(slot(i).tag, fourCC("E09Z"));
}

}  // namespace

namespace {

// Floor 91 places a returning enemy at one of two fixed points, away from the player.
TEST_F(EnemyKinds, RespawnBringsAKilledKindBackEveryNineHundredTicks) {
    CharacterList& list = characterList();
    Chr* player = list.spawnNamed("C00A", true);
    list.player = player;
    player->frame.position = {0.0f, 0.0f, 0.0f};
    Chr* enemy = list.spawnNamed("E01A", true);
    enemyKindsCaptureLimits();
    enemy->flags |= Chr::kFlagRemoved;
    list.purge();
    ASSERT_EQ(enemyKindsLiveCount(), 0u);

    gameRandomState() = 7;
    uint32_t expected = 7;
    randomNext(expected);
    randomNext(expected);  // the returning enemy's AI runner draws its random value
    enemyRespawnTick(nullptr, 91);
    EXPECT_EQ(gameRandomState(), expected) << "one draw per period, one for the spawn";
    ASSERT_EQ(enemyKindsLiveCount(), 1u);
    const Chr* back = list.live.back();
    EXPECT_EQ(back->tag, fourCC("E01A"));
    EXPECT_EQ(back->frame.position.x, -3800.0f);
    EXPECT_EQ(back->previousPosition.z, -350.0f);

    // At its limit the kind waits; the next draw comes 900 ticks later.
    for (int i = 0; i < 900; ++i) enemyRespawnTick(nullptr, 91);
    EXPECT_EQ(gameRandomState(), expected);
    enemyRespawnTick(nullptr, 91);
    randomNext(expected);
    EXPECT_EQ(gameRandomState(), expected);
    EXPECT_EQ(enemyKindsLiveCount(), 1u);

    // Side dungeons never respawn and draw nothing.
    enemyKindTracker().respawnTimer = 0;
    enemyRespawnTick(nullptr, 303);
    EXPECT_EQ(gameRandomState(), expected);
}

// Elsewhere a returning enemy comes back in any room but the player's, also
// when the player stands on a raised cell (level bits set in its cell word).
TEST_F(EnemyKinds, RespawnAvoidsThePlayersRoomAlsoOnARaisedCell) {
    zimbrel::test::DungeonHarness h;
    DungeonRoom& own = h.addRoom(0, 1, 1, 0, 0, 0x1100);
    h.addRoom(1, 1, 1, 1, 0);
    CharacterList& list = characterList();
    Chr* player = list.spawnNamed("C00A", true);
    list.player = player;
    player->cell = &own.cells[0];
    Chr* enemy = list.spawnNamed("E01A", true);
    enemyKindsCaptureLimits();
    for (uint32_t seed = 0; seed < 20; ++seed) {
        enemy->flags |= Chr::kFlagRemoved;
        list.purge();
        h.random = seed * 0x9E3779B9u;  // spread, so that the walk starts at either room
        enemyKindTracker().respawnTimer = 0;
        enemyRespawnTick(&h.dungeon, 105);
        ASSERT_EQ(enemyKindsLiveCount(), 1u) << seed;
        enemy = list.live.back();
        EXPECT_GE(enemy->frame.position.x, 1600.0f) << seed;
    }
}

}  // namespace
