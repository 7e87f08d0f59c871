/*
 * Runs the window mode, vertical sync and Alt+Enter code against real raylib windows. Keys are
 * injected through the platform seam and take effect at the next PollInputEvents; then
 * altEnterFrameUpdate looks for the chord, and only after it does padFrameUpdate gather the game's
 * buttons, so that an Enter used for the chord can be held back. The settings record, the injected
 * keys and the pad state outlive a window, so the fixture resets them around each test.
 */
#include "host/port_window.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/pad_input.h"
#include "host/port_settings.h"
#include "platform_test_seam.h"
#include "raylib.h"
#include "test_support.h"

namespace zimbrel {
namespace {

namespace seam = platform::seam;

// A shown (not hidden) window: the window mode applies only to one.
class ShownWindow : public testing::Test {
protected:
    void SetUp() override {
        SetTraceLogLevel(LOG_WARNING);
        SetConfigFlags(FLAG_WINDOW_RESIZABLE);
        InitWindow(320, 240, "zimbrel test");
        ASSERT_TRUE(IsWindowReady());
        // The borderless test expects the window to return to exactly this position.
        SetWindowPosition(100, 50);
        seam::clearInjectedInput();
        PollInputEvents();
        portSettings() = PortSettingsRecord{};
        // Nothing is written here; the call points later saves, such as the one Alt+Enter makes,
        // at the temporary folder.
        loadPortSettings(dir / "zimbrel_port.ini", false);
        padResetInputState();
    }
    void TearDown() override {
        portSettings() = PortSettingsRecord{};
        // Leaves borderless while the window still exists, so the next test does not start with
        // the mode marked as applied.
        applyWindowMode();
        seam::clearInjectedInput();
        CloseWindow();
    }
    test::TempDir dir;
};

TEST_F(ShownWindow, BorderlessCoversTheMonitorAndWindowedComesBack) {
    const int monitor = GetCurrentMonitor();
    const int mw = GetMonitorWidth(monitor);
    const int mh = GetMonitorHeight(monitor);
    // On a monitor no wider than the window, the size checks could not tell borderless from
    // windowed.
    ASSERT_GT(mw, 320);
    portSettings().windowMode = WindowMode::Borderless;
    testing::internal::CaptureStderr();
    // applyFrameRate applies the window mode as well, so this one call is enough to go borderless.
    applyFrameRate();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(borderlessApplied());
    EXPECT_TRUE(IsWindowState(FLAG_WINDOW_UNDECORATED));
    EXPECT_EQ(GetScreenWidth(), mw);
    EXPECT_EQ(GetScreenHeight(), mh);
    EXPECT_EQ(log, "window: borderless " + std::to_string(mw) + "x" + std::to_string(mh) +
                       ", not topmost, undecorated\n");

    // Applying the same mode again changes nothing and logs nothing.
    testing::internal::CaptureStderr();
    applyWindowMode();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // The size and position from before the switch must come back, not those of the monitor.
    portSettings().windowMode = WindowMode::Windowed;
    testing::internal::CaptureStderr();
    applyWindowMode();
    log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(borderlessApplied());
    EXPECT_FALSE(IsWindowState(FLAG_WINDOW_UNDECORATED));
    EXPECT_EQ(GetScreenWidth(), 320);
    EXPECT_EQ(GetScreenHeight(), 240);
    Vector2 pos = GetWindowPosition();
    EXPECT_EQ(static_cast<int>(pos.x), 100);
    EXPECT_EQ(static_cast<int>(pos.y), 50);
    EXPECT_EQ(log, "window: windowed 320x240, not topmost, decorated\n");
}

TEST_F(ShownWindow, FrameRateModesSetVerticalSync) {
    portSettings().fpsMode = 2;
    applyFrameRate();
    EXPECT_FALSE(IsWindowState(FLAG_VSYNC_HINT));
    portSettings().fpsMode = 0;
    applyFrameRate();
    EXPECT_TRUE(IsWindowState(FLAG_VSYNC_HINT));
    // Coming from vsync, uncapped must clear the flag again; leaving it as it was would still cap
    // the rate.
    portSettings().fpsMode = 5;
    applyFrameRate();
    EXPECT_FALSE(IsWindowState(FLAG_VSYNC_HINT));
}

TEST_F(ShownWindow, AltEnterSwitchesSavesAndKeepsEnterFromTheGame) {
    seam::injectKey(KEY_RIGHT_ALT, true);
    seam::injectKey(KEY_KP_ENTER, true);
    PollInputEvents();
    // The two refused calls must not use up the key press: the third call, with no poll in
    // between, still has to switch.
    EXPECT_FALSE(altEnterFrameUpdate(false, false));  // unfocused
    EXPECT_FALSE(altEnterFrameUpdate(true, true));    // shot run
    EXPECT_EQ(portSettings().windowMode, WindowMode::Windowed);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(altEnterFrameUpdate(true, false));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(portSettings().windowMode, WindowMode::Borderless);
    EXPECT_TRUE(borderlessApplied());
    std::string saved = test::readFile(dir / "zimbrel_port.ini");
    EXPECT_NE(saved.find("\nwindow = borderless\n"), std::string::npos);
    // The keypad Enter that completed Alt+Enter does not press start.
    padFrameUpdate();
    EXPECT_EQ(padBuildRecord().buttons & 0x800, 0);
    // Held on, it is no new press: nothing toggles again.
    PollInputEvents();
    EXPECT_FALSE(altEnterFrameUpdate(true, false));
}

// At a low frame rate the whole chord can come and go between two polls: it still
// switches, and its Enter still does not press start. An Enter let go before Alt
// came is no chord, and presses start.
TEST_F(ShownWindow, AltEnterWithinOneFrameSwitchesTheWindow) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, bool>> events;
        bool switches;
    };
    const Case cases[] = {
        {"Alt, Enter, both let go",
         {{KEY_LEFT_ALT, true}, {KEY_ENTER, true}, {KEY_ENTER, false}, {KEY_LEFT_ALT, false}},
         true},
        {"Alt let go before the keypad Enter",
         {{KEY_RIGHT_ALT, true}, {KEY_KP_ENTER, true}, {KEY_RIGHT_ALT, false}, {KEY_KP_ENTER, false}},
         true},
        {"Enter, then Alt", {{KEY_ENTER, true}, {KEY_ENTER, false}, {KEY_LEFT_ALT, true}}, false},
    };
    // The expected mode carries over from case to case: borderless after the first, windowed after
    // the second, and unchanged by the third.
    WindowMode mode = WindowMode::Windowed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All events go in before a single poll, so only their order, not the key state at its
        // end, shows whether Enter came while Alt was down.
        for (const auto& [key, down] : c.events) seam::injectKey(key, down);
        PollInputEvents();
        testing::internal::CaptureStderr();
        EXPECT_EQ(altEnterFrameUpdate(true, false), c.switches);
        testing::internal::GetCapturedStderr();
        if (c.switches) mode = mode == WindowMode::Windowed ? WindowMode::Borderless : WindowMode::Windowed;
        EXPECT_EQ(portSettings().windowMode, mode);
        EXPECT_EQ(borderlessApplied(), mode == WindowMode::Borderless);
        padFrameUpdate();
        EXPECT_EQ(padBuildRecord().buttons & 0x800, c.switches ? 0 : 0x800);
        // The last case leaves Alt down. Releasing both Alt keys, polling and reading one more pad
        // record keeps a case's input out of the next one.
        for (int key : {KEY_LEFT_ALT, KEY_RIGHT_ALT}) seam::injectKey(key, false);
        PollInputEvents();
        padFrameUpdate();
        padBuildRecord();
    }
}

// Stands outside the fixture, whose window is shown, and so does its own reset and close. The same
// call that goes borderless in a shown window must neither resize nor log here.
TEST(HiddenWindowMode, NothingIsAppliedToAHiddenWindow) {
    SetTraceLogLevel(LOG_WARNING);
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    InitWindow(320, 240, "zimbrel test");
    ASSERT_TRUE(IsWindowReady());
    portSettings() = PortSettingsRecord{};
    portSettings().windowMode = WindowMode::Borderless;
    testing::internal::CaptureStderr();
    applyFrameRate();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(borderlessApplied());
    EXPECT_EQ(GetScreenWidth(), 320);
    portSettings() = PortSettingsRecord{};
    CloseWindow();
}

}  // namespace
}  // namespace zimbrel
