// Window, monitors, frame timing and drawing targets over GLFW 3.3.
#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <chrono>
#include <cmath>
#include <string>

#include "frame_deadline.h"
#include "raylib.h"
#include "raylib_internal.h"
#include "rlgl.h"

namespace zimbrel::platform {

CoreWindow& coreWindow() {
    static CoreWindow window;
    return window;
}

void setupViewport(int width, int height) {
    CoreWindow& w = coreWindow();
    w.renderWidth = width;
    w.renderHeight = height;
    rlViewport(0, 0, width, height);
    rlMatrixMode(RL_PROJECTION);
    rlLoadIdentity();
    rlOrtho(0, width, height, 0, 0.0f, 1.0f);
    rlMatrixMode(RL_MODELVIEW);
    rlLoadIdentity();
}

namespace {

struct FrameTiming {
    std::chrono::steady_clock::time_point base = std::chrono::steady_clock::now();
    double current = 0;
    double previous = 0;
    double update = 0;
    double draw = 0;
    double frame = 0;
    double target = 0;
    FrameDeadline deadline;
    unsigned long long frameCounter = 0;
    static constexpr int kFpsSamples = 30;
    double history[kFpsSamples] = {};
    int historyIndex = 0;
};

std::chrono::steady_clock::duration steadySeconds(double seconds) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

FrameTiming& timing() {
    static FrameTiming t;
    return t;
}

void errorCallback(int error, const char* description) {
    TraceLog(LOG_WARNING, "GLFW: Error: %i Description: %s", error, description);
}

void windowSizeCallback(GLFWwindow*, int width, int height) {
    CoreWindow& w = coreWindow();
    w.screenWidth = width;
    w.screenHeight = height;
    w.resizedLastFrame = true;
}

void framebufferSizeCallback(GLFWwindow*, int width, int height) {
    CoreWindow& w = coreWindow();
    if (width <= 0 || height <= 0) return;  // minimised
    w.renderWidth = width;
    w.renderHeight = height;
    w.resizedLastFrame = true;
    if (!w.usingFbo) {
        setupViewport(width, height);
        w.fboWidth = width;
        w.fboHeight = height;
    }
}

void iconifyCallback(GLFWwindow*, int iconified) {
    CoreWindow& w = coreWindow();
    if (iconified) w.flags |= FLAG_WINDOW_MINIMIZED;
    else w.flags &= ~FLAG_WINDOW_MINIMIZED;
}

void maximizeCallback(GLFWwindow*, int maximized) {
    CoreWindow& w = coreWindow();
    if (maximized) w.flags |= FLAG_WINDOW_MAXIMIZED;
    else w.flags &= ~FLAG_WINDOW_MAXIMIZED;
}

void focusCallback(GLFWwindow*, int focused) {
    CoreWindow& w = coreWindow();
    if (focused) w.flags &= ~FLAG_WINDOW_UNFOCUSED;
    else w.flags |= FLAG_WINDOW_UNFOCUSED;
}

void closeCallback(GLFWwindow*) { coreWindow().closeRequested = true; }

GLFWmonitor* monitorAt(int monitor) {
    if (!coreWindow().glfwReady) return nullptr;
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    if (monitors == nullptr || monitor < 0 || monitor >= count) return nullptr;
    return monitors[monitor];
}

void applyWindowHints(unsigned int flags) {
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
    glfwWindowHint(GLFW_FOCUSED, (flags & FLAG_WINDOW_UNFOCUSED) ? GLFW_FALSE : GLFW_TRUE);
    glfwWindowHint(GLFW_FOCUS_ON_SHOW, (flags & FLAG_WINDOW_UNFOCUSED) ? GLFW_FALSE : GLFW_TRUE);
    glfwWindowHint(GLFW_TRANSPARENT_FRAMEBUFFER, (flags & FLAG_WINDOW_TRANSPARENT) ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, (flags & FLAG_WINDOW_HIGHDPI) ? GLFW_TRUE : GLFW_FALSE);
    if (flags & FLAG_MSAA_4X_HINT) glfwWindowHint(GLFW_SAMPLES, 4);
}

void failInit(const char* message) {
    CoreWindow& w = coreWindow();
    if (w.handle != nullptr) glfwDestroyWindow(w.handle);
    w.handle = nullptr;
    if (w.glfwReady) glfwTerminate();
    w.glfwReady = false;
    TraceLog(LOG_WARNING, "%s", message);
}

void centreOnMonitor(GLFWwindow* window, int width, int height) {
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    if (monitor == nullptr) return;
    const GLFWvidmode* mode = glfwGetVideoMode(monitor);
    if (mode == nullptr) return;
    int mx = 0, my = 0;
    glfwGetMonitorPos(monitor, &mx, &my);
    glfwSetWindowPos(window, mx + mode->width / 2 - width / 2, my + mode->height / 2 - height / 2);
}

}  // namespace
}  // namespace zimbrel::platform

