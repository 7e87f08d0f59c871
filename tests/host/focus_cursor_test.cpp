/*
 * Drives the focus and cursor handling frame by frame with scripted input and checks when the
 * mouse is captured, held or free. A frame polls the input, lets the focus step update the cursor
 * state and then runs the cursor step, which calls the services installed in SetUp. Those services
 * answer from, and record into, one shared object, so a test sets its flags before a frame and
 * reads looks and pointer calls after it. The tick counter stands still unless a test sets it.
 */
#include "host/focus_cursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/session_control.h"
#include "game/shell/frame_state.h"
#include "game/shell/scene.h"
#include "game/shell/scene_manager.h"
#include "host/controls_config.h"
#include "host/pad_input.h"
#include "input_script.h"

namespace zimbrel {
namespace {

// What the cursor handling told the game and the menus.
struct Observed {
    bool gameActive = false;
    bool movie = false;
    bool menuOpen = false;
    std::vector<std::pair<float, float>> looks;
    int pointerCalls = 0;
    PointerFrame lastPointer;
    bool pointerEnabled = false;
};
// The callbacks in testServices capture nothing, so they reach the test through this one object.
// It outlives a test, and SetUp therefore assigns a fresh one, or looks and call counts would
// carry over.
Observed& observed() {
    static Observed o;
    return o;
}

CursorServices testServices() {
    CursorServices s;
    s.gameSceneActive = [] { return observed().gameActive; };
    s.gameCameraMouseLook = [](float yaw, float pitch) { observed().looks.emplace_back(yaw, pitch); };
    s.moviePlaying = [] { return observed().movie; };
    s.menuWantsPointer = [] { return observed().menuOpen; };
    s.menuPointerInput = [](bool inside, float x, float y, bool moved, int32_t clicks, int32_t backs, float wheel) {
        observed().pointerCalls += 1;
        observed().lastPointer = PointerFrame{inside, x, y, moved, clicks, backs, wheel};
    };
    s.menuPointerEnable = [](bool enabled) { observed().pointerEnabled = enabled; };
    return s;
}

class FocusCursor : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(in.ready());
        observed() = Observed{};
        cursorServices() = testServices();
        setControlsConfig(defaultControlsConfig());
        padResetInputState();
        game::gameSessionReset();
        game::SceneManager::instance().currentId = game::sceneIdPack("Game....");
        cursor.cursorTrace = true;
        // Start tick 0 equals the counter after the session reset, so unless a test changes it the
        // simulated focus loss begins on the first frame and lasts two.
        sim.startTick = 0;
        sim.frames = 2;
        in.poll();
    }
    void TearDown() override {
        // The services, pad state and session are global and would reach the next test. Several
        // tests end with the cursor captured, so it is given back here as well.
        cursorServices() = defaultCursorServices();
        padResetInputState();
        game::gameSessionReset();
        EnableCursor();
    }

    // One frame of a shot run with the focus simulation: poll, focus, cursor.
    void frame() {
        in.poll();
        // Focus goes before cursor, so a loss or regain is already in cursor.focused when the
        // cursor step runs.
        focusFrameUpdate(cursor, sim, true);
        cursorFrameUpdate(cursor, sim, true, PointerFrame{});
    }
    // The same, returning what was logged.
    std::string loggedFrame() {
        testing::internal::CaptureStderr();
        frame();
        return testing::internal::GetCapturedStderr();
    }

    test::InputScript in;
    HostCursorState cursor;
    FocusSimulation sim;
};

