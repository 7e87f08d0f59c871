/*
 * Runs the option, name entry, file select and event movie scenes tick by tick and checks which
 * scene follows and after how many ticks. Most tests record a previous scene, enter the one under
 * test, tick it, then close the menu host or press a button and let the rig run on to the next
 * scene. The scenes, menu host, options, sound and flags are shared objects reached through
 * accessors, so a test must write a value before the tick that reads it. The totals compared with
 * runUntil include the ticks run before that call, while its second argument limits only the
 * further ticks.
 */
#include "game/app/menu_scenes.h"
#include "game/app/scene_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/scene_rig.h"
#include "game/app/session_control.h"
#include "game/shell/game_config.h"
#include "game/shell/game_flags.h"
#include "game/shell/player_name.h"
#include "game/ui2d/screen_fade.h"
#include "game/ui2d/system_message.h"
#include "game/ui2d/window_gradient.h"
#include "game/world/game_scene.h"

namespace zimbrel::game {
namespace {

using test::SceneRig;

// Enters `id` coming from `previous`, as the scene manager records it.
void enterFrom(SceneRig& rig, const char* previous, const char* id) {
    // Written before the start, so that the entered scene can already see where it was entered
    // from.
    SceneManager::instance().currentId = sceneIdPack(previous);
    rig.start(id);
}

// The title of the menu page that is open, or "" without one.
std::string pageTitle() { return ui::menuHost().page ? ui::menuHost().page->title() : ""; }

TEST(OptionScene, FromTheFileSelectWithoutASaveFileTheMenuClosesAndTheTitleFollows) {
    SceneRig rig;
    const int sprites = SceneRig::liveSprites();
    const int slots = SceneRig::loadedSlots();
    enterFrom(rig, "GameLoad", "Option..");
    rig.tick();
    EXPECT_EQ(pageTitle(), "OPTION");
    EXPECT_EQ(ui::menuHost().open, 1);
    EXPECT_EQ(sceneTable().option.background.tiles[0]->flags, spriteFlagOptionsArt | spriteFlagEdgeFill);
    rig.tick();
    // Without a save file the page lasts a single tick: it is open after tick 1 and closed after
    // tick 2, with no input from the test.
    EXPECT_EQ(ui::menuHost().open, 0) << "the summaries found no file";
    // Tick 3 starts the 21-tick fade; the title is entered in the tick after it ends.
    EXPECT_EQ(rig.runUntil("Title...", 40), 25);
    // The fade's sprite may or may not still exist when the title is entered, so it is counted
    // only if present.
    const int fadeSprite = ScreenFade::instance().sprite ? 1 : 0;
    const int titleSprites = 14;  // background, logo, English menu line, prompt
    EXPECT_EQ(SceneRig::liveSprites(), sprites + fadeSprite + titleSprites);
    EXPECT_EQ(SceneRig::loadedSlots(), slots + 6);
}

TEST(OptionScene, WithASaveFileTheClosedMenuGoesBackToTheFileSelect) {
    SceneRig rig;
    SceneRig::writeSaveFile(false);
    eventMovieReturnPage() = 23;
    enterFrom(rig, "EvMovie.", "Option..");
    // Five ticks go well past tick 2, where the menu closes by itself when there is no save file,
    // so a menu still open here shows that the file was found.
    for (int i = 0; i < 5; ++i) rig.tick();
    EXPECT_EQ(pageTitle(), "OPTION") << "a type outside the menu's types opens the option menu";
    EXPECT_EQ(ui::menuHost().open, 1);
    EXPECT_EQ(sceneTable().option.saveState, OptionScene::kCheck);
    ui::menuHostClose();
    // 28 ticks in all: 5 already run, 1 in which the scene notices the closed menu, 21 of fade and
    // 1 to enter the next scene.
    EXPECT_EQ(rig.runUntil("GameLoad", 40), 5 + 1 + 21 + 1);
}

// Each menu scene fades in from its own colour and lays its four background tiles
// at its own offset: tile 2c + r shows slot 63 + 2c + r, centred at 256c + o + 128.
TEST(MenuScenes, EntryFadeAndBackgroundTiles) {
    struct Case {
        const char* id;
        const char* previous;
        float offset;
        uint32_t firstFadeColour;  // after the first tick's fade update
        int32_t framesLeft;        // -1: the scene's page starts a fade of its own in the same tick
    };
    // Option.. fades in from 128 over 20 ticks, NameEntr from 128 over 15.
    const std::vector<Case> cases = {
        {"Option..", "GameLoad", -1, 121u << 24, 19},
        {"NameEntr", "Title...", -1, 119u << 24, 14},
        {"GameLoad", "Title...", 0, 0, -1},
    };
    for (const Case& c : cases) {
        SceneRig rig;
        enterFrom(rig, c.previous, c.id);
        rig.tick();
        const ScreenFade& fade = ScreenFade::instance();
        // A case with framesLeft -1 skips the fade checks, because the page's own fade has already
        // replaced the scene's; its firstFadeColour is unused.
        if (c.framesLeft >= 0) {
            ASSERT_NE(fade.sprite, nullptr) << c.id;
            // The alpha is in the top byte and is rounded down after one step: 128 * 19 / 20 =
            // 121.6 gives 121, and 128 * 14 / 15 = 119.5 gives 119.
            EXPECT_EQ(fade.sprite->colour, c.firstFadeColour) << c.id;
            EXPECT_EQ(fade.framesLeft, c.framesLeft) << c.id;
        }
        const MenuBackground& background = std::string(c.id) == "Option.."   ? sceneTable().option.background
                                           : std::string(c.id) == "NameEntr" ? sceneTable().nameEntr.background
                                                                             : sceneTable().gameLoad.background;
        for (int col = 0; col < 2; ++col) {
            for (int row = 0; row < 2; ++row) {
                // Tiles are stored column by column. With offset -1, column 1 and row 0 is tile 2:
                // slot 65, centred at x = 256 - 1 + 128 = 383 and y = 127. The offset is also the
                // expected depth.
                const SpriteNode* tile = background.tiles[static_cast<size_t>(2 * col + row)];
                ASSERT_NE(tile, nullptr) << c.id;
                const std::vector<float> expected = {static_cast<float>(63 + 2 * col + row),
                                                     256.0f * static_cast<float>(col) + c.offset + 128,
                                                     256.0f * static_cast<float>(row) + c.offset + 128,
                                                     128,
                                                     128,
                                                     c.offset,
                                                     0,
                                                     0,
                                                     0,
                                                     1,
                                                     1};
                EXPECT_EQ(std::vector<float>({static_cast<float>(tile->texture), tile->cx, tile->cy, tile->hw, tile->hh,
                                              tile->depth, static_cast<float>(tile->layer), tile->uL, tile->vT,
                                              tile->uR, tile->vB}),
                          expected)
                    << c.id << " tile " << col << "," << row;
                // The top byte 0x40 is an alpha of 64 over a neutral grey.
                EXPECT_EQ(tile->colour, 0x407F7F7Fu) << c.id;
            }
        }
    }
}

TEST(NameEntry, FinishingResetsTheOptionsAndStartsOnFloor95) {
    SceneRig rig;
    GameConfig::instance().bgmStep = 3;
    // Starts at 1 so that the check after leaving can tell a reset from a marker that was never
    // set.
    GameConfig::instance().initMarker = 1;
    enterFrom(rig, "Title...", "NameEntr");
    rig.tick();
    EXPECT_EQ(pageTitle(), "NAME ENTRY");
    EXPECT_EQ(ui::menuHost().open, 1);
    for (int i = 0; i < 20; ++i) rig.tick();
    ui::menuHostClose();
    // 21 ticks have run by the time the menu closes, so the game is entered on the second tick
    // after it, with no long fade between.
    EXPECT_EQ(rig.runUntil("Game....", 3), 23);
    EXPECT_NE(GameConfig::instance().initMarker, 1) << "reset to be filled again";
    EXPECT_EQ(gameStartFloor(), 95);
}

TEST(NameEntry, CircleCancelsBackToTheTitleOnlyWhenTheNameMayBeLeft) {
    SceneRig rig;
    ui::playerNameBuffer().mayLeave = 1;
    enterFrom(rig, "Title...", "NameEntr");
    // Circle is held from the first tick with leaving allowed, so only the scene's tick count can
    // be what refuses it here.
    for (int i = 0; i < 31; ++i) rig.tick(kPadCircle);
    EXPECT_FALSE(sceneTable().nameEntr.leaving) << "count 30 is too early";
    // Tick 32 tries again with the flag cleared and tick 33 with it set; the flag is the only
    // thing the test changes between them.
    ui::playerNameBuffer().mayLeave = 0;
    rig.tick(kPadCircle);
    EXPECT_FALSE(sceneTable().nameEntr.leaving);
    ui::playerNameBuffer().mayLeave = 1;
    rig.tick(kPadCircle);
    EXPECT_TRUE(sceneTable().nameEntr.leaving);
    EXPECT_EQ(ui::menuHost().open, 0);
    EXPECT_EQ(SceneRig::sound().lastMessage, "se 2 vol 1.000000");
    // Leaving began in tick 33; 16 more ticks and 1 to enter the title make 50.
    EXPECT_EQ(rig.runUntil("Title...", 30), 33 + 16 + 1);
}

TEST(FileSelect, CircleIsIgnoredForThirtyOneTicksAndTheMusicStartsAtThirty) {
    SceneRig rig;
    enterFrom(rig, "Title...", "GameLoad");
    ui::fileSelectOutcome().state = 2;
    for (int i = 0; i < 31; ++i) {
        // The loop counts from 0, so the music is first expected at i = 30, the 31st tick; until
        // then no track is current, which reads as -1.
        rig.tick(kPadCircle);
        EXPECT_EQ(SceneRig::sound().currentBgmId, i + 1 >= 31 ? 24 : -1) << i;
    }
    EXPECT_TRUE(GameFlags::instance().test(950));
    EXPECT_FALSE(sceneTable().gameLoad.leaving);
    EXPECT_EQ(ui::menuHost().open, 1);
    rig.tick(kPadCircle);
    EXPECT_TRUE(sceneTable().gameLoad.leaving);
    // Circle is taken in tick 32, then 31 ticks of leaving and 1 to enter the title make 64.
    EXPECT_EQ(rig.runUntil("Title...", 40), 32 + 31 + 1);
}

TEST(FileSelect, TheOutcomeNamesTheNextScene) {
    // clang-format off
    const std::vector<std::pair<int32_t, const char*>> cases = {
        {11, "NameEntr"}, {5, "Game...."}, {8, "Option.."}, {16, "Title..."}, {17, "Title..."}, {18, "GameLoad"},
        {30, "GameLoad"}, {3, "GameLoad"},
    };
    // clang-format on
    for (const auto& [outcome, next] : cases) {
        SceneRig rig;
        enterFrom(rig, "Title...", "GameLoad");
        for (int i = 0; i < 16; ++i) rig.tick();
        // The outcome is set before the menu closes, so it is in place when the scene finds the
        // menu closed and picks what comes next.
        ui::fileSelectOutcome().state = outcome;
        ui::menuHostClose();
        rig.tick();
        rig.tick();
        EXPECT_EQ(rig.current(), next) << outcome;
        // Only 18 ticks have run, fewer than the 31 it takes for the file select music to start,
        // so no track is current.
        EXPECT_EQ(SceneRig::sound().currentBgmId, -1);
    }
}

// The first visit waits 15 ticks without the common tick; a movie that cannot
// open returns to the option menu, which reopens the page that asked for it.
TEST(EventMovie, AMovieThatCannotOpenReturnsToTheOptionMenu) {
    SceneRig rig;
    eventMovieIndex() = 27;
    eventMovieReturnPage() = 31;
    SceneRig::sound().start();
    // Starts from a depth other than 0, confirmed by the assertion below, so that the drop to 0 in
    // the first tick is visible.
    SceneRig::sound().setEffectDepth(2);
    ASSERT_EQ(SceneRig::sound().effectDepth, 2);
    enterFrom(rig, "Option..", "EvMovie.");
    testing::internal::CaptureStderr();
    rig.tick();
    EXPECT_EQ(SceneRig::sound().effectDepth, 0) << "the movie plays without the effect";
    // With the tick above this makes 15, the whole wait; the counter stays at 0 until tick 16
    // tries the movie, fails and runs the common tick once.
    for (int i = 1; i < 15; ++i) rig.tick();
    EXPECT_EQ(FrameState::instance().tickCounter, 0u);
    rig.tick();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("EV19A.PSS"), std::string::npos) << log;
    EXPECT_EQ(FrameState::instance().tickCounter, 1u);
    rig.tick();
    EXPECT_EQ(rig.current(), "Option..");
    EXPECT_EQ(pageTitle(), "OPTION");
    EXPECT_EQ(SceneRig::sound().effectDepth, 0) << "the movie scene leaves the effect off";
    // A second visit does not wait.
    SceneManager::instance().request(sceneIdPack("EvMovie."));
    // Two ticks bring the movie scene back, and the third already returns to the options, where
    // the first visit needed 17.
    rig.tick();
    rig.tick();
    EXPECT_EQ(rig.current(), "EvMovie.");
    rig.tick();
    EXPECT_EQ(rig.current(), "Option..");
}

}  // namespace
}  // namespace zimbrel::game
