// Window backend over GLFW 3.3: the window, its OpenGL 3.3 core context (functions
// through libepoxy), monitors and the event pump.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <chrono>
#include <thread>

#include "raylib.h"
#include "raylib_internal.h"

namespace zimbrel::platform {
namespace {

// Runs the program's single GLFW window with its GL context, and also reads monitors, the cursor
// and gamepads. One shared record holds the window handle and whether GLFW is started. The
// callbacks that windowCreate registers turn GLFW events into calls to the windowOn and inputOn
// functions, which keep the core's state. The order is windowSystemStart, windowCreate, the window
// calls, windowDestroy and windowSystemStop. Many wrappers pass the handle straight on, so their
// callers check windowExists first.
struct GlfwWindow {
    GLFWwindow* handle = nullptr;
    bool ready = false;  // glfwInit succeeded
};

GlfwWindow& glfw() {
    static GlfwWindow state;
    return state;
}

// GLFW owns the description only for the length of the callback, so it is logged here and not
// kept.
void errorCallback(int error, const char* description) {
    TraceLog(LOG_WARNING, "GLFW: Error: %i Description: %s", error, description);
}

// GLFW takes plain functions and there is one window, so the callbacks ignore the handle and reach
// state through the shared records.
void windowSizeCallback(GLFWwindow*, int width, int height) { windowOnResize(width, height); }
void framebufferSizeCallback(GLFWwindow*, int width, int height) { windowOnFramebufferResize(width, height); }
void iconifyCallback(GLFWwindow*, int iconified) { windowOnMinimize(iconified != 0); }
void maximizeCallback(GLFWwindow*, int maximized) { windowOnMaximize(maximized != 0); }
void focusCallback(GLFWwindow*, int focused) { windowOnFocus(focused != 0); }
void closeCallback(GLFWwindow*) { windowOnClose(); }

// GLFW has three actions, so what is neither release nor press is a repeat. Keys GLFW does not
// know arrive as -1 and are passed on unfiltered; scancode and modifiers are dropped.
void keyCallback(GLFWwindow*, int key, int, int action, int) {
    KeyAction a = action == GLFW_RELEASE ? KeyAction::Release
                  : action == GLFW_PRESS ? KeyAction::Press
                                         : KeyAction::Repeat;
    inputOnKey(key, a);
}
void charCallback(GLFWwindow*, unsigned int codepoint) { inputOnChar(codepoint); }
// Mouse buttons have no repeat action, so a pressed or released flag is enough.
void mouseButtonCallback(GLFWwindow*, int button, int action, int) { inputOnMouseButton(button, action == GLFW_PRESS); }
void cursorPosCallback(GLFWwindow*, double x, double y) { inputOnCursorPos(x, y); }
void scrollCallback(GLFWwindow*, double x, double y) { inputOnScroll(x, y); }
void cursorEnterCallback(GLFWwindow*, int entered) { inputOnCursorEnter(entered == GLFW_TRUE); }

// Translates raylib flags into creation hints. They must be set before glfwCreateWindow, which is
// when GLFW reads them.
void applyWindowHints(unsigned int flags) {
    // Hints persist between windows, so without this reset an earlier window's choices, such as
    // its sample count, would carry over.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_VISIBLE, (flags & FLAG_WINDOW_HIDDEN) ? GLFW_FALSE : GLFW_TRUE);
    glfwWindowHint(GLFW_DECORATED, (flags & FLAG_WINDOW_UNDECORATED) ? GLFW_FALSE : GLFW_TRUE);
    glfwWindowHint(GLFW_RESIZABLE, (flags & FLAG_WINDOW_RESIZABLE) ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_FLOATING, (flags & FLAG_WINDOW_TOPMOST) ? GLFW_TRUE : GLFW_FALSE);
    // This hint decides focus at creation and the next one focus on a later show, so an unfocused
    // window needs both off.
    glfwWindowHint(GLFW_FOCUSED, (flags & FLAG_WINDOW_UNFOCUSED) ? GLFW_FALSE : GLFW_TRUE);
    glfwWindowHint(GLFW_FOCUS_ON_SHOW, (flags & FLAG_WINDOW_UNFOCUSED) ? GLFW_FALSE : GLFW_TRUE);
    glfwWindowHint(GLFW_TRANSPARENT_FRAMEBUFFER, (flags & FLAG_WINDOW_TRANSPARENT) ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, (flags & FLAG_WINDOW_HIGHDPI) ? GLFW_TRUE : GLFW_FALSE);
    if (flags & FLAG_MSAA_4X_HINT) glfwWindowHint(GLFW_SAMPLES, 4);
}

// Turns an index into a handle, or null if it is out of range or GLFW is not started. The list is
// fetched on each call because it changes when monitors are connected or removed, so an index
// should not be treated as lasting.
GLFWmonitor* monitorHandle(int monitor) {
    if (!glfw().ready) return nullptr;
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    if (monitors == nullptr || monitor < 0 || monitor >= count) return nullptr;
    return monitors[monitor];
}

}  // namespace

bool windowSystemStart() {
    // Installed before glfwInit, which GLFW allows, so that errors during start are logged too.
    glfwSetErrorCallback(errorCallback);
    if (glfwInit() != GLFW_TRUE) {
        TraceLog(LOG_WARNING, "GLFW: Failed to initialize GLFW");
        return false;
    }
    glfw().ready = true;
    return true;
}

// Does nothing when GLFW is not started, so CloseWindow and failInit can call it freely. It leaves
// the window handle alone, which is why windowDestroy comes first.
void windowSystemStop() {
    if (glfw().ready) glfwTerminate();
    glfw().ready = false;
}

bool windowSystemReady() { return glfw().ready; }

// On failure the handle stays null and windowExists answers false. On success the new context is
// current, as the swap interval, the version check and rlgl require.
bool windowCreate(int width, int height, const char* title, unsigned int flags) {
    GlfwWindow& g = glfw();
    applyWindowHints(flags);
    g.handle = glfwCreateWindow(width, height, title, nullptr, nullptr);
    if (g.handle == nullptr) return false;
    glfwMakeContextCurrent(g.handle);

    CoreWindow& w = coreWindow();
    // The window system may grant another size than the one asked for, so the real one is read
    // back. The callbacks registered below report only later changes.
    glfwGetWindowSize(g.handle, &w.screenWidth, &w.screenHeight);
    glfwSetWindowSizeCallback(g.handle, windowSizeCallback);
    glfwSetFramebufferSizeCallback(g.handle, framebufferSizeCallback);
    glfwSetWindowIconifyCallback(g.handle, iconifyCallback);
    glfwSetWindowMaximizeCallback(g.handle, maximizeCallback);
    glfwSetWindowFocusCallback(g.handle, focusCallback);
    glfwSetWindowCloseCallback(g.handle, closeCallback);
    glfwSetKeyCallback(g.handle, keyCallback);
    glfwSetCharCallback(g.handle, charCallback);
    glfwSetMouseButtonCallback(g.handle, mouseButtonCallback);
    glfwSetCursorPosCallback(g.handle, cursorPosCallback);
    glfwSetScrollCallback(g.handle, scrollCallback);
    glfwSetCursorEnterCallback(g.handle, cursorEnterCallback);
    return true;
}

// Destroys the GL context along with the window, so GL objects must be freed before this. Clearing
// the handle makes a second call harmless.
void windowDestroy() {
    GlfwWindow& g = glfw();
    if (g.handle != nullptr) glfwDestroyWindow(g.handle);
    g.handle = nullptr;
}

bool windowExists() { return glfw().handle != nullptr; }

void windowMakeContextCurrent() { glfwMakeContextCurrent(glfw().handle); }

// The result is in pixels, while glfwGetWindowSize answers in window units.
void windowFramebufferSize(int& width, int& height) { glfwGetFramebufferSize(glfw().handle, &width, &height); }

// Event callbacks run inside the GLFW calls here, so the core's flags can change between one line
// and the next.
void windowPollEvents() {
    GLFWwindow* handle = glfw().handle;
    if (handle == nullptr) return;
    CoreWindow& w = coreWindow();
    // A minimised window waits for events unless the program asked to keep running.
    while ((w.flags & FLAG_WINDOW_MINIMIZED) && !(w.flags & FLAG_WINDOW_ALWAYS_RUN) && !w.closeRequested &&
           !glfwWindowShouldClose(handle)) {
        // Sleeps until an event arrives instead of spinning. Restoring the window clears the
        // minimised flag through iconifyCallback and ends the loop; other events just go round
        // again.
        glfwWaitEvents();
    }
    glfwPollEvents();
    // GLFW's close mark is moved into closeRequested and reset. If it stayed set, each later poll
    // would raise the request again, even after the program chose to stay open.
    if (glfwWindowShouldClose(handle)) {
        w.closeRequested = true;
        glfwSetWindowShouldClose(handle, GLFW_FALSE);
    }
}

void windowSwapBuffers() { glfwSwapBuffers(glfw().handle); }
// Applies to the current context and not to a handle: 1 makes swaps wait for a vertical refresh, 0
// does not.
void windowSetSwapInterval(int interval) { glfwSwapInterval(interval); }
void windowSetTitle(const char* title) { glfwSetWindowTitle(glfw().handle, title); }
void windowSetPosition(int x, int y) { glfwSetWindowPos(glfw().handle, x, y); }
void windowPosition(int& x, int& y) { glfwGetWindowPos(glfw().handle, &x, &y); }
void windowSetSize(int width, int height) { glfwSetWindowSize(glfw().handle, width, height); }

void windowSetMinSize(int width, int height) {
    // The maximum is left open; only the lower bound is set.
    glfwSetWindowSizeLimits(glfw().handle, width, height, GLFW_DONT_CARE, GLFW_DONT_CARE);
}

// Covers a rectangle as an undecorated, floating window, or goes back to a decorated, normal one.
// The caller supplies the rectangle both ways, so nothing is remembered here.
void windowSetCoverRect(bool cover, int x, int y, int width, int height) {
    GLFWwindow* handle = glfw().handle;
    if (cover) {
        glfwSetWindowAttrib(handle, GLFW_DECORATED, GLFW_FALSE);
        glfwSetWindowAttrib(handle, GLFW_FLOATING, GLFW_TRUE);
    } else {
        glfwSetWindowAttrib(handle, GLFW_FLOATING, GLFW_FALSE);
        glfwSetWindowAttrib(handle, GLFW_DECORATED, GLFW_TRUE);
    }
    // A null monitor keeps the window in windowed mode, so this serves to set position and size in
    // one call, and the refresh rate is ignored.
    glfwSetWindowMonitor(handle, nullptr, x, y, width, height, GLFW_DONT_CARE);
}

void windowSetResizable(bool resizable) {
    glfwSetWindowAttrib(glfw().handle, GLFW_RESIZABLE, resizable ? GLFW_TRUE : GLFW_FALSE);
}
// Asks GLFW for the live attribute instead of reading the core's flags.
bool windowResizable() { return glfwGetWindowAttrib(glfw().handle, GLFW_RESIZABLE) == GLFW_TRUE; }
void windowSetDecorated(bool decorated) {
    glfwSetWindowAttrib(glfw().handle, GLFW_DECORATED, decorated ? GLFW_TRUE : GLFW_FALSE);
}
void windowSetVisible(bool visible) {
    if (visible)
        glfwShowWindow(glfw().handle);
    else
        glfwHideWindow(glfw().handle);
}
void windowSetTopmost(bool topmost) {
    glfwSetWindowAttrib(glfw().handle, GLFW_FLOATING, topmost ? GLFW_TRUE : GLFW_FALSE);
}
// Changes only what a later glfwShowWindow does, not the present focus.
void windowSetFocusOnShow(bool focusOnShow) {
    glfwSetWindowAttrib(glfw().handle, GLFW_FOCUS_ON_SHOW, focusOnShow ? GLFW_TRUE : GLFW_FALSE);
}
void windowFocus() { glfwFocusWindow(glfw().handle); }
void windowMaximize() { glfwMaximizeWindow(glfw().handle); }
void windowMinimize() { glfwIconifyWindow(glfw().handle); }  // the iconify callback sets the flag
void windowRestore() { glfwRestoreWindow(glfw().handle); }

// Leaves the window in place when there is no readable primary monitor.
void windowCentre(int width, int height) {
    MonitorInfo m;
    if (!monitorInfo(monitorPrimary(), m)) return;
    // Adding the monitor's origin matters on desktops with several monitors: with origin 1920,
    // width 1920 and a window 800 wide, x is 1920 + 960 - 400 = 2480.
    glfwSetWindowPos(glfw().handle, m.x + m.width / 2 - width / 2, m.y + m.height / 2 - height / 2);
}

// Needs GLFW to be started; before that GLFW reports an error and the count is 0, so the core
// tests windowSystemReady first.
int monitorCount() {
    int count = 0;
    glfwGetMonitors(&count);
    return count;
}

// The size comes from the current video mode, so it covers the whole monitor including panels and
// taskbars. On false, info is left as it was.
bool monitorInfo(int monitor, MonitorInfo& info) {
    GLFWmonitor* m = monitorHandle(monitor);
    const GLFWvidmode* mode = m != nullptr ? glfwGetVideoMode(m) : nullptr;
    if (mode == nullptr) return false;
    glfwGetMonitorPos(m, &info.x, &info.y);
    info.width = mode->width;
    info.height = mode->height;
    info.refreshRate = mode->refreshRate;
    return true;
}

// GLFW gives the primary monitor as a handle, so its index is found by comparing handles. The
// result is -1 if there is none, which monitorHandle rejects.
int monitorPrimary() {
    GLFWmonitor* primary = glfw().ready ? glfwGetPrimaryMonitor() : nullptr;
    int count = 0;
    // Without a primary monitor the count stays 0, so the loop never touches the null list.
    GLFWmonitor** monitors = primary != nullptr ? glfwGetMonitors(&count) : nullptr;
    for (int i = 0; i < count; ++i) {
        if (monitors[i] == primary) return i;
    }
    return -1;
}

const char* monitorName(int monitor) {
    GLFWmonitor* m = monitorHandle(monitor);
    return m != nullptr ? glfwGetMonitorName(m) : nullptr;
}

// Zero, negative and NaN return at once. The system may sleep longer than asked, never knowingly
// less.
void sleepSeconds(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// ---------------------------------------------------------------------------
// Cursor

namespace {
// Returns a reference to the pointer so callers can replace it. Null means no shape has been
// created and the window uses its default cursor.
GLFWcursor*& cursorShapeSlot() {
    static GLFWcursor* shape = nullptr;
    return shape;
}
}  // namespace

void cursorSetMode(CursorMode mode) {
    GLFWwindow* handle = glfw().handle;
    if (handle == nullptr) return;
    int value = mode == CursorMode::Normal   ? GLFW_CURSOR_NORMAL
                : mode == CursorMode::Hidden ? GLFW_CURSOR_HIDDEN
                                             : GLFW_CURSOR_DISABLED;
    glfwSetInputMode(handle, GLFW_CURSOR, value);
    // Mouse look reads unaccelerated motion while the cursor is captured.
    if (mode != CursorMode::Hidden && glfwRawMouseMotionSupported()) {
        // Hidden leaves this setting as it was; going back to Normal turns it off again.
        glfwSetInputMode(handle, GLFW_RAW_MOUSE_MOTION, mode == CursorMode::Disabled ? GLFW_TRUE : GLFW_FALSE);
    }
}

void cursorSetPosition(double x, double y) {
    if (glfw().handle != nullptr) glfwSetCursorPos(glfw().handle, x, y);
}

// Zeroed first, so a caller gets 0, 0 and not unset values when there is no window.
void cursorPosition(double& x, double& y) {
    x = 0;
    y = 0;
    if (glfw().handle != nullptr) glfwGetCursorPos(glfw().handle, &x, &y);
}

// Holds at most one cursor object: the old one is freed before a new one is made, so repeated
// changes do not pile up.
void cursorSetShape(int cursor) {
    GLFWwindow* handle = glfw().handle;
    if (handle == nullptr) return;
    GLFWcursor*& slot = cursorShapeSlot();
    if (slot != nullptr) {
        // Detached from the window before it is destroyed, so the window does not refer to a freed
        // cursor.
        glfwSetCursor(handle, nullptr);
        glfwDestroyCursor(slot);
        slot = nullptr;
    }
    int shape = 0;
    switch (cursor) {
        case MOUSE_CURSOR_ARROW: shape = GLFW_ARROW_CURSOR; break;
        case MOUSE_CURSOR_IBEAM: shape = GLFW_IBEAM_CURSOR; break;
        case MOUSE_CURSOR_CROSSHAIR: shape = GLFW_CROSSHAIR_CURSOR; break;
        case MOUSE_CURSOR_POINTING_HAND: shape = GLFW_HAND_CURSOR; break;
        case MOUSE_CURSOR_RESIZE_EW: shape = GLFW_HRESIZE_CURSOR; break;
        case MOUSE_CURSOR_RESIZE_NS: shape = GLFW_VRESIZE_CURSOR; break;
        // Values not listed keep shape at 0, so no cursor is created and the window stays on its
        // default one.
        default: break;
    }
    if (shape != 0) {
        // If creation fails the slot is null, and setting a null cursor gives the default arrow.
        slot = glfwCreateStandardCursor(shape);
        glfwSetCursor(handle, slot);
    }
}

// Clearing the slot lets a window opened later in the same process start with no shape held.
void cursorReleaseWindow() {
    GLFWcursor*& slot = cursorShapeSlot();
    if (slot != nullptr) glfwDestroyCursor(slot);
    slot = nullptr;
}

// ---------------------------------------------------------------------------
// Gamepads: GLFW's gamepad mappings give a standard layout that maps onto raylib's buttons.

namespace {

// Matches buttons by place on the pad and not by letter: Y is the upper face button, A the lower
// one. The analogue triggers are missing here because GLFW reports them as axes. Unknown buttons
// give -1, which gamepadRead skips.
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

}  // namespace

// True means that a pad is connected, not that it can be read: a pad without a known mapping
// returns true with mapped false and its buttons and axes at their defaults. On false, reading is
// left untouched.
bool gamepadRead(int pad, GamepadReading& reading) {
    if (!glfw().ready || glfwJoystickPresent(GLFW_JOYSTICK_1 + pad) != GLFW_TRUE) return false;
    GLFWgamepadstate state{};
    reading = GamepadReading{};
    reading.mapped = glfwGetGamepadState(GLFW_JOYSTICK_1 + pad, &state) == GLFW_TRUE;
    if (!reading.mapped) return true;
    // The last constant is itself a valid button, so the loop includes it.
    for (int k = 0; k <= GLFW_GAMEPAD_BUTTON_LAST; ++k) {
        int button = raylibButtonForGlfw(k);
        if (button >= 0) reading.buttons[button] = state.buttons[k] == GLFW_PRESS;
    }
    // GLFW's axes are in raylib's order.
    for (int a = 0; a < kGamepadAxes; ++a) reading.axes[a] = state.axes[a];
    return true;
}

// Prefers the name from the mapping and falls back to the device's own name, so unmapped pads have
// one too. Null means no pad or GLFW not started; the string belongs to GLFW and must not be
// freed.
const char* gamepadName(int pad) {
    if (!glfw().ready) return nullptr;
    const char* name = glfwGetGamepadName(GLFW_JOYSTICK_1 + pad);
    return name != nullptr ? name : glfwGetJoystickName(GLFW_JOYSTICK_1 + pad);
}

// Returns 0 when GLFW is not started, the same value GLFW gives for a failed update.
int gamepadUpdateMappings(const char* mappings) {
    if (!glfw().ready) return 0;
    return glfwUpdateGamepadMappings(mappings);
}

}  // namespace zimbrel::platform