TEST_F(FocusCursor, SimulatedFocusLossRunsItsFramesThenClicksAfterFifteen) {
    sim.startTick = 5;
    // The counter stays at 5 for all 19 frames, so the length of the loss and the wait for the
    // click are counted in frames, not ticks; the log lines below all say tick 5.
    game::FrameState::instance().tickCounter = 5;
    std::vector<bool> focused;
    std::string log;
    for (int i = 0; i < 19; ++i) {
        log += loggedFrame();
        focused.push_back(cursor.focused);
    }
    std::vector<bool> expected = {false, false};
    expected.resize(19, true);
    EXPECT_EQ(focused, expected);
    EXPECT_NE(log.find("focus: lost (tick 5): cursor already free, mouse look stopped, input blocked, muted, "
                       "paused\n"),
              std::string::npos);
    EXPECT_NE(log.find("focus: regained (tick 5): cursor stays free until a click inside the window or a game "
                       "key\n"),
              std::string::npos);
    // Frame 18 (index 17) is the 16th focused frame: the simulated click.
    EXPECT_NE(log.find("focus: simulated left click inside the window (tick 5)\n"), std::string::npos);
    EXPECT_NE(log.find("focus: capture allowed again after a click (tick 5)\n"), std::string::npos);
    EXPECT_NE(log.find("focus: cursor captured (tick 5"), std::string::npos);
    EXPECT_TRUE(cursor.captured);
    EXPECT_EQ(sim.state, 3);
}

TEST_F(FocusCursor, SimulatedMinimiseSaysSo) {
    sim.minimise = true;
    std::string log = loggedFrame();
    EXPECT_TRUE(cursor.minimised);
    EXPECT_NE(log.find("focus: lost (tick 0): cursor already free, mouse look stopped, input blocked, muted, "
                       "paused, minimised\n"),
              std::string::npos);
}

TEST_F(FocusCursor, WaitingSimulationKeepsFocusUntilItsTick) {
    sim.startTick = 3;
    // Four frames pass at tick 0 and nothing happens: the wait is for the tick counter, which
    // frames do not advance.
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_TRUE(cursor.focused);
    EXPECT_EQ(sim.state, 0);
    game::FrameState::instance().tickCounter = 3;
    frame();
    EXPECT_FALSE(cursor.focused);
}

// Starts each test able to capture: a shot run captures only while the simulation is on, and a
// start tick of 1000 keeps it on but waiting, where -1 would turn it off and 0 would take the
// focus away at once.
class CapturedCursor : public FocusCursor {
protected:
    void SetUp() override {
        FocusCursor::SetUp();
        sim.startTick = 1000;  // active, but no focus loss within the test
        observed().gameActive = true;
    }
};

TEST_F(CapturedCursor, FirstCapturedFrameDropsItsDeltaThenMouseLookTurnsTheCamera) {
    in.mouseMove(10, 0);
    std::string log = loggedFrame();
    EXPECT_TRUE(cursor.captured);
    EXPECT_NE(log.find("cursor: captured (tick 0, scene 'Game....'"), std::string::npos);
    EXPECT_NE(log.find("; this frame's mouse delta is dropped"), std::string::npos);
    EXPECT_TRUE(observed().looks.empty());
    EXPECT_FALSE(observed().pointerEnabled);
    in.mouseMove(10, -20);
    frame();
    // One look, not two: the first frame's 10 was thrown away and is not added later, so yaw is
    // 1.5 and not 3.0.
    ASSERT_EQ(observed().looks.size(), 1u);
    EXPECT_FLOAT_EQ(observed().looks[0].first, 1.5f);    // 10 x 0.15
    EXPECT_FLOAT_EQ(observed().looks[0].second, -2.4f);  // -20 x 0.12
}

TEST_F(CapturedCursor, FocusLossReleasesAndBlocksUntilAClick) {
    frame();
    ASSERT_TRUE(cursor.captured);
    testing::internal::CaptureStderr();
    cursor.focused = false;
    onFocusChanged(cursor, false, true);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(cursor.captured);
    EXPECT_TRUE(cursor.captureBlocked);
    EXPECT_NE(log.find("focus: lost (tick 0): cursor released, mouse look stopped, input blocked, muted, paused"),
              std::string::npos);
    cursor.focused = true;
    onFocusChanged(cursor, true, true);
    in.mouseMove(30, 0);
    for (int i = 0; i < 3; ++i) frame();  // no click, no game key: stays free
    EXPECT_FALSE(cursor.captured);
    EXPECT_TRUE(observed().looks.empty());
    EXPECT_TRUE(observed().pointerEnabled);
}

