#include "host/pad_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/shell/frame_state.h"
#include "game/ui2d/menu_pointer.h"
#include "host/controls_config.h"
#include "input_script.h"
#include "raylib.h"

namespace zimbrel {
namespace {

using test::InputScript;

class PadInput : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(in.ready());
        setControlsConfig(defaultControlsConfig());
        padResetInputState();
        padState() = PadState{};
        in.frame();
    }
    void TearDown() override {
        padResetInputState();
        padState() = PadState{};
        setControlsConfig(defaultControlsConfig());
    }

    // One logic tick: the record built at its end becomes the pad state.
    PadRecord tick() {
        PadRecord rec = padBuildRecord();
        padState().update(rec);
        return rec;
    }

    // The pressed and the held bits within the mask, of each of n ticks.
    struct TickBits {
        std::vector<uint32_t> pressed;
        std::vector<uint32_t> held;
    };
    TickBits ticks(std::size_t n, uint32_t mask) {
        TickBits bits;
        for (std::size_t t = 0; t < n; ++t) {
            tick();
            bits.pressed.push_back(padState().pressed & mask);
            bits.held.push_back(padState().held & mask);
        }
        return bits;
    }

    InputScript in;
};

struct KeyStickCase {
    std::vector<int> keys;
    int leftX, leftY, rightX, rightY;
    uint32_t held;
};

TEST_F(PadInput, KeyboardSticks) {
    const KeyStickCase cases[] = {
        {{}, 128, 128, 128, 128, 0},
        {{KEY_W}, 128, 0, 128, 128, kPadLeftStickUp},
        {{KEY_W, KEY_D}, 219, 37, 128, 128, kPadLeftStickUp | kPadLeftStickRight},
        {{KEY_S, KEY_A}, 37, 219, 128, 128, kPadLeftStickDown | kPadLeftStickLeft},
        {{KEY_D}, 255, 128, 128, 128, kPadLeftStickRight},
        {{KEY_A, KEY_D}, 128, 128, 128, 128, 0},
        {{KEY_W, KEY_S, KEY_D}, 255, 128, 128, 128, kPadLeftStickRight},
        {{KEY_I}, 128, 128, 128, 0, kPadRightStickUp},
        {{KEY_K, KEY_L}, 128, 128, 219, 219, kPadRightStickDown | kPadRightStickRight},
        {{KEY_W, KEY_LEFT_CONTROL}, 128, 19, 128, 128, kPadLeftStickUp},  // walk at 0.6
    };
    for (const KeyStickCase& c : cases) {
        for (int key : c.keys) in.keyDown(key);
        in.frame();
        PadRecord rec = tick();
        SCOPED_TRACE(testing::Message() << "case with " << c.keys.size() << " keys, first "
                                        << (c.keys.empty() ? 0 : c.keys[0]));
        EXPECT_EQ(rec.buttons, 0);
        EXPECT_EQ(rec.leftX, c.leftX);
        EXPECT_EQ(rec.leftY, c.leftY);
        EXPECT_EQ(rec.rightX, c.rightX);
        EXPECT_EQ(rec.rightY, c.rightY);
        EXPECT_EQ(padState().held, c.held);
        for (int key : c.keys) in.keyUp(key);
        in.frame();
        tick();
    }
}

TEST_F(PadInput, StickMagnitudes) {
    in.keyDown(KEY_W);
    in.frame();
    tick();
    EXPECT_FLOAT_EQ(padState().leftStick.magnitude, 1.0f);
    in.keyDown(KEY_D);
    in.frame();
    tick();
    EXPECT_NEAR(padState().leftStick.magnitude, 1.0144f, 0.0005f);
    in.keyUp(KEY_D);
    in.keyDown(KEY_LEFT_CONTROL);
    in.frame();
    tick();
    EXPECT_NEAR(padState().leftStick.magnitude, 0.604f, 0.001f);
    EXPECT_EQ(padState().held, kPadLeftStickUp);

    ControlsConfig c = defaultControlsConfig();
    c.walkMagnitude = 0.3f;
    setControlsConfig(c);
    PadRecord rec = tick();
    EXPECT_EQ(rec.leftY, 128 - 94);
    EXPECT_NEAR(padState().leftStick.magnitude, 0.29f, 0.01f);
    EXPECT_EQ(padState().held, 0u);
}

