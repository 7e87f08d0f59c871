// The option menu with the pad and the mouse.
#include "game/menus/option_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/menus/menu_test_support.h"
#include "game/menus/pc_page_base.h"
#include "game/shell/game_config.h"
#include "game/shell/scene.h"
#include "game/shell/scene_manager.h"
#include "game/ui2d/menu_draw.h"
#include "game/ui2d/screen_fade.h"
#include "game/ui2d/text_boxes.h"

namespace zimbrel::game {
namespace {

using test::MenuRig;

uint8_t cursor() { return ui::menuStatics().optionCursor; }

// The option menu, opened and run until it takes input (title dropped, entries faded in).
class OptionPageTest : public testing::Test {
protected:
    void SetUp() override {
        ui::menuHostOpen(ui::kPageOptions);
        page = dynamic_cast<ui::OptionPage*>(MenuRig::page());
        ASSERT_NE(page, nullptr);
        rig.ticksN(40);
        ASSERT_EQ(page->fadeAlpha, ui::kMenuFadeFull);
        rig.sound.effects.clear();
    }
    MenuRig rig;
    ui::OptionPage* page = nullptr;
};

TEST_F(OptionPageTest, EntriesHelpAndMusicShowOnceTheTitleHasSettled) {
    EXPECT_EQ(page->titleSettled, 1u);
    EXPECT_EQ(rig.sound.bgm, std::vector<int32_t>{24}) << "asked once, while the help line is empty";
    EXPECT_STREQ(TextBoxes::instance().boxes[0].text.data(), "help 0");
    // The title spells text 0; the printer is left on layer 1 in the resting colour.
    const std::string title = "OPTION";
    for (std::size_t i = 0; i < page->titleLetters.size(); ++i)
        EXPECT_EQ(page->titleLetters[i] != nullptr, i < title.size()) << i;
    EXPECT_EQ(TextPrinter::instance().layer, 1);
    EXPECT_EQ(TextPrinter::instance().colour, 0x40bbbbbbu);
    EXPECT_EQ(TextBoxes::instance().boxes[0].revealStep, 4);
    EXPECT_STREQ(ui::optionEntryLabel(7), "PC SETTINGS");
}

// Where the page prints: the entries at x 63 on rows 31 apart from y 79, the
// cursor's lit; the help line; and each entry's click row, as wide as its label.
TEST_F(OptionPageTest, EntriesHelpLineAndRowsWhereTheyBelong) {
    rig.tick(0, kPadDown);
    rig.tick(0, kPadDown);
    const char* labels[] = {"RANKING",      "EVENT LIST",     "ITEM LIST",  "VOICE LIST",
                            "ZIMBREL LIST", "CHARACTER LIST", "SOUND TEST", "PC SETTINGS"};
    for (int e = 0; e < 8; ++e) {
        const uint32_t colour = e == 2 ? 0x4022227fu : 0x40bbbbbbu;
        test::expectPrinted("entry " + std::to_string(e), labels[e], 63, 79 + 31.0f * e,
                            {.scaleX = 8, .scaleY = 9, .depth = 0.9f, .colour = colour, .layer = 1});
    }
    test::expectHelpBox(32, 403, 448, 40, "help line");
    const std::vector<ui::MenuRegion> regions = MenuRig::regionsOf(*page);
    ASSERT_EQ(regions.size(), 8u);
    for (const ui::MenuRegion& r : regions) {
        const float top = 79 + 31.0f * static_cast<float>(r.index) + 9 - 15.5f;  // centred 9 below the pen
        const float right = ui::menuTextWidth(labels[r.index]) + 71;
        test::expectRegion(r, 55, top, right - 55, 31, kPadCross, 0, "row " + std::to_string(r.index));
    }
}

TEST_F(OptionPageTest, UpAndDownWrapAndSidewaysHoldsBlockTheTick) {
    struct Step {
        uint32_t repeat;
        uint8_t cursor;
    };
    // clang-format off
    const std::vector<Step> steps = {
        {kPadUp, 7}, {kPadLeftStickDown, 0}, {kPadDown, 1},
        {kPadDown | kPadLeft, 1}, {kPadUp | kPadLeftStickRight, 1}, {kPadLeftStickUp, 0},
    };
    // clang-format on
    for (const Step& s : steps) {
        rig.tick(0, s.repeat);
        EXPECT_EQ(cursor(), s.cursor) << s.repeat;
    }
    EXPECT_EQ(rig.sound.effects, (std::vector<int32_t>{6, 6, 6, 6}));
    EXPECT_STREQ(TextBoxes::instance().boxes[0].text.data(), "help 0");
}

TEST_F(OptionPageTest, CrossAndCircleTogetherConfirm) {
    rig.tick(0, kPadDown);
    rig.tick(kPadCross | kPadCircle);
    EXPECT_STREQ(MenuRig::page()->title(), "EVENT LIST");
    EXPECT_EQ(ui::menuHost().open, 1);
    EXPECT_EQ(rig.sound.effects.back(), ui::kSePage);
}

TEST_F(OptionPageTest, InputIsIgnoredDuringAScreenFade) {
    ScreenFade::instance().start(0x80000000u, 20, 0);
    rig.tick(0, kPadDown);
    EXPECT_EQ(cursor(), 0);
    ScreenFade::instance().reset();
}

TEST_F(OptionPageTest, ARankingEntryConfirmedByAClickOpensTheRanking) {
    // Row 0 is at pen y 79: its region spans x 55 .. label width + 71.
    const float right = ui::menuTextWidth("RANKING") + 71;
    ui::menuPointerInput(true, 0, 0, false, false, false, 0);
    ui::menuPointerInput(true, right - 2, 80, true, false, false, 0);
    rig.tick();  // the hook hit-tests the regions of this tick
    rig.tick();  // the page hovers: the cursor follows the pointer
    ui::menuPointerInput(true, right - 2, 80, false, true, false, 0);
    rig.tick();  // the click is queued and handed out at the end of the tick
    EXPECT_STREQ(MenuRig::page()->title(), "OPTION");
    rig.tick();
    EXPECT_STREQ(MenuRig::page()->title(), "RANKING");
}

TEST_F(OptionPageTest, ThePointerMovesTheCursorOnlyWhenItMoves) {
    ui::menuPointerInput(true, 0, 0, false, false, false, 0);
    ui::menuPointerInput(true, 60, 79 + 31 * 3, true, false, false, 0);
    rig.tick();
    rig.tick();
    EXPECT_EQ(cursor(), 3);
    EXPECT_STREQ(TextBoxes::instance().boxes[0].text.data(), "help 3");
    rig.tick(0, kPadUp);
    ui::menuPointerInput(true, 60, 79 + 31 * 3, false, false, false, 0);
    rig.tick();
    rig.tick();
    EXPECT_EQ(cursor(), 2) << "a resting pointer leaves the cursor alone";
    ui::menuPointerInput(true, 60, 79, true, false, false, 0);
    rig.tick();
    rig.tick();
    EXPECT_EQ(cursor(), 0) << "the first entry";
}

TEST(OptionPage, NoClickRowsBeforeTheTitleHasSettled) {
    MenuRig rig;
    ui::menuHostOpen(ui::kPageOptions);
    rig.tick();
    ASSERT_NE(MenuRig::page(), nullptr);
    EXPECT_TRUE(MenuRig::regionsOf(*MenuRig::page()).empty());
}

TEST(OptionPage, TheCursorIsKeptOrResetByTheCursorOption) {
    for (uint32_t option : {0u, 1u}) {
        MenuRig rig;
        GameConfig::instance().modeWord = option;
        ui::menuStatics().optionCursor = 5;
        ui::menuHostOpen(ui::kPageOptions);
        EXPECT_EQ(cursor(), option == 1 ? 0 : 5) << option;
    }
}

// The PC settings chosen on the option page lead back to it, also when the
// option page is open in the game scene.
TEST(OptionPage, ThePcSettingsOpenedHereLeadBackHere) {
    for (const char* scene : {"Option..", "Game...."}) {
        MenuRig rig;
        SceneManager::instance().currentId = sceneIdPack(scene);
        GameConfig::instance().modeWord = 0;
        ui::menuStatics().optionCursor = ui::OptionPage::kPcSettingsEntry;
        ui::pcPageStatics().settingsReturnToGameConfig = true;
        ui::menuHostOpen(ui::kPageOptions);
        rig.ticksN(40);
        rig.tick(kPadCross);
        ASSERT_NE(MenuRig::page(), nullptr) << scene;
        EXPECT_STREQ(MenuRig::page()->title(), "PC SETTINGS") << scene;
        EXPECT_FALSE(ui::pcPageStatics().settingsReturnToGameConfig) << scene;
    }
}

TEST(OptionPage, InputIsIgnoredBeforeTheEntriesHaveFadedIn) {
    MenuRig rig;
    ui::menuHostOpen(ui::kPageOptions);
    auto* page = dynamic_cast<ui::OptionPage*>(MenuRig::page());
    int ticks = 0;
    while (page->fadeAlpha < ui::kMenuFadeFull && ticks < 100) {
        rig.tick(0, kPadDown);
        ++ticks;
        if (page->fadeAlpha < ui::kMenuFadeFull) {
            EXPECT_EQ(cursor(), 0) << ticks;
        }
    }
    // The title settles in tick 27, which fades in the first step; the 11th step ends it.
    EXPECT_EQ(ticks, 37);
}

}  // namespace
}  // namespace zimbrel::game