TEST_F(CapturedCursor, GameKeyEndsTheBlock) {
    cursor.captureBlocked = true;
    in.keyDown(KEY_W);
    std::string log = loggedFrame();
    EXPECT_NE(log.find("focus: capture allowed again after a game key (tick 0)"), std::string::npos);
    EXPECT_TRUE(cursor.captured);
}

TEST_F(CapturedCursor, ReleaseKeyFreesAndRecaptures) {
    frame();
    ASSERT_TRUE(cursor.captured);
    in.keyDown(KEY_F1);
    std::string log = loggedFrame();
    EXPECT_FALSE(cursor.captured);
    EXPECT_NE(log.find("cursor: released (F1 / focus)"), std::string::npos);
    // The key must come up before it can be pressed anew. The frame in between also shows that
    // letting go captures nothing.
    in.keyUp(KEY_F1);
    frame();
    EXPECT_FALSE(cursor.captured);
    in.keyDown(KEY_F1);
    frame();
    EXPECT_TRUE(cursor.captured);
}

TEST_F(CapturedCursor, ReleaseKeyWhileBlockedCapturesAtOnce) {
    cursor.captureBlocked = true;
    in.keyDown(KEY_F1);
    frame();
    EXPECT_FALSE(cursor.captureBlocked);
    EXPECT_TRUE(cursor.captured);
}

TEST_F(CapturedCursor, MenuReleasesAndClosingRecapturesWithoutAClick) {
    frame();
    observed().menuOpen = true;
    std::string log = loggedFrame();
    EXPECT_FALSE(cursor.captured);
    EXPECT_NE(log.find("cursor: released (a menu wants it)"), std::string::npos);
    EXPECT_TRUE(observed().pointerEnabled);
    // A menu leaves no block behind, unlike a focus loss, so the next frame captures again by
    // itself.
    observed().menuOpen = false;
    frame();
    EXPECT_TRUE(cursor.captured);
}

TEST_F(CapturedCursor, SceneChangeReleases) {
    frame();
    observed().gameActive = false;
    // The id has to change too: with gameActive false but the id still "Game....", the capture
    // would be held as during a load.
    game::SceneManager::instance().currentId = game::sceneIdPack("Title...");
    std::string log = loggedFrame();
    EXPECT_FALSE(cursor.captured);
    EXPECT_NE(log.find("cursor: released (scene change)"), std::string::npos);
}

TEST_F(CapturedCursor, CaptureIsHeldThroughALoadAndResumesOneFrameLater) {
    frame();
    observed().gameActive = false;  // "Game...." loading its floor
    in.mouseMove(5, 5);
    std::string log = loggedFrame();
    EXPECT_TRUE(cursor.captured);
    EXPECT_NE(log.find("cursor: held through a scene change / movie"), std::string::npos);
    observed().gameActive = true;
    in.mouseMove(5, 5);
    log = loggedFrame();
    EXPECT_NE(log.find("cursor: hold ended, Game running"), std::string::npos);
    // The frame that ends the hold drops its delta as a first capture does. Of the three moves by
    // 5, only the last, one frame later, turns the camera.
    EXPECT_TRUE(observed().looks.empty());
    in.mouseMove(5, 5);
    frame();
    EXPECT_EQ(observed().looks.size(), 1u);
}

TEST_F(CapturedCursor, RequestedSceneCountsWhileASwitchIsPending) {
    observed().gameActive = false;
    auto& sm = game::SceneManager::instance();
    sm.currentId = game::sceneIdPack("Title...");
    // Title alone would release the cursor; the pending request decides instead, so the capture is
    // there before the scene switches.
    sm.request(game::sceneIdPack("Ending.."));
    frame();
    EXPECT_TRUE(cursor.captured);
}

