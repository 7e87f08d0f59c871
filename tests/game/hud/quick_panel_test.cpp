/*
 * Ticks the quick item panel against an item bench's bag and checks the layout kind, slots, slide
 * and text that come out. Each test puts items in the bag and calls the fixture's tick, which
 * updates the panel and then draws it into a recorder. The panel keeps its selection, slide and
 * hide countdown from tick to tick, so loops that start over reset it with quickItemPanelDefaults
 * first. Digits and the item name appear only once the slide is full, hence the ten ticks of
 * tickUntilIn.
 */
#include "game/hud/quick_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../items/item_rules_support.h"
#include "game/items/item_codes.h"
#include "hud_test_support.h"

namespace {

using namespace zimbrel::game;
using zimbrel::game::test::RecordingSprite2D;
using zimbrel::test::PrmItemRecordDesc;

// The two ones are the game scene and the floor's HUD; the panel hides if either drops to 0.
// Raised to 1, the others hide it or leave it alone.
HudContext visible() {
    HudContext c;
    c.bytes = {1, 1, 0, 0, 0, 0, 0, 0, 0};
    return c;
}

class QuickPanelTest : public zimbrel::test::ItemRulesBench {
protected:
    void SetUp() override {
        ItemRulesBench::SetUp();
        zimbrel::game::test::loadHudArt(memory);
        table(kCatSD, 5, [](int, PrmItemRecordDesc& row) { row.tail = {10, 0, 0, 0, 0, 1}; });
        table(kCatCT, 5);
        table(kCatBN, 5);
        table(kCatGN, 1);
        // The gun's name goes through this format, so its expected text stands between angle
        // brackets.
        game.texts[584] = "<%s>";
        quickItemPanelDefaults(panel);
    }
    void tick(const HudContext& hud = visible(), int32_t page = 0, bool menuOpen = false) {
        // A fresh recorder each time, so out holds the drawing of the last tick alone.
        out = RecordingSprite2D{};
        panel.tick(ctx, hud, page, menuOpen, out);
        panel.draw(out);
    }
    void tickUntilIn() {
        // The slide gains 16 a tick and is full at 128 after eight; the two spare ticks change
        // nothing.
        for (int i = 0; i < 10; ++i) tick();
    }