TEST_F(PadInput, ButtonsFromKeysAndBindings) {
    in.keyDown(KEY_SPACE);
    in.keyDown(KEY_BACKSPACE);
    in.keyDown(KEY_KP_ENTER);
    in.frame();
    EXPECT_EQ(tick().buttons, static_cast<int32_t>(kPadCross | kPadCircle | kPadStart));
}

TEST_F(PadInput, PressBetweenTwoTicksShowsAsOneEdge) {
    // Two frames run between two ticks: the key goes down in the first and up
    // in the second; the tick still sees one press.
    in.keyDown(KEY_SPACE);
    in.frame();
    in.keyUp(KEY_SPACE);
    in.frame();
    tick();
    EXPECT_EQ(padState().pressed, kPadCross);
    tick();
    EXPECT_EQ(padState().held, 0u);
    EXPECT_EQ(padState().released, kPadCross);
}

// A key or mouse button tapped down and up within one frame is one press of its
// pad button, seen by exactly one tick, as a press held across the frame would be.
TEST_F(PadInput, ATapWithinOneFrameIsOnePress) {
    padSetMouseLookActive(true);
    for (const bool mouse : {false, true}) {
        if (mouse) {
            in.mouseDown(MOUSE_BUTTON_LEFT);
            in.mouseUp(MOUSE_BUTTON_LEFT);
        } else {
            in.keyDown(KEY_C);
            in.keyUp(KEY_C);
        }
        in.frame();
        std::vector<uint32_t> pressed;
        for (int i = 0; i < 3; ++i) {
            tick();
            pressed.push_back(padState().pressed);
        }
        EXPECT_EQ(pressed, (std::vector<uint32_t>{kPadSquare, 0, 0})) << mouse;
        in.frame();
        tick();
        EXPECT_EQ(padState().held, 0u) << mouse;
    }
}

