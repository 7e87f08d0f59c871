// Keyboard, mouse, cursor and gamepad state over the input backend of
// raylib_internal.h, with edges computed once per polled frame. Injected test input
// enters through the same handlers as the window system's events.
#include <algorithm>
#include <cmath>
#include <deque>
#include <string>

#include "input_transitions.h"
#include "platform_test_seam.h"
#include "raylib.h"
#include "raylib_internal.h"

namespace zimbrel::platform {
namespace {

// Turns device events into per-frame input state and answers the raylib queries from it.
// PollInputEvents starts each frame: it copies the current state to the previous one, clears
// whatever lasts a single poll, reads the pads, and then lets the backend and the queue of
// injected events call the inputOn handlers. Those handlers write the one InputState behind
// input(), and the queries compare its current and previous values, so an edge lasts from one poll
// to the next. Injected events and pads wait in a separate SeamState until a poll picks them up.
constexpr int kMaxKeys = 512;
constexpr int kMaxMouseButtons = 8;
constexpr int kMaxGamepadAxes = 8;
constexpr int kQueueSize = 16;
// Key and button changes kept per poll: far more than hands make in one frame.
constexpr int kMaxTransitions = 128;
// Presses of one mouse button counted per poll: no hand clicks faster in one frame.
constexpr int kMaxPressesPerPoll = 32;

// The current arrays follow each handled event, while the previous arrays keep what the last poll
// started from; an edge is a difference between the two.
struct InputState {
    // Keyboard
    char currentKey[kMaxKeys] = {};
    char previousKey[kMaxKeys] = {};
    char keyRepeat[kMaxKeys] = {};
    // A press since the last poll: a key tapped down and up between two polls is
    // still pressed for the frame, though its state is already up again.
    char keyPressedSincePoll[kMaxKeys] = {};
    int exitKey = KEY_ESCAPE;
    // Oldest press first. The queue is separate from the state arrays, so a press that finds it
    // full is missing here but still counts as down and pressed.
    int keyQueue[kQueueSize] = {};
    int keyQueueCount = 0;
    int charQueue[kQueueSize] = {};
    int charQueueCount = 0;

    // Mouse
    Vector2 offset{0, 0};
    // Must start at 1, because GetMousePosition multiplies by it.
    Vector2 scale{1, 1};
    Vector2 currentPosition{0, 0};
    Vector2 previousPosition{0, 0};
    char currentButton[kMaxMouseButtons] = {};
    char previousButton[kMaxMouseButtons] = {};
    // Presses since the last poll: a double click within one frame is two.
    int buttonPressesSincePoll[kMaxMouseButtons] = {};
    Vector2 currentWheel{0, 0};
    Vector2 previousWheel{0, 0};
    bool cursorHidden = false;
    bool cursorOnScreen = false;

    // Gamepads
    bool padReady[kMaxGamepads] = {};
    int padAxisCount[kMaxGamepads] = {};
    char currentPad[kMaxGamepads][kMaxGamepadButtons] = {};
    char previousPad[kMaxGamepads][kMaxGamepadButtons] = {};
    float padAxis[kMaxGamepads][kMaxGamepadAxes] = {};
    // 0 when no button was down at the poll. With several down, the highest button on the highest
    // pad wins, as later loop passes overwrite earlier ones.
    int lastPadButton = 0;