    zimbrel::game::test::MemoryBank memory;
    QuickItemPanel panel;
    RecordingSprite2D out;
};

TEST_F(QuickPanelTest, LayoutKindFollowsTheBagAndTheSelection) {
    // clang-format off
    const struct { const char* name; std::vector<uint32_t> codes; bool equipFirst; int32_t kind; } cases[] = {
        {"one unequipped item: menu icon only", {itemCode("CT00")}, false, QuickItemPanel::kindMenuOnly},
        {"an equipped sword alone: no icons", {itemCode("SD00")}, true, QuickItemPanel::kindNoIcons},
        {"equipped selection among several: selection icons", {itemCode("SD00"), itemCode("CT00")}, true,
         QuickItemPanel::kindSelectionOnly},
        {"unequipped selection among several: all three", {itemCode("CT00"), itemCode("CT01")}, false, QuickItemPanel::kindAll},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Bag and panel both start over, or the selection and slide of one case would carry into
        // the next.
        bag.clear(ctx);
        quickItemPanelDefaults(panel);
        for (const uint32_t code : c.codes) ASSERT_TRUE(bag.add(ctx, game.createItem(code, false)));
        if (c.equipFirst) {
            // The panel selects the first item, so equipping index 0 equips the selection.
            ASSERT_TRUE(bag.setEquipped(ctx, 0, true)) << c.name;
        }
        tickUntilIn();
        EXPECT_EQ(panel.layoutKind, c.kind) << c.name;
        // One slot stands for each group: the previous icon for the selection icons, the menu icon
        // for the menu. kindNoIcons expects neither.
        const bool selection = c.kind == QuickItemPanel::kindAll || c.kind == QuickItemPanel::kindSelectionOnly;
        const bool menu = c.kind == QuickItemPanel::kindAll || c.kind == QuickItemPanel::kindMenuOnly;
        EXPECT_EQ(panel.slots[QuickItemPanel::slotPrevious].present != 0, selection) << c.name;
        EXPECT_EQ(panel.slots[QuickItemPanel::slotMenu].present != 0, menu) << c.name;
    }
}

// The selected item's category picks its icon: cell category + 2 of the 4 x 4
// grid of 32 x 32 cells of texture 40, centred at x 429.
TEST_F(QuickPanelTest, TheIconCellOfEachCategory) {
    // clang-format off
    const struct { char code[5]; float u, v; } rows[] = {
        {"SD00", 64, 0}, {"CT00", 96, 0}, {"BN00", 0, 96}, {"GN00", 64, 96},
    };
    // clang-format on
    for (const auto& row : rows) {
        bag.clear(ctx);
        quickItemPanelDefaults(panel);
        ASSERT_TRUE(bag.add(ctx, game.createItem(itemCode(row.code), false))) << row.code;
        tickUntilIn();
        const PanelSprite& icon = panel.slots[QuickItemPanel::slotIcon];
        EXPECT_EQ(icon.texture, 40) << row.code;
        // Texture coordinates are fractions of a 128 texel side. BN00 uses cell 12: row 12 / 4 = 3
        // and column 0, hence (0, 96).
        EXPECT_FLOAT_EQ(icon.texLeft * 128, row.u) << row.code;
        EXPECT_FLOAT_EQ(icon.texTop * 128, row.v) << row.code;
        EXPECT_FLOAT_EQ(icon.texRight * 128, row.u + 32) << row.code;
        EXPECT_FLOAT_EQ(icon.texBottom * 128, row.v + 32) << row.code;
        EXPECT_FLOAT_EQ(icon.centreX, 429) << row.code;
        // The icon rises from 512 by the slide and rests at 384 when fully in.
        EXPECT_FLOAT_EQ(icon.centreY, 512 - panel.slide) << row.code;
    }
}

TEST_F(QuickPanelTest, SlidesInOverEightTicksAndOutForTheStorageOrAMenuPage) {
    give("CT00");
    std::vector<float> slides;
    for (int i = 0; i < 9; ++i) {
        tick();
        slides.push_back(panel.slide);
    }
    // The ninth tick repeats 128: the slide stops at its limit.
    EXPECT_EQ(slides, (std::vector<float>{16, 32, 48, 64, 80, 96, 112, 128, 128}));
    EXPECT_FLOAT_EQ(panel.base.centreX, 606 - 128);
    EXPECT_FLOAT_EQ(panel.slots[QuickItemPanel::slotIcon].centreY, 512 - 128);
    ASSERT_FALSE(out.sprites.empty());
    // Storage page: out over 8 ticks, then cleared.
    for (int i = 0; i < 8; ++i) {
        tick(visible(), 1, true);
        EXPECT_EQ(panel.shown, 1) << i;
        // Goes from 112 down to 0. At 0 the panel still counts as shown, until one more tick ends
        // the countdown.
        EXPECT_FLOAT_EQ(panel.slide, 128 - 16.0f * float(i + 1)) << i;
    }
    tick(visible(), 1, true);  // the countdown ends
    EXPECT_EQ(panel.shown, 0);
    EXPECT_TRUE(out.sprites.empty());

    quickItemPanelDefaults(panel);
    tickUntilIn();
    HudContext page = visible();
    page.bytes[HudContext::menuPage] = 1;
    tick(page);
    EXPECT_FLOAT_EQ(panel.slide, 0);  // at once under a menu page
    // With the tick above this makes eight; the ninth clears the panel, the same count as for the
    // storage.
    for (int i = 0; i < 7; ++i) tick(page);
    EXPECT_EQ(panel.shown, 1);  // cleared only when the countdown ends
    tick(page);
    EXPECT_EQ(panel.shown, 0);
}

// A shown panel starts hiding when the game scene goes, the floor has no HUD, or a menu page,
// an event, event mode or a fade takes the screen; the talk bytes and the pause leave it.
TEST_F(QuickPanelTest, EachContextByteThatSlidesThePanelOut) {
    give("CT00");
    const struct {
        int byte;
        uint8_t value;
        bool hides;
    } rows[] = {{HudContext::gameScene, 0, true},
                {HudContext::floorHud, 0, true},
                {HudContext::menuPage, 1, true},
                {HudContext::eventRuns, 1, true},
                {HudContext::fade, 1, true},
                {8, 1, true},
                {5, 1, false},
                {6, 1, false},
                {7, 1, false}};
    for (const auto& row : rows) {
        quickItemPanelDefaults(panel);
        tickUntilIn();
        ASSERT_EQ(panel.slide, 128);
        HudContext hud = visible();
        hud.bytes[size_t(row.byte)] = row.value;
        tick(hud);
        // -1 means no hiding is under way. The tick that starts it sets 8 and drops the layout
        // kind to 0 at once.
        EXPECT_EQ(panel.hideCountdown, row.hides ? 8 : -1) << "byte " << row.byte;
        EXPECT_EQ(panel.layoutKind == 0, row.hides) << "byte " << row.byte;
    }
}

// The selection icons are 18 wide, 17 high for L2 and R2 and 15 for any other button; the
// counter digits sit side by side 7 apart.
TEST_F(QuickPanelTest, SelectionIconSizesAndDigitCells) {
    give("CT00");
    give("CT01");
    const struct {
        uint32_t previous, next;
        float previousHalfHeight, nextHalfHeight;
    } rows[] = {{1, 8, 8.5f, 7.5f}, {4, 2, 7.5f, 8.5f}};
    for (const auto& row : rows) {
        quickItemPanelDefaults(panel);
        // Masks 1 and 2 are the 17 high buttons. Each row gives one of them to a different side,
        // so the height must follow the button and not the slot.
        panel.buttonMasks = {row.previous, row.next, 16, 32};
        tickUntilIn();
        ASSERT_EQ(panel.layoutKind, 2);
        const PanelSprite& previous = panel.slots[QuickItemPanel::slotPrevious];
        const PanelSprite& next = panel.slots[QuickItemPanel::slotNext];
        EXPECT_FLOAT_EQ(previous.halfWidth, 9);
        EXPECT_FLOAT_EQ(previous.centreX, 392);
        EXPECT_FLOAT_EQ(previous.halfHeight, row.previousHalfHeight);
        EXPECT_EQ(previous.layer, 1);
        EXPECT_FLOAT_EQ(next.centreX, 467);
        EXPECT_FLOAT_EQ(next.halfHeight, row.nextHalfHeight);
        for (int i = 0; i < 2; ++i) {
            const PanelSprite& digit = panel.slots[size_t(QuickItemPanel::slotDigit0 + i)];
            // Centres 439.5 and 446.5 with half width 3.5 make the two cells meet at 443.
            EXPECT_FLOAT_EQ(digit.centreX, 439.5f + 7.0f * float(i));
            EXPECT_FLOAT_EQ(digit.halfWidth, 3.5f);
            EXPECT_FLOAT_EQ(digit.halfHeight, 5);
            EXPECT_EQ(digit.layer, 1);
        }
    }
}

TEST_F(QuickPanelTest, SelectionCyclesWithASoundOnlyWithSeveralItems) {
    give("CT00");
    tick();
    // With one item there is nowhere to go, so the selection stays and no sound is played.
    panel.selectNext(ctx);
    EXPECT_EQ(panel.selected, 0);
    EXPECT_TRUE(journal.with("game.playSe").empty());
    give("CT01");
    give("CT02");
    std::vector<int32_t> seen{panel.selected};
    for (int i = 0; i < 3; ++i) {
        panel.selectNext(ctx);
        seen.push_back(panel.selected);
    }
    // The third step wraps from the last item to the first; the step back from 0 then wraps to 2.
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 0}));
    panel.selectPrevious(ctx);
    EXPECT_EQ(panel.selected, 2);
    // Three steps forward and one back; the call made with a single item adds none.
    EXPECT_EQ(journal.with("game.playSe(6)").size(), 4u);
}

