// State shared between the source files of the raylib layer, and the backend
// interface that separates the generic code (raylib_core.cpp, raylib_input.cpp,
// raylib_audio.cpp) from the window system and sound device underneath: GLFW and
// PortAudio on Linux (raylib_glfw_*.cpp, audio_device_portaudio.cpp), Win32 on
// Windows (raylib_win32_*.cpp, gamepad_xinput.cpp, audio_device_win32.cpp).
// Not for use outside src/platform.
#pragma once

#include <cstddef>
#include <cstdint>

#include "raylib.h"

namespace zimbrel::platform {

struct CoreWindow {
    bool ready = false;
    bool shouldClose = false;
    bool closeRequested = false;  // close button or exit key since the last poll
    bool resizedLastFrame = false;
    bool usingFbo = false;
    unsigned int flags = 0;  // ConfigFlags: configuration and current state
    int screenWidth = 0;     // window size in screen coordinates
    int screenHeight = 0;
    int renderWidth = 0;     // framebuffer size in pixels
    int renderHeight = 0;
    int fboWidth = 0;        // size of the target being drawn to
    int fboHeight = 0;
    int previousX = 0;       // windowed placement kept while borderless
    int previousY = 0;
    int previousWidth = 0;
    int previousHeight = 0;
};

CoreWindow& coreWindow();

// Sets the viewport and a pixel projection (origin top-left) for a target of this size.
void setupViewport(int width, int height);

// ---------------------------------------------------------------------------
// Events a backend reports to the generic code (raylib_core.cpp)

void windowOnResize(int width, int height);             // screen coordinates
void windowOnFramebufferResize(int width, int height);  // pixels
void windowOnMinimize(bool minimized);
void windowOnMaximize(bool maximized);
void windowOnFocus(bool focused);
void windowOnClose();

// ... and to the input code (raylib_input.cpp). Keys are raylib's (GLFW's) codes.
enum class KeyAction { Release, Press, Repeat };
void inputOnKey(int key, KeyAction action);
void inputOnChar(unsigned int codepoint);
void inputOnMouseButton(int button, bool down);  // raylib MouseButton
void inputOnCursorPos(double x, double y);       // window coordinates
void inputOnScroll(double x, double y);
void inputOnCursorEnter(bool entered);
void inputResetState();  // a new window starts with fresh input
void inputAfterWindowOpen();

// ---------------------------------------------------------------------------
// Window backend

struct MonitorInfo {
    int x = 0;  // position on the desktop
    int y = 0;
    int width = 0;  // current mode
    int height = 0;
    int refreshRate = 0;
};

// Starts and stops the window system (monitors answer in between).
bool windowSystemStart();
void windowSystemStop();
bool windowSystemReady();

// Creates the window with an OpenGL 3.3 core context made current, honouring the
// configuration flags that apply at creation (hidden, undecorated, resizable, topmost,
// unfocused, MSAA, vsync) and loading the GL functions. Fills the window's screen size.
// False (and logs why) on failure, with no window left.
bool windowCreate(int width, int height, const char* title, unsigned int flags);
void windowDestroy();
void windowMakeContextCurrent();
bool windowExists();
// Size of the default framebuffer in pixels; zero when unknown.
void windowFramebufferSize(int& width, int& height);
// Delivers pending window-system events through the handlers above. A minimised window
// waits for events here unless FLAG_WINDOW_ALWAYS_RUN is set.
void windowPollEvents();
void windowSwapBuffers();
void windowSetSwapInterval(int interval);
void windowSetTitle(const char* title);
void windowSetPosition(int x, int y);
void windowPosition(int& x, int& y);
void windowSetSize(int width, int height);
void windowSetMinSize(int width, int height);
// Places the window undecorated and topmost over a monitor's rectangle, or back.
void windowSetCoverRect(bool cover, int x, int y, int width, int height);
void windowSetResizable(bool resizable);
bool windowResizable();
void windowSetDecorated(bool decorated);
void windowSetVisible(bool visible);
void windowSetTopmost(bool topmost);
void windowSetFocusOnShow(bool focusOnShow);
void windowFocus();
void windowMaximize();
void windowMinimize();
void windowRestore();
// Centres a window of this size on the primary monitor.
void windowCentre(int width, int height);

// Monitors answer only while the window system is up; -1 / false otherwise.
int monitorCount();
bool monitorInfo(int monitor, MonitorInfo& info);
int monitorPrimary();
const char* monitorName(int monitor);

// ---------------------------------------------------------------------------
// Cursor and gamepad backend

enum class CursorMode { Normal, Hidden, Disabled };
void cursorSetMode(CursorMode mode);
void cursorSetPosition(double x, double y);
void cursorPosition(double& x, double& y);
void cursorSetShape(int cursor);  // raylib MouseCursor
void cursorReleaseWindow();       // drops per-window resources (cursor shapes)

inline constexpr int kMaxGamepads = 4;
inline constexpr int kMaxGamepadButtons = 32;
inline constexpr int kGamepadAxes = 6;

// One pad in raylib's layout: the standard mapping of GLFW (Xbox-like face buttons,
// triggers as axes from -1 released to 1 pressed).
struct GamepadReading {
    bool mapped = false;                              // a joystick without a gamepad mapping reports nothing
    bool buttons[kMaxGamepadButtons] = {};            // raylib GamepadButton
    float axes[kGamepadAxes] = {0, 0, 0, 0, -1, -1};  // raylib GamepadAxis
};

// False when no pad is at that index.
bool gamepadRead(int pad, GamepadReading& reading);
const char* gamepadName(int pad);
int gamepadUpdateMappings(const char* mappings);

// ---------------------------------------------------------------------------
// Sound device backend: one 48000 Hz, 16-bit, stereo output

inline constexpr int kDeviceRate = 48000;
inline constexpr int kDeviceChannels = 2;

// Called on the device's thread for `frames` interleaved stereo frames.
using AudioFill = void (*)(std::int16_t* out, std::size_t frames, void* user);

// Opens the default output and starts pulling from `fill`. False (and nothing open)
// when there is no device.
bool audioDeviceOpen(AudioFill fill, void* user);
// Returns once `fill` is no longer running and will not be called again.
void audioDeviceClose();

// ---------------------------------------------------------------------------
// Timing

// Sleeps about `seconds`; the caller spins the rest to its deadline.
void sleepSeconds(double seconds);

// ---------------------------------------------------------------------------
// Helpers shared by the generic files

// Default font (raylib_text.cpp)
int fontGlyphWidth(int codepoint);  // in font units at the base size 10

// The four corners of a rectangle turned by `rotationDegrees` around `origin` (a point
// relative to its top-left corner), in the order top-left, top-right, bottom-left,
// bottom-right; as raylib places rectangles and textured quads.
struct QuadCorners {
    Vector2 topLeft, topRight, bottomLeft, bottomRight;
};
QuadCorners rotatedCorners(Rectangle rec, Vector2 origin, float rotationDegrees);

}  // namespace zimbrel::platform
