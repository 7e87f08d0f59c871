// Window lifecycle of the raylib layer and the game's toolchain check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gl_test_window.h"
#include "raylib.h"
#include "test_process.h"
#include "test_support.h"

namespace {

using zimbrel::test::colorNear;
using zimbrel::test::Readback;

TEST(Window, OpensAndClosesTwiceInOneProcess) {
    SetTraceLogLevel(LOG_WARNING);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        SetConfigFlags(FLAG_WINDOW_HIDDEN);
        InitWindow(320, 200, "zimbrel test");
        ASSERT_TRUE(IsWindowReady());
        EXPECT_EQ(GetScreenWidth(), 320);
        EXPECT_EQ(GetScreenHeight(), 200);
        EXPECT_EQ(GetRenderWidth(), 320);
        EXPECT_TRUE(IsWindowState(FLAG_WINDOW_HIDDEN));
        EXPECT_FALSE(WindowShouldClose());

        // The second context must draw as well as the first.
        RenderTexture2D target = LoadRenderTexture(8, 8);
        BeginTextureMode(target);
        ClearBackground(BLUE);
        EndTextureMode();
        {
            Readback pixels(target);
            EXPECT_TRUE(colorNear(pixels.at(4, 4), BLUE));
        }
        UnloadRenderTexture(target);
        BeginDrawing();
        ClearBackground(BLACK);
        EndDrawing();

        CloseWindow();
        EXPECT_FALSE(IsWindowReady());
        EXPECT_TRUE(WindowShouldClose());
    }
    // Closing again without a window is harmless.
    CloseWindow();
    EXPECT_FALSE(IsWindowReady());
}

TEST(Window, StateFlagsFollowSetAndClear) {
    zimbrel::test::HiddenWindow window(160, 120);
    ASSERT_TRUE(window.ready());
    SetWindowState(FLAG_WINDOW_ALWAYS_RUN | FLAG_WINDOW_TOPMOST);
    EXPECT_TRUE(IsWindowState(FLAG_WINDOW_ALWAYS_RUN));
    EXPECT_TRUE(IsWindowState(FLAG_WINDOW_TOPMOST));
    ClearWindowState(FLAG_WINDOW_TOPMOST);
    EXPECT_FALSE(IsWindowState(FLAG_WINDOW_TOPMOST));
    EXPECT_TRUE(IsWindowState(FLAG_WINDOW_ALWAYS_RUN));

    // Borderless windowed covers the monitor, undecorated and on top, and comes back.
    int monitor = GetCurrentMonitor();
    ToggleBorderlessWindowed();
    EXPECT_TRUE(IsWindowState(FLAG_BORDERLESS_WINDOWED_MODE));
    EXPECT_TRUE(IsWindowState(FLAG_WINDOW_UNDECORATED));
    EXPECT_TRUE(IsWindowState(FLAG_WINDOW_TOPMOST));
    EXPECT_EQ(GetScreenWidth(), GetMonitorWidth(monitor));
    EXPECT_EQ(GetScreenHeight(), GetMonitorHeight(monitor));
    ToggleBorderlessWindowed();
    EXPECT_FALSE(IsWindowState(FLAG_BORDERLESS_WINDOWED_MODE));
    EXPECT_FALSE(IsWindowState(FLAG_WINDOW_UNDECORATED));
    EXPECT_FALSE(IsWindowState(FLAG_WINDOW_TOPMOST));
    EXPECT_EQ(GetScreenWidth(), 160);
    EXPECT_EQ(GetScreenHeight(), 120);
}

TEST(Window, MonitorQueriesAnswerWithoutAWindow) {
    SetTraceLogLevel(LOG_NONE);
    EXPECT_EQ(GetMonitorCount(), 0);
    EXPECT_EQ(GetMonitorWidth(0), 0);
    EXPECT_EQ(GetCurrentMonitor(), 0);
    Vector2 position = GetWindowPosition();
    EXPECT_EQ(position.x, 0.0f);
    SetTraceLogLevel(LOG_WARNING);
}

TEST(Window, MonitorOfTheXvfbScreen) {
    zimbrel::test::HiddenWindow window;
    ASSERT_TRUE(window.ready());
    ASSERT_GE(GetMonitorCount(), 1);
    int monitor = GetCurrentMonitor();
    EXPECT_GT(GetMonitorWidth(monitor), 0);
    EXPECT_GT(GetMonitorHeight(monitor), 0);
}

TEST(Window, FrameTimingFollowsTheTarget) {
    zimbrel::test::HiddenWindow window;
    ASSERT_TRUE(window.ready());
    SetTargetFPS(50);
    // The first frame starts the schedule; its end is taken before the input poll,
    // which on a new window (Wine's first messages) can take a whole period, so
    // the count starts one frame later.
    for (int i = 0; i < 2; ++i) {
        BeginDrawing();
        EndDrawing();
    }
    double start = GetTime();
    for (int i = 0; i < 3; ++i) {
        BeginDrawing();
        EndDrawing();
        EXPECT_GE(GetFrameTime(), 0.019f) << "frame " << i;
    }
    // Frames end on the schedule's deadlines, but the start is read when the last warm-up
    // frame's wait returns, which on a busy machine is some milliseconds past its deadline:
    // three frames then take that much less. Half a period of it is allowed; a loop that
    // does not wait takes none of the three periods.
    double elapsed = GetTime() - start;
    EXPECT_GE(elapsed, 2.5 * 0.02);
    SetTargetFPS(0);
}

TEST(Window, ApplicationDirectoryEndsWithASeparator) {
    std::string dir = GetApplicationDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
}

// ---------------------------------------------------------------------------

struct ChildResult {
    bool exited = false;
    int exitCode = -1;
    bool signaled = false;
    std::string out;
};

// Runs the game with arguments, capturing its standard output; `withoutDisplay` removes the
// display from the child's environment.
ChildResult runGame(const std::vector<std::string>& args, bool withoutDisplay) {
    zimbrel::test::TempDir dir;
    zimbrel::test::ProcessRun run;
    run.program = zimbrel::test::gameExe();
    run.args = args;
    run.outputFile = dir / "out.txt";
    run.errorFile = dir / "errors.txt";
    if (withoutDisplay) run.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
    const zimbrel::test::ProcessResult ended = zimbrel::test::runProcess(run);
    ChildResult result;
    if (!ended.started || ended.timedOut) return result;
    result.exited = ended.exitCode >= 0;
    result.exitCode = ended.exitCode;
    result.signaled = ended.exitCode < 0;
    // Without the line ends of Windows' text streams.
    for (char c : zimbrel::test::readFile(run.outputFile))
        if (c != '\r') result.out += c;
    return result;
}

TEST(ToolchainCheck, PrintsOkAndExitsZero) {
    ChildResult r = runGame({"--toolchain-check"}, false);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "toolchain ok\n");
}

TEST(ToolchainCheck, WithoutDisplayFailsCleanly) {
    if (zimbrel::test::kOnWindows) GTEST_SKIP() << "a Windows program always has its desktop";
    ChildResult r = runGame({"--toolchain-check"}, true);
    EXPECT_FALSE(r.signaled);
    ASSERT_TRUE(r.exited);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
}

}  // namespace