    // Key and mouse-button changes since the last poll, in order.
    InputTransition transitions[kMaxTransitions] = {};
    int transitionCount = 0;
    bool transitionsLost = false;
};

InputState& input() {
    static InputState state;
    return state;
}

// ---------------------------------------------------------------------------
// Test seam state

struct InjectedEvent {
    enum Kind { Key, Char, MouseButton, MousePosition, MouseMove, MouseWheel } kind;
    // Key, codepoint or mouse button, depending on kind; the mouse movement and wheel kinds use x
    // and y instead.
    int code;
    bool down;
    float x;
    float y;
};

struct InjectedPad {
    bool connected = false;
    GamepadReading state;
};

// Kept outside InputState so that inputResetState leaves queued events and injected pads in place.
struct SeamState {
    std::deque<InjectedEvent> events;
    InjectedPad pads[kMaxGamepads];
};

SeamState& seamState() {
    static SeamState state;
    return state;
}

// Drains the queue in the order of injection, through the same handlers as real events, so range
// checks, queues and transitions apply equally to both.
void deliverInjectedEvents() {
    SeamState& seam = seamState();
    while (!seam.events.empty()) {
        // Copied before the pop, which destroys the element in the deque.
        InjectedEvent e = seam.events.front();
        seam.events.pop_front();
        switch (e.kind) {
            case InjectedEvent::Key: inputOnKey(e.code, e.down ? KeyAction::Press : KeyAction::Release); break;
            case InjectedEvent::Char: inputOnChar(static_cast<unsigned int>(e.code)); break;
            case InjectedEvent::MouseButton: inputOnMouseButton(e.code, e.down); break;
            case InjectedEvent::MousePosition: inputOnCursorPos(e.x, e.y); break;
            case InjectedEvent::MouseMove:
                // Relative to the position as it stands now, so moves add up within one poll: from
                // x 100, two moves of 5 end at 110.
                inputOnCursorPos(static_cast<double>(input().currentPosition.x) + e.x,
                                 static_cast<double>(input().currentPosition.y) + e.y);
                break;
            case InjectedEvent::MouseWheel: inputOnScroll(e.x, e.y); break;
        }
    }
}

// Reads one pad's state, from the seam or from the backend. False when no pad is there.
bool readPad(int pad, GamepadReading& state) {
    const InjectedPad& injected = seamState().pads[pad];
    // An injected pad hides a real one at the same index.
    if (injected.connected) {
        state = injected.state;
        return true;
    }
    return gamepadRead(pad, state);
}

void pollGamepads() {
    InputState& in = input();
    for (int pad = 0; pad < kMaxGamepads; ++pad) {
        GamepadReading state;
        in.padReady[pad] = readPad(pad, state);
        if (!in.padReady[pad]) continue;
        // Done before the mapping check, so a pad that reports nothing has equal previous and
        // current states and shows no edges.
        for (int b = 0; b < kMaxGamepadButtons; ++b) in.previousPad[pad][b] = in.currentPad[pad][b];
        if (!state.mapped) continue;  // a joystick without a gamepad mapping reports nothing
        for (int button = 0; button < kMaxGamepadButtons; ++button) {
            // The lower triggers are derived from their axes below; taking them from buttons as
            // well would also let them set lastPadButton.
            if (button == GAMEPAD_BUTTON_LEFT_TRIGGER_2 || button == GAMEPAD_BUTTON_RIGHT_TRIGGER_2) continue;
            in.currentPad[pad][button] = state.buttons[button] ? 1 : 0;
            if (state.buttons[button]) in.lastPadButton = button;
        }
        for (int a = 0; a < kGamepadAxes; ++a) in.padAxis[pad][a] = state.axes[a];
        // The lower triggers come as axes only.
        in.currentPad[pad][GAMEPAD_BUTTON_LEFT_TRIGGER_2] = in.padAxis[pad][GAMEPAD_AXIS_LEFT_TRIGGER] > 0.1f;
        // The axis runs from -1 to 1, so a trigger counts as down a little past half its travel:
        // 0.1 is 55% of the way.
        in.currentPad[pad][GAMEPAD_BUTTON_RIGHT_TRIGGER_2] = in.padAxis[pad][GAMEPAD_AXIS_RIGHT_TRIGGER] > 0.1f;
        in.padAxisCount[pad] = kGamepadAxes;
    }
}

// Leaves out key 0, which the handlers do accept. Every key query checks this first, so for an
// invalid key both IsKeyDown and IsKeyUp are false.
bool validKey(int key) { return key > 0 && key < kMaxKeys; }
bool validButton(int button) { return button >= 0 && button < kMaxMouseButtons; }
// Relies on padReady from the last poll, so a pad connected since then is not valid until the next
// one.
bool validPad(int pad) { return pad >= 0 && pad < kMaxGamepads && input().padReady[pad]; }
bool validPadButton(int button) { return button >= 0 && button < kMaxGamepadButtons; }

void noteTransition(InputDevice device, int code, bool down) {
    InputState& in = input();
    // When full, the earliest 128 changes stay and later ones are dropped; the flag tells readers
    // that a replay would not reach the current state.
    if (in.transitionCount == kMaxTransitions) {
        in.transitionsLost = true;
        return;
    }
    in.transitions[in.transitionCount++] = InputTransition{device, static_cast<std::int16_t>(code), down};
}

}  // namespace

// ---------------------------------------------------------------------------
// Handlers shared by the backend's events and the test seam

void inputOnKey(int key, KeyAction action) {
    InputState& in = input();
    if (key < 0 || key >= kMaxKeys) return;
    // Only real changes are noted. A press of a key already down, or a release of one already up,
    // adds no transition, so the list alternates for each key.
    if (action != KeyAction::Repeat && (action == KeyAction::Press) != (in.currentKey[key] == 1))
        noteTransition(InputDevice::Key, key, action == KeyAction::Press);
    if (action == KeyAction::Release)
        in.currentKey[key] = 0;
    else if (action == KeyAction::Press)
        in.currentKey[key] = in.keyPressedSincePoll[key] = 1;
    else
        in.keyRepeat[key] = 1;
    // Repeats are not queued; they show up through keyRepeat alone.
    if (action == KeyAction::Press && in.keyQueueCount < kQueueSize) in.keyQueue[in.keyQueueCount++] = key;
    // Only raises a request, which PollInputEvents turns into shouldClose. With the exit key set
    // to KEY_NULL no key closes the window, even if a key event with code 0 arrives.
    if (action == KeyAction::Press && key == in.exitKey && key != KEY_NULL) coreWindow().closeRequested = true;
}

void inputOnChar(unsigned int codepoint) {
    InputState& in = input();
    if (in.charQueueCount < kQueueSize) in.charQueue[in.charQueueCount++] = static_cast<int>(codepoint);
}

void inputOnMouseButton(int button, bool down) {
    InputState& in = input();
    if (button < 0 || button >= kMaxMouseButtons) return;
    // Unlike keys, a button event that changes nothing is ignored entirely. Down, up, down within
    // one poll gives two presses and three transitions.
    if (down == (in.currentButton[button] == 1)) return;
    noteTransition(InputDevice::MouseButton, button, down);
    in.currentButton[button] = down ? 1 : 0;
    if (down && in.buttonPressesSincePoll[button] < kMaxPressesPerPoll) in.buttonPressesSincePoll[button] += 1;
}

void inputOnCursorPos(double x, double y) {
    // Overwrites, so the last position in a poll wins.
    input().currentPosition = Vector2{static_cast<float>(x), static_cast<float>(y)};
}

void inputOnScroll(double x, double y) {
    InputState& in = input();
    // Adds up, so two steps of 1 within one poll read as 2.
    in.currentWheel.x += static_cast<float>(x);
    in.currentWheel.y += static_cast<float>(y);
}

void inputOnCursorEnter(bool entered) { input().cursorOnScreen = entered; }

void inputResetState() {
    // A new window starts with fresh input: Esc as the exit key, unit mouse scale.
    input() = InputState{};
}

// The span points into the live state, and the next PollInputEvents empties and refills that
// array, so read it before polling again. The second field is true when no change was dropped.
PolledTransitions polledInputTransitions() {
    const InputState& in = input();
    return PolledTransitions{
        std::span<const InputTransition>(in.transitions, static_cast<std::size_t>(in.transitionCount)),
        !in.transitionsLost};
}

// Gives the starting state for a replay of polledInputTransitions.
bool keyDownBeforePoll(int key) { return validKey(key) && input().previousKey[key] == 1; }

bool mouseButtonDownBeforePoll(int button) { return validButton(button) && input().previousButton[button] == 1; }

int mouseButtonPresses(int button) { return validButton(button) ? input().buttonPressesSincePoll[button] : 0; }

// Tells whether key was pressed during this poll and was down at the same moment as one of the
// keys in with, in either order. With Ctrl held since earlier, a tap of S counts even if both are
// up again by the end; S pressed and released before Ctrl goes down does not.
bool keyPressedTogetherWith(int key, std::span<const int> with) {
    const InputState& in = input();
    auto withDown = [&](auto isDown) { return std::any_of(with.begin(), with.end(), isDown); };
    if (!validKey(key)) return false;
    // The list has gaps, so order cannot be replayed; fall back to a press of the key plus a
    // companion that is down now.
    if (in.transitionsLost) return IsKeyPressed(key) && withDown([](int k) { return IsKeyDown(k); });
    // Replayed from the state at the poll: only a press within it starts a chord.
    bool keyDown = false;
    bool down[kMaxKeys] = {};
    // Companions start from their state before the poll, while keyDown starts false, so a key
    // already held does not begin a chord.
    for (int k : with)
        if (validKey(k)) down[k] = in.previousKey[k] == 1;
    for (int i = 0; i < in.transitionCount; ++i) {
        const InputTransition& t = in.transitions[i];
        if (t.device != InputDevice::Key) continue;
        // Key codes index down directly; inputOnKey lets only codes from 0 to kMaxKeys - 1 into
        // the list.
        if (t.code == key)
            keyDown = t.down;
        else
            down[t.code] = t.down;
        // Tested after each change, because the overlap may be over by the end of the poll.
        if (keyDown && withDown([&](int k) { return validKey(k) && down[k]; })) return true;
    }
    return false;
}

// Sets both positions to the real cursor, so the first delta is not a jump from 0, 0.
void inputAfterWindowOpen() {
    double x = 0, y = 0;
    cursorPosition(x, y);
    input().currentPosition = input().previousPosition = Vector2{static_cast<float>(x), static_cast<float>(y)};
}

}  // namespace zimbrel::platform

