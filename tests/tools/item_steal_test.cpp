#include "game/world/item_steal.h"

#include <gtest/gtest.h>

#include <string>

#include "game/ai/ai_seq.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/items/inventory.h"
#include "game/shell/game_flags.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"
#include "game/world/items/item_floor_harness.h"
#include "tools/dev_tools_state.h"
#include "tools_test_support.h"

namespace zimbrel::test {
namespace {

using game::Chr;
using game::fourCc;

class ItemSteal : public ::testing::Test {
protected:
    ItemSteal() { tools::devToolsReset(); }
    ~ItemSteal() override { tools::devToolsReset(); }

    Chr* spawn(const char (&tag)[5], uint32_t kind) {
        Chr* c = game::characterList().adopt(std::make_unique<Chr>());
        game::characterList().activate(c);
        c->tag = fourCc(tag);
        c->kind = kind;
        c->state |= Chr::kStateActive;
        c->status.owner = c;
        c->status.maxHp = c->status.hp = 10;
        c->frame.position = {300.0f, 0.0f, 200.0f};
        return c;
    }
    game::ItemInstance* give(const std::string& code) {
        game::ItemInstance* item = floor.make(code);
        EXPECT_TRUE(bag().add(floor.ctx(), item));
        return item;
    }
    static game::Inventory& bag() { return game::itemsInventory(); }

    ItemFloor floor;
    data::PrmCharRecord prm;
};

TEST_F(ItemSteal, AThiefTakesTheSeededLooseItemFromThePlayersBag) {
    give("SD01");
    game::ItemInstance* second = give("SD02");
    give("SD03");
    Chr* thief = spawn("E15A", Chr::Enemy);
    game::aiState().bossLogLevel = 1;
    // The loose-item pick starts at (x' * count) >> 32: x' = 2^31 of three items is index 1.
    game::gameRandomState() = seedBefore(0x80000000u);

    LogCapture log;
    ASSERT_TRUE(game::itemStealHook(thief->status, floor.player->status));
    const std::vector<std::string> lines = log.lines();

    EXPECT_EQ(thief->status.stolenItem, second);
    EXPECT_EQ(bag().count, 2);
    EXPECT_EQ(bag().indexOf(second), -1);
    EXPECT_EQ(floor.adapter().counter(3), 1);  // thieves of the E15 family are counted
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("boss-log steal: E15A took ", 0), 0u) << lines[0];