using zimbrel::platform::coreWindow;
using zimbrel::platform::CoreWindow;
using zimbrel::platform::setupViewport;

extern "C" {

void SetConfigFlags(unsigned int flags) {
    if (coreWindow().ready) {
        TraceLog(LOG_WARNING, "WINDOW: SetConfigFlags called after window initialization, Use \"SetWindowState\" to set flags instead");
    }
    coreWindow().flags |= flags;
}

void InitWindow(int width, int height, const char* title) {
    using namespace zimbrel::platform;
    CoreWindow& w = coreWindow();
    if (w.ready) {
        TraceLog(LOG_WARNING, "WINDOW: Window already initialized");
        return;
    }
    TraceLog(LOG_INFO, "Initializing raylib %s", RAYLIB_VERSION);
    w.shouldClose = false;
    w.closeRequested = false;
    w.flags &= ~(FLAG_WINDOW_MINIMIZED | FLAG_WINDOW_UNFOCUSED | FLAG_BORDERLESS_WINDOWED_MODE | FLAG_FULLSCREEN_MODE);

    glfwSetErrorCallback(errorCallback);
    if (glfwInit() != GLFW_TRUE) {
        TraceLog(LOG_WARNING, "GLFW: Failed to initialize GLFW");
        return;
    }
    w.glfwReady = true;

    if (width <= 0 || height <= 0) {
        GLFWmonitor* monitor = glfwGetPrimaryMonitor();
        const GLFWvidmode* mode = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
        width = mode != nullptr ? mode->width : 800;
        height = mode != nullptr ? mode->height : 450;
    }

    applyWindowHints(w.flags);
    w.handle = glfwCreateWindow(width, height, title != nullptr ? title : "", nullptr, nullptr);
    if (w.handle == nullptr) {
        failInit("GLFW: Failed to initialize Window");
        return;
    }
    glfwMakeContextCurrent(w.handle);
    if (epoxy_gl_version() < 33) {
        failInit("GL: OpenGL 3.3 or newer is required");
        return;
    }
    glfwSwapInterval((w.flags & FLAG_VSYNC_HINT) ? 1 : 0);
    if (!(w.flags & FLAG_WINDOW_HIDDEN)) centreOnMonitor(w.handle, width, height);

    glfwGetWindowSize(w.handle, &w.screenWidth, &w.screenHeight);
    int fbWidth = 0, fbHeight = 0;
    glfwGetFramebufferSize(w.handle, &fbWidth, &fbHeight);
    if (fbWidth <= 0 || fbHeight <= 0) {
        fbWidth = w.screenWidth;
        fbHeight = w.screenHeight;
    }

    glfwSetWindowSizeCallback(w.handle, windowSizeCallback);
    glfwSetFramebufferSizeCallback(w.handle, framebufferSizeCallback);
    glfwSetWindowIconifyCallback(w.handle, iconifyCallback);
    glfwSetWindowMaximizeCallback(w.handle, maximizeCallback);
    glfwSetWindowFocusCallback(w.handle, focusCallback);
    glfwSetWindowCloseCallback(w.handle, closeCallback);
    inputResetState();
    inputInstallCallbacks(w.handle);

    rlglInit(fbWidth, fbHeight);
    setupViewport(fbWidth, fbHeight);
    w.fboWidth = fbWidth;
    w.fboHeight = fbHeight;
    w.usingFbo = false;
    w.ready = true;

    if (w.flags & FLAG_WINDOW_MINIMIZED) MinimizeWindow();
    if (w.flags & FLAG_WINDOW_MAXIMIZED) MaximizeWindow();

    auto& t = timing();
    t.base = std::chrono::steady_clock::now();
    t.previous = 0;
    t.current = 0;
    t.frameCounter = 0;

    TraceLog(LOG_INFO, "DISPLAY: Device initialized successfully");
    TraceLog(LOG_INFO, "    > Screen size:  %i x %i", w.screenWidth, w.screenHeight);
    TraceLog(LOG_INFO, "    > Render size:  %i x %i", w.renderWidth, w.renderHeight);
}

void CloseWindow(void) {
    using namespace zimbrel::platform;
    CoreWindow& w = coreWindow();
    bool wasReady = w.ready;
    if (w.handle != nullptr) {
        glfwMakeContextCurrent(w.handle);
        rlglClose();
        inputReleaseWindow();
        glfwDestroyWindow(w.handle);
        w.handle = nullptr;
    }
    if (w.glfwReady) glfwTerminate();
    w.glfwReady = false;
    w.ready = false;
    w.usingFbo = false;
    w.shouldClose = false;
    w.closeRequested = false;
    // The next window starts from its own configuration: the first-start progress window's
    // flags must not leak into the game window opened after it in the same process.
    w.flags = 0;
    if (wasReady) TraceLog(LOG_INFO, "Window closed successfully");
}

bool WindowShouldClose(void) {
    CoreWindow& w = coreWindow();
    if (!w.ready) return true;
    return w.shouldClose;
}

bool IsWindowReady(void) { return coreWindow().ready; }
bool IsWindowFullscreen(void) { return (coreWindow().flags & FLAG_FULLSCREEN_MODE) != 0; }
bool IsWindowHidden(void) { return (coreWindow().flags & FLAG_WINDOW_HIDDEN) != 0; }
bool IsWindowMinimized(void) { return (coreWindow().flags & FLAG_WINDOW_MINIMIZED) != 0; }
bool IsWindowMaximized(void) { return (coreWindow().flags & FLAG_WINDOW_MAXIMIZED) != 0; }
bool IsWindowFocused(void) { return (coreWindow().flags & FLAG_WINDOW_UNFOCUSED) == 0; }
bool IsWindowResized(void) { return coreWindow().resizedLastFrame; }
bool IsWindowState(unsigned int flag) { return (coreWindow().flags & flag) > 0; }

void ToggleBorderlessWindowed(void) {
    using namespace zimbrel::platform;
    CoreWindow& w = coreWindow();
    if (!w.ready) return;
    GLFWmonitor* monitor = monitorAt(GetCurrentMonitor());
    const GLFWvidmode* mode = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
    if (mode == nullptr) {
        TraceLog(LOG_WARNING, "GLFW: Failed to find selected monitor");
        return;
    }
    if (!(w.flags & FLAG_BORDERLESS_WINDOWED_MODE)) {
        glfwGetWindowPos(w.handle, &w.previousX, &w.previousY);
        w.previousWidth = w.screenWidth;
        w.previousHeight = w.screenHeight;
        int mx = 0, my = 0;
        glfwGetMonitorPos(monitor, &mx, &my);
        // Borderless covers the monitor: no decoration, kept on top.
        glfwSetWindowAttrib(w.handle, GLFW_DECORATED, GLFW_FALSE);
        w.flags |= FLAG_WINDOW_UNDECORATED;
        glfwSetWindowAttrib(w.handle, GLFW_FLOATING, GLFW_TRUE);
        w.flags |= FLAG_WINDOW_TOPMOST;
        glfwSetWindowMonitor(w.handle, nullptr, mx, my, mode->width, mode->height, GLFW_DONT_CARE);
        w.screenWidth = mode->width;
        w.screenHeight = mode->height;
        if (!(w.flags & FLAG_WINDOW_HIDDEN)) glfwFocusWindow(w.handle);
        w.flags |= FLAG_BORDERLESS_WINDOWED_MODE;
    } else {
        glfwSetWindowAttrib(w.handle, GLFW_FLOATING, GLFW_FALSE);
        w.flags &= ~FLAG_WINDOW_TOPMOST;
        glfwSetWindowAttrib(w.handle, GLFW_DECORATED, GLFW_TRUE);
        w.flags &= ~FLAG_WINDOW_UNDECORATED;
        glfwSetWindowMonitor(w.handle, nullptr, w.previousX, w.previousY, w.previousWidth, w.previousHeight,
                             GLFW_DONT_CARE);
        w.screenWidth = w.previousWidth;
        w.screenHeight = w.previousHeight;
        w.flags &= ~FLAG_BORDERLESS_WINDOWED_MODE;
    }
}

void MaximizeWindow(void) {
    CoreWindow& w = coreWindow();
    if (w.handle == nullptr) return;
    if (glfwGetWindowAttrib(w.handle, GLFW_RESIZABLE) == GLFW_TRUE) {
        glfwMaximizeWindow(w.handle);
        w.flags |= FLAG_WINDOW_MAXIMIZED;
    }
}

void MinimizeWindow(void) {
    CoreWindow& w = coreWindow();
    if (w.handle != nullptr) glfwIconifyWindow(w.handle);  // the iconify callback sets the flag
}

void RestoreWindow(void) {
    CoreWindow& w = coreWindow();
    if (w.handle == nullptr) return;
    if (glfwGetWindowAttrib(w.handle, GLFW_RESIZABLE) == GLFW_TRUE) {
        glfwRestoreWindow(w.handle);
        w.flags &= ~FLAG_WINDOW_MINIMIZED;
        w.flags &= ~FLAG_WINDOW_MAXIMIZED;
    }
}

void SetWindowState(unsigned int flags) {
    CoreWindow& w = coreWindow();
    if (!w.ready) {
        TraceLog(LOG_WARNING, "WINDOW: SetWindowState does nothing before window initialization, Use \"SetConfigFlags\" instead");
        return;
    }
    if ((flags & FLAG_VSYNC_HINT) && !(w.flags & FLAG_VSYNC_HINT)) {
        glfwSwapInterval(1);
        w.flags |= FLAG_VSYNC_HINT;
    }
    if ((flags & FLAG_BORDERLESS_WINDOWED_MODE) && !(w.flags & FLAG_BORDERLESS_WINDOWED_MODE)) {
        ToggleBorderlessWindowed();
    }
    if (flags & FLAG_FULLSCREEN_MODE) TraceLog(LOG_WARNING, "WINDOW: Exclusive fullscreen is not supported");
    if ((flags & FLAG_WINDOW_RESIZABLE) && !(w.flags & FLAG_WINDOW_RESIZABLE)) {
        glfwSetWindowAttrib(w.handle, GLFW_RESIZABLE, GLFW_TRUE);
        w.flags |= FLAG_WINDOW_RESIZABLE;
    }
    if ((flags & FLAG_WINDOW_UNDECORATED) && !(w.flags & FLAG_WINDOW_UNDECORATED)) {
        glfwSetWindowAttrib(w.handle, GLFW_DECORATED, GLFW_FALSE);
        w.flags |= FLAG_WINDOW_UNDECORATED;
    }
    if ((flags & FLAG_WINDOW_HIDDEN) && !(w.flags & FLAG_WINDOW_HIDDEN)) {
        glfwHideWindow(w.handle);
        w.flags |= FLAG_WINDOW_HIDDEN;
    }
    if ((flags & FLAG_WINDOW_MINIMIZED) && !(w.flags & FLAG_WINDOW_MINIMIZED)) MinimizeWindow();
    if ((flags & FLAG_WINDOW_MAXIMIZED) && !(w.flags & FLAG_WINDOW_MAXIMIZED)) MaximizeWindow();
    if ((flags & FLAG_WINDOW_UNFOCUSED) && !(w.flags & FLAG_WINDOW_UNFOCUSED)) {
        glfwSetWindowAttrib(w.handle, GLFW_FOCUS_ON_SHOW, GLFW_FALSE);
        w.flags |= FLAG_WINDOW_UNFOCUSED;
    }
    if ((flags & FLAG_WINDOW_TOPMOST) && !(w.flags & FLAG_WINDOW_TOPMOST)) {
        glfwSetWindowAttrib(w.handle, GLFW_FLOATING, GLFW_TRUE);
        w.flags |= FLAG_WINDOW_TOPMOST;
    }
    if (flags & FLAG_WINDOW_ALWAYS_RUN) w.flags |= FLAG_WINDOW_ALWAYS_RUN;
    if (flags & FLAG_WINDOW_TRANSPARENT)
        TraceLog(LOG_WARNING, "WINDOW: Framebuffer transparency can only be configured before window initialization");
    if (flags & FLAG_WINDOW_HIGHDPI)
        TraceLog(LOG_WARNING, "WINDOW: High DPI can only be configured before window initialization");
    if (flags & FLAG_WINDOW_MOUSE_PASSTHROUGH)
        TraceLog(LOG_WARNING, "WINDOW: Mouse passthrough is not supported");
    if (flags & FLAG_MSAA_4X_HINT)
        TraceLog(LOG_WARNING, "WINDOW: MSAA can only be configured before window initialization");
    if (flags & FLAG_INTERLACED_HINT)
        TraceLog(LOG_WARNING, "RPI: Interlaced mode can only be configured before window initialization");
}

void ClearWindowState(unsigned int flags) {
    CoreWindow& w = coreWindow();
    if (!w.ready) return;
    if ((flags & FLAG_VSYNC_HINT) && (w.flags & FLAG_VSYNC_HINT)) {
        glfwSwapInterval(0);
        w.flags &= ~FLAG_VSYNC_HINT;
    }
    if ((flags & FLAG_BORDERLESS_WINDOWED_MODE) && (w.flags & FLAG_BORDERLESS_WINDOWED_MODE)) {
        ToggleBorderlessWindowed();
    }
    if ((flags & FLAG_WINDOW_RESIZABLE) && (w.flags & FLAG_WINDOW_RESIZABLE)) {
        glfwSetWindowAttrib(w.handle, GLFW_RESIZABLE, GLFW_FALSE);
        w.flags &= ~FLAG_WINDOW_RESIZABLE;
    }
    if ((flags & FLAG_WINDOW_HIDDEN) && (w.flags & FLAG_WINDOW_HIDDEN)) {
        glfwShowWindow(w.handle);
        w.flags &= ~FLAG_WINDOW_HIDDEN;
    }
    if ((flags & FLAG_WINDOW_MINIMIZED) && (w.flags & FLAG_WINDOW_MINIMIZED)) RestoreWindow();
    if ((flags & FLAG_WINDOW_MAXIMIZED) && (w.flags & FLAG_WINDOW_MAXIMIZED)) RestoreWindow();
    if ((flags & FLAG_WINDOW_UNDECORATED) && (w.flags & FLAG_WINDOW_UNDECORATED)) {
        glfwSetWindowAttrib(w.handle, GLFW_DECORATED, GLFW_TRUE);
        w.flags &= ~FLAG_WINDOW_UNDECORATED;
    }
    if ((flags & FLAG_WINDOW_UNFOCUSED) && (w.flags & FLAG_WINDOW_UNFOCUSED)) {
        glfwSetWindowAttrib(w.handle, GLFW_FOCUS_ON_SHOW, GLFW_TRUE);
        w.flags &= ~FLAG_WINDOW_UNFOCUSED;
    }
    if ((flags & FLAG_WINDOW_TOPMOST) && (w.flags & FLAG_WINDOW_TOPMOST)) {
        glfwSetWindowAttrib(w.handle, GLFW_FLOATING, GLFW_FALSE);
        w.flags &= ~FLAG_WINDOW_TOPMOST;
    }
    if (flags & FLAG_WINDOW_ALWAYS_RUN) w.flags &= ~FLAG_WINDOW_ALWAYS_RUN;
}

void SetWindowTitle(const char* title) {
    CoreWindow& w = coreWindow();
    if (w.handle != nullptr) glfwSetWindowTitle(w.handle, title != nullptr ? title : "");
}

void SetWindowPosition(int x, int y) {
    CoreWindow& w = coreWindow();
    if (w.handle != nullptr) glfwSetWindowPos(w.handle, x, y);
}

void SetWindowMinSize(int width, int height) {
    CoreWindow& w = coreWindow();
    if (w.handle != nullptr) glfwSetWindowSizeLimits(w.handle, width, height, GLFW_DONT_CARE, GLFW_DONT_CARE);
}

void SetWindowSize(int width, int height) {
    CoreWindow& w = coreWindow();
    if (w.handle == nullptr) return;
    w.screenWidth = width;
    w.screenHeight = height;
    glfwSetWindowSize(w.handle, width, height);
}

int GetScreenWidth(void) { return coreWindow().screenWidth; }
int GetScreenHeight(void) { return coreWindow().screenHeight; }
int GetRenderWidth(void) { return coreWindow().renderWidth; }
int GetRenderHeight(void) { return coreWindow().renderHeight; }

int GetMonitorCount(void) {
    if (!coreWindow().glfwReady) return 0;
    int count = 0;
    glfwGetMonitors(&count);
    return count;
}

int GetCurrentMonitor(void) {
    CoreWindow& w = coreWindow();
    if (!w.glfwReady || w.handle == nullptr) return 0;
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    if (monitors == nullptr || count < 1) return 0;
    if (count == 1) return 0;
    // The monitor holding the window's centre, else the one nearest to it.
    int wx = 0, wy = 0;
    glfwGetWindowPos(w.handle, &wx, &wy);
    long long cx = wx + w.screenWidth / 2;
    long long cy = wy + w.screenHeight / 2;
    int best = 0;
    long long bestDistance = -1;
    for (int i = 0; i < count; ++i) {
        const GLFWvidmode* mode = glfwGetVideoMode(monitors[i]);
        if (mode == nullptr) continue;
        int mx = 0, my = 0;
        glfwGetMonitorPos(monitors[i], &mx, &my);
        if (cx >= mx && cx < mx + mode->width && cy >= my && cy < my + mode->height) return i;
        long long dx = cx < mx ? mx - cx : (cx >= mx + mode->width ? cx - (mx + mode->width - 1) : 0);
        long long dy = cy < my ? my - cy : (cy >= my + mode->height ? cy - (my + mode->height - 1) : 0);
        long long distance = dx * dx + dy * dy;
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

Vector2 GetMonitorPosition(int monitor) {
    GLFWmonitor* m = zimbrel::platform::monitorAt(monitor);
    if (m == nullptr) {
        TraceLog(LOG_WARNING, "GLFW: Failed to find selected monitor");
        return Vector2{0, 0};
    }
    int x = 0, y = 0;
    glfwGetMonitorPos(m, &x, &y);
    return Vector2{static_cast<float>(x), static_cast<float>(y)};
}

static const GLFWvidmode* monitorMode(int monitor) {
    GLFWmonitor* m = zimbrel::platform::monitorAt(monitor);
    const GLFWvidmode* mode = m != nullptr ? glfwGetVideoMode(m) : nullptr;
    if (mode == nullptr) TraceLog(LOG_WARNING, "GLFW: Failed to find selected monitor");
    return mode;
}

int GetMonitorWidth(int monitor) {
    const GLFWvidmode* mode = monitorMode(monitor);
    return mode != nullptr ? mode->width : 0;
}

int GetMonitorHeight(int monitor) {
    const GLFWvidmode* mode = monitorMode(monitor);
    return mode != nullptr ? mode->height : 0;
}

int GetMonitorRefreshRate(int monitor) {
    const GLFWvidmode* mode = monitorMode(monitor);
    return mode != nullptr ? mode->refreshRate : 0;
}

const char* GetMonitorName(int monitor) {
    GLFWmonitor* m = zimbrel::platform::monitorAt(monitor);
    if (m == nullptr) return "";
    const char* name = glfwGetMonitorName(m);
    return name != nullptr ? name : "";
}

Vector2 GetWindowPosition(void) {
    CoreWindow& w = coreWindow();
    int x = 0, y = 0;
    if (w.handle != nullptr) glfwGetWindowPos(w.handle, &x, &y);
    return Vector2{static_cast<float>(x), static_cast<float>(y)};
}

// ---------------------------------------------------------------------------
// Drawing targets

void ClearBackground(Color color) {
    rlClearColor(color.r, color.g, color.b, color.a);
    rlClearScreenBuffers();
}

void BeginDrawing(void) {
    auto& t = zimbrel::platform::timing();
    t.current = GetTime();
    t.update = t.current - t.previous;
    t.previous = t.current;
    rlLoadIdentity();
}

void EndDrawing(void) {
    auto& t = zimbrel::platform::timing();
    rlDrawRenderBatchActive();
    SwapScreenBuffer();

    t.current = GetTime();
    t.draw = t.current - t.previous;
    t.previous = t.current;
    t.frame = t.update + t.draw;
    const double deadline = t.deadline.next(t.current);
    if (deadline > t.current) {
        zimbrel::platform::waitUntil(t.base + zimbrel::platform::steadySeconds(deadline));
        t.current = GetTime();
        double waited = t.current - t.previous;
        t.previous = t.current;
        t.frame += waited;
    }
    t.history[t.historyIndex] = t.frame;
    t.historyIndex = (t.historyIndex + 1) % zimbrel::platform::FrameTiming::kFpsSamples;

    PollInputEvents();
    t.frameCounter++;
}

void BeginTextureMode(RenderTexture2D target) {
    CoreWindow& w = coreWindow();
    rlDrawRenderBatchActive();
    rlEnableFramebuffer(target.id);
    rlViewport(0, 0, target.texture.width, target.texture.height);
    rlSetFramebufferWidth(target.texture.width);
    rlSetFramebufferHeight(target.texture.height);
    rlMatrixMode(RL_PROJECTION);
    rlLoadIdentity();
    rlOrtho(0, target.texture.width, target.texture.height, 0, 0.0f, 1.0f);
    rlMatrixMode(RL_MODELVIEW);
    rlLoadIdentity();
    w.usingFbo = true;
    w.fboWidth = target.texture.width;
    w.fboHeight = target.texture.height;
}

void EndTextureMode(void) {
    CoreWindow& w = coreWindow();
    rlDrawRenderBatchActive();
    rlDisableFramebuffer();
    setupViewport(w.renderWidth, w.renderHeight);
    rlSetFramebufferWidth(w.renderWidth);
    rlSetFramebufferHeight(w.renderHeight);
    w.usingFbo = false;
    w.fboWidth = w.renderWidth;
    w.fboHeight = w.renderHeight;
}

void BeginBlendMode(int mode) { rlSetBlendMode(mode); }
void EndBlendMode(void) { rlSetBlendMode(BLEND_ALPHA); }

void BeginScissorMode(int x, int y, int width, int height) {
    CoreWindow& w = coreWindow();
    rlDrawRenderBatchActive();
    rlEnableScissorTest();
    // GL counts rows from the bottom.
    rlScissor(x, w.fboHeight - (y + height), width, height);
}

void EndScissorMode(void) {
    rlDrawRenderBatchActive();
    rlDisableScissorTest();
}

// ---------------------------------------------------------------------------
// Timing

void SetTargetFPS(int fps) {
    auto& t = zimbrel::platform::timing();
    t.target = fps < 1 ? 0.0 : 1.0 / static_cast<double>(fps);
    t.deadline.setPeriod(t.target);
    TraceLog(LOG_INFO, "TIMER: Target time per frame: %02.03f milliseconds", static_cast<float>(t.target) * 1000.0f);
}

float GetFrameTime(void) { return static_cast<float>(zimbrel::platform::timing().frame); }

double GetTime(void) {
    auto& t = zimbrel::platform::timing();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t.base).count();
}

int GetFPS(void) {
    auto& t = zimbrel::platform::timing();
    double sum = 0;
    int samples = 0;
    for (double frame : t.history) {
        if (frame > 0) {
            sum += frame;
            samples++;
        }
    }
    if (samples == 0 || sum <= 0) return 0;
    return static_cast<int>(std::lround(samples / sum));
}

void SwapScreenBuffer(void) {
    CoreWindow& w = coreWindow();
    if (w.handle != nullptr) glfwSwapBuffers(w.handle);
}

void WaitTime(double seconds) {
    if (!(seconds > 0)) return;
    zimbrel::platform::waitUntil(std::chrono::steady_clock::now() + zimbrel::platform::steadySeconds(seconds));
}

}  // extern "C"
