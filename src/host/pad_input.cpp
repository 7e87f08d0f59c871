#include "host/pad_input.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "host/controls_config.h"
#include "input_transitions.h"
#include "raylib.h"

namespace zimbrel {

namespace {

// raylib's keyboard key range; a number from the file beyond it is never down.
constexpr int32_t kKeyCodeLimit = 512;
constexpr int kMouseButtonCount = 7;
constexpr int kMaxWheelSteps = 4;
// Gamepad axes: left x, left y, right x, right y, then the two triggers.
constexpr int kAxisLeftTrigger = 4;
constexpr int kAxisRightTrigger = 5;
// An axis beyond this counts as the player using the gamepad.
constexpr float kGamepadActivity = 0.4f;
// Stick byte deflection and the walk magnitude's dead zone and travel.
constexpr float kFullDeflection = 128.0f;
constexpr float kStickDeadZone = 80.0f;
constexpr float kStickTravel = 48.0f;
// Presses waiting for a tick that can show them: each takes one or two ticks, so
// this is some seconds of hammering at the slowest frame rate.
constexpr int kMaxWaitingPresses = 32;

// One button press waiting for a tick that can show it as a new press.
struct QueuedPress {
    uint8_t input = 0;
    // A record was built without it: it shows in a record of its own.
    bool heldBack = false;
};

// Button presses in the order they came.
struct PressQueue {
    std::array<QueuedPress, kMaxWaitingPresses> entries{};
    int32_t count = 0;

