#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/items/item_menu.h"
#include "item_rule_table.h"

namespace {

using namespace zimbrel::game;
using testing::ElementsAre;
using zimbrel::test::RuleBench;

constexpr uint32_t kTriangle = 0x10;
constexpr uint32_t kCircle = 0x20;
constexpr uint32_t kCross = 0x40;
constexpr uint32_t kUp = 0x1000;
constexpr uint32_t kRight = 0x2000;
constexpr uint32_t kDown = 0x4000;
constexpr uint32_t kLeft = 0x8000;

class ItemMenuTest : public RuleBench {
protected:
    void SetUp() override {
        RuleBench::SetUp();
        player.hpValue = 10;
        mc.bytes[ItemMenuContext::kGameScene] = 1;
        mc.bytes[ItemMenuContext::kFloorAllows] = 1;
    }
    // One tick: the input step with the buttons (Up and Down through the repeat word), then the update.
    void press(uint32_t buttons) {
        menu.handleInput(ctx, buttons, buttons & (kUp | kDown), mc);
        menu.tick(ctx, mc, true, false);
    }
    void idle(int ticks) {
        for (int i = 0; i < ticks; ++i) press(0);
    }
    // Opened on the bag page and faded in.
    void openSettled() {
        press(kTriangle);
        press(0);
        idle(8);
        ASSERT_TRUE(menu.isSettled());
        journal.clear();
    }
    void fill(unsigned category, int count) {
        rows(category, count);
        for (int i = 0; i < count; ++i) known("HT00");
    }
    std::vector<std::string> sounds() const { return journal.with("game.playSe"); }
    std::vector<std::string> messages() const { return journal.with("game.messageWithText"); }

