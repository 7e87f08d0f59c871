// The main loop in-process over a hidden window, driven by a hand-moved clock.
#include "host/main_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/app/session_control.h"
#include "game/shell/frame_state.h"
#include "game/shell/save_data_manager.h"
#include "game/shell/scene_manager.h"
#include "game/world/common_tick.h"
#include "host/port_settings.h"
#include "host/port_window.h"
#include "host/screenshots.h"
#include "os.h"
#include "raylib.h"
#include "test_support.h"

namespace zimbrel {
namespace {

class LoopClock : public HostClock {
public:
    int64_t nowNs() override { return now; }
    int64_t now = 1'000'000'000;
};

class CountingScene : public game::Scene {
public:
    void init() override {}
    void leave() override {}
    void tick() override {
        ++ticks;
        game::commonTick();
    }
    int ticks = 0;
};

class MainLoopTest : public testing::Test {
protected:
    void SetUp() override {
        SetTraceLogLevel(LOG_WARNING);
        SetConfigFlags(FLAG_WINDOW_HIDDEN);
        InitWindow(320, 240, "main loop test");
        ASSERT_TRUE(IsWindowReady());
        game::gameSessionReset();
        game::SceneManager::instance().add("Count...", &scene);
    }
    void TearDown() override {
        game::gameSessionReset();
        CloseWindow();
    }

    test::TempDir dir;
    CountingScene scene;
    LoopClock clock;
    HostCursorState cursor;
    LoopResources resources;
};

// However much or little real time passes, a shot run ticks once per frame,
// draws at blend 0, and ends with its screenshot once the tick is reached.
TEST_F(MainLoopTest, ShotRunTicksOncePerFrameAndEndsWithTheShot) {
    MainOptions options;
    options.shotPath = (dir.path() / "end.png").string();
    options.shotTick = 4;
    options.shotWidth = 64;
    options.shotHeight = 48;
    game::SceneManager::instance().start(game::sceneIdPack("Count..."));
    MainLoop loop(options, clock, cursor, resources);
    const int64_t steps[] = {0, 2'000'000'000, 1'000'000, 400'000'000};
    for (int frame = 1; frame <= 3; ++frame) {
        clock.now += steps[frame - 1];
        EXPECT_EQ(loop.iterate(), std::nullopt) << "frame " << frame;
        EXPECT_EQ(loop.ticksThisFrame(), 1);
        EXPECT_EQ(loop.blend(), 0.0f);
        EXPECT_EQ(scene.ticks, frame);
    }
    EXPECT_FALSE(std::filesystem::exists(options.shotPath));
    clock.now += steps[3];
    EXPECT_EQ(loop.iterate(), LoopEnd::ShotTaken);
    EXPECT_EQ(game::FrameState::instance().tickCounter, 4u);
    EXPECT_TRUE(std::filesystem::exists(options.shotPath));
}

TEST_F(MainLoopTest, StoppedSceneManagerEndsTheLoopBeforeAnotherTick) {
    MainOptions options;
    options.shotPath = (dir.path() / "never.png").string();
    options.shotTick = 100;
    testing::internal::CaptureStderr();
    game::SceneManager::instance().start(game::sceneIdPack("Missing."));
    MainLoop loop(options, clock, cursor, resources);
    EXPECT_EQ(loop.iterate(), std::nullopt);
    EXPECT_EQ(loop.iterate(), LoopEnd::SceneManagerStopped);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(scene.ticks, 0);
    EXPECT_EQ(game::FrameState::instance().tickCounter, 0u);
}

// A request to end (a signal) ends the loop as the window's close does, at the end of
// the frame, once the save the frame's tick started is on the disk.
TEST_F(MainLoopTest, ARequestToEndClosesTheLoopOnceTheSaveIsWritten) {
    MainOptions options;
    game::SceneManager::instance().start(game::sceneIdPack("Count..."));
    game::SaveDataManager& saves = game::SaveDataManager::instance();
    saves.setDirectory(dir.path() / "save");
    saves.init();
    MainLoop loop(options, clock, cursor, resources);
    clock.now += 40'000'000;
    EXPECT_EQ(loop.iterate(), std::nullopt);
    ASSERT_EQ(scene.ticks, 1);

    saves.requestSaveSlot(0);
    os::requestEnd(os::EndRequest::Terminate);
    clock.now += 40'000'000;
    testing::internal::CaptureStderr();
    const std::optional<LoopEnd> end = loop.iterate();
    const std::string log = testing::internal::GetCapturedStderr();
    os::requestEnd(os::EndRequest::None);
    EXPECT_EQ(end, LoopEnd::WindowClosed);
    EXPECT_EQ(scene.ticks, 2) << "the frame ran its tick";
    EXPECT_NE(log.find("main: SIGTERM received: ending as if the window were closed\n"), std::string::npos) << log;
    EXPECT_EQ(std::filesystem::file_size(saves.filePath()), 128876u);
}

// A minimised window presents nothing and runs no tick; the first frame after it says
// once how many frames went unpresented.
TEST_F(MainLoopTest, MinimisedFramesAreCountedOnceWhenRestored) {
    MainOptions options;
    options.shotPath = (dir.path() / "end.png").string();
    options.shotTick = 100;
    options.focusSimulation.startTick = 1;
    options.focusSimulation.frames = 1;
    options.focusSimulation.minimise = true;
    game::SceneManager::instance().start(game::sceneIdPack("Count..."));
    MainLoop loop(options, clock, cursor, resources);
    testing::internal::CaptureStderr();
    for (int frame = 1; frame <= 6; ++frame) {
        clock.now += 40'000'000;
        EXPECT_EQ(loop.iterate(), std::nullopt) << "frame " << frame;
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(scene.ticks, 5) << "no tick in the minimised frame";
    const std::string restored = "focus: restored after 1 minimised frames (nothing presented)\n";
    const size_t at = log.find(restored);
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find("focus: restored after", at + 1), std::string::npos) << log;
}

TEST_F(MainLoopTest, ShotAlsoWritesAtItsTickAndShotWindowStopsAtItsLimit) {
    MainOptions options;
    options.shotPath = (dir.path() / "w.png").string();
    options.shotWindow = true;
    options.shotTick = 3;
    options.shotWidth = 32;
    options.shotHeight = 24;
    options.shotAlso = {{(dir.path() / "two.png").string(), 2}, {(dir.path() / "never.png").string(), 9}};
    game::SceneManager::instance().start(game::sceneIdPack("Count..."));
    MainLoop loop(options, clock, cursor, resources);
    EXPECT_EQ(loop.iterate(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "two.png"));
    EXPECT_EQ(loop.iterate(), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "two.png"));
    EXPECT_EQ(loop.iterate(), LoopEnd::ShotWindowLimit);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "never.png"));
}

