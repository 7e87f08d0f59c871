#include "game/world/game_helpers.h"

#include <gtest/gtest.h>

#include <vector>

#include "fixtures/item_tables.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/chr/status_block.h"
#include "game/items/inventory.h"
#include "game/items/item_codes.h"
#include "game/objects/game_adapter.h"
#include "game/shell/game_flags.h"
#include "game/shell/save_layout.h"
#include "game/talk/talk_world.h"

namespace {

using namespace zimbrel::game;

class GameHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        gameSessionReset();
        player = characterList().spawnNamed("C00A", true);
        characterList().player = player;
    }
    void TearDown() override { gameSessionReset(); }
    Chr* player = nullptr;
};

TEST_F(GameHelpers, PlayerStatusSurvivesTheSaveSection) {
    StatusBlock& s = player->status;
    s.maxHp = 150;
    s.hp = 99;
    s.maxVt = 98;
    s.vt = 40;
    s.param1 = -3;
    s.resist[0] = 4;  // word 12, the first after the twelve restored last
    s.resist[5] = 6;
    s.statusResist[18] = 9;
    s.attack = 20;
    s.defence = 15;
    s.statusBits = 1u << 0 | 1u << 1 | 1u << 6;  // 6 weakens as it starts again
    s.statusTimer[0] = 55;
    s.statusTimer[1] = 77;  // the saved timers win over the fresh durations
    s.statusTimer[6] = -1;
    s.level = 12;
    s.experience = 3456;
    s.wornItem = 0x31305453;
    s.flagBonus[4] = 8;
    std::vector<uint8_t> save(kPlayerStatusSaveSize, 0xEE);
    playerStatusToSave(s, save.data());
    EXPECT_EQ(saveGetU32(save.data(), 4), 99u);
    EXPECT_EQ(saveGetU32(save.data(), 148), 0x43u);  // the status word
    EXPECT_EQ(saveGetU32(save.data(), 228), 12u);
    EXPECT_EQ(saveGetU32(save.data(), 264), 0u);  // no item record
    EXPECT_EQ(saveGetU32(save.data(), 1080), 150u);
    EXPECT_EQ(saveGetU32(save.data(), 1084), static_cast<uint32_t>(s.effectiveMaxVt()));
    EXPECT_NE(saveGetU32(save.data(), 1084), 0u);

    savePutU32(save.data(), 148, 0x43u | 1u << 7);  // status 7 has no timer: the word is not copied

    s = StatusBlock{};
    s.owner = player;
    playerStatusFromSave(s, save.data());
    EXPECT_EQ(s.maxHp, 150);
    EXPECT_EQ(s.hp, 99);
    EXPECT_EQ(s.attack, 20);  // the saved values, not the weakened ones
    EXPECT_EQ(s.defence, 15);
    EXPECT_EQ(s.param1, -3);
    EXPECT_EQ(s.resist[0], 4);
    EXPECT_EQ(s.resist[5], 6);
    EXPECT_EQ(s.statusResist[18], 9);
    EXPECT_EQ(s.statusTimer[0], 55);
    EXPECT_EQ(s.statusTimer[1], 77);
    EXPECT_EQ(s.statusTimer[6], -1);
    EXPECT_EQ(s.statusBits, 0x43u);
    EXPECT_TRUE(GameFlags::instance().test(113));  // the status's flag came back with it
    EXPECT_EQ(s.level, 12);
    EXPECT_EQ(s.wornItem, 0x31305453u);
    EXPECT_EQ(s.flagBonus[4], 8);
}

