// Injected input reaching raylib's input functions with per-frame edges.
#ifdef _WIN32
#include "windows_win32.h"
#endif

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "gl_test_window.h"
#include "input_transitions.h"
#include "platform_test_seam.h"
#include "raylib.h"

namespace {

namespace seam = zimbrel::platform::seam;
namespace platform = zimbrel::platform;

// One presented frame: EndDrawing polls input, as in the main loop.
void frame() {
    // Nothing is drawn; the pair is here for the poll. Tests inject, call this and then query,
    // because an injected event shows in the query functions after the next poll.
    BeginDrawing();
    EndDrawing();
}

// Opens a new hidden window for each test and clears the injected input on both sides of it. That
// input lives behind free functions, outside the fixture, so a key left down by one test could
// otherwise reach the next.
class Input : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // window.
        ASSERT_TRUE(window_.ready());
        seam::clearInjectedInput();
        // This poll takes in the cleared state, so an edge caused by clearing falls here and not
        // in the first frame of the test.
        frame();
    }
    void TearDown() override { seam::clearInjectedInput(); }
    zimbrel::test::HiddenWindow window_;
};

TEST_F(Input, KeyEdgesLastOneFrame) {
    seam::injectKey(KEY_SPACE, true);
    frame();
    EXPECT_TRUE(IsKeyDown(KEY_SPACE));
    EXPECT_TRUE(IsKeyPressed(KEY_SPACE));
    EXPECT_FALSE(IsKeyReleased(KEY_SPACE));
    // GetKeyPressed hands out the queued presses one at a time: the first call takes the space
    // key, the second finds the queue empty and gives 0.
    EXPECT_EQ(GetKeyPressed(), KEY_SPACE);
    EXPECT_EQ(GetKeyPressed(), 0);

    frame();  // still held: no new edge
    EXPECT_TRUE(IsKeyDown(KEY_SPACE));
    EXPECT_FALSE(IsKeyPressed(KEY_SPACE));

    seam::injectKey(KEY_SPACE, false);
    frame();
    EXPECT_FALSE(IsKeyDown(KEY_SPACE));
    EXPECT_TRUE(IsKeyUp(KEY_SPACE));
    EXPECT_TRUE(IsKeyReleased(KEY_SPACE));
    frame();
    EXPECT_FALSE(IsKeyReleased(KEY_SPACE));
}

// A key or button pressed and released again between two polls is pressed for the
// frame, though it is already up: a tap shorter than a frame is never lost.
TEST_F(Input, ATapBetweenTwoPollsIsPressedForOneFrame) {
    // Both buttons and keys are up at the poll before and at the poll after. Comparing the two
    // states would find nothing, so the press must come from the recorded events.
    seam::injectKey(KEY_LEFT, true);
    seam::injectKey(KEY_LEFT, false);
    seam::injectMouseButton(MOUSE_BUTTON_RIGHT, true);
    seam::injectMouseButton(MOUSE_BUTTON_RIGHT, false);
    frame();
    EXPECT_TRUE(IsKeyPressed(KEY_LEFT));
    EXPECT_FALSE(IsKeyDown(KEY_LEFT));
    EXPECT_TRUE(IsMouseButtonPressed(MOUSE_BUTTON_RIGHT));
    EXPECT_FALSE(IsMouseButtonDown(MOUSE_BUTTON_RIGHT));
    frame();
    EXPECT_FALSE(IsKeyPressed(KEY_LEFT));
    EXPECT_FALSE(IsMouseButtonPressed(MOUSE_BUTTON_RIGHT));

    // Held across frames, a key is pressed in its first frame only; let go and
    // pressed again within one frame, it is pressed anew.
    seam::injectKey(KEY_LEFT, true);
    frame();
    // The key is down at the poll before and at the poll after, so again just the events in
    // between can show the new press.
    seam::injectKey(KEY_LEFT, false);
    seam::injectKey(KEY_LEFT, true);
    frame();
    EXPECT_TRUE(IsKeyPressed(KEY_LEFT));
    EXPECT_TRUE(IsKeyDown(KEY_LEFT));
    frame();
    EXPECT_FALSE(IsKeyPressed(KEY_LEFT));
    seam::injectKey(KEY_LEFT, false);
    frame();
}

