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
    EXPECT_EQ(ui::menuHost().open, 0) << "the summaries found no file";
    // Tick 3 starts the 21-tick fade; the title is entered in the tick after it ends.
    EXPECT_EQ(rig.runUntil("Title...", 40), 25);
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
    for (int i = 0; i < 5; ++i) rig.tick();
    EXPECT_EQ(pageTitle(), "OPTION") << "a type outside the menu's types opens the option menu";
    EXPECT_EQ(ui::menuHost().open, 1);
    EXPECT_EQ(sceneTable().option.saveState, OptionScene::kCheck);
    ui::menuHostClose();
    EXPECT_EQ(rig.runUntil("GameLoad", 40), 5 + 1 + 21 + 1);
}

TEST(NameEntry, FinishingResetsTheOptionsAndStartsOnFloor95) {
    SceneRig rig;
    GameConfig::instance().bgmStep = 3;
    GameConfig::instance().initMarker = 1;
    enterFrom(rig, "Title...", "NameEntr");
    rig.tick();
    EXPECT_EQ(pageTitle(), "NAME ENTRY");
    EXPECT_EQ(ui::menuHost().open, 1);
    for (int i = 0; i < 20; ++i) rig.tick();
    ui::menuHostClose();
    EXPECT_EQ(rig.runUntil("Game....", 3), 23);
    EXPECT_NE(GameConfig::instance().initMarker, 1) << "reset to be filled again";
    EXPECT_EQ(gameStartFloor(), 95);
}

TEST(NameEntry, CircleCancelsBackToTheTitleOnlyWhenTheNameMayBeLeft) {
    SceneRig rig;
    ui::playerNameBuffer().mayLeave = 1;
    enterFrom(rig, "Title...", "NameEntr");
    for (int i = 0; i < 31; ++i) rig.tick(kPadCircle);
    EXPECT_FALSE(sceneTable().nameEntr.leaving) << "count 30 is too early";
    ui::playerNameBuffer().mayLeave = 0;
    rig.tick(kPadCircle);
    EXPECT_FALSE(sceneTable().nameEntr.leaving);
    ui::playerNameBuffer().mayLeave = 1;
    rig.tick(kPadCircle);
    EXPECT_TRUE(sceneTable().nameEntr.leaving);
    EXPECT_EQ(ui::menuHost().open, 0);
    EXPECT_EQ(SceneRig::sound().lastMessage.rfind("se 2 ", 0), 0u) << SceneRig::sound().lastMessage;
    EXPECT_EQ(rig.runUntil("Title...", 30), 33 + 16 + 1);
}

TEST(FileSelect, CircleIsIgnoredForThirtyOneTicksAndTheMusicStartsAtThirty) {
    SceneRig rig;
    enterFrom(rig, "Title...", "GameLoad");
    ui::fileSelectOutcome().state = 2;
    for (int i = 0; i < 31; ++i) {
        rig.tick(kPadCircle);
        EXPECT_EQ(SceneRig::sound().currentBgmId, i + 1 >= 31 ? 24 : -1) << i;
    }
    EXPECT_TRUE(GameFlags::instance().test(950));
    EXPECT_FALSE(sceneTable().gameLoad.leaving);
    EXPECT_EQ(ui::menuHost().open, 1);
    rig.tick(kPadCircle);
    EXPECT_TRUE(sceneTable().gameLoad.leaving);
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
        ui::fileSelectOutcome().state = outcome;
        ui::menuHostClose();
        rig.tick();
        rig.tick();
        EXPECT_EQ(rig.current(), next) << outcome;
        EXPECT_EQ(SceneRig::sound().currentBgmId, -1);
    }
}

// The first visit waits 15 ticks without the common tick; a movie that cannot
// open returns to the option menu, which reopens the page that asked for it.
TEST(EventMovie, AMovieThatCannotOpenReturnsToTheOptionMenu) {
    SceneRig rig;
    eventMovieIndex() = 27;
    eventMovieReturnPage() = 31;
    enterFrom(rig, "Option..", "EvMovie.");
    testing::internal::CaptureStderr();
    for (int i = 0; i < 15; ++i) rig.tick();
    EXPECT_EQ(FrameState::instance().tickCounter, 0u);
    rig.tick();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("EV19A.PSS"), std::string::npos) << log;
    EXPECT_EQ(FrameState::instance().tickCounter, 1u);
    rig.tick();
    EXPECT_EQ(rig.current(), "Option..");
    EXPECT_EQ(pageTitle(), "OPTION");
    // A second visit does not wait.
    SceneManager::instance().request(sceneIdPack("EvMovie."));
    rig.tick();
    rig.tick();
    EXPECT_EQ(rig.current(), "EvMovie.");
    rig.tick();
    EXPECT_EQ(rig.current(), "Option..");
}

}  // namespace
}  // namespace zimbrel::game