// Several presses within one frame (a slow machine, a heavy scene): each shows as a
// new press in a tick of its own order, with a tick without its button in between
// when it presses a button that is down, as on the console's pad. Presses of several
// buttons show together until one has to wait; from there each press has a tick of
// its own. Keys held before the frame stay held through its first tick.
TEST_F(PadInput, EveryPressWithinOneFrameShowsOnceInOrder) {
    struct Event {
        int key;  // negative: mouse button -key - 1
        bool down;
    };
    struct Case {
        const char* what;
        std::vector<int> heldBefore;
        std::vector<Event> frame;
        std::vector<uint32_t> pressed;  // per tick after the frame
        std::vector<uint32_t> held;     // buttons, per tick
    };
    constexpr int kMouseLeft = -1;
    const uint32_t L = kPadLeft, R = kPadRight, X = kPadCross, S = kPadSquare;
    const Case cases[] = {
        {"four taps",
         {},
         {{KEY_LEFT, true},
          {KEY_LEFT, false},
          {KEY_LEFT, true},
          {KEY_LEFT, false},
          {KEY_LEFT, true},
          {KEY_LEFT, false},
          {KEY_LEFT, true},
          {KEY_LEFT, false}},
         {L, 0, L, 0, L, 0, L, 0},
         {L, 0, L, 0, L, 0, L, 0}},
        {"two buttons, then the first again",
         {},
         {{KEY_RIGHT, true},
          {KEY_RIGHT, false},
          {KEY_SPACE, true},
          {KEY_SPACE, false},
          {KEY_RIGHT, true},
          {KEY_RIGHT, false}},
         {R | X, 0, R, 0},
         {R | X, 0, R, 0}},
        {"let go and pressed again, held on",
         {KEY_SPACE},
         {{KEY_SPACE, false}, {KEY_SPACE, true}},
         {0, X, 0},
         {0, X, X}},
        {"presses behind one that waits for its gap wait too, each for a record of its own",
         {KEY_SPACE},
         {{KEY_SPACE, false},
          {KEY_SPACE, true},
          {KEY_SPACE, false},
          {KEY_RIGHT, true},
          {KEY_RIGHT, false},
          {KEY_LEFT, true},
          {KEY_LEFT, false}},
         {0, X, R, L, 0},
         {0, X, R, L, 0}},
        {"Left, Left, Right: the Right never joins the waiting Left",
         {},
         {{KEY_LEFT, true},
          {KEY_LEFT, false},
          {KEY_LEFT, true},
          {KEY_LEFT, false},
          {KEY_RIGHT, true},
          {KEY_RIGHT, false}},
         {L, 0, L, R, 0},
         {L, 0, L, R, 0}},
        {"pressed, let go and held again",
         {},
         {{KEY_LEFT, true}, {KEY_LEFT, false}, {KEY_LEFT, true}},
         {L, 0, L, 0},
         {L, 0, L, L}},
        {"a second binding of a held button is no new press",
         {KEY_C},
         {{kMouseLeft, true}, {kMouseLeft, false}},
         {0, 0},
         {S, S}},
        {"one binding let go and pressed again while the other holds the button is no new press",
         {},
         {{KEY_C, true}, {kMouseLeft, true}, {KEY_C, false}, {KEY_C, true}, {kMouseLeft, false}},
         {S, 0, 0},
         {S, S, S}},
    };
    padSetMouseLookActive(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto send = [&](const Event& e) {
            if (e.key >= 0) {
                e.down ? in.keyDown(e.key) : in.keyUp(e.key);
            } else {
                e.down ? in.mouseDown(-e.key - 1) : in.mouseUp(-e.key - 1);
            }
        };
        for (int key : c.heldBefore) in.keyDown(key);
        in.frame();
        tick();
        for (const Event& e : c.frame) send(e);
        in.frame();
        const TickBits seen = ticks(c.pressed.size(), 0xffffu);
        EXPECT_EQ(seen.pressed, c.pressed);
        EXPECT_EQ(seen.held, c.held);
        for (int key : {KEY_LEFT, KEY_RIGHT, KEY_SPACE, KEY_C}) in.keyUp(key);
        in.frame();
        tick();
        tick();
    }
}

// More changes in one frame than are kept in order: each input tapped still gives
// one press, a mouse button only through the input it is bound to.
TEST_F(PadInput, AnOverfullFrameStillGivesATappedMouseButtonItsPress) {
    ControlsConfig c = defaultControlsConfig();
    c.inputs[7].mouse = {1, 7};  // square: LEFT and BACK
    setControlsConfig(c);
    padSetMouseLookActive(true);
    for (const int button : {MOUSE_BUTTON_LEFT, MOUSE_BUTTON_BACK}) {
        for (int i = 0; i < 65; ++i) {
            in.keyDown(KEY_Z);
            in.keyUp(KEY_Z);
        }
        in.mouseDown(button);
        in.mouseUp(button);
        in.frame();
        const TickBits seen = ticks(2, 0xffffu);
        EXPECT_EQ(seen.pressed, (std::vector<uint32_t>{kPadSquare, 0})) << button;
    }
}