// Every click between two polls counts, where IsMouseButtonPressed folds them into
// one bit: a double click within one frame is two presses. A button reported down
// again while down is no new press.
TEST_F(Input, EveryClickBetweenTwoPollsCounts) {
    // One sequence of button events and the presses it should count. A press is a change from up
    // to down: down, up, down gives 2, while down, down gives 1.
    struct Case {
        const char* what;
        bool heldBefore;
        std::vector<bool> events;  // the left button down or up, in order
        int presses;
    };
    const Case cases[] = {
        {"none", false, {}, 0},
        {"one click", false, {true, false}, 1},
        {"a double click", false, {true, false, true, false}, 2},
        {"a double click held on", false, {true, false, true}, 2},
        {"down reported twice", false, {true, true}, 1},
        {"held from before, let go and pressed again", true, {false, true}, 1},
        {"held from before", true, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The frame that follows delivers this press in a poll of its own, so it sets the starting
        // state and is not counted among the case's events.
        if (c.heldBefore) seam::injectMouseButton(MOUSE_BUTTON_LEFT, true);
        frame();
        for (bool down : c.events) seam::injectMouseButton(MOUSE_BUTTON_LEFT, down);
        frame();
        EXPECT_EQ(platform::mouseButtonPresses(MOUSE_BUTTON_LEFT), c.presses);
        // The one-bit answer must agree with the count: it is true from one press upwards and
        // false for zero.
        EXPECT_EQ(IsMouseButtonPressed(MOUSE_BUTTON_LEFT), c.presses > 0);
        // Counts are kept per button: clicks of the left one leave the right one at zero.
        EXPECT_EQ(platform::mouseButtonPresses(MOUSE_BUTTON_RIGHT), 0);
        frame();
        EXPECT_EQ(platform::mouseButtonPresses(MOUSE_BUTTON_LEFT), 0) << "the next poll starts again";
        // Some cases end with the button down, such as the double click held on. Letting go and
        // polling gives the next case a button that is up.
        seam::injectMouseButton(MOUSE_BUTTON_LEFT, false);
        frame();
    }
    // Codes outside the table count as zero presses. GLFW numbers its mouse buttons 0 to 7, so 8
    // is the first one past the end.
    EXPECT_EQ(platform::mouseButtonPresses(-1), 0);
    EXPECT_EQ(platform::mouseButtonPresses(8), 0);
}

#ifdef _WIN32
// Callback for EnumThreadWindows. The LPARAM carries the address of the caller's HWND, which
// receives the first window reported.
BOOL CALLBACK takeFirstWindow(HWND window, LPARAM out) {
    *reinterpret_cast<HWND*>(out) = window;
    // FALSE ends the enumeration, so later windows of the thread cannot overwrite the first.
    return FALSE;
}

// The Windows backend's own messages reach the queue GLFW's callbacks fill: every
// button-down and key-down message of one poll counts, a double click as two clicks.
TEST_F(Input, EveryWindowsMessageOfOnePollCounts) {
    // Stays null if the thread has no window, which the assertion below turns into a failure
    // before anything is posted.
    HWND window = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), takeFirstWindow, reinterpret_cast<LPARAM>(&window));
    ASSERT_NE(window, nullptr);
    const LPARAM keyDown = 1, keyUp = static_cast<LPARAM>(0xC0000001u);  // repeat count 1; up: was down, going up
    // PostMessageW queues the messages without waiting for them to be handled, so both rounds are
    // still pending when frame() polls and arrive together.
    for (int i = 0; i < 2; ++i) {
        PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        PostMessageW(window, WM_LBUTTONUP, 0, 0);
        PostMessageW(window, WM_KEYDOWN, VK_LEFT, keyDown);
        PostMessageW(window, WM_KEYUP, VK_LEFT, keyUp);
    }
    frame();
    EXPECT_EQ(platform::mouseButtonPresses(MOUSE_BUTTON_LEFT), 2);
    // IsKeyPressed would say true for one press or two, so the key presses are counted from the
    // list of transitions.
    int leftPresses = 0;
    for (const platform::InputTransition& t : platform::polledInputTransitions().changes)
        leftPresses += (t.device == platform::InputDevice::Key && t.code == KEY_LEFT && t.down) ? 1 : 0;
    EXPECT_EQ(leftPresses, 2);
    // The last message for the button and for the key is an up, so neither is down after the poll
    // in spite of the presses.
    EXPECT_FALSE(IsMouseButtonDown(MOUSE_BUTTON_LEFT));
    EXPECT_FALSE(IsKeyDown(KEY_LEFT));
}
#endif

