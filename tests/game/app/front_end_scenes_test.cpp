#include "game/app/front_end_scenes.h"
#include "game/app/scene_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game/app/scene_rig.h"
#include "game/app/session_control.h"
#include "game/progress/run_state.h"
#include "game/shell/game_config.h"
#include "game/shell/game_flags.h"
#include "game/shell/text_language.h"
#include "game/ui2d/menu_pointer.h"
#include "game/ui2d/system_message.h"
#include "game/ui2d/window_gradient.h"

namespace zimbrel::game {
namespace {

using test::SceneRig;

int32_t bootState() { return frontEndProgress().bootCheckState; }

// One step of the check per tick: begin, read, look at the result, go on.
TEST(BootCheck, WithoutASaveFileGoesToTheCreditsWithoutAMessage) {
    SceneRig rig;
    const int sprites = SceneRig::liveSprites();
    const int slots = SceneRig::loadedSlots();
    rig.start("BootMC..");
    std::vector<int32_t> states;
    for (int i = 0; i < 4; ++i) {
        rig.tick();
        states.push_back(bootState());
        EXPECT_EQ(SystemMessage::instance().isOpen, 0);
        if (i == 0) {
            EXPECT_TRUE(TextureBank::instance().isLoaded(37));
            EXPECT_TRUE(TextureBank::instance().isLoaded(39));
            EXPECT_NE(WindowGradient::instance().textureId(), -1);
            EXPECT_EQ(SceneRig::sound().isActive(), 1);
        }
    }
    // Begin, read, result, and the request of the credits, each in its own tick.
    EXPECT_EQ(states, (std::vector<int32_t>{1, 2, 3, 3}));
    rig.tick();
    EXPECT_EQ(rig.current(), "Credit..");
    EXPECT_FALSE(TextureBank::instance().isLoaded(37));
    EXPECT_FALSE(TextureBank::instance().isLoaded(39));
    EXPECT_EQ(WindowGradient::instance().textureId(), -1);
    EXPECT_EQ(sceneTable().bootMc.phase, 3);
    EXPECT_EQ(GameConfig::instance().initMarker, 1) << "the options are applied on leaving";
    // The credits' first logo is the only new sprite; the boot scene left nothing behind.
    EXPECT_EQ(SceneRig::liveSprites(), sprites + 1);
    EXPECT_EQ(SceneRig::loadedSlots(), slots + 2);
}

TEST(BootCheck, ADamagedFileAsksAndTheAnswerDecides) {
    SceneRig rig;
    SceneRig::writeSaveFile(true);
    rig.start("BootMC..");
    rig.tick();
    rig.tick();
    rig.tick();
    SystemMessage& message = SystemMessage::instance();
    ASSERT_EQ(message.isOpen, 1);
    EXPECT_EQ(message.kind, 4);
    EXPECT_EQ(message.value, 999999);
    EXPECT_EQ(bootState(), 4);
    rig.tick();
    EXPECT_EQ(bootState(), 4) << "unanswered, the question stays";
    // Read again: the file is still damaged, so the question comes back.
    message.m_answer = 2;
    rig.tick();
    EXPECT_EQ(message.isOpen, 0);
    EXPECT_EQ(bootState(), 1);
    rig.tick();
    rig.tick();
    ASSERT_EQ(message.isOpen, 1);
    message.m_answer = 1;
    rig.tick();
    EXPECT_EQ(message.isOpen, 0);
    EXPECT_EQ(bootState(), 3);
    rig.tick();
    rig.tick();
    EXPECT_EQ(rig.current(), "Credit..");
}

// The boot scene keeps its message textures at its init and shows them later:
// a missing one is read and logged once, and the scene goes on without it.
TEST(BootCheck, AMissingMessageTextureIsLoggedOnce) {
    SceneRig rig;
    std::filesystem::remove(rig.bank.assets.path() / TextureBank::instance().path(37));
    SceneRig::writeSaveFile(true);
    testing::internal::CaptureStderr();
    rig.start("BootMC..");
    for (int i = 0; i < 4; ++i) rig.tick();
    ASSERT_EQ(SystemMessage::instance().isOpen, 1);
    SystemMessage::instance().m_answer = 1;
    EXPECT_EQ(rig.runUntil("Credit..", 10), 7);
    const std::string log = testing::internal::GetCapturedStderr();
    size_t lines = 0;
    for (size_t at = log.find("TEX_UI02.PNG"); at != std::string::npos; at = log.find("TEX_UI02.PNG", at + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << log;
}

TEST(BootCheck, AValidFileGoesOnAtOnce) {
    SceneRig rig;
    SceneRig::writeSaveFile(false);
    rig.start("BootMC..");
    EXPECT_EQ(rig.runUntil("Credit..", 10), 5);
    EXPECT_EQ(SystemMessage::instance().lastKind, 0);
}

// Phase lengths with no button: 16 ticks of fade-in, 91 of hold, 16 of
// fade-out per logo, two ticks of logo work, 16 ticks of waiting at the end.
TEST(Credits, TimelineWithoutButtons) {
    SceneRig rig;
    const int sprites = SceneRig::liveSprites();
    const int slots = SceneRig::loadedSlots();
    rig.start("Credit..");
    CreditScene& credits = sceneTable().credit;
    std::vector<std::pair<int32_t, int64_t>> phaseStarts;
    int32_t last = -1;
    // Centre, half size, depth and the texel rectangle (in texels) of a logo.
    const auto geometry = [](const SpriteNode& logo, int slot) {
        const auto w = static_cast<float>(TextureBank::instance().width(slot));
        const auto h = static_cast<float>(TextureBank::instance().height(slot));
        return std::vector<float>{logo.cx,     logo.cy,     logo.hw,     logo.hh,    logo.depth,
                                  logo.uL * w, logo.vT * h, logo.uR * w, logo.vB * h};
    };
    std::vector<std::vector<float>> logoSeen;
    for (int i = 0; i < 300; ++i) {
        rig.tick();
        if (rig.current() != "Credit..") break;
        if (credits.phase != last) phaseStarts.emplace_back(credits.phase, rig.ticks);
        last = credits.phase;
        // The whole screen is one region that stands for start; the pad builder ends the tick.
        const ui::MenuPointer& pointer = ui::menuPointer();
        ASSERT_GT(pointer.regionCount, 0);
        const ui::MenuRegion& screen = pointer.regions[static_cast<size_t>(pointer.regionCount - 1)];
        EXPECT_EQ(screen.padBits, kPadStart);
        EXPECT_EQ(std::vector<float>({screen.x0, screen.y0, screen.x1, screen.y1}),
                  std::vector<float>({0, 0, 512, 448}));
        ui::menuPointerNextEvent();
        // Each logo fades in by 4 a tick up to 64, holds, and fades out by 4 a tick.
        const SpriteNode* shown = credits.phase < 5 ? credits.logo : credits.logo2;
        int32_t alpha = -1;
        if (credits.phase == 2 || credits.phase == 6) alpha = std::min(4 * credits.count, 64);
        if (credits.phase == 3 || credits.phase == 7) alpha = 64;
        if (credits.phase == 4 || credits.phase == 8) alpha = 64 - 4 * credits.count;
        if (alpha >= 0) {
            ASSERT_NE(shown, nullptr) << "phase " << credits.phase;
            EXPECT_EQ(shown->colour, static_cast<uint32_t>(alpha) << 24 | 0x7F7F7Fu)
                << "phase " << credits.phase << " count " << credits.count;
        }
        // Where each logo stands, and the texels it shows.
        if (credits.phase == 2 && credits.count == 0) logoSeen.push_back(geometry(*credits.logo, 283));
        if (credits.phase == 6 && credits.count == 0) logoSeen.push_back(geometry(*credits.logo2, 284));
    }
    const std::vector<std::vector<float>> logos = {
        {240, 222, 128, 16, 1, 0, 0, 256, 32},
        {256, 224, 128, 64, 1, 0, 0, 256, 128},
    };
    EXPECT_EQ(logoSeen, logos);
    // clang-format off
    const std::vector<std::pair<int32_t, int64_t>> expected = {
        {1, 1}, {2, 2}, {3, 18}, {4, 109}, {5, 125}, {6, 126}, {7, 142}, {8, 233}, {9, 249},
    };
    // clang-format on
    EXPECT_EQ(phaseStarts, expected);
    EXPECT_EQ(rig.current(), "Adv.....");
    EXPECT_EQ(rig.ticks, 266);
    EXPECT_EQ(SceneRig::liveSprites(), sprites);
    EXPECT_EQ(SceneRig::loadedSlots(), slots);
}

// In Japanese only the first logo shows; its sprite is still freed on leaving.
TEST(Credits, JapaneseShowsOneLogo) {
    SceneRig rig;
    stringsSetLanguage(TextLanguage::Japanese);
    const int sprites = SceneRig::liveSprites();
    const int slots = SceneRig::loadedSlots();
    rig.start("Credit..");
    rig.tick();
    EXPECT_FALSE(TextureBank::instance().isLoaded(284));
    EXPECT_EQ(rig.runUntil("Adv.....", 200), 142);
    EXPECT_EQ(SceneRig::liveSprites(), sprites);
    EXPECT_EQ(SceneRig::loadedSlots(), slots);
    stringsSetLanguage(TextLanguage::English);
}

TEST(Credits, StartOrCrossCutsEachHoldShort) {
    SceneRig rig;
    rig.start("Credit..");
    CreditScene& credits = sceneTable().credit;
    for (int i = 0; i < 20; ++i) rig.tick();
    ASSERT_EQ(credits.phase, 3);
    rig.tick(kPadCross);
    EXPECT_EQ(credits.phase, 4);
    while (credits.phase != 7) rig.tick();
    rig.tick(kPadStart);
    EXPECT_EQ(credits.phase, 8);
    EXPECT_EQ(rig.runUntil("Adv.....", 40), 20 + 1 + 16 + 1 + 16 + 1 + 16 + 16 + 1);
}

TEST(Attract, AMissingMovieRunsTheCommonTickTwiceAndGoesToTheTitle) {
    SceneRig rig;
    rig.start("Adv.....");
    std::vector<uint64_t> counters;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 17; ++i) {
        rig.tick();
        counters.push_back(FrameState::instance().tickCounter);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    // 15 ticks of waiting, then the failed start in tick 16 runs the common tick again.
    EXPECT_EQ(counters[14], 15u);
    EXPECT_EQ(counters[15], 17u);
    EXPECT_EQ(rig.current(), "Title...");
    EXPECT_NE(log.find("movie: cannot open " + (rig.disc.path() / "MOVIE_EN" / "OPENING.PSS").string()),
              std::string::npos)
        << log;
    EXPECT_TRUE(GameFlags::instance().test(927));
    EXPECT_TRUE(GameFlags::instance().test(678));
    EXPECT_FALSE(GameFlags::instance().test(928));
    EXPECT_EQ(frontEndProgress().attractToggle, 1);
    EXPECT_EQ(movieActivePlayer(), nullptr);
}

TEST(Attract, TheMoviesAlternateAcrossVisits) {
    SceneRig rig;
    frontEndProgress().attractToggle = 1;
    rig.start("Adv.....");
    testing::internal::CaptureStderr();
    rig.runUntil("Title...", 20);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("PLAYABLE.PSS"), std::string::npos) << log;
    EXPECT_TRUE(GameFlags::instance().test(928));
    EXPECT_TRUE(GameFlags::instance().test(655));
    EXPECT_EQ(frontEndProgress().attractToggle, 0);
}

// Flag 25 set and 30 clear: "EV15B.PSS", the flags it sets, then "EV18.PSS" and the run's end.
TEST(Ending, BothMoviesThenTheEndOfTheRun) {
    SceneRig rig;
    const int sprites = SceneRig::liveSprites();
    const int slots = SceneRig::loadedSlots();
    GameFlags::instance().set(25);
    rig.start("Ending..");
    EndingScene& ending = sceneTable().ending;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 15; ++i) rig.tick();
    EXPECT_EQ(ending.active, 1);
    EXPECT_FALSE(GameFlags::instance().test(30));
    rig.tick();
    EXPECT_TRUE(GameFlags::instance().test(30));
    EXPECT_TRUE(GameFlags::instance().test(673));
    EXPECT_TRUE(GameFlags::instance().test(952));
    EXPECT_EQ(ending.stage, 1);
    EXPECT_EQ(ending.active, 1);
    rig.tick();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ending.active, 0);
    EXPECT_EQ(ending.currentMovie, -1);
    EXPECT_TRUE(TextureBank::instance().isLoaded(35));
    EXPECT_TRUE(TextureBank::instance().isLoaded(43));
    const size_t first = log.find("EV15B.PSS");
    const size_t second = log.find("EV18.PSS");
    ASSERT_NE(first, std::string::npos) << log;
    ASSERT_NE(second, std::string::npos) << log;
    EXPECT_LT(first, second);
    // The run's end asks the no-save question; its way to the title (answer 5, then yes)
    // fades out and closes the message before the scene changes.
    SystemMessage& message = SystemMessage::instance();
    ASSERT_EQ(message.isOpen, 1);
    ASSERT_EQ(message.kind, 59);
    message.m_answer = 5;
    rig.tick();
    ASSERT_EQ(message.kind, 57);
    message.m_answer = 1;
    for (int i = 0; i < 40 && SceneManager::instance().enterPending == 0; ++i) rig.tick();
    ASSERT_EQ(SceneManager::instance().enterPending, 1);
    EXPECT_EQ(sceneIdText(SceneManager::instance().requestedId), "Title...");
    EXPECT_EQ(message.isOpen, 0);
    // Leaving for anything but the game clears the flags and frees what the end of the run loaded.
    EXPECT_FALSE(GameFlags::instance().test(25));
    EXPECT_EQ(WindowGradient::instance().textureId(), -1);
    EXPECT_EQ(SceneRig::loadedSlots(), slots);
    // What the title finishes: the message's backdrop closes over five more ticks,
    // and the fade's black stays until the title fades in.
    for (int i = 0; i < 5; ++i) messageFrameAnimate();
    EXPECT_EQ(MessageFrame::instance().backdrop, nullptr);
    EXPECT_EQ(SceneRig::liveSprites(), sprites + 1);
}

TEST(Ending, WithoutTheEndingFlagsOnlyTheRunEnds) {
    SceneRig rig;
    rig.start("Ending..");
    EndingScene& ending = sceneTable().ending;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 17; ++i) rig.tick();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ending.active, 0);
    EXPECT_EQ(log.find("movie: "), std::string::npos) << log;
    // The no-save question's answer 3 goes on to the game on the hub, keeping the flags.
    ASSERT_EQ(SystemMessage::instance().kind, 59);
    GameFlags::instance().set(900);
    SystemMessage::instance().m_answer = 3;
    for (int i = 0; i < 40 && SceneManager::instance().enterPending == 0; ++i) rig.tick();
    EXPECT_EQ(sceneIdText(SceneManager::instance().requestedId), "Game....");
    EXPECT_EQ(runState().nextFloor, 91);
    EXPECT_TRUE(GameFlags::instance().test(900));
}

}  // namespace
}  // namespace zimbrel::game