// A record never shows two opposite directions as new presses, wherever they come
// from (keys, the gamepad's d-pad, the left stick from keys or the gamepad): a page
// takes one of them a tick and would drop the other. The later press waits for the next record,
// and the presses behind it keep their places; other directions still show together.
// A held direction and a new press of its opposite share a record, the new one the
// only press in it, so a page turns to the new one.
TEST_F(PadInput, OppositeDirectionsNeverShowAsNewInOneRecord) {
    enum class Source { Key, PadButton, PadAxis };
    struct Change {
        Source source;
        int code;
        float value;  // down 1, up 0; an axis its value
    };
    struct Case {
        const char* what;
        std::vector<Change> before;
        std::vector<Change> frame;
        std::vector<uint32_t> pressed;  // per tick after the frame: d-pad and left-stick directions
        std::vector<uint32_t> held;
    };
    const uint32_t U = kPadUp, D = kPadDown, L = kPadLeft, R = kPadRight, SL = kPadLeftStickLeft;
    const auto key = [](int k, bool down) { return Change{Source::Key, k, down ? 1.0f : 0.0f}; };
    const auto tap = [&](int k) { return std::vector<Change>{key(k, true), key(k, false)}; };
    const auto join = [](std::initializer_list<std::vector<Change>> parts) {
        std::vector<Change> all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const Change stickLeft{Source::PadAxis, GAMEPAD_AXIS_LEFT_X, -1.0f};
    const Case cases[] = {
        {"Left then Right", {}, join({tap(KEY_LEFT), tap(KEY_RIGHT)}), {L, R, 0}, {L, R, 0}},
        {"Right then Left: the earlier first", {}, join({tap(KEY_RIGHT), tap(KEY_LEFT)}), {R, L, 0}, {R, L, 0}},
        {"Up then Down, both held on", {}, {key(KEY_UP, true), key(KEY_DOWN, true)}, {U, D, 0}, {U, U | D, U | D}},
        {"Left and Down together", {}, join({tap(KEY_LEFT), tap(KEY_DOWN)}), {L | D, 0}, {L | D, 0}},
        {"Left, Right, Down: the Down keeps its place",
         {},
         join({tap(KEY_LEFT), tap(KEY_RIGHT), tap(KEY_DOWN)}),
         {L, R, D, 0},
         {L, R, D, 0}},
        {"Left, Right, Left", {}, join({tap(KEY_LEFT), tap(KEY_RIGHT), tap(KEY_LEFT)}), {L, R, L, 0}, {L, R, L, 0}},
        {"Left held from before, then Right", {key(KEY_LEFT, true)}, {key(KEY_RIGHT, true)}, {R, 0}, {L | R, L | R}},
        {"Left pressed and held, Right tapped",
         {},
         join({{key(KEY_LEFT, true)}, tap(KEY_RIGHT)}),
         {L, R, 0},
         {L, L | R, L}},
        {"the gamepad's d-pad Left, a Right key",
         {},
         join({{Change{Source::PadButton, GAMEPAD_BUTTON_LEFT_FACE_LEFT, 1.0f}}, tap(KEY_RIGHT)}),
         {L, R, 0},
         {L, L | R, L}},
        {"the gamepad's stick pushed left, a Right key",
         {},
         join({{stickLeft}, tap(KEY_RIGHT)}),
         {SL, R, 0},
         {SL, SL | R, SL}},
        {"the keyboard's stick left, a Right key",
         {},
         join({{key(KEY_A, true)}, tap(KEY_RIGHT)}),
         {SL, R, 0},
         {SL, SL | R, SL}},
        {"the stick held left from before, a Right key", {stickLeft}, tap(KEY_RIGHT), {R, 0}, {SL | R, SL}},
        {"the stick and a key the same way together",
         {},
         join({{stickLeft}, tap(KEY_LEFT)}),
         {SL | L, 0},
         {SL | L, SL}},
    };
    in.connectGamepad(0);
    const uint32_t directions = 0xf000u | kPadLeftStickUp | kPadLeftStickDown | kPadLeftStickLeft | kPadLeftStickRight;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto send = [&](const Change& e) {
            switch (e.source) {
                case Source::Key: e.value > 0 ? in.keyDown(e.code) : in.keyUp(e.code); break;
                case Source::PadButton: in.gamepadButton(0, e.code, e.value > 0); break;
                case Source::PadAxis: in.gamepadAxis(0, e.code, e.value); break;
            }
        };
        for (const Change& e : c.before) send(e);
        in.frame();
        tick();
        for (const Change& e : c.frame) send(e);
        in.frame();
        const TickBits seen = ticks(c.pressed.size(), directions);
        EXPECT_EQ(seen.pressed, c.pressed);
        EXPECT_EQ(seen.held, c.held);
        for (int k : {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_A}) in.keyUp(k);
        in.gamepadButton(0, GAMEPAD_BUTTON_LEFT_FACE_LEFT, false);
        in.gamepadAxis(0, GAMEPAD_AXIS_LEFT_X, 0.0f);
        in.frame();
        tick();
        tick();
    }
}

