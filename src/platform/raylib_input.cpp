// Keyboard, mouse, cursor and gamepad state over GLFW 3.3, with edges computed
// once per polled frame. Injected test input enters through the same handlers.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cmath>
#include <deque>
#include <string>

#include "platform_test_seam.h"
#include "raylib.h"
#include "raylib_internal.h"

namespace zimbrel::platform {
namespace {

constexpr int kMaxKeys = 512;
constexpr int kMaxMouseButtons = 8;
constexpr int kMaxGamepads = 4;
constexpr int kMaxGamepadAxes = 8;
constexpr int kMaxGamepadButtons = 32;
constexpr int kQueueSize = 16;

struct InputState {
    // Keyboard
    char currentKey[kMaxKeys] = {};
    char previousKey[kMaxKeys] = {};
    char keyRepeat[kMaxKeys] = {};
    int exitKey = KEY_ESCAPE;
    int keyQueue[kQueueSize] = {};
    int keyQueueCount = 0;
    int charQueue[kQueueSize] = {};
    int charQueueCount = 0;

    // Mouse
    Vector2 offset{0, 0};
    Vector2 scale{1, 1};
    Vector2 currentPosition{0, 0};
    Vector2 previousPosition{0, 0};
    char currentButton[kMaxMouseButtons] = {};
    char previousButton[kMaxMouseButtons] = {};
    Vector2 currentWheel{0, 0};
    Vector2 previousWheel{0, 0};
    bool cursorHidden = false;
    bool cursorOnScreen = false;
    GLFWcursor* cursorShape = nullptr;