    ItemMenu menu;
    ItemMenuContext mc;
};

TEST(ItemMenuActions, TableGivesFourActionsByCategoryAndRowZeroOutside) {
    EXPECT_EQ(itemMenuActions(kCatSD), (std::array<int32_t, 4>{0, 1, 2, 11}));
    EXPECT_EQ(itemMenuActions(kCatTP), (std::array<int32_t, 4>{8, 9, 1, 11}));
    EXPECT_EQ(itemMenuActions(kCatIS), (std::array<int32_t, 4>{12, 1, 2, 11}));
    EXPECT_EQ(itemMenuActions(kCatCC), itemMenuActions(kCatSD));
}

TEST_F(ItemMenuTest, OpeningTheButtonRequestsAndTheNextStepOpensThenFadesIn) {
    fill(kCatHT, 3);
    menu.cursor[0] = 2;
    press(kTriangle);
    EXPECT_EQ(menu.open, 0) << "a request only";
    EXPECT_EQ(menu.openRequest, 1);
    press(0);
    EXPECT_EQ(menu.open, 1);
    EXPECT_EQ(menu.page, kItemMenuBag);
    EXPECT_EQ(menu.cursor[0], 2);
    EXPECT_EQ(menu.sortable, 1);
    EXPECT_THAT(sounds(), ElementsAre("game.playSe(10)"));
    EXPECT_FALSE(menu.isSettled());
    press(kTriangle);  // ignored while fading in
    EXPECT_EQ(menu.closeCountdown, -1);
    idle(8);
    EXPECT_TRUE(menu.isSettled());
    EXPECT_EQ(menu.fade, 64u);
}

TEST_F(ItemMenuTest, OpeningCursorResetOptionStartsOnTheStatusRow) {
    fill(kCatHT, 15);
    menu.cursor[0] = 12;
    menu.listPage[0] = 1;
    mc.bytes[ItemMenuContext::kCursorReset] = 1;
    openSettled();
    EXPECT_EQ(menu.cursor[0], -1);
    EXPECT_EQ(menu.listPage[0], 0);
}

TEST_F(ItemMenuTest, OpeningRequestDuringAnEventIsDroppedAndDuringTalkWaits) {
    fill(kCatHT, 1);
    menu.openRequest = 1;
    mc.bytes[ItemMenuContext::kTalkA] = 1;
    menu.handleInput(ctx, 0, 0, mc);
    EXPECT_EQ(menu.openRequest, 1) << "waits for the talk";
    mc.bytes[ItemMenuContext::kTalkA] = 0;
    mc.bytes[ItemMenuContext::kEventRuns] = 1;
    menu.tick(ctx, mc, true, false);
    EXPECT_EQ(menu.openRequest, 0) << "dropped by the tick";
    EXPECT_EQ(menu.open, 0);
}

TEST_F(ItemMenuTest, NavigationFullBagWrapsThroughTheStatusRowAndPagesFollow) {
    fill(kCatHT, 20);
    menu.cursor[0] = 19;
    menu.listPage[0] = 1;
    openSettled();
    press(kDown);
    EXPECT_EQ(menu.cursor[0], -1);
    EXPECT_EQ(menu.listPage[0], 1);
    journal.clear();
    press(kDown);
    EXPECT_EQ(menu.cursor[0], 0);
    EXPECT_EQ(menu.listPage[0], 0);
    EXPECT_THAT(sounds(), ElementsAre("game.playSe(8)", "game.playSe(6)"));
    press(kUp);
    press(kUp);
    EXPECT_EQ(menu.cursor[0], 19) << "Up from the status row goes to the last row";
    EXPECT_EQ(menu.listPage[0], 1);
}

TEST_F(ItemMenuTest, NavigationListPagesNeedElevenEntries) {
    struct Row {
        int items;
        std::vector<uint32_t> presses;
        int page, cursor;
    };
    // clang-format off
    const Row rows[] = {
        {10, {kRight},                0, 0},
        {15, {kRight},                1, 10},
        {15, {kRight, kRight},        1, 10},
        {15, {kRight, kLeft},         0, 0},
        {15, {kLeft},                 0, 0},
    };
    // clang-format on
    for (const Row& r : rows) {
        bag.clear(ctx);
        menu = ItemMenu{};
        fill(kCatHT, r.items);
        menu.cursor[0] = 0;
        openSettled();
        for (uint32_t p : r.presses) press(p);
        EXPECT_EQ(menu.listPage[0], r.page) << r.items << " items";
        EXPECT_EQ(menu.cursor[0], r.cursor) << r.items << " items";
    }
}

TEST_F(ItemMenuTest, ActionMenuMenuButtonIgnoredAndCircleClosesItFirstThenTheMenu) {
    fill(kCatHT, 2);
    menu.cursor[0] = 0;
    openSettled();
    press(kCross);
    EXPECT_EQ(menu.actionMenuOpen, 1);
    press(kDown);
    press(kDown);
    press(kDown);
    press(kDown);
    EXPECT_EQ(menu.actionCursor, 0) << "wraps over four rows";
    press(kTriangle);
    EXPECT_EQ(menu.closeCountdown, -1);
    press(kCircle);
    EXPECT_EQ(menu.actionMenuOpen, 0);
    EXPECT_EQ(menu.open, 1);
    journal.clear();
    press(kCircle);
    EXPECT_EQ(menu.closeCountdown, 7) << "8, then one tick";
    idle(7);
    EXPECT_EQ(menu.open, 0);
    EXPECT_EQ(menu.page, kItemMenuNoPage);
    EXPECT_THAT(journal.with("game.talkMemoryB"), ElementsAre("game.talkMemoryB()"));
    EXPECT_THAT(journal.with("game.setSoundMuteExempt"), ElementsAre("game.setSoundMuteExempt(0)"));
}

TEST_F(ItemMenuTest, ActionMenuStatusRowAndEmptyBagRefuseCross) {
    fill(kCatHT, 1);
    openSettled();
    ASSERT_EQ(menu.cursor[0], -1);
    press(kCross);
    EXPECT_EQ(menu.actionMenuOpen, 0);
    EXPECT_THAT(sounds(), ElementsAre("game.playSe(3)"));
}

TEST_F(ItemMenuTest, UsingFoodGoesThroughTheItemRulesAndLeavesTheMenuOpen) {
    rows(kCatHT, 1, {{0, 116, 20}});
    known("HT00");
    player.vtValue = 10;
    menu.cursor[0] = 0;
    openSettled();
    press(kCross);
    press(kCross);
    EXPECT_EQ(bag.count, 0);
    EXPECT_EQ(menu.lastAction, kActionUseFood);
    EXPECT_EQ(menu.actionMenuOpen, 0);
    EXPECT_EQ(menu.open, 1);
    EXPECT_EQ(menu.cursor[0], -1) << "clamped to the emptied bag";
    EXPECT_THAT(journal.lines, testing::Contains("game.destroyItem(HT00)"));
    EXPECT_THAT(journal.lines, testing::Contains("game.statusHudLayout(1)"));
}

TEST_F(ItemMenuTest, ApplyingASealWithoutTargetRefusesTwiceAndStaysInTheList) {
    rows(kCatST, 1);
    known("ST00");
    menu.cursor[0] = 0;
    openSettled();
    press(kCross);
    journal.clear();
    press(kCross);
    EXPECT_EQ(menu.mode, kItemMenuList);
    EXPECT_THAT(messages(), ElementsAre("game.messageWithText(722)"));
    EXPECT_THAT(sounds(), ElementsAre("game.playSe(3)", "game.playSe(3)", "game.playSe(5)"));
}

TEST_F(ItemMenuTest, StorageEmptySlotRefusesAndTheGreetingComesAtTick26) {
    menu.storageOpenRequest = 1;
    int32_t windowActive = 0;
    menu.openStorageIfRequested(ctx, mc, false, false, windowActive);
    EXPECT_EQ(windowActive, 1);
    EXPECT_EQ(menu.page, kItemMenuStorage);
    EXPECT_EQ(menu.cursor[1], 0);
    idle(9);
    journal.clear();
    press(kCross);
    EXPECT_THAT(sounds(), ElementsAre("game.playSe(3)"));
    idle(16);
    EXPECT_THAT(journal.with("game.playVoice"), ElementsAre("game.playVoice(1275)"));
    EXPECT_THAT(messages(), ElementsAre("game.messageWithText(658)", "game.messageWithText(694)"));
}

TEST_F(ItemMenuTest, StorageTakingOutMovesTheItemToTheBag) {
    rows(kCatHT, 1);
    ItemInstance* item = make("HT00");
    item->state |= item_state::kIdentified;
    ASSERT_TRUE(storage.deposit(ctx, item, true));
    menu.storageOpenRequest = 1;
    int32_t windowActive = 0;
    menu.openStorageIfRequested(ctx, mc, false, false, windowActive);
    idle(9);
    journal.clear();
    press(kCross);
    EXPECT_EQ(bag.count, 1);
    EXPECT_EQ(storage.at(0), nullptr);
    EXPECT_THAT(journal.with("game.playVoice"), ElementsAre("game.playVoice(1277)"));
    EXPECT_THAT(sounds(), ElementsAre("game.playSe(1)"));
}

}  // namespace