// The changes one poll delivered keep their order and count, which IsKeyPressed
// folds into one bit; a key reported down while down is no change.
TEST_F(Input, ChangesBetweenTwoPollsKeepTheirOrder) {
    // Polled in a frame of its own, so Up is already held when the sequence starts. The second
    // down for Up below is therefore no change, while its release is: seven injected events give
    // six changes.
    seam::injectKey(KEY_UP, true);
    frame();
    seam::injectKey(KEY_LEFT, true);
    seam::injectKey(KEY_LEFT, false);
    seam::injectMouseButton(MOUSE_BUTTON_RIGHT, true);
    seam::injectKey(KEY_UP, true);
    seam::injectKey(KEY_LEFT, true);
    seam::injectKey(KEY_UP, false);
    seam::injectMouseButton(MOUSE_BUTTON_RIGHT, false);
    frame();
    using platform::InputDevice;
    // Holds just the three fields of a transition that this test compares; the defaulted == lets
    // whole vectors be compared, order included.
    struct Change {
        InputDevice device;
        int code;
        bool down;
        bool operator==(const Change&) const = default;
    };
    std::vector<Change> changes;
    const platform::PolledTransitions polled = platform::polledInputTransitions();
    EXPECT_TRUE(polled.complete);
    for (const platform::InputTransition& t : polled.changes) changes.push_back({t.device, t.code, t.down});
    const std::vector<Change> expected = {{InputDevice::Key, KEY_LEFT, true},
                                          {InputDevice::Key, KEY_LEFT, false},
                                          {InputDevice::MouseButton, MOUSE_BUTTON_RIGHT, true},
                                          {InputDevice::Key, KEY_LEFT, true},
                                          {InputDevice::Key, KEY_UP, false},
                                          {InputDevice::MouseButton, MOUSE_BUTTON_RIGHT, false}};
    EXPECT_TRUE(changes == expected) << changes.size() << " changes";
    // These ask for the state at the end of the previous poll, whatever came since: Up was held
    // then, though it is up now, and Left was up then, though it is down now.
    EXPECT_TRUE(platform::keyDownBeforePoll(KEY_UP));
    EXPECT_FALSE(platform::keyDownBeforePoll(KEY_LEFT));
    EXPECT_FALSE(platform::mouseButtonDownBeforePoll(MOUSE_BUTTON_RIGHT));
    frame();
    EXPECT_TRUE(platform::polledInputTransitions().changes.empty());
    // One poll later the earlier state has moved on: Left ended the last poll down, so it now
    // counts as down before this one, with no change in the list.
    EXPECT_TRUE(platform::keyDownBeforePoll(KEY_LEFT));
    seam::injectKey(KEY_LEFT, false);
    frame();
}