// Tick 0 is a tick like any other: a frame that runs no tick before the first one
// (the window lost focus at once) takes its picture.
TEST_F(MainLoopTest, ShotAlsoAtTickZeroIsTakenBeforeTheFirstTick) {
    MainOptions options;
    options.shotPath = (dir.path() / "end.png").string();
    options.shotTick = 100;
    options.shotWidth = 32;
    options.shotHeight = 24;
    options.focusSimulation.startTick = 0;
    options.focusSimulation.frames = 2;
    options.shotAlso = {{(dir.path() / "zero.png").string(), 0}};
    game::SceneManager::instance().start(game::sceneIdPack("Count..."));
    MainLoop loop(options, clock, cursor, resources);
    testing::internal::CaptureStderr();
    for (int frame = 1; frame <= 4; ++frame) EXPECT_EQ(loop.iterate(), std::nullopt) << "frame " << frame;
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "zero.png"));
}

// The window test takes one step per frame from the first frame whose tick counter
// has reached its tick, so its steps follow frames even while the ticks stand still
// (a simulated focus loss); outside shot runs it does nothing.
struct WindowTestCase {
    const char* name;
    bool shotRun;
    int32_t windowTestTick;
    FocusSimulation focus;
    int frames;
    std::vector<std::string> expected;  // "frame F tick T: step text"
};

class MainLoopWindowTest : public MainLoopTest, public testing::WithParamInterface<WindowTestCase> {};