    // An enemy that already carries a stolen item steals nothing more.
    EXPECT_FALSE(game::itemStealHook(thief->status, floor.player->status));
    EXPECT_EQ(bag().count, 2);
}

TEST_F(ItemSteal, RefusedStealsLeaveTheBagAlone) {
    struct Case {
        const char* name;
        uint32_t thiefKind;
        uint32_t victimKind;  // Player: the harness's player
        uint32_t seal;
        int items;
    };
    // clang-format off
    const Case cases[] = {
        {"the seal ST02 shows the head effect only", Chr::Enemy,  Chr::Player, fourCc("ST02"), 2},
        {"an empty bag",                             Chr::Enemy,  Chr::Player, 0,              0},
        {"a non-player victim",                      Chr::Enemy,  Chr::Npc,    0,              2},
        {"thief and victim of one kind",             Chr::Enemy,  Chr::Enemy,  0,              2},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bag().clear(floor.ctx());
        for (int i = 0; i < c.items; ++i) give("SD0" + std::to_string(i + 1));
        Chr* thief = spawn("E01A", c.thiefKind);
        Chr* victim = c.victimKind == Chr::Player ? floor.player : spawn("C10A", c.victimKind);
        victim->status.wornItem = c.seal;
        const uint32_t before = game::gameRandomState();
        EXPECT_FALSE(game::itemStealHook(thief->status, victim->status));
        EXPECT_EQ(bag().count, c.items);
        EXPECT_EQ(thief->status.stolenItem, nullptr);
        EXPECT_EQ(game::gameRandomState(), before);
        victim->status.wornItem = 0;
    }
}

// A stealing hit on an enemy gives the bag an item of the enemy's drop table:
// the top bit of one draw picks entry 0 or 1, an empty pick falls to the other.
TEST_F(ItemSteal, AStealFromAnEnemyTakesTheDrawnDropEntry) {
    struct Case {
        const char* name;
        uint32_t drawn;
        const char* entry0;
        const char* entry1;
        uint32_t expected;  // 0: nothing given
    };
    // clang-format off
    const Case cases[] = {
        {"top bit clear picks entry 0",        0x7FFFFFFFu, "SD04", "CT02", fourCc("SD04")},
        {"top bit set picks entry 1",          0x80000000u, "SD04", "CT02", fourCc("CT02")},
        {"an empty entry 1 falls to entry 0",  0x80000000u, "SD04", "0000", fourCc("SD04")},
        {"an empty entry 0 falls to entry 1",  0x00000000u, "0000", "CT02", fourCc("CT02")},
        {"both empty give nothing",            0x00000000u, "0000", "0000", 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bag().clear(floor.ctx());
        Chr* enemy = spawn("E01A", Chr::Enemy);
        data::PrmCharRecord record;
        setDrop(record, 0, c.entry0, 10);
        setDrop(record, 1, c.entry1, 10);
        enemy->status.prm = &record;
        game::gameRandomState() = seedBefore(c.drawn);
        EXPECT_EQ(game::itemStealHook(floor.player->status, enemy->status), c.expected != 0);
        ASSERT_EQ(bag().count, c.expected != 0 ? 1 : 0);
        if (c.expected != 0) {
            EXPECT_EQ(bag().at(0)->code, c.expected);
        }
        enemy->status.prm = nullptr;
    }
}

TEST_F(ItemSteal, AStealFromAnEnemyNeedsRoomInTheBagAndARecord) {
    Chr* enemy = spawn("E01A", Chr::Enemy);
    setDrop(prm, 0, "SD04", 10);
    enemy->status.prm = &prm;
    for (int i = 0; i < game::Inventory::kCapacity; ++i) give("SD01");
    const uint32_t seed = game::gameRandomState();
    EXPECT_FALSE(game::itemStealHook(floor.player->status, enemy->status));
    EXPECT_EQ(game::gameRandomState(), seed);  // a full bag refuses before the draw

    bag().clear(floor.ctx());
    enemy->status.prm = nullptr;
    EXPECT_FALSE(game::itemStealHook(floor.player->status, enemy->status));
    EXPECT_EQ(game::gameRandomState(), lcgNext(seed));  // without a record the draw is still made
    EXPECT_EQ(bag().count, 0);
}

TEST_F(ItemSteal, AKilledThiefDropsWhatItStoleAndRollsNothing) {
    game::ItemInstance* loot = give("SD02");
    Chr* thief = spawn("E15A", Chr::Enemy);
    setDrop(prm, 0, "CT01", 255);  // would always drop, were it rolled
    thief->status.prm = &prm;
    ASSERT_TRUE(game::itemStealHook(thief->status, floor.player->status));
    const uint32_t seed = game::gameRandomState();

    game::deathDropHook(*thief);

    EXPECT_EQ(thief->status.stolenItem, nullptr);
    EXPECT_TRUE(loot->presentInWorld());
    EXPECT_EQ(game::gameRandomState(), lcgNext(seed));  // the fall's random direction only: no roll
    for (const Chr* c : game::characterList().live) EXPECT_NE(c->tag, fourCc("CT01"));
}

TEST_F(ItemSteal, ADyingEnemyDropsItsRolledItemAndThePlayerDropsNothing) {
    Chr* enemy = spawn("E01A", Chr::Enemy);
    setDrop(prm, 0, "CT01", 255);
    enemy->status.prm = &prm;
    game::aiState().bossLogLevel = 1;
    const size_t live = game::characterList().live.size();
    LogCapture log;
    game::deathDropHook(*enemy);
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(game::characterList().live.size(), live + 1);
    const Chr* drop = game::characterList().live.back();
    EXPECT_EQ(drop->tag, fourCc("CT01"));
    ASSERT_NE(drop->itemLink, nullptr);
    EXPECT_TRUE(drop->itemLink->presentInWorld());
    EXPECT_EQ(lines, std::vector<std::string>{"boss-log drop: E01A dropped CT01"});

    floor.player->status.prm = &prm;
    game::deathDropHook(*floor.player);
    EXPECT_EQ(game::characterList().live.size(), live + 1);
}

// The pick: r is the top byte of one draw; the entries in order take r below
// their weight, else r drops by the weight; flags silence categories through
// a chain where the first set flag decides.
TEST_F(ItemSteal, TheDropPickWalksTheWeightsAfterTheFlagChain) {
    struct Case {
        const char* name;
        std::vector<uint32_t> flags;
        uint32_t r;
        uint32_t expected;
    };
    // Entries: HT01 (category 3) weight 10, SD01 (category 0) 20, GN01 (category 12) 30.
    // clang-format off
    const Case cases[] = {
        {"below the first weight",                   {},          9,   fourCc("HT01")},
        {"at the first weight, into the second",     {},          10,  fourCc("SD01")},
        {"the third takes what the two left",        {},          59,  fourCc("GN01")},
        {"past every weight",                        {},          60,  0},
        {"920 silences categories below 3",          {920},       15,  fourCc("GN01")},
        {"921 silences categories 3 and 4",          {921},       5,   fourCc("SD01")},
        {"920 decides before 921",                   {920, 921},  5,   fourCc("HT01")},
        {"924 silences all below 12",                {924},       0,   fourCc("GN01")},
        {"922 leaves 12 and up",                     {922},       29,  fourCc("GN01")},
    };
    // clang-format on
    setDrop(prm, 0, "HT01", 10);
    setDrop(prm, 1, "SD01", 20);
    setDrop(prm, 2, "GN01", 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game::GameFlags::instance().clearAll();
        for (uint32_t f : c.flags) game::GameFlags::instance().set(f);
        game::gameRandomState() = seedBefore((c.r << 24) | 0x00ABCDEFu);
        EXPECT_EQ(game::deathDropPick(1.0f, &prm), c.expected);
    }
    game::GameFlags::instance().clearAll();
}

TEST_F(ItemSteal, EmptyOrWeightlessTablesDropNothing) {
    game::gameRandomState() = seedBefore(0);
    EXPECT_EQ(game::deathDropPick(1.0f, &prm), 0u);  // all three entries empty
    setDrop(prm, 0, "0000", 255);
    game::gameRandomState() = seedBefore(0);
    EXPECT_EQ(game::deathDropPick(1.0f, &prm), 0u);  // an empty entry is never picked
    EXPECT_EQ(game::deathDropPick(1.0f, nullptr), 0u);

    // Flag 925 draws once for its category-9 chance (no floor here), then the table as usual.
    setDrop(prm, 0, "SD01", 255);
    game::GameFlags::instance().set(925);
    game::gameRandomState() = seedBefore(seedBefore(0x01000000u));
    EXPECT_EQ(game::deathDropPick(1.0f, &prm), fourCc("SD01"));
}

// A picked stone stays a stone only when a second roll of 0..100 lies below
// the limit: the floor band (2 in side and deep dungeons), times 3 with flag
// 1268, times the kill's drop factor, truncated after the factors.
TEST_F(ItemSteal, AStoneDropsOnlyBelowTheTruncatedLimitElseACoin) {
    struct Case {
        const char* name;
        int32_t floorNumber;
        bool flag1268;
        float factor;
        uint32_t roll;
        uint32_t expected;
    };
    // clang-format off
    const Case cases[] = {
        {"band 1, roll 0 below 1",             105, false, 1.0f, 0, fourCc("IS01")},
        {"band 1, roll 1 not below 1",         105, false, 1.0f, 1, fourCc("CC00")},
        {"3 x 0.7 = 2.1 truncates to 2",       105, true,  0.7f, 1, fourCc("IS01")},
        {"roll 2 is not below the 2 of 2.1",   105, true,  0.7f, 2, fourCc("CC00")},
        {"deep dungeon band 2 x 1.5 = 3",      400, false, 1.5f, 2, fourCc("IS01")},
        {"deep dungeon roll 3 gives a coin",   400, false, 1.5f, 3, fourCc("CC00")},
        {"a zero factor always gives a coin",  400, true,  0.0f, 0, fourCc("CC00")},
    };
    // clang-format on
    setDrop(prm, 0, "IS01", 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game::gameRuntime().currentFloor = c.floorNumber;
        game::GameFlags::instance().clearAll();
        if (c.flag1268) game::GameFlags::instance().set(1268);
        // The entry's draw (top byte 0 picks it) whose following draw gives the roll.
        uint32_t first = 0;
        while (roll101(lcgNext(first)) != c.roll) ++first;
        game::gameRandomState() = seedBefore(first);
        EXPECT_EQ(game::deathDropPick(c.factor, &prm), c.expected);
    }
    game::GameFlags::instance().clearAll();
}

}  // namespace
}  // namespace zimbrel::test