// A chord counts when its keys were down together at any moment since the last
// poll, however quickly it came and went; a key held from before the poll, or keys
// pressed one after the other, make none.
TEST_F(Input, AChordCountsWhenItsKeysWereDownTogether) {
    // The keys held when the poll begins, the events that follow in order, and whether Enter and
    // an Alt key should count as a chord.
    struct Case {
        const char* what;
        bool altHeldBefore;
        bool enterHeldBefore;
        std::vector<std::pair<int, bool>> events;
        bool chord;
    };
    const Case cases[] = {
        {"Alt, Enter, both let go",
         false,
         false,
         {{KEY_LEFT_ALT, true}, {KEY_ENTER, true}, {KEY_ENTER, false}, {KEY_LEFT_ALT, false}},
         true},
        {"Alt let go first",
         false,
         false,
         {{KEY_RIGHT_ALT, true}, {KEY_ENTER, true}, {KEY_RIGHT_ALT, false}, {KEY_ENTER, false}},
         true},
        {"Alt held from before", true, false, {{KEY_ENTER, true}, {KEY_ENTER, false}}, true},
        {"Alt comes to a held Enter pressed in this frame",
         false,
         false,
         {{KEY_ENTER, true}, {KEY_LEFT_ALT, true}},
         true},
        {"Enter before Alt, never together",
         false,
         false,
         {{KEY_ENTER, true}, {KEY_ENTER, false}, {KEY_LEFT_ALT, true}},
         false},
        {"Enter held from before", false, true, {{KEY_LEFT_ALT, true}}, false},
        {"Alt only", false, false, {{KEY_LEFT_ALT, true}, {KEY_LEFT_ALT, false}}, false},
    };
    // Either Alt key will do: one case uses the right one and the others the left.
    const std::array<int, 2> alt = {KEY_LEFT_ALT, KEY_RIGHT_ALT};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The held keys are delivered by their own frame, so their presses belong to an earlier
        // poll than the events of the case.
        if (c.altHeldBefore) seam::injectKey(KEY_LEFT_ALT, true);
        if (c.enterHeldBefore) seam::injectKey(KEY_ENTER, true);
        frame();
        for (const auto& [key, down] : c.events) seam::injectKey(key, down);
        frame();
        // Enter itself must be pressed within this poll, while Alt may have been held longer. Alt
        // held and then Enter is a chord; Enter held from before and then Alt is none. Enter
        // pressed in this poll and still down when Alt arrives counts too.
        EXPECT_EQ(platform::keyPressedTogetherWith(KEY_ENTER, alt), c.chord);
        // The keypad's Enter is a key of its own and is not pressed in these cases, so it must not
        // match.
        EXPECT_FALSE(platform::keyPressedTogetherWith(KEY_KP_ENTER, alt));
        // Releases all three whatever the case left down; for a key that is already up this is no
        // change.
        for (int key : {KEY_LEFT_ALT, KEY_RIGHT_ALT, KEY_ENTER}) seam::injectKey(key, false);
        frame();
    }
}

TEST_F(Input, KeysOutsideTheTableAreNeverDown) {
    // One code below the table and one above it. Injecting and querying them must both be
    // harmless, and neither may show up as some other key; KEY_NULL is raylib's code 0, which
    // stands for no key.
    seam::injectKey(-5, true);
    seam::injectKey(4000, true);
    frame();
    EXPECT_FALSE(IsKeyDown(-5));
    EXPECT_FALSE(IsKeyPressed(4000));
    EXPECT_FALSE(IsKeyDown(KEY_NULL));
}

TEST_F(Input, ExitKeyClosesUnlessCleared) {
    seam::injectKey(KEY_ESCAPE, true);
    frame();
    EXPECT_TRUE(WindowShouldClose());
    seam::injectKey(KEY_ESCAPE, false);
    frame();
    // The request to close does not stick: it is gone in the frame where the exit key is released.
    EXPECT_FALSE(WindowShouldClose());

    // KEY_NULL leaves no key that closes the window. Escape is then an ordinary key, still
    // reported as pressed.
    SetExitKey(KEY_NULL);
    seam::injectKey(KEY_ESCAPE, true);
    frame();
    EXPECT_FALSE(WindowShouldClose());
    EXPECT_TRUE(IsKeyPressed(KEY_ESCAPE));
    seam::injectKey(KEY_ESCAPE, false);
    frame();
    // Escape is raylib's default exit key; putting it back keeps the change out of later tests.
    SetExitKey(KEY_ESCAPE);
}