TEST_F(FocusCursor, ShotRunWithoutSimulationNeverCapturesAndFeedsTheScriptedPointer) {
    // A running game captures the cursor and a movie hides it in the other tests; with the
    // simulation off neither happens. frame() is not used because it passes an empty pointer.
    sim.startTick = -1;
    observed().gameActive = true;
    observed().movie = true;
    PointerFrame scripted{true, 100, 200, true, 2, 0, 0};
    for (int i = 0; i < 3; ++i) {
        in.poll();
        focusFrameUpdate(cursor, sim, true);
        cursorFrameUpdate(cursor, sim, true, scripted);
    }
    EXPECT_FALSE(cursor.captured);
    EXPECT_FALSE(cursor.freeCursorHidden);
    EXPECT_EQ(observed().pointerCalls, 3);
    EXPECT_EQ(observed().lastPointer.clicks, 2);
    EXPECT_FLOAT_EQ(observed().lastPointer.y, 200);
}

// Over a menu every click since the last poll reaches the menus, each to choose
// once: a double click within one frame is two clicks, right clicks too. A click
// the pad swallows (the one that focused the window) reaches none.
TEST_F(FocusCursor, EveryClickOfAFrameReachesTheMenus) {
    observed().menuOpen = true;
    auto menuFrame = [&] {
        in.poll();
        // Not a shot run, so the clicks come from the polled mouse and not from the empty frame
        // passed in.
        cursorFrameUpdate(cursor, sim, false, PointerFrame{});
        return observed().lastPointer;
    };
    for (int i = 0; i < 2; ++i) {
        in.mouseDown(MOUSE_BUTTON_LEFT);
        in.mouseUp(MOUSE_BUTTON_LEFT);
    }
    in.mouseDown(MOUSE_BUTTON_RIGHT);
    in.mouseUp(MOUSE_BUTTON_RIGHT);
    PointerFrame fed = menuFrame();
    EXPECT_FALSE(cursor.captured);
    EXPECT_EQ(fed.clicks, 2);
    EXPECT_EQ(fed.backs, 1);
    fed = menuFrame();
    EXPECT_EQ(fed.clicks + fed.backs, 0);
    padSwallowClick();
    // Both presses fall in one poll and the button is still down at its end, so the swallowing
    // goes on until the release below. Then up, down, up counts as one click.
    in.mouseDown(MOUSE_BUTTON_LEFT);
    in.mouseUp(MOUSE_BUTTON_LEFT);
    in.mouseDown(MOUSE_BUTTON_LEFT);
    EXPECT_EQ(menuFrame().clicks, 0);
    in.mouseUp(MOUSE_BUTTON_LEFT);
    in.mouseDown(MOUSE_BUTTON_LEFT);
    in.mouseUp(MOUSE_BUTTON_LEFT);
    EXPECT_EQ(menuFrame().clicks, 1) << "let go, the next click counts";
}

TEST_F(FocusCursor, FreeCursorHiddenWhileAMoviePlays) {
    // Start tick 0 would lose the focus on the first frame; -1 would switch the hiding off.
    sim.startTick = 1000;
    observed().movie = true;
    game::SceneManager::instance().currentId = game::sceneIdPack("EvMovie.");
    std::string log = loggedFrame();
    EXPECT_TRUE(cursor.freeCursorHidden);
    EXPECT_NE(log.find("cursor: free cursor hidden (movie)"), std::string::npos);
    observed().movie = false;
    log = loggedFrame();
    EXPECT_FALSE(cursor.freeCursorHidden);
    EXPECT_NE(log.find("cursor: free cursor shown (movie over)"), std::string::npos);
}

TEST_F(FocusCursor, NoTraceLinesWithoutCursorTracing) {
    cursor.cursorTrace = false;
    sim.startTick = 1000;
    observed().gameActive = true;
    EXPECT_EQ(loggedFrame().find("cursor: "), std::string::npos);
    // The capture did happen, so the missing lines come from the flag and not from an idle frame.
    EXPECT_TRUE(cursor.captured);
}

}  // namespace
}  // namespace zimbrel

