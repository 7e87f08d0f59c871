#include "game/app/title_scene.h"
#include "game/app/scene_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/front_end_scenes.h"
#include "game/app/scene_rig.h"
#include "game/app/session_control.h"
#include "game/shell/game_flags.h"
#include "game/ui2d/screen_fade.h"

namespace zimbrel::game {
namespace {

using test::SceneRig;

TitleScene& title() { return sceneTable().title; }

// Music and the menu at tick 60; 1260 idle ticks start a 31-tick fade, and
// the attract movie follows in the tick after the fade has ended.
TEST(Title, MusicAtTickSixtyAndTheIdleTimeoutToTheAttractMovie) {
    SceneRig rig;
    const int sprites = SceneRig::liveSprites();
    const int slots = SceneRig::loadedSlots();
    rig.start("Title...");
    int64_t musicTick = -1;
    int64_t stopTick = -1;
    for (int i = 0; i < 1300 && (i == 0 || rig.current() == "Title..."); ++i) {
        rig.tick();
        if (musicTick < 0 && SceneRig::sound().currentBgmId == 0) musicTick = rig.ticks;
        if (stopTick < 0 && musicTick > 0 && SceneRig::sound().currentBgmId == -1) stopTick = rig.ticks;
        if (rig.ticks == 59) {
            EXPECT_EQ(title().shownPhase, TitleScene::kLogo);
        }
    }
    EXPECT_EQ(musicTick, 60);
    EXPECT_TRUE(GameFlags::instance().test(926));
    EXPECT_EQ(stopTick, 1260);
    EXPECT_EQ(rig.current(), "Adv.....");
    EXPECT_EQ(rig.ticks, 1292);
    EXPECT_EQ(title().checkState, TitleScene::kCheckLeft);
    // The scene's 15 sprites and six slots are gone; the fade's own quad may stay.
    const int fadeSprite = ScreenFade::instance().sprite ? 1 : 0;
    EXPECT_EQ(SceneRig::liveSprites(), sprites + fadeSprite);
    EXPECT_EQ(SceneRig::loadedSlots(), slots);
}

TEST(Title, SpritesFadeInAndThePromptBlinks) {
    SceneRig rig;
    rig.start("Title...");
    for (int i = 0; i < 30; ++i) rig.tick();
    ASSERT_NE(title().sprites[4], nullptr);
    EXPECT_EQ(title().sprites[4]->colour >> 24, 40u) << "ten steps of 4 after tick 20";
    EXPECT_EQ(title().sprites[0]->colour >> 24, 60u);
    EXPECT_EQ(title().sprites[0]->flags, spriteFlagTitleArt);
    EXPECT_EQ(title().sprites[9], nullptr) << "the Japanese menu line is not made for English";
    EXPECT_EQ(title().sprites[14]->colour >> 24, 0u);
    std::vector<uint32_t> prompt;
    for (int i = 0; i < 40; ++i) {
        rig.tick();
        prompt.push_back(title().sprites[14]->colour >> 24);
    }
    EXPECT_NE(*std::max_element(prompt.begin(), prompt.end()), *std::min_element(prompt.begin(), prompt.end()));
    EXPECT_EQ(title().sprites[10]->colour >> 24, 64u);
}

struct ConfirmCase {
    const char* name;
    int file;  // 0 none, 1 valid, 2 damaged
    const char* next;
};

// clang-format off
const ConfirmCase kConfirmCases[] = {
    {"NoFile",  0, "NameEntr"},
    {"Valid",   1, "GameLoad"},
    {"Damaged", 2, "NameEntr"},
};
// clang-format on

class TitleConfirm : public testing::TestWithParam<ConfirmCase> {};

// Confirming at tick 61: the fast blink wraps 17 ticks later, the 31-tick fade
// to black follows and the next scene is entered in the tick after it ends.
TEST_P(TitleConfirm, GoesWhereTheSaveFileSays) {
    SceneRig rig;
    if (GetParam().file != 0) SceneRig::writeSaveFile(GetParam().file == 2);
    rig.start("Title...");
    for (int i = 0; i < 60; ++i) rig.tick();
    rig.tick(kPadCross);
    EXPECT_EQ(title().targetPhase, TitleScene::kConfirmed);
    EXPECT_EQ(title().waveStep, 44);
    EXPECT_EQ(SceneRig::sound().lastMessage.rfind("se 0 ", 0), 0u) << SceneRig::sound().lastMessage;
    for (int i = 0; i < 16; ++i) rig.tick();
    EXPECT_EQ(title().shownPhase, TitleScene::kMenu);
    rig.tick();
    EXPECT_EQ(title().shownPhase, TitleScene::kConfirmed);
    EXPECT_EQ(rig.runUntil(GetParam().next, 40), 110);
    EXPECT_EQ(GameStart::instance().flag, 0);
    if (std::string(GetParam().next) == "NameEntr") {
        EXPECT_EQ(GameStart::instance().mode, 1);
        EXPECT_EQ(GameStart::instance().slot, -1);
    }
}

INSTANTIATE_TEST_SUITE_P(SaveFiles, TitleConfirm, testing::ValuesIn(kConfirmCases),
                         [](const testing::TestParamInfo<ConfirmCase>& info) { return info.param.name; });

TEST(Title, EarlyPressesAreIgnoredAndALatePressInTheLogoBringsTheMenu) {
    SceneRig rig;
    rig.start("Title...");
    rig.tick(kPadStart);
    rig.tick(kPadStart);
    EXPECT_EQ(title().saveState, TitleScene::kSaveUnknown) << "the check is still running";
    for (int i = 0; i < 30; ++i) rig.tick(kPadStart);
    EXPECT_EQ(title().shownPhase, TitleScene::kLogo) << "no press counts before tick 33";
    EXPECT_EQ(title().saveState, TitleScene::kNoSave);
    rig.tick();
    rig.tick(kPadCross);
    EXPECT_EQ(title().count, 59);
    rig.tick();
    EXPECT_EQ(title().shownPhase, TitleScene::kMenu);
    EXPECT_EQ(SceneRig::sound().currentBgmId, 0);
}

}  // namespace
}  // namespace zimbrel::game