TEST_F(Input, MouseButtonsPositionDeltaAndWheel) {
    // The absolute position gets a frame of its own, so the next delta covers just the relative
    // move: 100 + 5 = 105 and 50 - 3 = 47.
    seam::injectMousePosition(100, 50);
    frame();
    seam::injectMouseMove(5, -3);
    seam::injectMouseButton(MOUSE_BUTTON_LEFT, true);
    seam::injectMouseWheel(0, 2);
    frame();
    EXPECT_EQ(GetMousePosition().x, 105.0f);
    EXPECT_EQ(GetMousePosition().y, 47.0f);
    EXPECT_EQ(GetMouseDelta().x, 5.0f);
    EXPECT_EQ(GetMouseDelta().y, -3.0f);
    EXPECT_TRUE(IsMouseButtonPressed(MOUSE_BUTTON_LEFT));
    EXPECT_TRUE(IsMouseButtonDown(MOUSE_BUTTON_LEFT));
    EXPECT_FALSE(IsMouseButtonDown(MOUSE_BUTTON_RIGHT));
    EXPECT_EQ(GetMouseWheelMove(), 2.0f);

    // The scale applies when the position is read, with no new poll: 105 * 0.5 = 52.5 and 47 * 2 =
    // 94. It is set back to 1 afterwards.
    SetMouseScale(0.5f, 2.0f);
    EXPECT_EQ(GetMousePosition().x, 52.5f);
    EXPECT_EQ(GetMousePosition().y, 94.0f);
    SetMouseScale(1.0f, 1.0f);

    frame();  // no movement, held button, wheel at rest
    EXPECT_EQ(GetMouseDelta().x, 0.0f);
    EXPECT_FALSE(IsMouseButtonPressed(MOUSE_BUTTON_LEFT));
    EXPECT_TRUE(IsMouseButtonDown(MOUSE_BUTTON_LEFT));
    EXPECT_EQ(GetMouseWheelMove(), 0.0f);

    seam::injectMouseButton(MOUSE_BUTTON_LEFT, false);
    // The sizes are compared without their signs and the winner keeps its own: 1 is larger than
    // 0.5, so -1 is reported.
    seam::injectMouseWheel(-1, 0.5f);  // the larger axis is reported
    frame();
    EXPECT_TRUE(IsMouseButtonReleased(MOUSE_BUTTON_LEFT));
    EXPECT_EQ(GetMouseWheelMove(), -1.0f);
    EXPECT_FALSE(IsMouseButtonPressed(99));
}