    void push(int input) {
        if (count < kMaxWaitingPresses)
            entries[static_cast<std::size_t>(count++)] = {static_cast<uint8_t>(input), false};
    }
    void dropFront(int32_t n) {
        std::copy(entries.begin() + n, entries.begin() + count, entries.begin());
        count -= n;
    }
    uint32_t bitAt(int32_t i) const { return 1u << entries[static_cast<std::size_t>(i)].input; }
};

struct PadInputState {
    bool inputBlocked = false;
    bool gamepadWhileBlocked = false;
    uint32_t forcedButtons = 0;
    int32_t forcedButtonTicks = 0;
    int32_t forcedStickX = kStickCentre;
    int32_t forcedStickY = kStickCentre;
    int32_t forcedStickTicks = 0;
    PadExtraButtonsHook extraButtonsHook = nullptr;
    PressQueue presses;
    // The buttons of the record built last: a press of one of them shows only after a tick without it.
    uint32_t previousButtons = 0;
    // The left stick's direction bits of the record built last.
    uint32_t previousStickDirections = 0;
    int32_t wheelUpSteps = 0;
    int32_t wheelDownSteps = 0;
    bool wheelPulse = false;
    bool clickSwallowed = false;
    bool mouseLookActive = false;
    bool gamepadLastUsed = false;
    std::array<int32_t, 4> suppressedKeys{};
    int32_t freeCameraMode = -1;
};

PadInputState& st() {
    static PadInputState s;
    return s;
}

bool isSuppressed(int32_t key) {
    const auto& keys = st().suppressedKeys;
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool keyUsable(int32_t key) { return key > 0 && key < kKeyCodeLimit && !isSuppressed(key); }

bool keysDown(const InputBinding& b) {
    for (int32_t key : b.keys) {
        if (keyUsable(key) && IsKeyDown(key)) return true;
    }
    return false;
}

bool keysPressed(const InputBinding& b) {
    for (int32_t key : b.keys) {
        if (keyUsable(key) && IsKeyPressed(key)) return true;
    }
    return false;
}

bool mouseCountsNow() { return st().mouseLookActive && !st().clickSwallowed; }

bool mouseDown(const InputBinding& b) {
    if (!mouseCountsNow()) return false;
    for (int32_t code : b.mouse) {
        if (code >= 1 && code <= kMouseButtonCount && IsMouseButtonDown(code - 1)) return true;
    }
    return false;
}

bool mousePressed(const InputBinding& b) {
    if (!mouseCountsNow()) return false;
    for (int32_t code : b.mouse) {
        if (code >= 1 && code <= kMouseButtonCount && IsMouseButtonPressed(code - 1)) return true;
    }
    return false;
}

bool gamepadDown(int pad, const InputBinding& b, float triggerThreshold) {
    const float triggerHeld = 2.0f * triggerThreshold - 1.0f;
    for (int32_t code : b.gamepad) {
        if (code < 1 || code > 17) continue;
        if (IsGamepadButtonDown(pad, code)) return true;
        if (code == kGamepadLeftTrigger2 && GetGamepadAxisMovement(pad, kAxisLeftTrigger) > triggerHeld) return true;
        if (code == kGamepadRightTrigger2 && GetGamepadAxisMovement(pad, kAxisRightTrigger) > triggerHeld) {
            return true;
        }
    }
    return false;
}

bool gamepadPressed(int pad, const InputBinding& b) {
    for (int32_t code : b.gamepad) {
        if (code >= 1 && code <= 17 && IsGamepadButtonPressed(pad, code)) return true;
    }
    return false;
}

// The gamepad to read, or -1.
int padChooseGamepad(const ControlsConfig& c) {
    if (!c.gamepadEnabled) return -1;
    if (st().inputBlocked && !st().gamepadWhileBlocked) return -1;
    if (c.gamepadIndex >= 0 && c.gamepadIndex <= 3) return IsGamepadAvailable(c.gamepadIndex) ? c.gamepadIndex : -1;
    for (int pad = 0; pad < 4; ++pad) {
        if (IsGamepadAvailable(pad)) return pad;
    }
    return -1;
}

int32_t stickByte(float value) {
    return std::clamp(static_cast<int32_t>(std::round(value)) + kStickCentre, 0, 255);
}

struct StickBytes {
    int32_t x = kStickCentre;
    int32_t y = kStickCentre;
    int32_t deflection2() const { return (x - kStickCentre) * (x - kStickCentre) + (y - kStickCentre) * (y - kStickCentre); }
};

// A stick from four keyboard inputs: each held direction counts 1, the sum is
// normalised and scaled to the magnitude in stick bytes.
StickBytes padKeyStick(const ControlsConfig& c, int up, int down, int left, int right, float magnitude) {
    int x = (keysDown(c.inputs[right]) ? 1 : 0) - (keysDown(c.inputs[left]) ? 1 : 0);
    int y = (keysDown(c.inputs[down]) ? 1 : 0) - (keysDown(c.inputs[up]) ? 1 : 0);
    StickBytes s;
    if (x == 0 && y == 0) return s;
    float fx = static_cast<float>(x);
    float fy = static_cast<float>(y);
    float len = std::sqrt(fx * fx + fy * fy);
    s.x = stickByte(fx / len * magnitude);
    s.y = stickByte(fy / len * magnitude);
    return s;
}

StickBytes gamepadStick(int pad, int axisX, int axisY) {
    return StickBytes{stickByte(GetGamepadAxisMovement(pad, axisX) * kFullDeflection),
                      stickByte(GetGamepadAxisMovement(pad, axisY) * kFullDeflection)};
}

uint32_t gamepadButtonBits(int pad, const ControlsConfig& c) {
    uint32_t bits = 0;
    for (int i = 0; i < kPadButtonInputCount; ++i) {
        if (gamepadDown(pad, c.inputs[i], c.triggerThreshold)) bits |= 1u << i;
    }
    return bits;
}

bool anyMouseButtonDown() {
    for (int button = 0; button < kMouseButtonCount; ++button) {
        if (IsMouseButtonDown(button)) return true;
    }
    return false;
}

// One press per wheel notch, each followed by a build without it.
uint32_t wheelBits(const ControlsConfig& c) {
    PadInputState& s = st();
    if (s.wheelPulse) {
        s.wheelPulse = false;
        return 0;
    }
    int32_t code;
    if (s.wheelUpSteps > 0) {
        code = kMouseWheelUp;
        --s.wheelUpSteps;
    } else if (s.wheelDownSteps > 0) {
        code = kMouseWheelDown;
        --s.wheelDownSteps;
    } else {
        return 0;
    }
    uint32_t bits = 0;
    for (int i = 0; i < kPadButtonInputCount; ++i) {
        const auto& mouse = c.inputs[i].mouse;
        if (std::find(mouse.begin(), mouse.end(), code) != mouse.end()) bits |= 1u << i;
    }
    s.wheelPulse = true;
    return bits;
}

// How many of the input's key and mouse slots name the key or button that changed.
int bindingsOf(const InputBinding& b, const platform::InputTransition& t, bool keysCount, bool mouseCounts) {
    int n = 0;
    if (t.device == platform::InputDevice::Key) {
        if (!keysCount || !keyUsable(t.code)) return 0;
        for (int32_t key : b.keys) n += key == t.code ? 1 : 0;
    } else if (mouseCounts) {
        for (int32_t code : b.mouse) n += (code >= 1 && code <= kMouseButtonCount && code - 1 == t.code) ? 1 : 0;
    }
    return n;
}

// How many of the input's key and mouse slots were down when the last poll began.
int bindingsDownBeforePoll(const InputBinding& b, bool keysCount, bool mouseCounts) {
    int n = 0;
    for (int32_t key : b.keys) n += (keysCount && keyUsable(key) && platform::keyDownBeforePoll(key)) ? 1 : 0;
    for (int32_t code : b.mouse) {
        n += (mouseCounts && code >= 1 && code <= kMouseButtonCount && platform::mouseButtonDownBeforePoll(code - 1))
                 ? 1
                 : 0;
    }
    return n;
}

// Queues the presses of the button inputs since the last poll, in the order they
// came. An input is pressed when it goes from none of its bindings down to one: a
// second key of a button pressed while the first is held is no new press, as the
// console's pad has one button for both.
void queuePolledPresses(const ControlsConfig& c, int pad) {
    PadInputState& s = st();
    const bool keysCount = !s.inputBlocked;
    const bool mouseCounts = keysCount && mouseCountsNow();
    const platform::PolledTransitions polled = platform::polledInputTransitions();
    std::array<int, kPadButtonInputCount> down{};
    // The gamepad is read once, as the poll begins: its presses come first.
    for (int i = 0; i < kPadButtonInputCount; ++i) {
        const InputBinding& b = c.inputs[i];
        const bool gamepadPress = pad >= 0 && gamepadPressed(pad, b);
        if (!polled.complete) {
            // Too many changes to replay: one press for each input pressed at all.
            if (gamepadPress || (keysCount && keysPressed(b)) || (mouseCounts && mousePressed(b))) s.presses.push(i);
            continue;
        }
        down[i] = bindingsDownBeforePoll(b, keysCount, mouseCounts);
        if (gamepadPress && down[i] == 0) s.presses.push(i);
        if (gamepadPress || (pad >= 0 && gamepadDown(pad, b, c.triggerThreshold))) down[i] += 1;
    }
    if (!polled.complete) return;
    for (const platform::InputTransition& t : polled.changes) {
        for (int i = 0; i < kPadButtonInputCount; ++i) {
            const int n = bindingsOf(c.inputs[i], t, keysCount, mouseCounts);
            if (n == 0) continue;
            if (t.down && down[i] == 0) s.presses.push(i);
            down[i] = t.down ? down[i] + n : std::max(0, down[i] - n);
        }
    }
}

struct PressesShown {
    uint32_t shown = 0;    // pressed in this record
    uint32_t waiting = 0;  // held up in this record, so that a later one can show them as new
};

// The four directions as the menus read them, from the d-pad or the left stick
// alike: up 1, right 2, down 4, left 8, so that turning a set by two places gives
// the opposite directions.
uint32_t directionsOf(uint32_t held) {
    uint32_t d = (held >> 12) & 0xfu;  // the d-pad's up, right, down, left
    if (held & kPadLeftStickUp) d |= 1u;
    if (held & kPadLeftStickRight) d |= 2u;
    if (held & kPadLeftStickDown) d |= 4u;
    if (held & kPadLeftStickLeft) d |= 8u;
    return d;
}

uint32_t oppositeDirections(uint32_t directions) { return ((directions << 2) | (directions >> 2)) & 0xfu; }

bool opposesAny(uint32_t bit, uint32_t newDirections) {
    return (oppositeDirections(directionsOf(bit)) & newDirections) != 0;
}

// Shows the waiting presses that this record can show as new presses, in the order
// they came. Fresh presses of several buttons show together up to the first that
// cannot: a press of a button that the last record held (or that this one shows)
// waits for a record without it, and so does a press of a direction whose opposite
// is new in this record (a page takes one of two opposites a tick, and would drop
// the other); the presses behind it wait too. A press that waited shows in a record
// of its own, so that a page taking one button per tick sees each of them, in order.
// A button that another source holds anyway (forced input, the hook, the wheel)
// takes its press with it. `newDirections` holds the directions that this record
// shows as new presses already, from sources that cannot wait (the stick among them).
PressesShown showWaitingPresses(uint32_t heldElsewhere, uint32_t& newDirections) {
    PadInputState& s = st();
    PressesShown r;
    int32_t taken = 0;
    for (; taken < s.presses.count; ++taken) {
        const uint32_t bit = s.presses.bitAt(taken);
        if (heldElsewhere & bit) continue;
        const bool opposed = opposesAny(bit, newDirections);
        if (s.presses.entries[static_cast<std::size_t>(taken)].heldBack) {
            if (r.shown == 0 && (s.previousButtons & bit) == 0 && !opposed) {
                r.shown = bit;
                newDirections |= directionsOf(bit);
                ++taken;
            }
            break;
        }
        if (((r.shown | s.previousButtons) & bit) || opposed) break;
        r.shown |= bit;
        newDirections |= directionsOf(bit);
    }
    for (int32_t i = taken; i < s.presses.count; ++i) {
        r.waiting |= s.presses.bitAt(i);
        s.presses.entries[static_cast<std::size_t>(i)].heldBack = true;
    }
    s.presses.dropFront(taken);
    return r;
}

// Directions held down without a queued press (keys held while the window was
// blocked) stay out of this record while it shows their opposite as new; they
// show as new in the next one.
uint32_t holdOutOpposedDirections(uint32_t unqueuedNew, uint32_t& newDirections) {
    uint32_t heldOut = 0;
    for (uint32_t bit = kPadUp; bit <= kPadLeft; bit <<= 1) {
        if ((unqueuedNew & bit) == 0) continue;
        if (opposesAny(bit, newDirections)) {
            heldOut |= bit;
        } else {
            newDirections |= directionsOf(bit);
        }
    }
    return heldOut;
}

void readSticks(const ControlsConfig& c, int pad, PadRecord& rec) {
    StickBytes left;
    StickBytes right;
    if (!st().inputBlocked) {
        float magnitude = kFullDeflection;
        if (keysDown(c.inputs[kInputWalk]) || mouseDown(c.inputs[kInputWalk])) {
            magnitude = kStickDeadZone + std::clamp(c.walkMagnitude, 0.05f, 0.85f) * kStickTravel;
        }
        left = padKeyStick(c, kInputLeftStickUp, kInputLeftStickDown, kInputLeftStickLeft, kInputLeftStickRight,
                           magnitude);
        right = padKeyStick(c, kInputRightStickUp, kInputRightStickDown, kInputRightStickLeft, kInputRightStickRight,
                            kFullDeflection);
    }
    if (pad >= 0) {
        StickBytes gl = gamepadStick(pad, 0, 1);
        StickBytes gr = gamepadStick(pad, 2, 3);
        if (gl.deflection2() > left.deflection2()) left = gl;
        if (gr.deflection2() > right.deflection2()) right = gr;
    }
    rec.leftX = left.x;
    rec.leftY = left.y;
    rec.rightX = right.x;
    rec.rightY = right.y;
}

// The live buttons, the wheel and the waiting presses added to the buttons that
// forced input and the hook give; `newDirections` as for showWaitingPresses.
uint32_t addLiveButtons(const ControlsConfig& c, int pad, uint32_t buttons, uint32_t newDirections) {
    PadInputState& s = st();
    uint32_t live = 0;
    uint32_t wheel = 0;
    if (!s.inputBlocked) {
        for (int i = 0; i < kPadButtonInputCount; ++i) {
            if (keysDown(c.inputs[i]) || mouseDown(c.inputs[i])) live |= 1u << i;
        }
        wheel = wheelBits(c);
    }
    if (pad >= 0) live |= gamepadButtonBits(pad, c);
    newDirections |= directionsOf(wheel & ~s.previousButtons);
    const PressesShown presses = showWaitingPresses(buttons | wheel, newDirections);
    live &= ~presses.waiting;
    live &= ~holdOutOpposedDirections(live & ~(s.previousButtons | presses.shown | buttons | wheel), newDirections);
    return buttons | live | presses.shown | wheel;
}

}  // namespace

PadRecord padBuildRecord() {
    const ControlsConfig& c = controlsConfig();
    PadInputState& s = st();
    const bool ready = IsWindowReady();
    const int pad = ready ? padChooseGamepad(c) : -1;
    PadRecord rec;
    if (ready) readSticks(c, pad, rec);
    if (s.forcedStickTicks > 0) {
        rec.leftX = s.forcedStickX;
        rec.leftY = s.forcedStickY;
        --s.forcedStickTicks;
    }
    const uint32_t stickDirections = padStickDirectionBits(padStickReading(rec.leftX, rec.leftY));

    uint32_t buttons = 0;
    if (s.forcedButtonTicks > 0) {
        buttons = s.forcedButtons;
        --s.forcedButtonTicks;
    }
    if (s.extraButtonsHook) buttons |= s.extraButtonsHook();
    if (ready) {
        const uint32_t previousHeld = s.previousButtons | s.previousStickDirections;
        buttons = addLiveButtons(c, pad, buttons, directionsOf((buttons | stickDirections) & ~previousHeld));
    }
    rec.buttons = static_cast<int32_t>(buttons);
    s.previousButtons = buttons;
    s.previousStickDirections = stickDirections;
    return rec;
}

void padFrameUpdate() {
    const ControlsConfig& c = controlsConfig();
    if (!IsWindowReady()) return;
    PadInputState& s = st();
    const int pad = padChooseGamepad(c);

    queuePolledPresses(c, pad);

    if (s.clickSwallowed && !anyMouseButtonDown()) s.clickSwallowed = false;

    for (int32_t& key : s.suppressedKeys) {
        if (key != 0 && !(key > 0 && key < kKeyCodeLimit && IsKeyDown(key))) key = 0;
    }

    bool keyboardMouse = false;
    for (const InputBinding& b : c.inputs) {
        if (keysDown(b)) {
            keyboardMouse = true;
            break;
        }
    }
    if (!keyboardMouse && s.mouseLookActive) {
        Vector2 delta = GetMouseDelta();
        keyboardMouse = delta.x != 0.0f || delta.y != 0.0f || (!s.clickSwallowed && anyMouseButtonDown());
    }
    bool gamepadActive = false;
    if (pad >= 0) {
        for (int i = 0; i < kPadButtonInputCount && !gamepadActive; ++i) {
            gamepadActive = gamepadDown(pad, c.inputs[i], c.triggerThreshold);
        }
        for (int axis = 0; axis < 4 && !gamepadActive; ++axis) {
            gamepadActive = std::fabs(GetGamepadAxisMovement(pad, axis)) > kGamepadActivity;
        }
    }
    if (gamepadActive && !keyboardMouse) s.gamepadLastUsed = true;
    if (keyboardMouse && !gamepadActive) s.gamepadLastUsed = false;

    if (s.mouseLookActive) {
        float wheel = GetMouseWheelMove();
        if (wheel > 0) {
            s.wheelUpSteps = std::min<int32_t>(kMaxWheelSteps, s.wheelUpSteps + static_cast<int32_t>(std::ceil(std::min(wheel, 8.0f))));
        } else if (wheel < 0) {
            s.wheelDownSteps = std::min<int32_t>(kMaxWheelSteps, s.wheelDownSteps + static_cast<int32_t>(std::ceil(std::min(-wheel, 8.0f))));
        }
    } else {
        s.wheelUpSteps = 0;
        s.wheelDownSteps = 0;
        s.wheelPulse = false;
    }
}

bool padAnyBoundInputPressed() {
    const ControlsConfig& c = controlsConfig();
    if (!IsWindowReady() || st().inputBlocked) return false;
    for (const InputBinding& b : c.inputs) {
        if (keysPressed(b)) return true;
    }
    const int pad = padChooseGamepad(c);
    if (pad < 0) return false;
    for (int i = 0; i < kPadButtonInputCount; ++i) {
        if (gamepadPressed(pad, c.inputs[i])) return true;
    }
    return false;
}

MouseLookStep mouseLookScale(float dx, float dy) {
    const ControlsConfig& c = controlsConfig();
    MouseLookStep step;
    step.yaw = c.sensitivityX * dx;
    if (c.invertX) step.yaw = -step.yaw;
    step.pitch = c.sensitivityY * dy;
    if (c.invertY) step.pitch = -step.pitch;
    return step;
}

bool freeCameraEnabled() {
    const ControlsConfig& c = controlsConfig();
    int32_t mode = st().freeCameraMode >= 0 ? st().freeCameraMode : c.freeCamera;
    if (mode == 1) return true;
    if (mode == 2) return false;
    return !st().gamepadLastUsed;
}

void setFreeCameraMode(int32_t mode) { st().freeCameraMode = mode; }

void padForceButtons(uint32_t mask, int32_t ticks) {
    st().forcedButtons = mask;
    st().forcedButtonTicks = ticks;
}

void padForceStick(int32_t x, int32_t y, int32_t ticks) {
    st().forcedStickX = x;
    st().forcedStickY = y;
    st().forcedStickTicks = ticks;
}

void padSetInputBlocked(bool block, bool allowGamepad) {
    PadInputState& s = st();
    s.inputBlocked = block;
    s.gamepadWhileBlocked = allowGamepad;
    if (block) {
        s.presses = PressQueue{};
        s.wheelUpSteps = 0;
        s.wheelDownSteps = 0;
        s.wheelPulse = false;
    }
}

void padSetMouseLookActive(bool active) { st().mouseLookActive = active; }
void setGamepadLastUsed(bool used) { st().gamepadLastUsed = used; }
bool padGamepadUsedLast() { return st().gamepadLastUsed; }
void padSetExtraButtonsHook(PadExtraButtonsHook hook) { st().extraButtonsHook = hook; }
void padSwallowClick() { st().clickSwallowed = true; }
bool padClickSwallowed() { return st().clickSwallowed; }

void padSuppressKey(int32_t key) {
    if (key == 0 || isSuppressed(key)) return;
    for (int32_t& slot : st().suppressedKeys) {
        if (slot == 0) {
            slot = key;
            return;
        }
    }
}

void padResetInputState() { st() = PadInputState{}; }

}  // namespace zimbrel