// The same rule for directions that no queued press brings: the hook's (the menus'
// wheel), and keys held down while the window was blocked, which have no order and
// show in the d-pad's (up, right, down, left).
TEST_F(PadInput, OppositeDirectionsFromTheHookOrAFocusChangeShowOneAfterTheOther) {
    padSetExtraButtonsHook([]() -> uint32_t { return kPadUp; });
    in.keyDown(KEY_DOWN);
    in.keyUp(KEY_DOWN);
    in.frame();
    EXPECT_EQ(ticks(3, ~0u).pressed, (std::vector<uint32_t>{kPadUp, kPadDown, 0}));
    padSetExtraButtonsHook(nullptr);
    tick();

    padSetInputBlocked(true, false);
    in.keyDown(KEY_LEFT);
    in.keyDown(KEY_RIGHT);
    in.frame();
    tick();
    EXPECT_EQ(padState().held, 0u);
    padSetInputBlocked(false, false);
    const TickBits seen = ticks(3, ~0u);
    EXPECT_EQ(seen.pressed, (std::vector<uint32_t>{kPadRight, kPadLeft, 0}));
    EXPECT_EQ(seen.held, (std::vector<uint32_t>{kPadRight, kPadLeft | kPadRight, kPadLeft | kPadRight}));
}

TEST_F(PadInput, EdgeShowsInExactlyOneTickOfAFrameWithSeveralTicks) {
    in.keyDown(KEY_C);
    in.frame();
    std::vector<uint32_t> pressed;
    for (int i = 0; i < 3; ++i) {
        tick();
        pressed.push_back(padState().pressed);
        EXPECT_EQ(padState().held, kPadSquare);
    }
    EXPECT_EQ(pressed, (std::vector<uint32_t>{kPadSquare, 0, 0}));
    in.frame();  // still held: no new edge
    tick();
    EXPECT_EQ(padState().pressed, 0u);
}

TEST_F(PadInput, AutoRepeatFromAHeldKey) {
    in.keyDown(KEY_DOWN);
    in.frame();
    std::vector<int> repeats;
    for (int t = 0; t < 20; ++t) {
        tick();
        if (padState().repeat & kPadDown) repeats.push_back(t);
    }
    EXPECT_EQ(repeats, (std::vector<int>{0, 15, 17, 19}));
}

TEST_F(PadInput, WheelNotchesArePressesSeparatedByAReleasedTick) {
    padSetMouseLookActive(true);
    in.wheel(3.0f);
    in.frame();
    std::vector<int32_t> l1;
    for (int t = 0; t < 8; ++t) l1.push_back(tick().buttons & static_cast<int32_t>(kPadL1));
    EXPECT_EQ(l1, (std::vector<int32_t>{4, 0, 4, 0, 4, 0, 0, 0}));

    in.wheel(-6.0f);  // beyond four waiting notches are dropped
    in.frame();
    int downs = 0;
    for (int t = 0; t < 12; ++t) downs += (tick().buttons & static_cast<int32_t>(kPadR1)) ? 1 : 0;
    EXPECT_EQ(downs, 4);
}

TEST_F(PadInput, WheelAndMouseButtonsCountOnlyWithMouseLook) {
    in.wheel(1.0f);
    in.mouseDown(MOUSE_BUTTON_LEFT);
    in.frame();
    EXPECT_EQ(tick().buttons, 0);
    padSetMouseLookActive(true);
    EXPECT_EQ(tick().buttons, static_cast<int32_t>(kPadSquare));
    padSwallowClick();
    EXPECT_EQ(tick().buttons, 0);
    in.frame();  // the button is still down: the click stays swallowed
    EXPECT_TRUE(padClickSwallowed());
    in.mouseUp(MOUSE_BUTTON_LEFT);
    in.frame();
    EXPECT_FALSE(padClickSwallowed());
}