// The worn item and the second item come back as new items with the saved
// values; the equipment ratings are stored for display, clamped to -99..99.
TEST_F(GameHelpers, TheWornItemsSurviveTheSaveSection) {
    itemRulesInit();
    zimbrel::test::itemTablesInstallPlain(itemTables(), 8);
    StatusBlock& s = player->status;
    ItemInstance* worn = itemsGame().createItem(itemCode("WM05"), false);
    ItemInstance* link = itemsGame().createItem(itemCode("WM02"), false);
    ASSERT_TRUE(worn && link);
    worn->attackMod = 3;
    worn->counter = 7;
    link->counter = 4;
    s.wornInstance = worn;
    s.wornLink = link;
    ItemInstance* sword = itemsGame().createItem(itemCode("SD01"), false);
    sword->attackBase = 150;
    sword->attackMod = 0;
    sword->defenseBase = 0;
    sword->defenseMod = -120;
    Inventory& bag = itemsInventory();
    bag.items[0] = bag.equipment[0] = sword;
    bag.count = 1;

    std::vector<uint8_t> save(kPlayerStatusSaveSize, 0xEE);
    playerStatusToSave(s, save.data());
    // clang-format off
    const struct { size_t at; uint32_t word; } words[] = {
        {264, itemCode("WM05")}, {264 + 4, 11}, {264 + 8, 5}, {264 + 48, 3}, {264 + 60, 7}, {264 + 68, 0},
        {672, itemCode("WM02")}, {672 + 60, 4}, {1088, 99}, {1092, uint32_t(-99)},
    };
    // clang-format on
    for (const auto& w : words) EXPECT_EQ(saveGetU32(save.data(), w.at), w.word) << w.at;

    s = StatusBlock{};
    s.owner = player;
    playerStatusFromSave(s, save.data());
    ASSERT_NE(s.wornInstance, nullptr);
    EXPECT_EQ(s.wornInstance->code, itemCode("WM05"));
    EXPECT_EQ(s.wornInstance->category, 11);
    EXPECT_EQ(s.wornInstance->number, 5);
    EXPECT_EQ(s.wornInstance->attackMod, 3);
    EXPECT_EQ(s.wornInstance->counter, 7);
    EXPECT_EQ(player->wornItem, s.wornInstance);
    ASSERT_NE(s.wornLink, nullptr);
    EXPECT_EQ(s.wornLink->code, itemCode("WM02"));
    EXPECT_EQ(s.wornLink->counter, 4);

    // A section saved without items (as every older save file) restores none.
    std::fill(save.begin() + 264, save.begin() + 1080, uint8_t{0});
    playerStatusFromSave(s, save.data());
    EXPECT_EQ(s.wornInstance, nullptr);
    EXPECT_EQ(s.wornLink, nullptr);
}

TEST_F(GameHelpers, ResetForRunClearsWornItemsAndKeepsTheFlagBonuses) {
    GameFlags& flags = GameFlags::instance();
    flags.set(971);
    flags.set(972);
    StatusBlock& s = player->status;
    s.wornItem = 0x31305453;
    s.flagBonus = {1, 2, 3, 4, 5};
    s.statusBits = 1u << 3;
    playerResetForRun();
    EXPECT_EQ(s.wornItem, 0u);
    EXPECT_FALSE(flags.test(972));
    EXPECT_TRUE(flags.test(971));  // no worn item instance to clear
    EXPECT_EQ(s.flagBonus[4], 5);
    EXPECT_EQ(s.statusBits, 0u);
    EXPECT_GT(s.hp, 0);  // new-run status

    // A worn item instance goes with flag 971; a code of 0 leaves flag 972 alone.
    itemRulesInit();
    zimbrel::test::itemTablesInstallPlain(itemTables(), 8);
    s.wornInstance = itemsGame().createItem(itemCode("WM05"), false);
    ASSERT_NE(s.wornInstance, nullptr);
    s.wornItem = 0;
    flags.set(972);
    playerResetForRun();
    EXPECT_EQ(s.wornInstance, nullptr);
    EXPECT_FALSE(flags.test(971));
    EXPECT_TRUE(flags.test(972));
}

TEST_F(GameHelpers, CancelEndsReactionsUpToPriorityTwo) {
    // clang-format off
    // An idle player (nothing current, requested or pending) is reset at any priority.
    const struct { int32_t priority; uint32_t current; int32_t requested; bool cancelled; } cases[] = {
        {0, 0, 4, true}, {2, 5, 4, true}, {3, 5, 4, false}, {3, 0, 0, true}, {3, 0, 4, false}, {3, 5, 0, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        ChrReaction& r = player->reaction;
        r = ChrReaction{};
        r.priority = c.priority;
        r.current = c.current;
        r.requested = c.requested;
        r.value = 7;
        playerCancelReaction();
        EXPECT_EQ(r.end, c.cancelled ? 1 : 0) << c.priority << " " << c.current << " " << c.requested;
        EXPECT_EQ(r.requested, c.cancelled ? 0 : c.requested);
        EXPECT_EQ(r.priority, c.cancelled ? 2 : c.priority);
        EXPECT_EQ(r.requestedPriority, c.cancelled ? 2 : 0);
        EXPECT_EQ(r.value, c.cancelled ? 0 : 7);
    }
}

}  // namespace