TEST_P(MainLoopWindowTest, StepsOncePerFrameFromItsTick) {
    const WindowTestCase& c = GetParam();
    MainOptions options;
    if (c.shotRun) options.shotPath = (dir.path() / "run.png").string();
    options.shotTick = 1000;
    options.windowTestTick = c.windowTestTick;
    options.focusSimulation = c.focus;
    game::SceneManager::instance().start(game::sceneIdPack("Count..."));
    MainLoop loop(options, clock, cursor, resources);
    std::vector<std::string> steps;
    for (int frame = 1; frame <= c.frames; ++frame) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(loop.iterate(), std::nullopt);
        const std::string log = testing::internal::GetCapturedStderr();
        for (std::size_t at = log.find("window-test: "); at != std::string::npos;
             at = log.find("window-test: ", at + 1)) {
            const std::size_t start = at + std::string("window-test: ").size();
            steps.push_back("frame " + std::to_string(frame) + " tick " +
                            std::to_string(game::FrameState::instance().tickCounter) + ": " +
                            log.substr(start, log.find(": window ", start) - start));
        }
    }
    EXPECT_EQ(steps, c.expected);
    EXPECT_EQ(std::filesystem::exists(dir.path() / "run_borderless.png"), !c.expected.empty());
    portSettings().windowMode = WindowMode::Windowed;
    applyWindowMode();
}

INSTANTIATE_TEST_SUITE_P(
    Steps, MainLoopWindowTest,
    testing::Values(
        WindowTestCase{"from_tick_0", true, 0, {}, 7, {"frame 1 tick 1: start", "frame 6 tick 6: borderless"}},
        WindowTestCase{"from_tick_3", true, 3, {}, 9, {"frame 3 tick 3: start", "frame 8 tick 8: borderless"}},
        // Unfocused in frames 3 to 5: no tick there, but the steps go on.
        WindowTestCase{"steps_go_on_while_ticks_stand_still",
                       true,
                       2,
                       {2, 3},
                       8,
                       {"frame 2 tick 2: start", "frame 7 tick 4: borderless"}},
        WindowTestCase{"start_waits_for_its_tick_past_a_stall",
                       true,
                       4,
                       {2, 3},
                       12,
                       {"frame 7 tick 4: start", "frame 12 tick 9: borderless"}},
        // Neither outside a shot run nor without a tick.
        WindowTestCase{"not_a_shot_run", false, 0, {}, 7, {}}, WindowTestCase{"switched_off", true, -1, {}, 7, {}}),
    [](const testing::TestParamInfo<WindowTestCase>& info) { return std::string(info.param.name); });

TEST(WindowTestBase, CutsTheExtensionOfTheFileNameOnly) {
    EXPECT_EQ(windowTestBase("out/shot.png"), "out/shot");
    EXPECT_EQ(windowTestBase("run.v2.png"), "run.v2");
    EXPECT_EQ(windowTestBase("shot"), "shot");
    EXPECT_EQ(windowTestBase("out.d/shot"), "out.d/shot");
}

// The scripted pointer lands where the menu screen maps onto the picture.
TEST_F(MainLoopTest, ShotPointerIsDrawnAtTheMappedPoint) {
    RenderTexture2D target = LoadRenderTexture(640, 480);
    game::DisplayRect picture{64, 0, 512, 448};
    BeginTextureMode(target);
    ClearBackground(Color{0, 0, 0, 255});
    drawShotPointerAt(100, 200, picture, 480, false);
    drawShotPointerAt(400, 100, picture, 540, true);
    EndTextureMode();
    Image image = LoadImageFromTexture(target.texture);
    ImageFlipVertical(&image);
    // Cross-hair at (164, 200): the horizontal arm 10 pixels to the right.
    Color arm = GetImageColor(image, 174, 200);
    EXPECT_EQ(arm.r, 230);
    EXPECT_EQ(arm.g, 41);
    EXPECT_EQ(GetImageColor(image, 174, 210).r, 0);
    // Arrow with its tip at (464, 100), base size: inside the white head.
    Color head = GetImageColor(image, 467, 110);
    EXPECT_EQ(head.r, 255);
    EXPECT_EQ(head.g, 255);
    EXPECT_EQ(GetImageColor(image, 460, 110).r, 0);
    UnloadImage(image);
    UnloadRenderTexture(target);
}

}  // namespace
}  // namespace zimbrel