TEST_F(Input, GamepadButtonsAxesAndTriggers) {
    EXPECT_FALSE(IsGamepadAvailable(1));
    EXPECT_EQ(GetGamepadAxisMovement(1, GAMEPAD_AXIS_LEFT_X), 0.0f);
    // A trigger ranges from -1 at rest to 1 fully pressed, so a missing pad must read -1 here; 0
    // would look like a trigger half pulled. Sticks rest at 0.
    EXPECT_EQ(GetGamepadAxisMovement(1, GAMEPAD_AXIS_LEFT_TRIGGER), -1.0f);

    seam::injectGamepadConnected(1, true);
    frame();
    ASSERT_TRUE(IsGamepadAvailable(1));
    EXPECT_FALSE(IsGamepadAvailable(0));
    EXPECT_EQ(GetGamepadAxisMovement(1, GAMEPAD_AXIS_RIGHT_TRIGGER), -1.0f);

    seam::injectGamepadButton(1, GAMEPAD_BUTTON_RIGHT_FACE_DOWN, true);
    // Pressing the trigger as a button also drives its axis: it reads 1 while held and -1 again
    // after the release.
    seam::injectGamepadButton(1, GAMEPAD_BUTTON_LEFT_TRIGGER_2, true);
    seam::injectGamepadAxis(1, GAMEPAD_AXIS_LEFT_X, 0.05f);  // inside the dead zone
    // Outside the dead zone the value arrives unchanged, not rescaled.
    seam::injectGamepadAxis(1, GAMEPAD_AXIS_RIGHT_Y, -0.75f);
    frame();
    EXPECT_TRUE(IsGamepadButtonPressed(1, GAMEPAD_BUTTON_RIGHT_FACE_DOWN));
    EXPECT_TRUE(IsGamepadButtonDown(1, GAMEPAD_BUTTON_RIGHT_FACE_DOWN));
    EXPECT_TRUE(IsGamepadButtonPressed(1, GAMEPAD_BUTTON_LEFT_TRIGGER_2));
    EXPECT_EQ(GetGamepadAxisMovement(1, GAMEPAD_AXIS_LEFT_TRIGGER), 1.0f);
    EXPECT_EQ(GetGamepadAxisMovement(1, GAMEPAD_AXIS_LEFT_X), 0.0f);
    EXPECT_EQ(GetGamepadAxisMovement(1, GAMEPAD_AXIS_RIGHT_Y), -0.75f);
    EXPECT_FALSE(IsGamepadButtonDown(1, GAMEPAD_BUTTON_LEFT_FACE_UP));

    frame();
    EXPECT_FALSE(IsGamepadButtonPressed(1, GAMEPAD_BUTTON_RIGHT_FACE_DOWN));
    EXPECT_TRUE(IsGamepadButtonDown(1, GAMEPAD_BUTTON_RIGHT_FACE_DOWN));

    seam::injectGamepadButton(1, GAMEPAD_BUTTON_RIGHT_FACE_DOWN, false);
    seam::injectGamepadButton(1, GAMEPAD_BUTTON_LEFT_TRIGGER_2, false);
    frame();
    EXPECT_TRUE(IsGamepadButtonReleased(1, GAMEPAD_BUTTON_LEFT_TRIGGER_2));
    EXPECT_EQ(GetGamepadAxisMovement(1, GAMEPAD_AXIS_LEFT_TRIGGER), -1.0f);

    // Each raylib button reaches its own slot.
    for (int button = GAMEPAD_BUTTON_LEFT_FACE_UP; button <= GAMEPAD_BUTTON_RIGHT_THUMB; ++button) {
        // Each button is pressed and released alone, with a frame for each step, so one that
        // landed in another's slot would fail its own check.
        seam::injectGamepadButton(1, button, true);
        frame();
        EXPECT_TRUE(IsGamepadButtonPressed(1, button)) << "button " << button;
        seam::injectGamepadButton(1, button, false);
        frame();
        EXPECT_FALSE(IsGamepadButtonDown(1, button)) << "button " << button;
    }

    seam::injectGamepadButton(1, GAMEPAD_BUTTON_MIDDLE_RIGHT, true);
    frame();
    // The pad is unplugged with a button held. The button must read as up afterwards, or it would
    // stay down with nothing left to release it.
    seam::injectGamepadConnected(1, false);
    frame();
    EXPECT_FALSE(IsGamepadAvailable(1));
    EXPECT_FALSE(IsGamepadButtonDown(1, GAMEPAD_BUTTON_MIDDLE_RIGHT));
}

TEST(InputWithoutWindow, PollingStillComputesEdges) {
    // This test has no fixture, so it clears the shared input itself and polls once to start from
    // a settled state. It calls PollInputEvents directly because frame() draws, which needs a
    // window.
    seam::clearInjectedInput();
    PollInputEvents();
    seam::injectKey(KEY_A, true);
    PollInputEvents();
    EXPECT_TRUE(IsKeyPressed(KEY_A));
    PollInputEvents();
    EXPECT_FALSE(IsKeyPressed(KEY_A));
    EXPECT_TRUE(IsKeyDown(KEY_A));
    seam::injectKey(KEY_A, false);
    PollInputEvents();
    EXPECT_TRUE(IsKeyReleased(KEY_A));
}

}  // namespace
