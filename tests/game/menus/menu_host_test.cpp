// The menu host's page life: opening, the input delay, replacing and closing
// pages, the quick configuration, the brightness overlay and the player name.
#include "game/menus/menu_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/hud/game_ui.h"
#include "game/menus/database_page.h"
#include "game/menus/menu_page.h"
#include "game/menus/menu_test_support.h"
#include "game/menus/option_page.h"
#include "game/shell/game_config.h"
#include "game/shell/player_name.h"
#include "game/shell/scene.h"
#include "game/shell/scene_manager.h"
#include "game/ui2d/screen_fade.h"
#include "game/ui2d/system_message.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/ui_status.h"

namespace zimbrel::game {
namespace {

using test::MenuRig;

void inScene(const char* id) { SceneManager::instance().currentId = sceneIdPack(id); }

std::vector<int> loaded(std::initializer_list<int> slots) {
    std::vector<int> out;
    for (int slot : slots)
        if (TextureBank::instance().isLoaded(slot)) out.push_back(slot);
    return out;
}

// The ASCII font (slot 0), loaded for the whole run: no menu texture list reaches it.
void loadAsciiFont(MenuRig& rig) {
    ASSERT_TRUE(zimbrel::test::writeFontPage(rig.bank.assets.path() / TextureBank::instance().path(0), {}));
    TextureBank::instance().load(0);
    ASSERT_TRUE(TextureBank::instance().isLoaded(0));
}

TEST(MenuHost, OpeningLoadsTheMenuTexturesAndClosingFreesEverything) {
    for (const char* scene : {"Title...", "Option..", "NameEntr", "GameLoad", "Game...."}) {
        MenuRig rig;
        loadAsciiFont(rig);
        inScene(scene);
        TextPrinter::instance().clear();
        const int sprites = MenuRig::liveSprites();
        ui::menuHostOpen(ui::kPageOptions);
        ASSERT_NE(MenuRig::page(), nullptr);
        EXPECT_STREQ(MenuRig::page()->title(), "OPTION");
        EXPECT_TRUE(MenuRig::page()->isOpen());
        const std::string id = scene;
        const bool menuScene = id == "Option.." || id == "NameEntr" || id == "GameLoad";
        const std::vector<int> expected =
            menuScene ? std::vector<int>{35, 37, 39, 40, 44, 45, 46, 48, 49} : std::vector<int>{44, 45, 46, 48, 49};
        EXPECT_EQ(loaded({35, 37, 39, 40, 44, 45, 46, 48, 49}), expected) << scene;
        rig.ticksN(60);
        EXPECT_GT(MenuRig::liveSprites(), sprites);
        ui::menuHostClose();
        TextPrinter::instance().clear();
        EXPECT_EQ(MenuRig::liveSprites(), sprites) << scene;
        EXPECT_EQ(loaded({0, 35, 37, 39, 40, 44, 45, 46, 48, 49}), std::vector<int>{0}) << scene;
        EXPECT_EQ(ui::menuHost().open, 0);
        EXPECT_EQ(MenuRig::page(), nullptr);
    }
}

// A scene keeps what its pages and messages draw from at its init: opening,
// leaving and reopening pages, and a system message, then read no file.
TEST(MenuHost, KeptTexturesLetPagesAndMessagesOpenWithoutReadingAFile) {
    constexpr int kCheckingMessage = 3;
    for (const char* scene : {"Game....", "Option.."}) {
        MenuRig rig;
        rig.messages = true;
        loadAsciiFont(rig);
        inScene(scene);
        TextureBank& bank = TextureBank::instance();
        if (std::string(scene) == "Game....") bank.loadRange(35, 43);  // the game scene's own
        ui::menuKeepTextures();
        systemMessageKeepTextures();
        const uint32_t reads = bank.fileReads();
        for (int32_t type : {ui::kPageGameConfig, ui::kPageFileSelect, ui::kPageOptions, ui::kPageGameConfig}) {
            ui::menuHostOpen(type);
            rig.ticksN(40);
            ui::menuHostClose();
        }
        SystemMessage::instance().open(kCheckingMessage, 0);
        rig.ticksN(20);
        SystemMessage::instance().close();
        EXPECT_EQ(bank.fileReads(), reads) << scene;
        EXPECT_EQ(loaded({37, 39, 44, 47, 61}), (std::vector<int>{37, 39, 44, 47, 61})) << scene;
        bank.releaseKept();
        EXPECT_EQ(loaded({0, 44, 45, 46, 47, 48, 49, 61, 62}), std::vector<int>{0}) << scene;
        bank.unloadAll();
    }
}

// The database placeholder takes circle at once: it shows when the host starts passing input.
TEST(MenuHost, ANewPageIgnoresInputForItsFirstThirtyOneTicks) {
    MenuRig rig;
    ui::menuHostOpen(0);
    ui::menuHost().page->leave();
    ui::menuHost().page = ui::databasePageMake(9);
    ui::menuHost().page->enter();
    ASSERT_STREQ(MenuRig::page()->title(), "DATABASE (not translated)");
    for (int i = 0; i < 31; ++i) rig.tick(kPadCircle);
    EXPECT_STREQ(MenuRig::page()->title(), "DATABASE (not translated)");
    rig.tick(kPadCircle);
    EXPECT_STREQ(MenuRig::page()->title(), "OPTION") << "back from a database page builds the option menu";
    EXPECT_EQ(ui::menuHost().framesSinceEnter, 1u);
    EXPECT_EQ(rig.sound.effects, std::vector<int32_t>{ui::kSePage});
    // Opening again keeps the page and restarts the delay.
    ui::MenuPage* page = MenuRig::page();
    ui::menuHostOpen(0);
    EXPECT_EQ(MenuRig::page(), page);
    EXPECT_EQ(ui::menuHost().framesSinceEnter, 0u);
}

TEST(MenuHost, APageThatClosesItselfIsDeletedOnTheNextTick) {
    MenuRig rig;
    ui::menuHostOpen(ui::kPageOptions);
    rig.ticksN(40);  // the title has dropped in and the entries have faded in
    rig.tick(kPadCircle);
    ASSERT_NE(MenuRig::page(), nullptr);
    EXPECT_FALSE(MenuRig::page()->isOpen());
    EXPECT_EQ(ui::menuHost().open, 1);
    EXPECT_EQ(rig.sound.effects.back(), ui::kSePage);
    rig.tick();
    EXPECT_EQ(MenuRig::page(), nullptr);
    EXPECT_EQ(ui::menuHost().open, 0);
}

// A page that names no successor closes the menu in the same tick.
TEST(MenuHost, APageWithoutASuccessorClosesTheMenu) {
    MenuRig rig;
    ui::menuHostOpen(ui::kPageOptions);
    rig.ticksN(40);
    auto* page = dynamic_cast<ui::OptionPage*>(MenuRig::page());
    ASSERT_NE(page, nullptr);
    page->nextType = ui::kPageNameEntry;  // the option menu builds no page for it
    rig.tick();
    EXPECT_EQ(MenuRig::page(), nullptr);
    EXPECT_EQ(ui::menuHost().open, 0);
}

TEST(MenuHost, TheFlowPagesOpenByTheirTypes) {
    // clang-format off
    const std::vector<std::pair<int32_t, std::string>> pages = {
        {ui::kPageNameEntry, "NAME ENTRY"}, {ui::kPageFileSelect, "FILE_SELECT"}, {ui::kPageGameConfig, "GAME CONFIG"},
        {ui::kPagePcSettings, "PC SETTINGS"},
        // The database pages are 0..6; 7 and every type outside 0..11 give the option menu.
        {0, "RANKING"}, {6, "SOUND TEST"}, {7, "OPTION"}, {-1, "OPTION"}, {12, "OPTION"},
    };
    // clang-format on
    for (const auto& [type, title] : pages) {
        MenuRig rig;
        ui::menuHostOpen(type);
        ASSERT_NE(MenuRig::page(), nullptr) << type;
        EXPECT_EQ(MenuRig::page()->title(), title);
        EXPECT_TRUE(MenuRig::page()->isOpen());
    }
}

TEST(MenuHost, SelectOverTheSettledItemMenuOpensTheGameConfiguration) {
    MenuRig rig;
    inScene("Game....");
    rig.tick(kPadSelect);
    EXPECT_EQ(ui::menuHost().open, 0) << "no item menu";
    ItemMenu& items = itemsMenu();
    items.open = 1;
    items.fade = 64;
    items.actionMenuOpen = 1;
    rig.tick(kPadSelect);
    EXPECT_EQ(ui::menuHost().open, 0) << "an inner window is open";
    items.actionMenuOpen = 0;
    rig.tick(0);
    EXPECT_EQ(ui::menuHost().open, 0) << "select not pressed";
    TextBoxes::instance().set(0, 0, 100, 20, 1, "%s", "help");
    TextBoxes::instance().set(0, 20, 100, 20, 2, "%s", "more help");
    testing::internal::CaptureStderr();
    rig.tick(kPadSelect);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ui::menuHost().open, 1);
    EXPECT_EQ(TextBoxes::instance().boxes[1].visible, 0);
    EXPECT_EQ(TextBoxes::instance().boxes[2].visible, 0) << "both help lines hide";
    EXPECT_EQ(rig.sound.effects, std::vector<int32_t>{ui::kSePage});
    EXPECT_EQ(rig.sound.lastVolume, 1.0f);
    ui::menuHostClose();
    inScene("Title...");
    rig.tick(kPadSelect);
    EXPECT_EQ(ui::menuHost().open, 0) << "only in the game";
}

// Page texts fade in by 6 a tick up to 64 while no screen fade runs; a page's pulse
// angle steps by 8 and becomes -360 once above 360.
TEST(MenuHost, TheFadeInAndThePulseStep) {
    MenuRig rig;
    const struct {
        int32_t alpha;
        bool screenFade;
        int32_t after;
    } fades[] = {{0, false, 6}, {60, false, 64}, {64, false, 64}, {0, true, 0}};
    for (const auto& f : fades) {
        ScreenFade::instance().reset();
        if (f.screenFade) ScreenFade::instance().start(0x80000000u, 10, 0);
        int32_t alpha = f.alpha;
        ui::menuFadeIn(alpha);
        EXPECT_EQ(alpha, f.after) << f.alpha << " " << f.screenFade;
    }
    ScreenFade::instance().reset();
    for (const auto& [angle, after] : {std::pair{0, 8}, std::pair{352, 360}, std::pair{353, -360}}) {
        int32_t a = angle;
        ui::menuBlinkStep(a);
        EXPECT_EQ(a, after) << angle;
    }
}

// The status hooks the host installs: a menu page is open while the host is, and the
// file select has waited once its wait count is not 0.
TEST(MenuHost, TheStatusHooksAnswerFromTheHostAndTheFileSelect) {
    MenuRig rig;
    ui::menuInstallUiStatus();
    EXPECT_FALSE(uiStatusHooks().menuPageOpen());
    ui::menuHost().open = 1;
    EXPECT_TRUE(uiStatusHooks().menuPageOpen());
    ui::menuHost().open = 0;
    ui::fileSelectOutcome().waitCount = 0;
    EXPECT_FALSE(systemMessageContext().fileSelectWaited());
    ui::fileSelectOutcome().waitCount = 1;
    EXPECT_TRUE(systemMessageContext().fileSelectWaited());
    ui::fileSelectOutcome().waitCount = 0;
}

TEST(MenuHost, TheBrightnessOverlayFollowsTheStep) {
    MenuRig rig;
    ui::MenuStatics& statics = ui::menuStatics();
    GameConfig& config = GameConfig::instance();
    struct Step {
        uint8_t step;
        bool overlay;
        uint32_t alpha;
    };
    // clang-format off
    const std::vector<Step> steps = {
        {0, false, 0},   // the remembered step starts at 0: nothing to build
        {5, true, 32},
        {9, true, 6},
        {0, true, 64},
        {11, true, 64},  // beyond the scale: left as it was
        {10, false, 0},
    };
    // clang-format on
    for (const Step& s : steps) {
        config.brightnessStep = s.step;
        rig.tick();
        ASSERT_EQ(statics.brightnessOverlay != nullptr, s.overlay) << int(s.step);
        if (s.overlay) {
            EXPECT_EQ(statics.brightnessOverlay->colour, s.alpha << 24) << int(s.step);
        }
    }
    config.brightnessStep = 3;
    rig.tick();
    SpriteNode* built = statics.brightnessOverlay;
    rig.tick();
    EXPECT_EQ(statics.brightnessOverlay, built) << "an applied step builds nothing new";
    test::expectSpriteBox(built, -2, -2, 516, 452, "overlay");
    EXPECT_FLOAT_EQ(built->depth, 50);
    EXPECT_EQ(built->texture, SpriteList::kUntextured);
    EXPECT_EQ(built->layer, 3);
    inScene("BootMC..");
    config.brightnessStep = 10;
    rig.tick();
    EXPECT_EQ(statics.brightnessOverlay, built) << "not while the memory card is checked";
}

TEST(PlayerName, BlankNameSetAndReset) {
    gameSessionReset();
    ui::PlayerNameBuffer& name = ui::playerNameBuffer();
    ui::playerNameReset();
    EXPECT_FALSE(ui::playerNameIsSet());
    EXPECT_EQ(std::memcmp(name.text, "\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40", 11), 0);
    name.position = 3;
    ui::playerNameSet("AB");
    EXPECT_TRUE(ui::playerNameIsSet());
    EXPECT_EQ(name.position, 0);
    EXPECT_EQ(std::memcmp(name.text, "AB\x81\x40\x81\x40\x81\x40\x81\x40", 11), 0) << "the blank name stays behind";
    ui::playerNameSet("0123456789ABCDEFGH");
    EXPECT_STREQ(name.text, "0123456789ABCDE");
    gameSessionReset();
}

}  // namespace
}  // namespace zimbrel::game