TEST_F(QuickPanelTest, GunCounterAndNameShowOnceTheSlideIsFull) {
    ItemInstance* gun = give("GN00");
    gun->counter = 7;
    gun->state |= item_state::kIdentified;
    tick();
    tick();
    // Two ticks give a slide of 32 out of 128, so the digits are still transparent.
    EXPECT_EQ(panel.slots[QuickItemPanel::slotDigit1].colour >> 24, 0u);  // not in yet
    EXPECT_TRUE(out.texts.empty());
    tickUntilIn();
    const PanelSprite& first = panel.slots[QuickItemPanel::slotDigit0];
    const PanelSprite& second = panel.slots[QuickItemPanel::slotDigit1];
    EXPECT_EQ(first.texRight, first.texLeft);  // " 7": an empty first cell
    // Digit cells are 7 wide and begin with "1" at u 0, so "7" starts at 6 x 7 = 42.
    EXPECT_FLOAT_EQ(second.texLeft * 128, 42);
    EXPECT_FLOAT_EQ(second.texRight * 128, 49);
    EXPECT_EQ(second.colour >> 24, 0x40u);
    // Category 12 uses icon cell 14 of texture 40.
    const PanelSprite& icon = panel.slots[QuickItemPanel::slotIcon];
    EXPECT_FLOAT_EQ(icon.texLeft * 128, 64);
    EXPECT_FLOAT_EQ(icon.texTop * 128, 96);
    ASSERT_EQ(out.texts.size(), 1u);
    const std::string name = ctx.itemName(kCatGN, 0);
    EXPECT_EQ(out.texts[0].text, "<" + name + ">");
    EXPECT_FLOAT_EQ(out.texts[0].y, 409);
    // Centred in a 130 wide strip from x 365 at 8 a character, brackets not counted: a name of ten
    // leaves 50, so x is 25 + 365 = 390.
    EXPECT_FLOAT_EQ(out.texts[0].x, (130 - 8.0f * float(name.size())) / 2 + 365);
}

