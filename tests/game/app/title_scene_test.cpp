/*
 * Drives the title scene one logic tick at a time and checks its timing, its sprites and the scene
 * that follows. Each test builds its own SceneRig, starts "Title..." and then either leaves the
 * pad alone, which ends in "Adv.....", or presses buttons to reach or confirm the menu. The save
 * file found by the scene's own check decides where a confirm leads. Results are read from the
 * scene's fields, the stub sound manager and the sprite nodes, and many expectations name an exact
 * tick, so a change of one tick in the scene shows up here.
 */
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

// The scene object belongs to the shared table, so its fields can still be read after the scene
// has been left.
TitleScene& title() { return sceneTable().title; }

// Music and the menu at tick 60; 1260 idle ticks start a 31-tick fade, and
// the attract movie follows in the tick after the fade has ended.
TEST(Title, MusicAtTickSixtyAndTheIdleTimeoutToTheAttractMovie) {
    SceneRig rig;
    // Both counts are taken before the start, so the comparison at the end shows whether the scene
    // gave back what it took.
    const int sprites = SceneRig::liveSprites();
    const int slots = SceneRig::loadedSlots();
    rig.start("Title...");
    int64_t musicTick = -1;
    int64_t stopTick = -1;
    // The first tick runs whatever the current scene is, because the title need not be current
    // straight after start(). The limit of 1300 lies just above the expected 1292.
    for (int i = 0; i < 1300 && (i == 0 || rig.current() == "Title..."); ++i) {
        rig.tick();
        if (musicTick < 0 && SceneRig::sound().currentBgmId == 0) musicTick = rig.ticks;
        // The rig starts with a music id of -1, so a stop counts only once music has been heard;
        // otherwise tick 1 would pass for it.
        if (stopTick < 0 && musicTick > 0 && SceneRig::sound().currentBgmId == -1) stopTick = rig.ticks;
        if (rig.ticks == 59) {
            EXPECT_EQ(title().shownPhase, TitleScene::kLogo);
        }
    }
    EXPECT_EQ(musicTick, 60);
    EXPECT_TRUE(GameFlags::instance().test(926));
    EXPECT_EQ(stopTick, 1260);
    EXPECT_EQ(rig.current(), "Adv.....");
    // 1260 idle ticks, 31 of fade and one to enter the next scene make 1292.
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
    // Alpha is the top byte of the colour.
    EXPECT_EQ(title().sprites[4]->colour >> 24, 40u) << "ten steps of 4 after tick 20";
    EXPECT_EQ(title().sprites[0]->colour >> 24, 60u);
    EXPECT_EQ(title().sprites[0]->flags, spriteFlagTitleArt);
    EXPECT_EQ(title().sprites[9], nullptr) << "the Japanese menu line is not made for English";
    EXPECT_EQ(title().sprites[14]->colour >> 24, 0u);
    EXPECT_EQ(title().sprites[10]->colour >> 24, 0u) << "the menu line waits for tick 61";
    // Gathers the prompt's alpha over ticks 31 to 70. The check asks only that it varies, not for
    // a certain curve.
    std::vector<uint32_t> prompt;
    for (int i = 0; i < 40; ++i) {
        rig.tick();
        prompt.push_back(title().sprites[14]->colour >> 24);
    }
    EXPECT_NE(*std::max_element(prompt.begin(), prompt.end()), *std::min_element(prompt.begin(), prompt.end()));
    EXPECT_EQ(title().sprites[10]->colour >> 24, 64u);
}