    // Gamepads
    bool padReady[kMaxGamepads] = {};
    int padAxisCount[kMaxGamepads] = {};
    char currentPad[kMaxGamepads][kMaxGamepadButtons] = {};
    char previousPad[kMaxGamepads][kMaxGamepadButtons] = {};
    float padAxis[kMaxGamepads][kMaxGamepadAxes] = {};
    int lastPadButton = 0;
};

InputState& input() {
    static InputState state;
    return state;
}

// ---------------------------------------------------------------------------
// Handlers shared by the GLFW callbacks and the test seam

void onKey(int key, int action) {
    InputState& in = input();
    if (key < 0 || key >= kMaxKeys) return;
    if (action == GLFW_RELEASE) in.currentKey[key] = 0;
    else if (action == GLFW_PRESS) in.currentKey[key] = 1;
    else if (action == GLFW_REPEAT) in.keyRepeat[key] = 1;
    if (action == GLFW_PRESS && in.keyQueueCount < kQueueSize) in.keyQueue[in.keyQueueCount++] = key;
    if (action == GLFW_PRESS && key == in.exitKey && key != KEY_NULL) coreWindow().closeRequested = true;
}

void onChar(unsigned int codepoint) {
    InputState& in = input();
    if (in.charQueueCount < kQueueSize) in.charQueue[in.charQueueCount++] = static_cast<int>(codepoint);
}

void onMouseButton(int button, int action) {
    if (button < 0 || button >= kMaxMouseButtons) return;
    input().currentButton[button] = action == GLFW_PRESS ? 1 : 0;
}

void onCursorPos(double x, double y) {
    input().currentPosition = Vector2{static_cast<float>(x), static_cast<float>(y)};
}

void onScroll(double x, double y) {
    InputState& in = input();
    in.currentWheel.x += static_cast<float>(x);
    in.currentWheel.y += static_cast<float>(y);
}

void keyCallback(GLFWwindow*, int key, int, int action, int) { onKey(key, action); }
void charCallback(GLFWwindow*, unsigned int codepoint) { onChar(codepoint); }
void mouseButtonCallback(GLFWwindow*, int button, int action, int) { onMouseButton(button, action); }
void cursorPosCallback(GLFWwindow*, double x, double y) { onCursorPos(x, y); }
void scrollCallback(GLFWwindow*, double x, double y) { onScroll(x, y); }
void cursorEnterCallback(GLFWwindow*, int entered) { input().cursorOnScreen = entered == GLFW_TRUE; }

// ---------------------------------------------------------------------------
// Gamepads: GLFW's gamepad mappings give a standard layout that maps onto raylib's buttons.

int raylibButtonForGlfw(int glfwButton) {
    switch (glfwButton) {
        case GLFW_GAMEPAD_BUTTON_Y: return GAMEPAD_BUTTON_RIGHT_FACE_UP;
        case GLFW_GAMEPAD_BUTTON_B: return GAMEPAD_BUTTON_RIGHT_FACE_RIGHT;
        case GLFW_GAMEPAD_BUTTON_A: return GAMEPAD_BUTTON_RIGHT_FACE_DOWN;
        case GLFW_GAMEPAD_BUTTON_X: return GAMEPAD_BUTTON_RIGHT_FACE_LEFT;
        case GLFW_GAMEPAD_BUTTON_LEFT_BUMPER: return GAMEPAD_BUTTON_LEFT_TRIGGER_1;
        case GLFW_GAMEPAD_BUTTON_RIGHT_BUMPER: return GAMEPAD_BUTTON_RIGHT_TRIGGER_1;
        case GLFW_GAMEPAD_BUTTON_BACK: return GAMEPAD_BUTTON_MIDDLE_LEFT;
        case GLFW_GAMEPAD_BUTTON_GUIDE: return GAMEPAD_BUTTON_MIDDLE;
        case GLFW_GAMEPAD_BUTTON_START: return GAMEPAD_BUTTON_MIDDLE_RIGHT;
        case GLFW_GAMEPAD_BUTTON_DPAD_UP: return GAMEPAD_BUTTON_LEFT_FACE_UP;
        case GLFW_GAMEPAD_BUTTON_DPAD_RIGHT: return GAMEPAD_BUTTON_LEFT_FACE_RIGHT;
        case GLFW_GAMEPAD_BUTTON_DPAD_DOWN: return GAMEPAD_BUTTON_LEFT_FACE_DOWN;
        case GLFW_GAMEPAD_BUTTON_DPAD_LEFT: return GAMEPAD_BUTTON_LEFT_FACE_LEFT;
        case GLFW_GAMEPAD_BUTTON_LEFT_THUMB: return GAMEPAD_BUTTON_LEFT_THUMB;
        case GLFW_GAMEPAD_BUTTON_RIGHT_THUMB: return GAMEPAD_BUTTON_RIGHT_THUMB;
        default: return -1;
    }
}

int glfwButtonForRaylib(int button) {
    for (int b = 0; b <= GLFW_GAMEPAD_BUTTON_LAST; ++b) {
        if (raylibButtonForGlfw(b) == button) return b;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Test seam state

struct InjectedEvent {
    enum Kind { Key, Char, MouseButton, MousePosition, MouseMove, MouseWheel } kind;
    int code;
    bool down;
    float x;
    float y;
};

struct InjectedPad {
    bool connected = false;
    GLFWgamepadstate state{};
};

struct SeamState {
    std::deque<InjectedEvent> events;
    InjectedPad pads[kMaxGamepads];
};

SeamState& seamState() {
    static SeamState state;
    return state;
}

void resetPadState(GLFWgamepadstate& state) {
    state = GLFWgamepadstate{};
    // Released triggers rest at -1 as on a real pad.
    state.axes[GLFW_GAMEPAD_AXIS_LEFT_TRIGGER] = -1.0f;
    state.axes[GLFW_GAMEPAD_AXIS_RIGHT_TRIGGER] = -1.0f;
}

void deliverInjectedEvents() {
    SeamState& seam = seamState();
    while (!seam.events.empty()) {
        InjectedEvent e = seam.events.front();
        seam.events.pop_front();
        switch (e.kind) {
            case InjectedEvent::Key: onKey(e.code, e.down ? GLFW_PRESS : GLFW_RELEASE); break;
            case InjectedEvent::Char: onChar(static_cast<unsigned int>(e.code)); break;
            case InjectedEvent::MouseButton: onMouseButton(e.code, e.down ? GLFW_PRESS : GLFW_RELEASE); break;
            case InjectedEvent::MousePosition: onCursorPos(e.x, e.y); break;
            case InjectedEvent::MouseMove:
                onCursorPos(static_cast<double>(input().currentPosition.x) + e.x,
                            static_cast<double>(input().currentPosition.y) + e.y);
                break;
            case InjectedEvent::MouseWheel: onScroll(e.x, e.y); break;
        }
    }
}

// Reads one pad's state, from the seam or from GLFW. False when no pad is there.
bool readPad(int pad, GLFWgamepadstate& state, bool& mapped) {
    const InjectedPad& injected = seamState().pads[pad];
    if (injected.connected) {
        state = injected.state;
        mapped = true;
        return true;
    }
    if (!coreWindow().glfwReady || glfwJoystickPresent(GLFW_JOYSTICK_1 + pad) != GLFW_TRUE) return false;
    mapped = glfwGetGamepadState(GLFW_JOYSTICK_1 + pad, &state) == GLFW_TRUE;
    return true;
}

void pollGamepads() {
    InputState& in = input();
    for (int pad = 0; pad < kMaxGamepads; ++pad) {
        GLFWgamepadstate state{};
        bool mapped = false;
        in.padReady[pad] = readPad(pad, state, mapped);
        if (!in.padReady[pad]) continue;
        for (int b = 0; b < kMaxGamepadButtons; ++b) in.previousPad[pad][b] = in.currentPad[pad][b];
        if (!mapped) continue;  // a joystick without a gamepad mapping reports nothing
        for (int k = 0; k <= GLFW_GAMEPAD_BUTTON_LAST; ++k) {
            int button = raylibButtonForGlfw(k);
            if (button < 0) continue;
            if (state.buttons[k] == GLFW_PRESS) {
                in.currentPad[pad][button] = 1;
                in.lastPadButton = button;
            } else {
                in.currentPad[pad][button] = 0;
            }
        }
        for (int a = 0; a <= GLFW_GAMEPAD_AXIS_LAST; ++a) in.padAxis[pad][a] = state.axes[a];
        // GLFW reports the lower triggers as axes only.
        in.currentPad[pad][GAMEPAD_BUTTON_LEFT_TRIGGER_2] = in.padAxis[pad][GAMEPAD_AXIS_LEFT_TRIGGER] > 0.1f;
        in.currentPad[pad][GAMEPAD_BUTTON_RIGHT_TRIGGER_2] = in.padAxis[pad][GAMEPAD_AXIS_RIGHT_TRIGGER] > 0.1f;
        in.padAxisCount[pad] = GLFW_GAMEPAD_AXIS_LAST + 1;
    }
}

bool validKey(int key) { return key > 0 && key < kMaxKeys; }
bool validButton(int button) { return button >= 0 && button < kMaxMouseButtons; }
bool validPad(int pad) { return pad >= 0 && pad < kMaxGamepads && input().padReady[pad]; }
bool validPadButton(int button) { return button >= 0 && button < kMaxGamepadButtons; }

}  // namespace

void inputResetState() {
    // A new window starts with fresh input: Esc as the exit key, unit mouse scale.
    input() = InputState{};
}

void inputInstallCallbacks(GLFWwindow* window) {
    glfwSetKeyCallback(window, keyCallback);
    glfwSetCharCallback(window, charCallback);
    glfwSetMouseButtonCallback(window, mouseButtonCallback);
    glfwSetCursorPosCallback(window, cursorPosCallback);
    glfwSetScrollCallback(window, scrollCallback);
    glfwSetCursorEnterCallback(window, cursorEnterCallback);
    double x = 0, y = 0;
    glfwGetCursorPos(window, &x, &y);
    input().currentPosition = input().previousPosition = Vector2{static_cast<float>(x), static_cast<float>(y)};
}

void inputReleaseWindow() {
    InputState& in = input();
    if (in.cursorShape != nullptr) glfwDestroyCursor(in.cursorShape);
    in.cursorShape = nullptr;
    in.cursorHidden = false;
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

void injectGamepadConnected(int gamepad, bool connected) {
    if (gamepad < 0 || gamepad >= kMaxGamepads) return;
    InjectedPad& pad = seamState().pads[gamepad];
    if (connected && !pad.connected) resetPadState(pad.state);
    pad.connected = connected;
}

void injectGamepadButton(int gamepad, int button, bool down) {
    if (gamepad < 0 || gamepad >= kMaxGamepads) return;
    InjectedPad& pad = seamState().pads[gamepad];
    if (!pad.connected) injectGamepadConnected(gamepad, true);
    if (button == GAMEPAD_BUTTON_LEFT_TRIGGER_2) {
        pad.state.axes[GLFW_GAMEPAD_AXIS_LEFT_TRIGGER] = down ? 1.0f : -1.0f;
    } else if (button == GAMEPAD_BUTTON_RIGHT_TRIGGER_2) {
        pad.state.axes[GLFW_GAMEPAD_AXIS_RIGHT_TRIGGER] = down ? 1.0f : -1.0f;
    } else {
        int b = glfwButtonForRaylib(button);
        if (b >= 0) pad.state.buttons[b] = down ? GLFW_PRESS : GLFW_RELEASE;
    }
}

void injectGamepadAxis(int gamepad, int axis, float value) {
    if (gamepad < 0 || gamepad >= kMaxGamepads || axis < 0 || axis > GLFW_GAMEPAD_AXIS_LAST) return;
    InjectedPad& pad = seamState().pads[gamepad];
    if (!pad.connected) injectGamepadConnected(gamepad, true);
    pad.state.axes[axis] = value;
}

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

void PollInputEvents(void) {
    using namespace zimbrel::platform;
    InputState& in = input();
    in.keyQueueCount = 0;
    in.charQueueCount = 0;
    in.lastPadButton = 0;
    for (int i = 0; i < kMaxKeys; ++i) {
        in.previousKey[i] = in.currentKey[i];
        in.keyRepeat[i] = 0;
    }
    for (int i = 0; i < kMaxMouseButtons; ++i) in.previousButton[i] = in.currentButton[i];
    in.previousWheel = in.currentWheel;
    in.currentWheel = Vector2{0, 0};
    in.previousPosition = in.currentPosition;
    pollGamepads();

    CoreWindow& w = coreWindow();
    w.resizedLastFrame = false;
    if (w.handle != nullptr) {
        // A minimised window waits for events unless the program asked to keep running.
        while ((w.flags & FLAG_WINDOW_MINIMIZED) && !(w.flags & FLAG_WINDOW_ALWAYS_RUN) && !w.closeRequested &&
               !glfwWindowShouldClose(w.handle)) {
            glfwWaitEvents();
        }
        glfwPollEvents();
        if (glfwWindowShouldClose(w.handle)) {
            w.closeRequested = true;
            glfwSetWindowShouldClose(w.handle, GLFW_FALSE);
        }
    }
    deliverInjectedEvents();
    w.shouldClose = w.closeRequested;
    w.closeRequested = false;
}

bool IsKeyPressed(int key) {
    auto& in = input();
    return zimbrel::platform::validKey(key) && in.previousKey[key] == 0 && in.currentKey[key] == 1;
}
bool IsKeyPressedRepeat(int key) { return zimbrel::platform::validKey(key) && input().keyRepeat[key] == 1; }
bool IsKeyDown(int key) { return zimbrel::platform::validKey(key) && input().currentKey[key] == 1; }
bool IsKeyReleased(int key) {
    auto& in = input();
    return zimbrel::platform::validKey(key) && in.previousKey[key] == 1 && in.currentKey[key] == 0;
}
bool IsKeyUp(int key) { return zimbrel::platform::validKey(key) && input().currentKey[key] == 0; }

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
    if (seamState().pads[gamepad].connected) return "Injected gamepad";
    const char* name = glfwGetGamepadName(GLFW_JOYSTICK_1 + gamepad);
    return name != nullptr ? name : glfwGetJoystickName(GLFW_JOYSTICK_1 + gamepad);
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
        float movement = value < 0.0f ? raw : std::fabs(raw);
        if (movement > value + 0.1f) value = raw;
    }
    return value;
}

int SetGamepadMappings(const char* mappings) {
    if (!coreWindow().glfwReady || mappings == nullptr) return 0;
    return glfwUpdateGamepadMappings(mappings);
}

bool IsMouseButtonPressed(int button) {
    auto& in = input();
    return zimbrel::platform::validButton(button) && in.currentButton[button] == 1 && in.previousButton[button] == 0;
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
    return Vector2{(in.currentPosition.x + in.offset.x) * in.scale.x, (in.currentPosition.y + in.offset.y) * in.scale.y};
}

int GetMouseX(void) { return static_cast<int>(GetMousePosition().x); }
int GetMouseY(void) { return static_cast<int>(GetMousePosition().y); }

Vector2 GetMouseDelta(void) {
    auto& in = input();
    return Vector2{in.currentPosition.x - in.previousPosition.x, in.currentPosition.y - in.previousPosition.y};
}

void SetMousePosition(int x, int y) {
    auto& in = input();
    in.currentPosition = Vector2{static_cast<float>(x), static_cast<float>(y)};
    in.previousPosition = in.currentPosition;
    GLFWwindow* window = coreWindow().handle;
    if (window != nullptr) glfwSetCursorPos(window, in.currentPosition.x, in.currentPosition.y);
}

void SetMouseOffset(int offsetX, int offsetY) {
    input().offset = Vector2{static_cast<float>(offsetX), static_cast<float>(offsetY)};
}

void SetMouseScale(float scaleX, float scaleY) { input().scale = Vector2{scaleX, scaleY}; }

float GetMouseWheelMove(void) {
    const Vector2& wheel = input().currentWheel;
    return std::fabs(wheel.x) > std::fabs(wheel.y) ? wheel.x : wheel.y;
}

Vector2 GetMouseWheelMoveV(void) { return input().currentWheel; }

void SetMouseCursor(int cursor) {
    auto& in = input();
    GLFWwindow* window = coreWindow().handle;
    if (window == nullptr) return;
    if (in.cursorShape != nullptr) {
        glfwSetCursor(window, nullptr);
        glfwDestroyCursor(in.cursorShape);
        in.cursorShape = nullptr;
    }
    int shape = 0;
    switch (cursor) {
        case MOUSE_CURSOR_ARROW: shape = GLFW_ARROW_CURSOR; break;
        case MOUSE_CURSOR_IBEAM: shape = GLFW_IBEAM_CURSOR; break;
        case MOUSE_CURSOR_CROSSHAIR: shape = GLFW_CROSSHAIR_CURSOR; break;
        case MOUSE_CURSOR_POINTING_HAND: shape = GLFW_HAND_CURSOR; break;
        case MOUSE_CURSOR_RESIZE_EW: shape = GLFW_HRESIZE_CURSOR; break;
        case MOUSE_CURSOR_RESIZE_NS: shape = GLFW_VRESIZE_CURSOR; break;
        default: break;
    }
    if (shape != 0) {
        in.cursorShape = glfwCreateStandardCursor(shape);
        glfwSetCursor(window, in.cursorShape);
    }
}

void ShowCursor(void) {
    GLFWwindow* window = coreWindow().handle;
    if (window != nullptr) glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
    input().cursorHidden = false;
}

void HideCursor(void) {
    GLFWwindow* window = coreWindow().handle;
    if (window != nullptr) glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
    input().cursorHidden = true;
}

bool IsCursorHidden(void) { return input().cursorHidden; }

void EnableCursor(void) {
    GLFWwindow* window = coreWindow().handle;
    if (window != nullptr) {
        glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
        if (glfwRawMouseMotionSupported()) glfwSetInputMode(window, GLFW_RAW_MOUSE_MOTION, GLFW_FALSE);
    }
    SetMousePosition(coreWindow().screenWidth / 2, coreWindow().screenHeight / 2);
    input().cursorHidden = false;
}

void DisableCursor(void) {
    GLFWwindow* window = coreWindow().handle;
    if (window != nullptr) {
        glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_DISABLED);
        if (glfwRawMouseMotionSupported()) glfwSetInputMode(window, GLFW_RAW_MOUSE_MOTION, GLFW_TRUE);
    }
    SetMousePosition(coreWindow().screenWidth / 2, coreWindow().screenHeight / 2);
    input().cursorHidden = true;
}

bool IsCursorOnScreen(void) { return input().cursorOnScreen; }

}  // extern "C"