// ---------------------------------------------------------------------------
// Test seam

namespace zimbrel::platform::seam {

void injectKey(int key, bool down) {
    seamState().events.push_back({InjectedEvent::Key, key, down, 0, 0});
}
void injectChar(int codepoint) { seamState().events.push_back({InjectedEvent::Char, codepoint, true, 0, 0}); }
void injectMouseButton(int button, bool down) {
    seamState().events.push_back({InjectedEvent::MouseButton, button, down, 0, 0});
}
void injectMousePosition(float x, float y) {
    seamState().events.push_back({InjectedEvent::MousePosition, 0, false, x, y});
}
void injectMouseMove(float dx, float dy) {
    seamState().events.push_back({InjectedEvent::MouseMove, 0, false, dx, dy});
}
void injectMouseWheel(float dx, float dy) {
    seamState().events.push_back({InjectedEvent::MouseWheel, 0, false, dx, dy});
}

// Connecting a pad that is already connected keeps its buttons and axes; connecting after a
// disconnect starts from a released pad.
void injectGamepadConnected(int gamepad, bool connected) {
    if (gamepad < 0 || gamepad >= kMaxGamepads) return;
    InjectedPad& pad = seamState().pads[gamepad];
    if (connected && !pad.connected) {
        pad.state = GamepadReading{};  // released triggers rest at -1 as on a real pad
        pad.state.mapped = true;
    }
    pad.connected = connected;
}

// Connects the pad if needed. The change is held in the pad's state and becomes visible at the
// next poll.
void injectGamepadButton(int gamepad, int button, bool down) {
    if (gamepad < 0 || gamepad >= kMaxGamepads) return;
    InjectedPad& pad = seamState().pads[gamepad];
    if (!pad.connected) injectGamepadConnected(gamepad, true);
    // pollGamepads reads the lower triggers from their axes, so a press has to move the axis: 1
    // passes the 0.1 threshold, -1 is released.
    if (button == GAMEPAD_BUTTON_LEFT_TRIGGER_2) {
        pad.state.axes[GAMEPAD_AXIS_LEFT_TRIGGER] = down ? 1.0f : -1.0f;
    } else if (button == GAMEPAD_BUTTON_RIGHT_TRIGGER_2) {
        pad.state.axes[GAMEPAD_AXIS_RIGHT_TRIGGER] = down ? 1.0f : -1.0f;
    } else if (button > GAMEPAD_BUTTON_UNKNOWN && button <= GAMEPAD_BUTTON_RIGHT_THUMB) {
        pad.state.buttons[button] = down;
    }
}

void injectGamepadAxis(int gamepad, int axis, float value) {
    if (gamepad < 0 || gamepad >= kMaxGamepads || axis < 0 || axis >= kGamepadAxes) return;
    InjectedPad& pad = seamState().pads[gamepad];
    if (!pad.connected) injectGamepadConnected(gamepad, true);
    pad.state.axes[axis] = value;
}

// Drops what has not been delivered yet and disconnects the injected pads. Keys and buttons
// already delivered stay as they are in InputState.
void clearInjectedInput() {
    SeamState& seam = seamState();
    seam.events.clear();
    for (InjectedPad& pad : seam.pads) pad = InjectedPad{};
}

}  // namespace zimbrel::platform::seam