TEST_F(PadInput, GamepadButtonsSticksAndTriggers) {
    in.connectGamepad(0);
    in.gamepadButton(0, GAMEPAD_BUTTON_RIGHT_FACE_DOWN, true);
    in.gamepadAxis(0, GAMEPAD_AXIS_RIGHT_X, -1.0f);
    in.gamepadAxis(0, GAMEPAD_AXIS_LEFT_TRIGGER, -0.41f);
    in.frame();
    PadRecord rec = tick();
    EXPECT_EQ(rec.buttons, static_cast<int32_t>(kPadCross));
    EXPECT_EQ(rec.rightX, 0);
    EXPECT_EQ(padState().held & kPadRightStickLeft, kPadRightStickLeft);
    in.gamepadAxis(0, GAMEPAD_AXIS_LEFT_TRIGGER, -0.39f);  // beyond 2 x 0.3 - 1
    in.frame();
    EXPECT_EQ(tick().buttons, static_cast<int32_t>(kPadCross | kPadL2));
}

TEST_F(PadInput, GamepadStickReplacesTheKeyboardOnlyWhenDeflectedFurther) {
    in.connectGamepad(0);
    in.keyDown(KEY_W);
    in.gamepadAxis(0, GAMEPAD_AXIS_LEFT_Y, -1.0f);  // the same 128 as W
    in.gamepadAxis(0, GAMEPAD_AXIS_LEFT_X, 0.2f);   // ... plus a little more
    in.frame();
    PadRecord rec = tick();
    EXPECT_EQ(rec.leftX, 154);
    EXPECT_EQ(rec.leftY, 0);
    in.gamepadAxis(0, GAMEPAD_AXIS_LEFT_X, 0.0f);
    in.gamepadAxis(0, GAMEPAD_AXIS_LEFT_Y, -0.5f);
    in.frame();
    rec = tick();
    EXPECT_EQ(rec.leftX, 128);
    EXPECT_EQ(rec.leftY, 0);
}

TEST_F(PadInput, GamepadChoiceFollowsTheSettings) {
    in.connectGamepad(1);
    in.gamepadButton(1, GAMEPAD_BUTTON_MIDDLE_RIGHT, true);
    in.frame();
    EXPECT_EQ(tick().buttons, static_cast<int32_t>(kPadStart));  // first connected
    ControlsConfig c = defaultControlsConfig();
    c.gamepadIndex = 0;
    setControlsConfig(c);
    EXPECT_EQ(tick().buttons, 0);
    c.gamepadIndex = 1;
    c.gamepadEnabled = false;
    setControlsConfig(c);
    EXPECT_EQ(tick().buttons, 0);
}

TEST_F(PadInput, BlockedInputIgnoresKeyboardMouseAndGamepad) {
    in.connectGamepad(0);
    in.keyDown(KEY_SPACE);
    in.frame();  // latched before the block
    padSetInputBlocked(true, false);
    in.gamepadButton(0, GAMEPAD_BUTTON_RIGHT_FACE_LEFT, true);
    in.frame();
    PadRecord rec = tick();
    EXPECT_EQ(rec.buttons, 0);
    EXPECT_EQ(rec.leftY, 128);
    EXPECT_FALSE(padAnyBoundInputPressed());
    padSetInputBlocked(true, true);
    EXPECT_EQ(tick().buttons, static_cast<int32_t>(kPadSquare));
    padSetInputBlocked(false, false);
    EXPECT_EQ(tick().buttons, static_cast<int32_t>(kPadCross | kPadSquare));
}

TEST_F(PadInput, SuppressedEnterDoesNotPressStartUntilReleased) {
    in.keyDown(KEY_LEFT_ALT);
    in.keyDown(KEY_ENTER);
    padSuppressKey(KEY_ENTER);
    in.frame();
    EXPECT_EQ(tick().buttons, 0);
    EXPECT_FALSE(padAnyBoundInputPressed());
    in.keyUp(KEY_ENTER);
    in.frame();
    tick();
    in.keyDown(KEY_ENTER);
    in.frame();
    EXPECT_EQ(tick().buttons, static_cast<int32_t>(kPadStart));
}

