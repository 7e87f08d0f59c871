// The item menu under the mouse: the click regions published after each
// update, the cursors the pointer moves before the input step, clicks going
// through the menu pointer as buttons, and the facade that runs them.
#include "game/hud/item_menu_pointer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../items/item_menu_rig.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/floor/floor_info.h"
#include "game/hud/game_ui.h"
#include "game/hud/items_scene.h"
#include "game/items/items.h"
#include "game/player/player_control.h"
#include "game/shell/scene.h"
#include "game/shell/scene_manager.h"
#include "game/ui2d/menu_pointer.h"
#include "game/ui2d/text_boxes.h"

namespace {

using namespace zimbrel::game;
using testing::ElementsAre;
using testing::IsEmpty;
using zimbrel::kPadCross;
using zimbrel::kPadLeft;
using zimbrel::kPadRight;

struct Region {
    int32_t index;
    float x0, y0, x1, y1;
    uint32_t padBits;
    bool operator==(const Region&) const = default;
};

void PrintTo(const Region& r, std::ostream* out) {
    *out << r.index << " (" << r.x0 << ", " << r.y0 << ")-(" << r.x1 << ", " << r.y1 << ") bits " << r.padBits;
}

class ItemMenuPointerTest : public zimbrel::test::ItemMenuRig {
protected:
    void SetUp() override {
        ItemMenuRig::SetUp();
        game.texts = {{455, "Status"}};
        ui::menuPointerInput(true, 0, 0, false, false, false, 0);  // the pointer's first place is no move
    }
    // The regions the tick hook publishes now.
    std::vector<Region> regions() {
        ui::MenuPointer& p = ui::menuPointer();
        p.regionCount = 0;
        itemMenuPointerRegions(menu, ctx, mc);
        std::vector<Region> out;
        for (int i = 0; i < p.regionCount; ++i) {
            const ui::MenuRegion& r = p.regions[size_t(i)];
            EXPECT_EQ(r.owner, &menu);
            EXPECT_EQ(r.layer, 0);
            out.push_back({r.index, r.x0, r.y0, r.x1, r.y1, r.padBits});
        }
        return out;
    }
    std::vector<int32_t> indexes() {
        std::vector<int32_t> out;
        for (const Region& r : regions()) out.push_back(r.index);
        return out;
    }
    // One tick as the program runs it: the pad hook's hit test over the regions
    // of the last update, the input hook, the input step, the update, the tick hook.
    uint32_t pointerTick(float x, float y, bool click = false, bool moved = true) {
        ui::menuPointerInput(true, x, y, moved, click, false, 0);
        const uint32_t bits = ui::menuPointerNextEvent();
        itemMenuPointerHover(menu, ctx, mc);
        menu.handleInput(ctx, bits, bits & (zimbrel::kPadUp | zimbrel::kPadDown), mc);
        menu.tick(ctx, mc, true, false);
        itemMenuPointerRegions(menu, ctx, mc);
        return bits;
    }
    // A click and the tick after it, in which the resting pointer hands out nothing.
    void click(float x, float y) {
        pointerTick(x, y, true);
        pointerTick(x, y, false, false);
    }
    // Closes the menu and opens the storage page (a storage of five slots), faded in.
    void reopenOnTheStorage() {
        menu.storageOpenRequest = 1;
        menu.beginClose(ctx);
        idle(8);
        int32_t windowActive = 0;
        menu.openStorageIfRequested(ctx, mc, false, false, windowActive);
        idle(8);
    }
    void openWithRegions() {
        openSettled();
        itemMenuPointerRegions(menu, ctx, mc);
    }
    // A bag of a sword, two food items, a second sword and a seal for equipment: the seal at row 4
    // can go on rows 0 and 3.
    void sealBag() {
        rows(kCatST, 1, {{0, 116, 4}});
        rows(kCatSD, 1);
        rows(kCatHT, 1);
        known("SD00");
        known("HT00");
        known("HT00");
        known("SD00");
        known("ST00");
        menu.cursor[0] = 4;
    }
    std::string description() const { return TextBoxes::instance().boxes[1].text.data(); }
};

// The centre of list row k of the shown page, of the status row, of action row i.
constexpr float kRowX = 370;
float rowY(int k) { return 111.0f + 20.0f * float(k); }
constexpr float kStatusY = 323;
float actionY(int i) { return 143.0f + 20.0f * float(i); }

TEST_F(ItemMenuPointerTest, RegionsOfTheListPageTheStatusRowArrowsAndTabs) {
    fill(kCatHT, 15);
    menu.cursor[0] = 0;
    openSettled();
    const std::vector<Region> first = regions();
    ASSERT_EQ(first.size(), 13u);
    EXPECT_EQ(first[0], (Region{0, 262, 101, 482, 121, kPadCross}));
    EXPECT_EQ(first[9], (Region{9, 262, 281, 482, 301, kPadCross}));
    EXPECT_EQ(first[10], (Region{512, 262, 313, 482, 333, kPadCross}));
    EXPECT_EQ(first[11], (Region{1025, 387, 73, 405, 91, kPadRight})) << "no left arrow on the first page";
    EXPECT_EQ(first[12], (Region{769, 442, 79, 453, 92, kPadRight})) << "the other tab only, widened";

    press(kPadRight);
    const std::vector<Region> second = regions();
    EXPECT_THAT(indexes(), ElementsAre(10, 11, 12, 13, 14, 512, 1024, 768));
    EXPECT_EQ(second[0], (Region{10, 262, 101, 482, 121, kPadCross})) << "rows are placed on the shown page";
    EXPECT_EQ(second[6], (Region{1024, 308, 73, 326, 91, kPadLeft}));
    EXPECT_EQ(second[7], (Region{768, 431, 79, 442, 92, kPadLeft}));
}

TEST_F(ItemMenuPointerTest, RegionsOfTheActionMenuTargetSelectionAndTheStorage) {
    sealBag();
    openSettled();
    press(kPadCross);
    ASSERT_EQ(menu.actionMenuOpen, 1);
    const std::vector<Region> actions = regions();
    EXPECT_THAT(indexes(), ElementsAre(256, 257, 258, 259)) << "no list rows under the action menu";
    EXPECT_EQ(actions[0], (Region{256, 276, 133, 389, 153, kPadCross}));
    EXPECT_EQ(actions[3], (Region{259, 276, 193, 389, 213, kPadCross}));

    press(kPadCross);  // apply the seal
    ASSERT_EQ(menu.mode, kItemMenuTarget);
    EXPECT_THAT(indexes(), ElementsAre(0, 3)) << "valid targets only, the status row is none";

    press(zimbrel::kPadCircle);
    reopenOnTheStorage();
    ASSERT_TRUE(menu.isSettled());
    EXPECT_THAT(indexes(), ElementsAre(0, 1, 2, 3, 4)) << "every slot of a storage of five, no status row";
}

// Fading in, closing, under a menu page, outside the game scene or with a
// dead player the menu publishes nothing and the pointer moves nothing.
TEST_F(ItemMenuPointerTest, NothingWhileNotSettledOrAMenuPageIsOpen) {
    struct Row {
        const char* name;
        void (*setup)(ItemMenuPointerTest&);
    };
    // clang-format off
    const Row cases[] = {
        {"closed",         [](ItemMenuPointerTest& t) { t.menu.beginClose(t.ctx); t.idle(8); }},
        {"fading in",      [](ItemMenuPointerTest& t) { t.menu.fade = 56; }},
        {"closing",        [](ItemMenuPointerTest& t) { t.menu.beginClose(t.ctx); }},
        {"menu page",      [](ItemMenuPointerTest& t) { t.mc.bytes[ItemMenuContext::kMenuPage] = 1; }},
        {"not the game",   [](ItemMenuPointerTest& t) { t.mc.bytes[ItemMenuContext::kGameScene] = 0; }},
        {"player is dead", [](ItemMenuPointerTest& t) { t.player.hpValue = 0; }},
    };
    // clang-format on
    fill(kCatHT, 3);
    menu.cursor[0] = 0;
    openWithRegions();
    for (const Row& c : cases) {
        SCOPED_TRACE(c.name);
        c.setup(*this);
        journal.clear();
        const int32_t before = menu.cursor[0];
        EXPECT_THAT(regions(), IsEmpty());
        ui::menuPointer().regionCount = 0;
        ui::menuPointerAddRowRegion(&menu, 2, 262, 482, 142, 20, kPadCross, 0);  // as if left from before
        ui::menuPointerInput(true, kRowX, rowY(2), true, false, false, 0);
        ui::menuPointerNextEvent();
        ASSERT_EQ(ui::menuPointerHoverIndex(&menu), 2);
        itemMenuPointerHover(menu, ctx, mc);
        EXPECT_EQ(menu.cursor[0], before);
        EXPECT_THAT(sounds(), IsEmpty());
        // Back to the settled menu for the next case.
        menu.reset();
        mc.bytes[ItemMenuContext::kMenuPage] = 0;
        mc.bytes[ItemMenuContext::kGameScene] = 1;
        player.hpValue = 10;
        openSettled();
    }
}

TEST_F(ItemMenuPointerTest, HoverMovesTheCursorWithSoundSixAndTheDescription) {
    fill(kCatHT, 15);
    openWithRegions();
    ASSERT_EQ(menu.cursor[0], -1);
    ASSERT_EQ(description().rfind("Status", 0), 0u);
    pointerTick(kRowX, rowY(3));
    EXPECT_EQ(menu.cursor[0], 3);
    EXPECT_THAT(sounds(), ElementsAre("game.playSe(6)"));
    EXPECT_NE(description().rfind("Status", 0), 0u) << "the row's description replaced the status row's";
    journal.clear();
    pointerTick(kRowX + 40, rowY(3) + 5);
    EXPECT_THAT(sounds(), IsEmpty()) << "moving within the row";
    pointerTick(kRowX, rowY(6), false, false);  // a resting pointer moves nothing
    EXPECT_EQ(menu.cursor[0], 3);
    pointerTick(396, 82);  // the right arrow only clicks
    EXPECT_EQ(menu.cursor[0], 3);
    EXPECT_THAT(sounds(), IsEmpty());
    pointerTick(kRowX, kStatusY);
    EXPECT_EQ(menu.cursor[0], -1);
    EXPECT_THAT(sounds(), ElementsAre("game.playSe(6)"));
    EXPECT_EQ(description().rfind("Status", 0), 0u);
    EXPECT_EQ(menu.listPage[0], 0);
}

// A region of the last tick may name a row the list no longer has: it moves nothing.
TEST_F(ItemMenuPointerTest, HoverOnARowPastTheListsEndMovesNothing) {
    fill(kCatHT, 3);
    openWithRegions();
    ASSERT_EQ(menu.entryCount(ctx), 3);
    ui::MenuPointer& p = ui::menuPointer();
    for (int32_t index : {3, 2}) {
        p.hoveredPage = &menu;
        p.hoverIndex = index;
        p.hoverValid = 1;
        itemMenuPointerHover(menu, ctx, mc);
    }
    EXPECT_EQ(menu.cursor[0], 2);
    EXPECT_THAT(sounds(), ElementsAre("game.playSe(6)"));
}

TEST_F(ItemMenuPointerTest, HoverMovesTheActionCursorTheTargetAndTheStorageCursor) {
    sealBag();
    openWithRegions();
    click(kRowX, rowY(4));
    ASSERT_EQ(menu.actionMenuOpen, 1);
    journal.clear();
    pointerTick(330, actionY(2));
    EXPECT_EQ(menu.actionCursor, 2);
    EXPECT_THAT(sounds(), ElementsAre("game.playSe(6)"));
    pointerTick(330, actionY(0));
    ASSERT_EQ(menu.actionCursor, 0);
    click(330, actionY(0));  // apply the seal
    ASSERT_EQ(menu.mode, kItemMenuTarget);
    ASSERT_EQ(menu.targetCursor, 0);
    journal.clear();
    pointerTick(kRowX, rowY(3));
    EXPECT_EQ(menu.targetCursor, 3);
    EXPECT_EQ(menu.cursor[0], 4) << "the item being applied stays selected";
    EXPECT_THAT(sounds(), ElementsAre("game.playSe(6)"));
    pointerTick(kRowX, rowY(1));  // no region: not a valid target
    EXPECT_EQ(menu.targetCursor, 3);

    press(zimbrel::kPadCircle);
    reopenOnTheStorage();
    itemMenuPointerRegions(menu, ctx, mc);
    journal.clear();
    pointerTick(kRowX, rowY(2));
    EXPECT_EQ(menu.cursor[1], 2);
    EXPECT_EQ(menu.cursor[0], 4);
    EXPECT_THAT(sounds(), ElementsAre("game.playSe(6)"));
    // The storage has no status row: a region of the list page's status row moves nothing.
    ui::MenuPointer& p = ui::menuPointer();
    p.hoveredPage = &menu;
    p.hoverIndex = kItemMenuStatusRegion;
    p.hoverValid = 1;
    itemMenuPointerHover(menu, ctx, mc);
    EXPECT_EQ(menu.cursor[1], 2);
}

// A click is handed out as the region's pad bits, after the hover step put the
// cursor on the clicked entry: a row opens its action menu, an arrow or a tab
// turns the list page.
TEST_F(ItemMenuPointerTest, ClicksPressTheRegionsButtons) {
    fill(kCatHT, 15);
    openWithRegions();
    click(396, 82);
    EXPECT_EQ(menu.listPage[0], 1);
    EXPECT_EQ(menu.cursor[0], 10);
    click(436, 85);  // the tab of the first page
    EXPECT_EQ(menu.listPage[0], 0);
    EXPECT_EQ(menu.cursor[0], 0);
    journal.clear();
    EXPECT_EQ(pointerTick(kRowX, rowY(1), true), kPadCross);
    EXPECT_EQ(menu.cursor[0], 1);
    EXPECT_EQ(menu.actionMenuOpen, 1);
    EXPECT_THAT(sounds(), ElementsAre("game.playSe(6)", "game.playSe(4)"));
}

// The facade runs the input hook right before the menu's input step and the
// tick hook right after its update; only the tick's context carries the
// player's control lock.
// The facade runs the pointer layer around the session's menu: once the menu
// has settled, each tick publishes its regions.
TEST(ItemMenuFacade, TheTickPublishesTheSettledMenusRegions) {
    gameSessionReset();
    SceneManager::instance().currentId = sceneIdPack("Game....");
    floorInfo().forcedOn = 1;
    PlayerControl control;
    control.flags = PlayerControl::kLocked;
    setPlayerControl(&control);
    ui::MenuPointer& pointer = ui::menuPointer();

    itemMenuInput(zimbrel::kPadTriangle, 0);
    pointer.regionCount = 0;
    gameUiTick();
    EXPECT_EQ(pointer.regionCount, 0) << "a closed menu publishes nothing";
    for (int i = 0; i < 30 && !itemsMenu().isSettled(); ++i) {
        itemMenuInput(0, 0);
        pointer.regionCount = 0;
        gameUiTick();
    }
    ASSERT_TRUE(itemsMenu().isSettled());
    EXPECT_GT(pointer.regionCount, 0);
    EXPECT_EQ(pointer.regions[0].owner, &itemsMenu());
    setPlayerControl(nullptr);
    gameSessionReset();
}

}  // namespace
