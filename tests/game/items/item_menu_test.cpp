/*
 * Drives an item menu through button presses and checks its fields, the bag and storage, and the
 * lines the fake game writes to a journal. The usual path is to set up rule rows, put items in the
 * bag, place the cursor, open the menu until it has faded in, then press buttons. Each press runs
 * the input step before the update, so counters read after a press have already moved by one tick.
 * Cases that loop over rows replace the menu and clear the bag, because the fixture's state
 * otherwise carries over from one row to the next.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <utility>

#include "game/items/item_menu.h"
#include "game/ui2d/text_boxes.h"
#include "item_menu_rig.h"

namespace {

using namespace zimbrel::game;
using testing::ElementsAre;
using zimbrel::test::RuleBench;

// Button bits handed to press. Up and Down must match the bits the rig also copies into the repeat
// word, since that is how they reach the input step.
constexpr uint32_t kTriangle = 0x10;
constexpr uint32_t kCircle = 0x20;
constexpr uint32_t kCross = 0x40;
constexpr uint32_t kUp = 0x1000;
constexpr uint32_t kRight = 0x2000;
constexpr uint32_t kDown = 0x4000;
constexpr uint32_t kLeft = 0x8000;

class ItemMenuTest : public zimbrel::test::ItemMenuRig {};

// The position in a row is the action cursor, the value is the action. The last entry is 11
// throughout, which is why the hand-over case below can pick its action with cursor 3.
TEST(ItemMenuActions, TableGivesFourActionsByCategoryAndRowZeroOutside) {
    // clang-format off
    const std::array<int32_t, 4> rows[] = {
        {0, 1, 2, 11}, {0, 1, 2, 11}, {0, 1, 2, 11},   // SD, CT, WG
        {3, 1, 2, 11}, {3, 1, 2, 11},                  // HT, MT
        {4, 1, 2, 11}, {5, 1, 2, 11}, {6, 1, 2, 11},   // BX, LQ, ST
        {7, 1, 2, 11}, {8, 9, 1, 11}, {3, 1, 2, 11},   // TL, TP, BN
        {10, 1, 2, 11}, {0, 1, 2, 11}, {12, 1, 2, 11}, // WM, GN, IS
    };
    // clang-format on
    for (int32_t category = 0; category < 14; ++category)
        EXPECT_EQ(itemMenuActions(category), rows[category]) << category;
    // Categories without a row of their own get the row of SD instead of reading past the table.
    EXPECT_EQ(itemMenuActions(kCatCC), itemMenuActions(kCatSD));
    EXPECT_EQ(itemMenuActions(kCatNone), itemMenuActions(kCatSD));
}

// Opening takes two steps: the button leaves a request, and a later input step turns it into an
// open menu. The fade then has to finish before further buttons count.
TEST_F(ItemMenuTest, OpeningTheButtonRequestsAndTheNextStepOpensThenFadesIn) {
    fill(kCatHT, 3);
    // Set before the opening to show that the cursor is kept when the reset option is off and the
    // row still exists.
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
    // -1 means that no close is running.
    EXPECT_EQ(menu.closeCountdown, -1);
    idle(8);
    EXPECT_TRUE(menu.isSettled());
    EXPECT_EQ(menu.fade, 64u);
}

// A mini-map shown at the opening is hidden for the menu and shown again when it has closed;
// one not shown stays so. The sort needs more than one entry at the opening.
TEST_F(ItemMenuTest, OpeningHidesAShownMiniMapUntilTheCloseAndSortsOnlyMoreThanOneEntry) {
    // This single item stays in the bag for both passes, and the menu is not replaced between
    // them, so the second pass also shows that a closed menu opens again.
    fill(kCatHT, 1);
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        game.miniMapShown = shown;
        journal.clear();
        // Opened by hand, because openSettled clears the journal at its end and the miniMapHide
        // line would be lost.
        press(kTriangle);
        press(0);
        EXPECT_EQ(journal.with("game.miniMapHide").size(), shown ? 1u : 0u);
        idle(8);
        ASSERT_TRUE(menu.isSettled());
        EXPECT_EQ(menu.sortable, 0) << "one entry";
        EXPECT_EQ(menu.miniMapWasShown, shown ? 1 : 0);
        press(kTriangle);
        // The countdown starts at 8 and the Triangle press already takes one tick, so seven more
        // would do; nine leave a margin.
        idle(9);
        EXPECT_EQ(menu.open, 0);
        EXPECT_EQ(journal.with("game.miniMapShow").size(), shown ? 1u : 0u);
    }
    // fill adds to the bag, so this makes two entries. The flag is worked out at the opening,
    // hence the new opening before the check.
    fill(kCatHT, 1);
    openSettled();
    EXPECT_EQ(menu.sortable, 1) << "two entries";
}

// Row -1 is the status row above the items. Cursor 12 on list page 1 is a valid place among 15
// items, so the jump to -1 and page 0 comes from the option and not from clamping.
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
    // The input step runs alone here, so the check shows that this step leaves the request
    // standing during a talk.
    menu.handleInput(ctx, 0, 0, mc);
    EXPECT_EQ(menu.openRequest, 1) << "waits for the talk";
    mc.bytes[ItemMenuContext::kTalkA] = 0;
    mc.bytes[ItemMenuContext::kEventRuns] = 1;
    // The update runs alone here, with the talk over and the event running, so the dropping of the
    // request is its doing.
    menu.tick(ctx, mc, true, false);
    EXPECT_EQ(menu.openRequest, 0) << "dropped by the tick";
    EXPECT_EQ(menu.open, 0);
}

// A list page holds ten rows, so the last of 20 items is row 19 on page 1. Going down, the cursor
// runs 19, -1, 0; going up it runs 0, -1, 19.
TEST_F(ItemMenuTest, NavigationFullBagWrapsThroughTheStatusRowAndPagesFollow) {
    fill(kCatHT, 20);
    menu.cursor[0] = 19;
    menu.listPage[0] = 1;
    openSettled();
    press(kDown);
    EXPECT_EQ(menu.cursor[0], -1);
    // The status row belongs to no list page, so the page stays until the cursor reaches an item
    // again.
    EXPECT_EQ(menu.listPage[0], 1);
    // Cleared so that the sounds below belong to the one press that changes both cursor and page.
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

// Right goes to the first row of page 1, which is row 10, so it needs an eleventh item. With 15
// items a second Right stays on row 10, and Left on page 0 changes nothing.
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
        // The menu of the previous row is still open, and the Triangle in openSettled would close
        // it.
        menu = ItemMenu{};
        fill(kCatHT, r.items);
        // A new menu opens on the status row, so the cursor is put on the first item to give the
        // presses a known start.
        menu.cursor[0] = 0;
        openSettled();
        for (uint32_t p : r.presses) press(p);
        EXPECT_EQ(menu.listPage[0], r.page) << r.items << " items";
        EXPECT_EQ(menu.cursor[0], r.cursor) << r.items << " items";
    }
}

// Circle steps back one level at a time: first from the action menu to the list, then from the
// list to closing.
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
    // Starts from row 0 and continues from press to press: Up wraps to 3, Down wraps back to 0,
    // Down gives 1, Up gives 0.
    for (const auto& [button, row] : {std::pair{kUp, 3}, std::pair{kDown, 0}, std::pair{kDown, 1}, std::pair{kUp, 0}}) {
        press(button);
        EXPECT_EQ(menu.actionCursor, row) << "one row a press";
    }
    press(kTriangle);
    EXPECT_EQ(menu.closeCountdown, -1);
    press(kCircle);
    EXPECT_EQ(menu.actionMenuOpen, 0);
    EXPECT_EQ(menu.open, 1);
    journal.clear();
    press(kCircle);
    EXPECT_EQ(menu.closeCountdown, 7) << "8, then one tick";
    // The countdown goes from 7 to 0, and the menu counts as open until it gets there. The calls
    // checked below are each made once over the whole close.
    idle(7);
    EXPECT_EQ(menu.open, 0);
    EXPECT_EQ(menu.page, kItemMenuNoPage);
    EXPECT_THAT(journal.with("game.talkMemoryB"), ElementsAre("game.talkMemoryB()"));
    EXPECT_THAT(journal.with("game.setSoundMuteExempt"), ElementsAre("game.setSoundMuteExempt(0)"));
}

// The opening leaves the cursor at -1, where there is no item to act on, so Cross plays the
// refusal sound and opens nothing.
TEST_F(ItemMenuTest, ActionMenuStatusRowAndEmptyBagRefuseCross) {
    fill(kCatHT, 1);
    openSettled();
    ASSERT_EQ(menu.cursor[0], -1);
    press(kCross);
    EXPECT_EQ(menu.actionMenuOpen, 0);
    EXPECT_THAT(sounds(), ElementsAre("game.playSe(3)"));
}

TEST_F(ItemMenuTest, UsingFoodGoesThroughTheItemRulesAndLeavesTheMenuOpen) {
    // Sets the word at offset 116 of HT row 0 to 20 before the item is made.
    rows(kCatHT, 1, {{0, 116, 20}});
    known("HT00");
    player.vtValue = 10;
    menu.cursor[0] = 0;
    openSettled();
    // The first Cross opens the action menu at row 0, the second carries that action out. For HT,
    // row 0 is the food action.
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

// Using an item from list page 1 goes back to page 0 once fewer than 11 items are left.
TEST_F(ItemMenuTest, UsingFromTheSecondListPageReturnsToTheFirstBelowElevenItems) {
    rows(kCatHT, 1, {{0, 116, 20}});
    for (int i = 0; i < 12; ++i) known("HT00");
    // Only the cursor is set; the opening works out list page 1 from row 10 by itself.
    menu.cursor[0] = 10;
    openSettled();
    ASSERT_EQ(menu.listPage[0], 1);
    press(kCross);
    press(kCross);
    EXPECT_EQ(bag.count, 11);
    EXPECT_EQ(menu.listPage[0], 1) << "11 items left";
    // Put back on row 10, now the last of 11 items, so the second use again starts from page 1 and
    // empties it.
    menu.cursor[0] = 10;
    press(kCross);
    press(kCross);
    EXPECT_EQ(bag.count, 10);
    EXPECT_EQ(menu.listPage[0], 0) << "10 items left";
}

// The seal is the only item in the bag, so nothing can take it. The menu then never enters target
// selection.
TEST_F(ItemMenuTest, ApplyingASealWithoutTargetRefusesTwiceAndStaysInTheList) {
    rows(kCatST, 1);
    known("ST00");
    menu.cursor[0] = 0;
    openSettled();
    press(kCross);
    // Drops the sounds of opening the action menu, leaving those of the refused action.
    journal.clear();
    press(kCross);
    EXPECT_EQ(menu.mode, kItemMenuList);
    EXPECT_THAT(messages(), ElementsAre("game.messageWithText(722)"));
    EXPECT_THAT(sounds(), ElementsAre("game.playSe(3)", "game.playSe(3)", "game.playSe(5)"));
}

TEST_F(ItemMenuTest, StorageEmptySlotRefusesAndTheGreetingComesAtTick26) {
    menu.storageOpenRequest = 1;
    int32_t windowActive = 0;
    // The storage page has its own way in: a request field and this call, which also reports the
    // window through its last argument. The cursor starts on slot 0, not on a status row.
    menu.openStorageIfRequested(ctx, mc, false, false, windowActive);
    EXPECT_EQ(windowActive, 1);
    EXPECT_EQ(menu.page, kItemMenuStorage);
    EXPECT_EQ(menu.cursor[1], 0);
    idle(9);
    journal.clear();
    press(kCross);
    EXPECT_THAT(sounds(), ElementsAre("game.playSe(3)"));
    // Nine idle ticks, the Cross press and these 16 make 26 ticks since the opening. The refusal
    // in between does not hold the greeting back.
    idle(16);
    EXPECT_THAT(journal.with("game.playVoice"), ElementsAre("game.playVoice(1275)"));
    EXPECT_THAT(messages(), ElementsAre("game.messageWithText(658)", "game.messageWithText(694)"));
}

// The storage cursor has no status row: Up at the first slot wraps to the last and Down at the last to the
// first; from -1, Up takes the last slot and Down the first. The list page follows.
TEST_F(ItemMenuTest, StorageCursorWrapsAtBothEnds) {
    game.flags.insert(734);  // 35 slots: four list pages
    menu.storageOpenRequest = 1;
    int32_t windowActive = 0;
    menu.openStorageIfRequested(ctx, mc, false, false, windowActive);
    idle(9);
    ASSERT_EQ(menu.cursor[1], 0);
    struct Step {
        int32_t from;
        uint32_t press;
        int32_t cursor, listPage;
    };
    // 35 slots are numbered 0 to 34, and 34 lies on page 3 with ten to a page. The step from 1 to
    // 0 is the plain move without a wrap.
    const Step steps[] = {{0, kUp, 34, 3}, {34, kDown, 0, 0}, {1, kUp, 0, 0}, {-1, kUp, 34, 3}, {-1, kDown, 0, 0}};
    for (const Step& s : steps) {
        // The list page is left as the previous step had it, so the press has to work it out from
        // the new cursor. From -1, for example, page 0 must become 3.
        menu.cursor[1] = s.from;
        press(s.press);
        EXPECT_EQ(menu.cursor[1], s.cursor) << "from " << s.from;
        EXPECT_EQ(menu.listPage[1], s.listPage) << "from " << s.from;
    }
}

TEST_F(ItemMenuTest, StorageTakingOutMovesTheItemToTheBag) {
    rows(kCatHT, 1);
    ItemInstance* item = make("HT00");
    // Identified by hand, since the item goes straight to the storage without passing through
    // known; otherwise identification lines could join the messages.
    item->state |= item_state::kIdentified;
    ASSERT_TRUE(storage.deposit(ctx, item, true));
    menu.storageOpenRequest = 1;
    int32_t windowActive = 0;
    menu.openStorageIfRequested(ctx, mc, false, false, windowActive);
    idle(9);
    journal.clear();
    // On the storage page one Cross takes the item out, with no action menu between. This is tick
    // 10, before the greeting is due, so the voice line belongs to the taking out.
    press(kCross);
    EXPECT_EQ(bag.count, 1);
    EXPECT_EQ(storage.at(0), nullptr);
    EXPECT_THAT(journal.with("game.playVoice"), ElementsAre("game.playVoice(1277)"));
    EXPECT_THAT(sounds(), ElementsAre("game.playSe(1)"));
    EXPECT_THAT(messages(), ElementsAre("game.messageWithText(664)", "game.messageWithText(584, HT00)",
                                        "game.messageWithText(672)"));
}

// With 20 items in the bag the storage greets with the full bag's lines and refuses to give out.
TEST_F(ItemMenuTest, StorageWithAFullBagGreetsAndRefusesWithTheFullBagLines) {
    rows(kCatHT, 1);
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(bag.add(ctx, make("HT00")));
    ItemInstance* item = make("HT00");
    ASSERT_TRUE(storage.deposit(ctx, item, true));
    menu.storageOpenRequest = 1;
    int32_t windowActive = 0;
    menu.openStorageIfRequested(ctx, mc, false, false, windowActive);
    // Stops one tick short of the greeting, so that after the clear the next tick alone accounts
    // for the lines below.
    idle(25);
    journal.clear();
    idle(1);
    EXPECT_THAT(journal.with("game.playVoice"), ElementsAre("game.playVoice(1276)"));
    EXPECT_THAT(messages(), ElementsAre("game.messageWithText(655)", "game.messageWithText(668)"));
    // The refusal uses the same voice and messages as the greeting, so without this clear the two
    // could not be told apart.
    journal.clear();
    press(kCross);
    EXPECT_EQ(storage.at(0), item);
    EXPECT_EQ(bag.count, 20);
    EXPECT_THAT(journal.with("game.playVoice"), ElementsAre("game.playVoice(1276)"));
    EXPECT_THAT(messages(), ElementsAre("game.messageWithText(655)", "game.messageWithText(668)"));
    EXPECT_THAT(sounds(), ElementsAre("game.playSe(3)"));
}

}  // namespace

namespace {

// Sound 87 goes with equipping, 88 with removing and 89 with a refused removal. A refusal leaves
// the action menu open, so sound 5 is missing there, yet the action is still recorded as the last
// one.
TEST_F(ItemMenuTest, EquipAndRemoveTellWhyARemovalIsRefused) {
    struct Row {
        const char* name;
        bool equipped;
        uint32_t seal;
        uint32_t state;
        std::vector<std::string> messages, sounds;
        int actionMenuOpen;
    };
    // clang-format off
    const Row cases[] = {
        {"equip",  false, 0,                 0,                    {},                              {"game.playSe(87)", "game.playSe(5)"}, 0},
        {"remove", true,  0,                 0,                    {},                              {"game.playSe(88)", "game.playSe(5)"}, 0},
        {"sealed", true,  itemCode("ST10"),  0,                    {"game.messageWithText(737)"},   {"game.playSe(89)"},                   1},
        {"locked", true,  0,                 item_state::kLocked,  {"game.messageWithText(693)"},   {"game.playSe(89)"},                   1},
    };
    // clang-format on
    rows(kCatSD, 1);
    for (const Row& r : cases) {
        bag.clear(ctx);
        menu = ItemMenu{};
        ItemInstance* sword = known("SD00");
        if (r.equipped) {
            ASSERT_TRUE(bag.setEquipped(ctx, 0, true));
        }
        // Seal and lock go on after the item is equipped, so they bear on the removal and not on
        // the set-up.
        sword->sealCode = r.seal;
        sword->state |= r.state;
        menu.cursor[0] = 0;
        openSettled();
        press(kCross);
        journal.clear();
        press(kCross);
        EXPECT_EQ(messages(), r.messages) << r.name;
        EXPECT_EQ(sounds(), r.sounds) << r.name;
        EXPECT_EQ(menu.actionMenuOpen, r.actionMenuOpen) << r.name;
        EXPECT_EQ(menu.lastAction, kActionEquip) << r.name;
        // Both are taken off again, so the clearing of the bag in the next row meets a plain item.
        sword->sealCode = 0;
        sword->state &= ~item_state::kLocked;
    }
}

TEST_F(ItemMenuTest, TargetSelectionPagesWithTheTargetAndCircleRestoresTheSavedPage) {
    // A seal for equipment only (word 116 bit 2): the swords at rows 0 and 12 take it, the status row does not.
    rows(kCatST, 1, {{0, 116, 4}});
    rows(kCatSD, 1);
    rows(kCatHT, 1);
    // The order of these additions fixes the rows: a sword at 0, food at 1 to 11, a sword at 12
    // and the seal at 13. The checks below rely on these numbers.
    known("SD00");
    for (int i = 0; i < 11; ++i) known("HT00");
    known("SD00");
    known("ST00");
    ASSERT_EQ(bag.count, 14);
    menu.cursor[0] = 13;
    menu.listPage[0] = 1;
    openSettled();
    press(kCross);
    journal.clear();
    press(kCross);  // apply the seal
    ASSERT_EQ(menu.mode, kItemMenuTarget);
    // The seal stands on row 13, so page 1 is kept aside while the list page is lent to the target
    // cursor.
    EXPECT_EQ(menu.savedBagListPage, 1);
    EXPECT_EQ(menu.targetCursor, 0);
    EXPECT_EQ(menu.listPage[0], 0) << "the list page follows the target";
    EXPECT_THAT(messages(), ElementsAre("game.messageWithText(688)"));
    // Down looks for the next row that takes the seal: 1 to 11 are food, so it lands on 12, on
    // page 1. The next one passes the seal at 13 and wraps to 0.
    press(kDown);
    EXPECT_EQ(menu.targetCursor, 12);
    EXPECT_EQ(menu.listPage[0], 1);
    press(kDown);
    EXPECT_EQ(menu.targetCursor, 0) << "the status row and the other rows are passed over";
    EXPECT_EQ(menu.listPage[0], 0);
    journal.clear();
    // Cancelling uses nothing up: the list cursor is still on the seal, and the saved page brings
    // that row back into view.
    press(kCircle);
    EXPECT_EQ(menu.mode, kItemMenuList);
    EXPECT_EQ(menu.listPage[0], 1);
    EXPECT_EQ(menu.cursor[0], 13);
    EXPECT_THAT(sounds(), ElementsAre("game.playSe(2)"));
    EXPECT_EQ(menu.targetCursor, -1);
}

TEST_F(ItemMenuTest, UsingOnATargetWithElevenItemsLeftRestoresTheSavedPage) {
    // The seal is used up: 12 items leave 11, so the saved page 1 comes back; 11 leave 10, and page 0 shows.
    rows(kCatST, 1, {{0, 116, 4}});
    rows(kCatSD, 1);
    rows(kCatHT, 1);
    for (const int foods : {10, 9}) {
        SCOPED_TRACE(foods);
        bag.clear(ctx);
        menu = ItemMenu{};
        known("SD00");
        for (int i = 0; i < foods; ++i) known("HT00");
        known("ST00");
        // The sword is row 0 and the food follows, so the seal is row 11 with ten foods and row 10
        // with nine. Both are on page 1.
        menu.cursor[0] = foods + 1;
        menu.listPage[0] = 1;
        openSettled();
        ASSERT_EQ(menu.listPage[0], 1);
        press(kCross);
        press(kCross);  // apply the seal
        ASSERT_EQ(menu.mode, kItemMenuTarget);
        ASSERT_EQ(menu.targetCursor, 0);
        press(kCross);  // on the sword
        EXPECT_EQ(menu.mode, kItemMenuList);
        EXPECT_EQ(bag.count, foods + 1);
        // Page 1 starts at row 10, which exists with 11 items but not with 10. Restoring the saved
        // page in the second case would show an empty page.
        EXPECT_EQ(menu.listPage[0], foods == 10 ? 1 : 0);
    }
}

// Square sorts the page shown: the bag on the bag page, the storage on the storage page (sound 1).
TEST_F(ItemMenuTest, SquareSortsThePageShown) {
    constexpr uint32_t kSquare = 0x80;
    rows(kCatSD, 1);
    rows(kCatHT, 1);
    for (const int32_t shown : {kItemMenuBag, kItemMenuStorage}) {
        SCOPED_TRACE(shown);
        bag.clear(ctx);
        storage.clear(ctx);
        menu = ItemMenu{};
        // Bag and storage both get HT before SD, the reverse of the sorted order, so a sort shows
        // as SD coming first and the page not sorted keeps HT first.
        known("HT00");
        known("SD00");
        for (const char* code : {"HT00", "SD00"}) {
            // make takes a reference to a five-character array, which the pointer from the loop
            // cannot bind to, so the literal is chosen again.
            ItemInstance* stored = make(code[0] == 'H' ? "HT00" : "SD00");
            stored->state |= item_state::kIdentified;
            ASSERT_TRUE(storage.deposit(ctx, stored, true));
        }
        if (shown == kItemMenuBag) {
            menu.cursor[0] = 0;
            openSettled();
        } else {
            menu.storageOpenRequest = 1;
            int32_t windowActive = 0;
            menu.openStorageIfRequested(ctx, mc, false, false, windowActive);
            idle(9);
            ASSERT_TRUE(menu.isSettled());
            // openSettled clears the journal for the bag case; the storage is opened by hand and
            // needs its own clear.
            journal.clear();
        }
        ASSERT_EQ(menu.sortable, 1);
        press(kSquare);
        const bool bagSorted = shown == kItemMenuBag;
        EXPECT_EQ(bag.at(0)->code, itemCode(bagSorted ? "SD00" : "HT00"));
        EXPECT_EQ(storage.at(0)->code, itemCode(bagSorted ? "HT00" : "SD00"));
        EXPECT_THAT(sounds(), ElementsAre("game.playSe(1)"));
    }
}

// Handing an item over keeps the target's tag and the item for the talks, and closes the menu.
TEST_F(ItemMenuTest, HandingOverKeepsTheTargetsTagAndTheItem) {
    rows(kCatSD, 1);
    ItemInstance* sword = known("SD00");
    zimbrel::test::FakeCharacter npc{journal, "npc"};
    // The character stands in as the nearest one and supplies the tag that the menu has to keep.
    npc.kindValue = 1;
    npc.tagValue = itemCode("C05A");
    game.nearest = &npc;
    menu.cursor[0] = 0;
    openSettled();
    press(kCross);
    // Set directly in place of three Down presses. Row 3 of the SD actions is 11.
    menu.actionCursor = 3;  // hand over
    press(kCross);
    EXPECT_EQ(menu.lastAction, kActionHandOver);
    EXPECT_EQ(menu.handOverTag, itemCode("C05A"));
    EXPECT_EQ(menu.handOverItem, sword);
    EXPECT_EQ(menu.pendingAction.kind, PendingItemAction::HandOver);
    // The hand-over itself starts the close: 8, less the tick of this press.
    EXPECT_EQ(menu.closeCountdown, 7);
    // npc is local to this test while game belongs to the fixture, so the pointer must not outlive
    // it.
    game.nearest = nullptr;
}

}  // namespace

namespace {

// Copies the text up to its first zero byte. The boxes are one shared instance, so a box keeps its
// text from row to row until the menu writes it again.
std::string box(int index) { return TextBoxes::instance().boxes[size_t(index)].text.data(); }

TEST_F(ItemMenuTest, DescriptionShowsTheStatusRowTheItemAndTheSeenLine) {
    const std::string spaces = [] {
        std::string s;
        for (int i = 0; i < 12; ++i) s += "\x81\x40";
        return s;
    }();
    // The five names at 431 to 435 go with the low five status bits, so 0x1F shows them all in
    // that order, with the line break after the fourth.
    game.texts = {{455, "Status"}, {431, "Poison"}, {432, "Sleep"}, {433, "Slow"},
                  {434, "Blind"},  {435, "Mute"},   {438, "??"},    {584, "<%s>"}};
    // The expected texts split their literals after a hex escape because the escape takes every
    // hex digit that follows: without the split, 7C and the digit 1 would be read as one number.
    struct Row {
        const char* name;
        int32_t counter;
        uint32_t status;
        bool identified, seen;
        int cursor;
        std::string box1, box2;
    };
    // clang-format off
    const Row cases[] = {
        {"counter 0 shows a minus one", 0,   0,    true,  false, -1, "Status" + spaces + "\x81\x7C" "1\n", ""},
        {"counter limited to 99",      150,  0,    true,  false, -1, "Status" + spaces + "\x81\x7B" "99\n", ""},
        {"a new line after four",      5,    0x1F, true,  false, -1,
         "Status" + spaces + "\x81\x7B" "5\nPoisonSleepSlowBlind\nMute", ""},
        {"unidentified (its shown name)", 0, 0,    false, true,  0,  "\n??\n", ""},
        {"identified and seen",        0,    0,    true,  true,  0,  "An item\n", "<An item>"},
    };
    // clang-format on
    rows(kCatHT, 1);
    for (const Row& r : cases) {
        bag.clear(ctx);
        menu = ItemMenu{};
        // give is used in place of known, as each row decides for itself whether the item is
        // identified.
        ItemInstance* item = give("HT00");
        if (r.identified) item->state |= item_state::kIdentified;
        game.seen.clear();
        if (r.seen) game.seen.insert(item->code);
        game.counters[1] = r.counter;
        player.status = r.status;
        menu.cursor[0] = r.cursor;
        openSettled();
        // Only an unidentified item under the cursor has its shown name put in front. The name is
        // asked for and not written out, and text 438 then stands in for the description.
        const std::string shownName = r.identified || r.cursor < 0 ? "" : itemDisplayName(ctx, *item);
        EXPECT_EQ(box(1), shownName + r.box1) << r.name;
        EXPECT_EQ(box(2), r.box2) << r.name;
        const auto& shown = TextBoxes::instance().boxes[1];
        EXPECT_EQ((std::array{shown.x, shown.y, shown.width, shown.height}), (std::array{24.0f, 369.0f, 480.0f, 40.0f}))
            << r.name;
    }
}

}  // namespace

namespace {

// The gun's charge goes into its text; the disguised "WM22" names the item hidden in it and its linked item.
TEST_F(ItemMenuTest, DescriptionOfTheGunAndTheDisguisedItemByLanguage) {
    // The description has two digits 5. Charge 7 replaces the first and leaves the 50 alone;
    // charge 12 puts in just its 1.
    table(kCatGN, 1, [](int, zimbrel::test::PrmItemRecordDesc& row) { row.description = "Charge 5 of 50"; });
    // 23 rows, 0 to 22, so that WM22 itself exists. Rows 3 and 4 get the names whose first and
    // last two characters the languages cut differently.
    table(kCatWM, 23, [](int n, zimbrel::test::PrmItemRecordDesc& row) {
        row.description = "Mask";
        if (n == 3) row.name = "A Fire]]";
        if (n == 4) row.name = "A Ice]]";
    });
    game.texts = {{439, "(hidden)"}};
    // English keeps the first name whole and drops the first two characters of the second, giving
    // "A Fire]]/Ice]]" and a space before text 439. Japanese drops the last two characters of each
    // and joins them with nothing between.
    struct Row {
        const char* name;
        bool gun;
        int32_t counter;  // the gun's charge
        bool link;        // the disguised item has a linked item
        int32_t language;
        std::string box1;
    };
    // clang-format off
    const Row cases[] = {
        {"gun: the first 5 takes the charge",    true,  7,  false, 0, "Charge 7 of 50\n"},
        {"gun: only the charge's first digit",   true,  12, false, 0, "Charge 1 of 50\n"},
        {"English: joined with a slash",         false, 0,  true,  0, "Mask\nA Fire]]/Ice]] (hidden)"},
        {"English: one name unchanged",          false, 0,  false, 0, "Mask\nA Fire]] (hidden)"},
        {"Japanese: both lose their last two",   false, 0,  true,  1, "Mask\nA FireA Ice(hidden)"},
        {"Japanese: one name less its last two", false, 0,  false, 1, "Mask\nA Fire(hidden)"},
        {"other languages show nothing",         false, 0,  true,  2, ""},
    };
    // clang-format on
    for (const Row& r : cases) {
        bag.clear(ctx);
        menu = ItemMenu{};
        game.lang = r.language;
        if (r.gun) {
            known("GN00")->counter = r.counter;
        } else {
            ItemInstance* mask = known("WM22");
            mask->hiddenCode = itemCode("WM03");
            // The linked item is made but not put in the bag, so the disguised item stays on row 0
            // as the only entry.
            mask->linkB = r.link ? make("WM04") : nullptr;
        }
        menu.cursor[0] = 0;
        openSettled();
        // The last row needs an empty text although the row before it left one in the shared box.
        EXPECT_EQ(box(1), r.box1) << r.name;
    }
}

}  // namespace