TEST_F(PadInput, ForcedInputAndTheExtraButtonsHook) {
    padForceButtons(kPadTriangle, 2);
    padForceStick(10, 20, 1);
    padSetExtraButtonsHook([]() -> uint32_t { return kPadSelect; });
    in.keyDown(KEY_SPACE);
    in.frame();
    PadRecord rec = tick();
    EXPECT_EQ(rec.buttons, static_cast<int32_t>(kPadTriangle | kPadSelect | kPadCross));
    EXPECT_EQ(rec.leftX, 10);
    EXPECT_EQ(rec.leftY, 20);
    rec = tick();
    EXPECT_EQ(rec.buttons, static_cast<int32_t>(kPadTriangle | kPadSelect | kPadCross));
    EXPECT_EQ(rec.leftX, 128);
    padSetExtraButtonsHook(nullptr);
    EXPECT_EQ(tick().buttons, static_cast<int32_t>(kPadCross));
}

TEST_F(PadInput, FreeCameraFollowsTheLastDeviceInAutoMode) {
    in.connectGamepad(0);
    EXPECT_TRUE(freeCameraEnabled());
    in.gamepadAxis(0, GAMEPAD_AXIS_LEFT_X, 0.5f);
    in.frame();
    EXPECT_FALSE(freeCameraEnabled());
    EXPECT_TRUE(padGamepadUsedLast());
    in.gamepadAxis(0, GAMEPAD_AXIS_LEFT_X, 0.0f);
    in.keyDown(KEY_W);
    in.frame();
    EXPECT_TRUE(freeCameraEnabled());
    setFreeCameraMode(2);
    EXPECT_FALSE(freeCameraEnabled());
    setFreeCameraMode(-1);
    ControlsConfig c = defaultControlsConfig();
    c.freeCamera = 2;
    setControlsConfig(c);
    EXPECT_FALSE(freeCameraEnabled());
}

TEST_F(PadInput, AnyBoundInputPressed) {
    in.keyDown(KEY_Z);  // bound to nothing
    in.frame();
    EXPECT_FALSE(padAnyBoundInputPressed());
    in.keyDown(KEY_W);
    in.frame();
    EXPECT_TRUE(padAnyBoundInputPressed());
    in.frame();  // still down, not pressed again
    EXPECT_FALSE(padAnyBoundInputPressed());
    in.mouseDown(MOUSE_BUTTON_LEFT);
    in.frame();
    EXPECT_FALSE(padAnyBoundInputPressed());
}

TEST_F(PadInput, MouseLookScale) {
    ControlsConfig c = defaultControlsConfig();
    MouseLookStep s = mouseLookScale(10.0f, -20.0f);
    EXPECT_FLOAT_EQ(s.yaw, 1.5f);
    EXPECT_FLOAT_EQ(s.pitch, -2.4f);
    c.invertX = true;
    c.invertY = true;
    setControlsConfig(c);
    s = mouseLookScale(10.0f, -20.0f);
    EXPECT_FLOAT_EQ(s.yaw, -1.5f);
    EXPECT_FLOAT_EQ(s.pitch, 2.4f);
}

TEST_F(PadInput, EscapePressesStartThroughTheMenuHook) {
    padSetExtraButtonsHook(&game::ui::menuPadHook);
    in.keyDown(KEY_ESCAPE);
    in.frame();
    EXPECT_EQ(tick().buttons, static_cast<int32_t>(kPadStart));
    in.keyUp(KEY_ESCAPE);
    in.frame();
    EXPECT_EQ(tick().buttons, 0);
    // A tap that comes and goes between two polls still reaches the menus once.
    in.keyDown(KEY_ESCAPE);
    in.keyUp(KEY_ESCAPE);
    in.frame();
    tick();
    EXPECT_EQ(padState().pressed, kPadStart);
    in.frame();
    tick();
    EXPECT_EQ(padState().held, 0u);
}

}  // namespace
}  // namespace zimbrel