// Where each of the title's sprites stands and what it shows (English: no sprite 9).
TEST(Title, SpritesStandWhereTheTableSays) {
    // Centre and half size on screen, then the texel edges. In each row the drawn size equals the
    // texel size: sprite 4 has a half width of 86, so it is 172 wide and shows texels 0 to 172.
    // Keep the two in step when changing a row.
    struct Place {
        int index;
        int slot;
        float cx, cy, hw, hh, depth;
        float u0, v0, u1, v1;  // texels; -1: the whole texture
    };
    // clang-format off
    const std::vector<Place> places = {
        {0,  29, 127,   127,   128,   128,  0, -1,  -1,  -1,  -1},
        {1,  30, 127,   383,   128,   128,  0, -1,  -1,  -1,  -1},
        {2,  31, 383,   127,   128,   128,  0, -1,  -1,  -1,  -1},
        {3,  32, 383,   383,   128,   128,  0, -1,  -1,  -1,  -1},
        {4,  33, 112,   118,   86,    53,   1, 0,   0,   172, 106},
        {5,  33, 240,   129,   42,    64,   1, 172, 0,   256, 128},
        {6,  33, 296.5, 129,   14.5,  64,   1, 0,   128, 29,  256},
        {7,  33, 398.5, 121.5, 87.5,  56.5, 1, 29,  128, 204, 241},
        {8,  33, 492.5, 154,   6.5,   11,   1, 204, 128, 217, 150},
        {10, 34, 118.5, 394,   64,    8,    1, 0,   48,  128, 64},
        {11, 34, 246.5, 394,   64,    8,    1, 0,   64,  128, 80},
        {12, 34, 355.5, 394,   64,    8,    1, 0,   80,  128, 96},
        {13, 34, 444.5, 394,   64,    8,    1, 0,   96,  128, 112},
        {14, 33, 257.5, 319.5, 113.5, 7.5,  1, 29,  241, 256, 256},
    };
    // clang-format on
    SceneRig rig;
    rig.start("Title...");
    rig.tick();
    for (const Place& p : places) {
        const SpriteNode* s = title().sprites[static_cast<size_t>(p.index)];
        ASSERT_NE(s, nullptr) << p.index;
        EXPECT_EQ(s->texture, p.slot) << p.index;
        EXPECT_EQ(s->layer, 1) << p.index;
        EXPECT_EQ(std::vector<float>({s->cx, s->cy, s->hw, s->hh, s->depth}),
                  std::vector<float>({p.cx, p.cy, p.hw, p.hh, p.depth}))
            << p.index;
        // Sprite nodes hold texture edges as fractions, so they are scaled back to texels: on a
        // texture 256 wide, 0.671875 is texel 172.
        const auto w = static_cast<float>(TextureBank::instance().width(p.slot));
        const auto h = static_cast<float>(TextureBank::instance().height(p.slot));
        const std::vector<float> texels =
            p.u0 < 0 ? std::vector<float>{0, 0, w, h} : std::vector<float>{p.u0, p.v0, p.u1, p.v1};
        EXPECT_NEAR(s->uL * w, texels[0], 1e-3) << p.index;
        EXPECT_NEAR(s->vT * h, texels[1], 1e-3) << p.index;
        EXPECT_NEAR(s->uR * w, texels[2], 1e-3) << p.index;
        EXPECT_NEAR(s->vB * h, texels[3], 1e-3) << p.index;
    }
    EXPECT_EQ(title().sprites[9], nullptr);
}

struct ConfirmCase {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    int file;  // 0 none, 1 valid, 2 damaged
    // The packed scene id as text, which has eight characters.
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
    // Written after the rig has set the save folder and before the title starts, so that its save
    // check finds the file.
    if (GetParam().file != 0) SceneRig::writeSaveFile(GetParam().file == 2);
    rig.start("Title...");
    for (int i = 0; i < 60; ++i) rig.tick();
    rig.tick(kPadCross);
    // The target phase changes with the press, while the shown phase waits for the blink to wrap:
    // still the menu at tick 77, confirmed at 78.
    EXPECT_EQ(title().targetPhase, TitleScene::kConfirmed);
    EXPECT_EQ(title().waveStep, 44);
    // Only the start of the message is compared; the space after the 0 keeps a longer number from
    // matching.
    EXPECT_EQ(SceneRig::sound().lastMessage.rfind("se 0 ", 0), 0u) << SceneRig::sound().lastMessage;
    for (int i = 0; i < 16; ++i) rig.tick();
    EXPECT_EQ(title().shownPhase, TitleScene::kMenu);
    rig.tick();
    EXPECT_EQ(title().shownPhase, TitleScene::kConfirmed);
    // runUntil returns the rig's total, not the ticks it ran itself: 78 plus 31 of fade plus one
    // is 110.
    EXPECT_EQ(rig.runUntil(GetParam().next, 40), 110);
    EXPECT_EQ(GameStart::instance().flag, 0);
    // A damaged file takes the same way as no file, so both expect the same mode and no slot.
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
    // These are ticks 3 to 32, the last ones in which a press is ignored.
    for (int i = 0; i < 30; ++i) rig.tick(kPadStart);
    EXPECT_EQ(title().shownPhase, TitleScene::kLogo) << "no press counts before tick 33";
    // The check has ended by now, and the rig's save folder is empty.
    EXPECT_EQ(title().saveState, TitleScene::kNoSave);
    rig.tick();
    rig.tick(kPadCross);
    // The press in tick 34 moves the scene's own count forward to 59, so the next tick acts as
    // tick 60 does without input and brings the menu and the music.
    EXPECT_EQ(title().count, 59);
    rig.tick();
    EXPECT_EQ(title().shownPhase, TitleScene::kMenu);
    EXPECT_EQ(SceneRig::sound().currentBgmId, 0);
}

}  // namespace
}  // namespace zimbrel::game