TEST_F(QuickPanelTest, AMarkedFoodShowsTheRottenSuffix) {
    table(kCatHT, 2);
    ItemInstance* food = give("HT00");
    food->state |= item_state::kIdentified | item_state::kMarked;
    tickUntilIn();
    ASSERT_EQ(out.texts.size(), 1u);
    // The hex escape ends at the "r", which is no hex digit; a suffix starting with a to f would
    // be read as part of it.
    EXPECT_EQ(out.texts[0].text, std::string(ctx.itemName(kCatHT, 0)) + "\x81\x45rotten\n");
}

TEST_F(QuickPanelTest, EmptyingTheBagSlidesOutAndTheNextItemIsSelected) {
    give("CT00");
    tickUntilIn();
    EXPECT_EQ(panel.selected, 0);
    bag.clear(ctx);
    tick();
    EXPECT_EQ(panel.selected, -1);
    // An empty bag starts the same countdown as a hidden screen; the eight ticks below run it out.
    EXPECT_EQ(panel.hideCountdown, 8);
    for (int i = 0; i < 8; ++i) tick();
    EXPECT_EQ(panel.shown, 0);
    give("CT01");
    tickUntilIn();
    EXPECT_EQ(panel.selected, 0);
    EXPECT_EQ(panel.shown, 1);
}

}  // namespace