// ---------------------------------------------------------------------------
// raylib API

using zimbrel::platform::coreWindow;
using zimbrel::platform::input;

extern "C" {

// The order matters: the previous state is saved and the per-poll data cleared before any handler
// runs, otherwise this frame's events would be wiped or would show no edge.
void PollInputEvents(void) {
    using namespace zimbrel::platform;
    InputState& in = input();
    in.keyQueueCount = 0;
    in.charQueueCount = 0;
    in.lastPadButton = 0;
    for (int i = 0; i < kMaxKeys; ++i) {
        in.previousKey[i] = in.currentKey[i];
        in.keyRepeat[i] = 0;
        in.keyPressedSincePoll[i] = 0;
    }
    for (int i = 0; i < kMaxMouseButtons; ++i) {
        in.previousButton[i] = in.currentButton[i];
        in.buttonPressesSincePoll[i] = 0;
    }
    in.previousWheel = in.currentWheel;
    in.currentWheel = Vector2{0, 0};
    in.previousPosition = in.currentPosition;
    in.transitionCount = 0;
    in.transitionsLost = false;
    // Also moves the pads' previous state along, which is why the loops above leave pads out.
    pollGamepads();

    CoreWindow& w = coreWindow();
    // Cleared before events are delivered, so that a value set during delivery lasts until the
    // next poll.
    w.resizedLastFrame = false;
    windowPollEvents();
    // After the backend's events, so an injected cursor position overrides a real one from the
    // same poll.
    deliverInjectedEvents();
    // Collects requests made during delivery as well as any since the last poll. Clearing the
    // request makes shouldClose false again at the next poll unless a new one comes.
    w.shouldClose = w.closeRequested;
    w.closeRequested = false;
}

// Also a key pressed and released again since the last poll: a short tap is never lost.
bool IsKeyPressed(int key) {
    // For a tap within one poll previous and current are both 0, and only keyPressedSincePoll
    // reports it.
    auto& in = input();
    return zimbrel::platform::validKey(key) &&
           ((in.previousKey[key] == 0 && in.currentKey[key] == 1) || in.keyPressedSincePoll[key] == 1);
}
bool IsKeyPressedRepeat(int key) { return zimbrel::platform::validKey(key) && input().keyRepeat[key] == 1; }
bool IsKeyDown(int key) { return zimbrel::platform::validKey(key) && input().currentKey[key] == 1; }
bool IsKeyReleased(int key) {
    // Needs the key to have been down when the poll began, so a tap within one poll is pressed but
    // not released.
    auto& in = input();
    return zimbrel::platform::validKey(key) && in.previousKey[key] == 1 && in.currentKey[key] == 0;
}
bool IsKeyUp(int key) { return zimbrel::platform::validKey(key) && input().currentKey[key] == 0; }

// Takes the oldest press and shifts the rest down; call until it returns 0 to read all presses of
// the frame. What is left is discarded by the next poll.
int GetKeyPressed(void) {
    auto& in = input();
    if (in.keyQueueCount == 0) return 0;
    int key = in.keyQueue[0];
    for (int i = 0; i < in.keyQueueCount - 1; ++i) in.keyQueue[i] = in.keyQueue[i + 1];
    in.keyQueueCount--;
    return key;
}

int GetCharPressed(void) {
    auto& in = input();
    if (in.charQueueCount == 0) return 0;
    int c = in.charQueue[0];
    for (int i = 0; i < in.charQueueCount - 1; ++i) in.charQueue[i] = in.charQueue[i + 1];
    in.charQueueCount--;
    return c;
}

void SetExitKey(int key) { input().exitKey = key; }

bool IsGamepadAvailable(int gamepad) { return zimbrel::platform::validPad(gamepad); }

const char* GetGamepadName(int gamepad) {
    using namespace zimbrel::platform;
    if (!validPad(gamepad)) return nullptr;
    // Same precedence as readPad, so name and readings come from the same pad.
    if (seamState().pads[gamepad].connected) return "Injected gamepad";
    return gamepadName(gamepad);
}

bool IsGamepadButtonPressed(int gamepad, int button) {
    using namespace zimbrel::platform;
    auto& in = input();
    return validPad(gamepad) && validPadButton(button) && in.previousPad[gamepad][button] == 0 &&
           in.currentPad[gamepad][button] == 1;
}

bool IsGamepadButtonDown(int gamepad, int button) {
    using namespace zimbrel::platform;
    return validPad(gamepad) && validPadButton(button) && input().currentPad[gamepad][button] == 1;
}

bool IsGamepadButtonReleased(int gamepad, int button) {
    using namespace zimbrel::platform;
    auto& in = input();
    return validPad(gamepad) && validPadButton(button) && in.previousPad[gamepad][button] == 1 &&
           in.currentPad[gamepad][button] == 0;
}

bool IsGamepadButtonUp(int gamepad, int button) {
    using namespace zimbrel::platform;
    return validPad(gamepad) && validPadButton(button) && input().currentPad[gamepad][button] == 0;
}

// Based on buttons that are down at the poll, not on edges, so a held button is reported every
// frame.
int GetGamepadButtonPressed(void) { return input().lastPadButton; }

int GetGamepadAxisCount(int gamepad) {
    return zimbrel::platform::validPad(gamepad) ? input().padAxisCount[gamepad] : 0;
}

float GetGamepadAxisMovement(int gamepad, int axis) {
    using namespace zimbrel::platform;
    // Released triggers read -1; sticks read 0 inside a 0.1 dead zone.
    float value = (axis == GAMEPAD_AXIS_LEFT_TRIGGER || axis == GAMEPAD_AXIS_RIGHT_TRIGGER) ? -1.0f : 0.0f;
    if (validPad(gamepad) && axis >= 0 && axis < kMaxGamepadAxes) {
        float raw = input().padAxis[gamepad][axis];
        // Triggers compare the signed value against -0.9, sticks the magnitude against 0.1. A
        // stick at -0.5 gives 0.5 and returns -0.5; one at 0.05 returns 0; a trigger at -0.95
        // returns -1.
        float movement = value < 0.0f ? raw : std::fabs(raw);
        if (movement > value + 0.1f) value = raw;
    }
    return value;
}

int SetGamepadMappings(const char* mappings) {
    if (mappings == nullptr) return 0;
    return zimbrel::platform::gamepadUpdateMappings(mappings);
}

bool IsMouseButtonPressed(int button) {
    auto& in = input();
    return zimbrel::platform::validButton(button) &&
           ((in.currentButton[button] == 1 && in.previousButton[button] == 0) || in.buttonPressesSincePoll[button] > 0);
}
bool IsMouseButtonDown(int button) {
    return zimbrel::platform::validButton(button) && input().currentButton[button] == 1;
}
bool IsMouseButtonReleased(int button) {
    auto& in = input();
    return zimbrel::platform::validButton(button) && in.currentButton[button] == 0 && in.previousButton[button] == 1;
}
bool IsMouseButtonUp(int button) {
    return zimbrel::platform::validButton(button) && input().currentButton[button] == 0;
}

Vector2 GetMousePosition(void) {
    auto& in = input();
    // Offset first, then scale: x 100 with offset -20 and scale 0.5 gives 40.
    return Vector2{(in.currentPosition.x + in.offset.x) * in.scale.x, (in.currentPosition.y + in.offset.y) * in.scale.y};
}

int GetMouseX(void) { return static_cast<int>(GetMousePosition().x); }
int GetMouseY(void) { return static_cast<int>(GetMousePosition().y); }

// In window coordinates, without the offset and scale that GetMousePosition applies.
Vector2 GetMouseDelta(void) {
    auto& in = input();
    return Vector2{in.currentPosition.x - in.previousPosition.x, in.currentPosition.y - in.previousPosition.y};
}

void SetMousePosition(int x, int y) {
    auto& in = input();
    in.currentPosition = Vector2{static_cast<float>(x), static_cast<float>(y)};
    // Moves the previous position too, so that the jump does not appear as mouse movement in
    // GetMouseDelta.
    in.previousPosition = in.currentPosition;
    zimbrel::platform::cursorSetPosition(in.currentPosition.x, in.currentPosition.y);
}

void SetMouseOffset(int offsetX, int offsetY) {
    input().offset = Vector2{static_cast<float>(offsetX), static_cast<float>(offsetY)};
}

void SetMouseScale(float scaleX, float scaleY) { input().scale = Vector2{scaleX, scaleY}; }

float GetMouseWheelMove(void) {
    const Vector2& wheel = input().currentWheel;
    // Returns the axis with the larger magnitude, sign kept; on a tie the vertical one.
    return std::fabs(wheel.x) > std::fabs(wheel.y) ? wheel.x : wheel.y;
}

Vector2 GetMouseWheelMoveV(void) { return input().currentWheel; }

void SetMouseCursor(int cursor) { zimbrel::platform::cursorSetShape(cursor); }

void ShowCursor(void) {
    zimbrel::platform::cursorSetMode(zimbrel::platform::CursorMode::Normal);
    input().cursorHidden = false;
}

void HideCursor(void) {
    zimbrel::platform::cursorSetMode(zimbrel::platform::CursorMode::Hidden);
    input().cursorHidden = true;
}

bool IsCursorHidden(void) { return input().cursorHidden; }

void EnableCursor(void) {
    zimbrel::platform::cursorSetMode(zimbrel::platform::CursorMode::Normal);
    // Recentring goes through SetMousePosition, so switching the mode adds no delta.
    SetMousePosition(coreWindow().screenWidth / 2, coreWindow().screenHeight / 2);
    input().cursorHidden = false;
}

void DisableCursor(void) {
    zimbrel::platform::cursorSetMode(zimbrel::platform::CursorMode::Disabled);
    SetMousePosition(coreWindow().screenWidth / 2, coreWindow().screenHeight / 2);
    input().cursorHidden = true;
}

bool IsCursorOnScreen(void) { return input().cursorOnScreen; }

}  // extern "C"
