// Window state, monitors, frame timing and drawing targets over the window backend
// of raylib_internal.h.
#include <chrono>
#include <cmath>
#include <functional>
#include <string>

#include "frame_deadline.h"
#include "gl_api.h"
#include "platform_test_seam.h"
#include "raylib.h"
#include "raylib_internal.h"
#include "rlgl.h"

namespace zimbrel::platform {

// Holds one shared CoreWindow record of sizes, flags and close state, and builds raylib's C
// window, timing and drawing calls on it. The windowOn functions write window events into that
// record, while the API functions read it back or ask the backend to change the window and then
// bring the record up to date. InitWindow has to succeed first, because it creates the GL context
// that drawing needs. A frame then runs from BeginDrawing to EndDrawing, which flushes, swaps,
// waits for the deadline and polls input. Frame times live in a second shared record and count
// seconds from its clock base.
CoreWindow& coreWindow() {
    static CoreWindow window;
    return window;
}

// Passing height as the bottom and 0 as the top puts the origin at the top left with y growing
// downwards, one unit per pixel. The size is also stored as the render size, which EndTextureMode
// later restores from. The modelview matrix is left selected, so later matrix calls act on it and
// not on the projection.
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

// All times are in seconds since base. A frame is the update part, from the end of the last frame
// to BeginDrawing, plus the draw part up to the end of the swap, plus any wait for the deadline.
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
    // Ring of the latest frame times. A zero marks a slot not filled yet, which GetFPS skips.
    double history[kFpsSamples] = {};
    int historyIndex = 0;
};

// The cast has to be explicit because a floating-point duration does not convert implicitly to
// whole clock ticks; the fraction of a tick is dropped.
std::chrono::steady_clock::duration steadySeconds(double seconds) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

// Built on first use, so GetTime already works before InitWindow, counting from that first use
// until InitWindow restarts the base.
FrameTiming& timing() {
    static FrameTiming t;
    return t;
}

// Empty until a hook is installed, so EndDrawing tests it before calling.
std::function<void()>& frameDrawnHook() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

// Stores the size in window units. The framebuffer's pixel size comes separately through
// windowOnFramebufferResize and can differ on scaled displays.
void windowOnResize(int width, int height) {
    CoreWindow& w = coreWindow();
    w.screenWidth = width;
    w.screenHeight = height;
    w.resizedLastFrame = true;
}

// The viewport follows at once only while drawing goes to the window. With a texture target bound,
// just the render size is stored, and EndTextureMode applies it when it returns to the window.
void windowOnFramebufferResize(int width, int height) {
    CoreWindow& w = coreWindow();
    // Keeping the last good size avoids a projection with zero width or height.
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

// windowPollEvents reads this flag to decide whether to block, so the restore event that clears it
// also ends that wait.
void windowOnMinimize(bool minimized) {
    CoreWindow& w = coreWindow();
    if (minimized)
        w.flags |= FLAG_WINDOW_MINIMIZED;
    else w.flags &= ~FLAG_WINDOW_MINIMIZED;
}

void windowOnMaximize(bool maximized) {
    CoreWindow& w = coreWindow();
    if (maximized) w.flags |= FLAG_WINDOW_MAXIMIZED;
    else w.flags &= ~FLAG_WINDOW_MAXIMIZED;
}

// The flag has the opposite sense to the argument: it is set while the window lacks focus.
void windowOnFocus(bool focused) {
    CoreWindow& w = coreWindow();
    if (focused) w.flags &= ~FLAG_WINDOW_UNFOCUSED;
    else w.flags |= FLAG_WINDOW_UNFOCUSED;
}

// Only records the request; WindowShouldClose reads the separate shouldClose field.
void windowOnClose() { coreWindow().closeRequested = true; }

namespace {

// The window goes before the window system so that its handle is cleared and windowExists answers
// false afterwards. InitWindow calls this before it sets ready, so the window still counts as not
// open.
void failInit(const char* message) {
    windowDestroy();
    windowSystemStop();
    TraceLog(LOG_WARNING, "%s", message);
}

// Readiness is tested before monitorCount, which needs a started window system. The range check
// also turns away the -1 that monitorPrimary gives when there is no primary monitor.
bool monitorAt(int monitor, MonitorInfo& info) {
    if (!windowSystemReady() || monitor < 0 || monitor >= monitorCount()) return false;
    return monitorInfo(monitor, info);
}

}  // namespace
}  // namespace zimbrel::platform

using zimbrel::platform::coreWindow;
using zimbrel::platform::CoreWindow;
using zimbrel::platform::setupViewport;

extern "C" {

// Flags are added to those already set, not replaced, so separate calls accumulate.
void SetConfigFlags(unsigned int flags) {
    if (coreWindow().ready) {
        TraceLog(LOG_WARNING, "WINDOW: SetConfigFlags called after window initialization, Use \"SetWindowState\" to set flags instead");
    }
    coreWindow().flags |= flags;
}

// Each step rests on the one before: the window system, the window with its GL context, the
// version check, then rlgl and the viewport. A failure returns with ready still false, and
// WindowShouldClose then answers true.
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
    // These bits describe the state of a running window, so a new one starts without them and they
    // are set again by events or by the toggle.
    w.flags &= ~(FLAG_WINDOW_MINIMIZED | FLAG_WINDOW_UNFOCUSED | FLAG_BORDERLESS_WINDOWED_MODE | FLAG_FULLSCREEN_MODE);

    if (!windowSystemStart()) return;

    // A width or height of zero or less replaces both with the primary monitor's size, or with 800
    // x 450 if that cannot be read.
    if (width <= 0 || height <= 0) {
        MonitorInfo primary;
        bool known = monitorAt(monitorPrimary(), primary);
        width = known ? primary.width : 800;
        height = known ? primary.height : 450;
    }

    if (!windowCreate(width, height, title != nullptr ? title : "", w.flags)) {
        failInit("WINDOW: Failed to initialize Window");
        return;
    }
    // The version is a two-digit number, so 33 stands for OpenGL 3.3. The query needs the current
    // context that windowCreate leaves behind.
    if (zimbrel::gl::version() < 33) {
        failInit("GL: OpenGL 3.3 or newer is required");
        return;
    }
    windowSetSwapInterval((w.flags & FLAG_VSYNC_HINT) ? 1 : 0);
    // Centring uses the requested size; a hidden window stays where it was created.
    if (!(w.flags & FLAG_WINDOW_HIDDEN)) windowCentre(width, height);

    int fbWidth = 0, fbHeight = 0;
    windowFramebufferSize(fbWidth, fbHeight);
    // The framebuffer can report no size, so the window size stands in and the projection below
    // never gets zeros from it.
    if (fbWidth <= 0 || fbHeight <= 0) {
        fbWidth = w.screenWidth;
        fbHeight = w.screenHeight;
    }

    inputResetState();
    inputAfterWindowOpen();

    // rlgl has to be initialised before setupViewport, which works on its matrix state.
    rlglInit(fbWidth, fbHeight);
    setupViewport(fbWidth, fbHeight);
    w.fboWidth = fbWidth;
    w.fboHeight = fbHeight;
    w.usingFbo = false;
    // Set only after every step that can fail, since other calls take it as proof of a usable
    // window.
    w.ready = true;

    if (w.flags & FLAG_WINDOW_MINIMIZED) MinimizeWindow();
    if (w.flags & FLAG_WINDOW_MAXIMIZED) MaximizeWindow();

    auto& t = timing();
    // The base and the stored times restart together. Old values against a new base would make the
    // first update time wrong, even negative.
    t.base = std::chrono::steady_clock::now();
    t.previous = 0;
    t.current = 0;
    t.frameCounter = 0;

    TraceLog(LOG_INFO, "DISPLAY: Device initialized successfully");
    TraceLog(LOG_INFO, "    > Screen size:  %i x %i", w.screenWidth, w.screenHeight);
    TraceLog(LOG_INFO, "    > Render size:  %i x %i", w.renderWidth, w.renderHeight);
}

// May be called with no window open: the GL part is skipped, while the state is still reset and
// the window system stopped.
void CloseWindow(void) {
    using namespace zimbrel::platform;
    CoreWindow& w = coreWindow();
    bool wasReady = w.ready;
    if (windowExists()) {
        // rlglClose frees GL objects, which needs this window's context to be current.
        windowMakeContextCurrent();
        rlglClose();
        // The cursor object has to go before windowSystemStop, because glfwTerminate frees
        // remaining cursors and the stored pointer would then dangle.
        cursorReleaseWindow();
        windowDestroy();
    }
    windowSystemStop();
    w.ready = false;
    w.usingFbo = false;
    w.shouldClose = false;
    w.closeRequested = false;
    // The next window starts from its own configuration: the first-start progress window's
    // flags must not leak into the game window opened after it in the same process.
    w.flags = 0;
    if (wasReady) TraceLog(LOG_INFO, "Window closed successfully");
}

// Answers true with no window, so a main loop ends at once after a failed InitWindow.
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
// True if at least one of the given bits is set; a combined mask does not test for all of them.
bool IsWindowState(unsigned int flag) { return (coreWindow().flags & flag) > 0; }

// Entering saves the position and size, and the next call puts them back. SetWindowState and
// ClearWindowState check the flag first, so that they toggle only in the direction they want.
void ToggleBorderlessWindowed(void) {
    using namespace zimbrel::platform;
    CoreWindow& w = coreWindow();
    if (!w.ready) return;
    MonitorInfo monitor;
    if (!monitorAt(GetCurrentMonitor(), monitor)) {
        TraceLog(LOG_WARNING, "WINDOW: Failed to find selected monitor");
        return;
    }
    if (!(w.flags & FLAG_BORDERLESS_WINDOWED_MODE)) {
        // Has to be read before windowSetCoverRect moves the window, or the way back would be
        // lost.
        windowPosition(w.previousX, w.previousY);
        w.previousWidth = w.screenWidth;
        w.previousHeight = w.screenHeight;
        // Borderless covers the monitor: no decoration, kept on top.
        windowSetCoverRect(true, monitor.x, monitor.y, monitor.width, monitor.height);
        // The backend has just changed the same two attributes, so the flags stay in step with the
        // window.
        w.flags |= FLAG_WINDOW_UNDECORATED | FLAG_WINDOW_TOPMOST;
        // Stored now and not left to the resize event, so GetScreenWidth is right straight after
        // the call.
        w.screenWidth = monitor.width;
        w.screenHeight = monitor.height;
        if (!(w.flags & FLAG_WINDOW_HIDDEN)) windowFocus();
        w.flags |= FLAG_BORDERLESS_WINDOWED_MODE;
    } else {
        windowSetCoverRect(false, w.previousX, w.previousY, w.previousWidth, w.previousHeight);
        w.flags &= ~(FLAG_WINDOW_UNDECORATED | FLAG_WINDOW_TOPMOST);
        w.screenWidth = w.previousWidth;
        w.screenHeight = w.previousHeight;
        w.flags &= ~FLAG_BORDERLESS_WINDOWED_MODE;
    }
}

// Ignored for a window that cannot be resized. Unlike minimising, the flag is set here without
// waiting for the event.
void MaximizeWindow(void) {
    using namespace zimbrel::platform;
    if (!windowExists()) return;
    if (windowResizable()) {
        windowMaximize();
        coreWindow().flags |= FLAG_WINDOW_MAXIMIZED;
    }
}

void MinimizeWindow(void) {
    // The backend reports the minimised state once the window system has done it.
    if (zimbrel::platform::windowExists()) zimbrel::platform::windowMinimize();
}

void RestoreWindow(void) {
    using namespace zimbrel::platform;
    if (!windowExists()) return;
    if (windowResizable()) {
        windowRestore();
        coreWindow().flags &= ~(FLAG_WINDOW_MINIMIZED | FLAG_WINDOW_MAXIMIZED);
    }
}

// Acts only on bits that are requested and not yet held, so repeating a call does no further work
// for them. Bits that are not passed keep their state; ClearWindowState turns them off.
void SetWindowState(unsigned int flags) {
    using namespace zimbrel::platform;
    CoreWindow& w = coreWindow();
    if (!w.ready) {
        TraceLog(LOG_WARNING, "WINDOW: SetWindowState does nothing before window initialization, Use \"SetConfigFlags\" instead");
        return;
    }
    // Reads the live flags, so a step sees what earlier steps changed. For borderless together
    // with topmost, the toggle already sets topmost and the later topmost step is skipped.
    auto newly = [&](unsigned int flag) { return (flags & flag) && !(w.flags & flag); };
    if (newly(FLAG_VSYNC_HINT)) {
        windowSetSwapInterval(1);
        w.flags |= FLAG_VSYNC_HINT;
    }
    if (newly(FLAG_BORDERLESS_WINDOWED_MODE)) ToggleBorderlessWindowed();
    if (flags & FLAG_FULLSCREEN_MODE) TraceLog(LOG_WARNING, "WINDOW: Exclusive fullscreen is not supported");
    if (newly(FLAG_WINDOW_RESIZABLE)) {
        windowSetResizable(true);
        w.flags |= FLAG_WINDOW_RESIZABLE;
    }
    if (newly(FLAG_WINDOW_UNDECORATED)) {
        windowSetDecorated(false);
        w.flags |= FLAG_WINDOW_UNDECORATED;
    }
    if (newly(FLAG_WINDOW_HIDDEN)) {
        windowSetVisible(false);
        w.flags |= FLAG_WINDOW_HIDDEN;
    }
    if (newly(FLAG_WINDOW_MINIMIZED)) MinimizeWindow();
    if (newly(FLAG_WINDOW_MAXIMIZED)) MaximizeWindow();
    if (newly(FLAG_WINDOW_UNFOCUSED)) {
        // Affects only whether a later show takes focus; a window that has focus now keeps it.
        windowSetFocusOnShow(false);
        w.flags |= FLAG_WINDOW_UNFOCUSED;
    }
    if (newly(FLAG_WINDOW_TOPMOST)) {
        windowSetTopmost(true);
        w.flags |= FLAG_WINDOW_TOPMOST;
    }
    // Needs no backend call, because windowPollEvents reads the flag on each poll.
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

// The reverse of SetWindowState: only bits both passed and held are undone, and a call without a
// window is ignored silently.
void ClearWindowState(unsigned int flags) {
    using namespace zimbrel::platform;
    CoreWindow& w = coreWindow();
    if (!w.ready) return;
    auto held = [&](unsigned int flag) { return (flags & flag) && (w.flags & flag); };
    if (held(FLAG_VSYNC_HINT)) {
        windowSetSwapInterval(0);
        w.flags &= ~FLAG_VSYNC_HINT;
    }
    // Leaving borderless also clears the undecorated and topmost flags, so the later steps for
    // those two find nothing to do.
    if (held(FLAG_BORDERLESS_WINDOWED_MODE)) ToggleBorderlessWindowed();
    if (held(FLAG_WINDOW_RESIZABLE)) {
        windowSetResizable(false);
        w.flags &= ~FLAG_WINDOW_RESIZABLE;
    }
    if (held(FLAG_WINDOW_HIDDEN)) {
        windowSetVisible(true);
        w.flags &= ~FLAG_WINDOW_HIDDEN;
    }
    if (held(FLAG_WINDOW_MINIMIZED)) RestoreWindow();
    // A restore clears the minimised and maximised flags together, so when both were held and the
    // line above restored the window, this one is skipped.
    if (held(FLAG_WINDOW_MAXIMIZED)) RestoreWindow();
    if (held(FLAG_WINDOW_UNDECORATED)) {
        windowSetDecorated(true);
        w.flags &= ~FLAG_WINDOW_UNDECORATED;
    }
    if (held(FLAG_WINDOW_UNFOCUSED)) {
        windowSetFocusOnShow(true);
        w.flags &= ~FLAG_WINDOW_UNFOCUSED;
    }
    if (held(FLAG_WINDOW_TOPMOST)) {
        windowSetTopmost(false);
        w.flags &= ~FLAG_WINDOW_TOPMOST;
    }
    if (flags & FLAG_WINDOW_ALWAYS_RUN) w.flags &= ~FLAG_WINDOW_ALWAYS_RUN;
}

void SetWindowTitle(const char* title) {
    if (zimbrel::platform::windowExists()) zimbrel::platform::windowSetTitle(title != nullptr ? title : "");
}

void SetWindowPosition(int x, int y) {
    if (zimbrel::platform::windowExists()) zimbrel::platform::windowSetPosition(x, y);
}

void SetWindowMinSize(int width, int height) {
    if (zimbrel::platform::windowExists()) zimbrel::platform::windowSetMinSize(width, height);
}

// The size is stored at once for callers that read it back; a resize event later overwrites it
// with what the window system granted.
void SetWindowSize(int width, int height) {
    CoreWindow& w = coreWindow();
    if (!zimbrel::platform::windowExists()) return;
    w.screenWidth = width;
    w.screenHeight = height;
    zimbrel::platform::windowSetSize(width, height);
}

int GetScreenWidth(void) { return coreWindow().screenWidth; }
int GetScreenHeight(void) { return coreWindow().screenHeight; }
// Render sizes are in framebuffer pixels, screen sizes in window units, so the two pairs can
// differ.
int GetRenderWidth(void) { return coreWindow().renderWidth; }
int GetRenderHeight(void) { return coreWindow().renderHeight; }

int GetMonitorCount(void) {
    using namespace zimbrel::platform;
    return windowSystemReady() ? monitorCount() : 0;
}

// Answers 0 with no window, with a single monitor, or when no monitor can be read, so the result
// is an index and never an error value.
int GetCurrentMonitor(void) {
    using namespace zimbrel::platform;
    CoreWindow& w = coreWindow();
    if (!windowSystemReady() || !windowExists()) return 0;
    int count = monitorCount();
    if (count <= 1) return 0;
    // The monitor holding the window's centre, else the one nearest to it.
    int wx = 0, wy = 0;
    windowPosition(wx, wy);
    // Held in 64 bits because the squared distances below can pass the 32-bit range: 50000 squared
    // is already 2.5 billion.
    long long cx = wx + w.screenWidth / 2;
    long long cy = wy + w.screenHeight / 2;
    int best = 0;
    // Real distances are zero or more, so -1 means nothing has been measured yet.
    long long bestDistance = -1;
    for (int i = 0; i < count; ++i) {
        MonitorInfo m;
        if (!monitorInfo(i, m)) continue;
        if (cx >= m.x && cx < m.x + m.width && cy >= m.y && cy < m.y + m.height) return i;
        // Distance to the nearest column inside the monitor, or 0 when level with it. For a
        // monitor at 0 with width 1920, a centre at 2000 gives 2000 - 1919 = 81 and one at -50
        // gives 50.
        long long dx = cx < m.x ? m.x - cx : (cx >= m.x + m.width ? cx - (m.x + m.width - 1) : 0);
        long long dy = cy < m.y ? m.y - cy : (cy >= m.y + m.height ? cy - (m.y + m.height - 1) : 0);
        long long distance = dx * dx + dy * dy;
        // The strict comparison keeps the lower index on a tie.
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// Leaves the fallback to the caller; the position and size queries then return zeros.
static bool monitorOrWarn(int monitor, zimbrel::platform::MonitorInfo& info) {
    if (zimbrel::platform::monitorAt(monitor, info)) return true;
    TraceLog(LOG_WARNING, "WINDOW: Failed to find selected monitor");
    return false;
}

Vector2 GetMonitorPosition(int monitor) {
    zimbrel::platform::MonitorInfo m;
    if (!monitorOrWarn(monitor, m)) return Vector2{0, 0};
    return Vector2{static_cast<float>(m.x), static_cast<float>(m.y)};
}

int GetMonitorWidth(int monitor) {
    zimbrel::platform::MonitorInfo m;
    return monitorOrWarn(monitor, m) ? m.width : 0;
}

int GetMonitorHeight(int monitor) {
    zimbrel::platform::MonitorInfo m;
    return monitorOrWarn(monitor, m) ? m.height : 0;
}

int GetMonitorRefreshRate(int monitor) {
    zimbrel::platform::MonitorInfo m;
    return monitorOrWarn(monitor, m) ? m.refreshRate : 0;
}

// Never returns null, and unlike the other monitor queries it logs nothing for a bad index.
const char* GetMonitorName(int monitor) {
    using namespace zimbrel::platform;
    if (!windowSystemReady() || monitor < 0 || monitor >= monitorCount()) return "";
    const char* name = monitorName(monitor);
    return name != nullptr ? name : "";
}

Vector2 GetWindowPosition(void) {
    int x = 0, y = 0;
    if (zimbrel::platform::windowExists()) zimbrel::platform::windowPosition(x, y);
    return Vector2{static_cast<float>(x), static_cast<float>(y)};
}

// ---------------------------------------------------------------------------
// Drawing targets

void ClearBackground(Color color) {
    // Clearing acts immediately while drawing is batched, so shapes queued before this call and
    // not yet flushed still appear on top of the cleared target.
    rlClearColor(color.r, color.g, color.b, color.a);
    rlClearScreenBuffers();
}

void BeginDrawing(void) {
    // The update time runs from the end of the last EndDrawing, including its input polling.
    // Resetting the matrix keeps the last frame's transforms out of this one.
    auto& t = zimbrel::platform::timing();
    t.current = GetTime();
    t.update = t.current - t.previous;
    t.previous = t.current;
    rlLoadIdentity();
}

// The order matters: batched drawing must reach the back buffer before the hook and the swap, and
// the wait comes after the swap so the finished picture is not held back by it.
void EndDrawing(void) {
    auto& t = zimbrel::platform::timing();
    rlDrawRenderBatchActive();
    // Runs before the swap, while the back buffer still holds the finished frame; its contents are
    // undefined afterwards.
    if (const auto& hook = zimbrel::platform::frameDrawnHook()) hook();
    SwapScreenBuffer();

    t.current = GetTime();
    // Taken after the swap, so time spent blocked on vertical sync counts as drawing.
    t.draw = t.current - t.previous;
    t.previous = t.current;
    t.frame = t.update + t.draw;
    const double deadline = t.deadline.next(t.current);
    // A deadline already reached means no wait. With the time at 2.010, a frame of 0.010 so far
    // and a deadline of 2.016, the wait adds about 0.006 and the frame becomes 0.016.
    if (deadline > t.current) {
        zimbrel::platform::waitUntil(t.base + zimbrel::platform::steadySeconds(deadline));
        t.current = GetTime();
        double waited = t.current - t.previous;
        // Moved past the wait so the next update time does not count it again.
        t.previous = t.current;
        t.frame += waited;
    }
    t.deadline.ended(t.current);
    t.history[t.historyIndex] = t.frame;
    t.historyIndex = (t.historyIndex + 1) % zimbrel::platform::FrameTiming::kFpsSamples;

    // Polled last so the next frame starts with fresh input. The time it takes falls into the next
    // frame's update.
    PollInputEvents();
    t.frameCounter++;
}

// Sets its own projection instead of calling setupViewport, which would overwrite the window's
// render size that EndTextureMode needs.
void BeginTextureMode(RenderTexture2D target) {
    CoreWindow& w = coreWindow();
    // Queued drawing belongs to the old target and must be flushed before the switch.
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

// Goes back to the window and not to an outer texture, so these pairs do not nest. The stored
// render size includes a window resize that came in between.
void EndTextureMode(void) {
    CoreWindow& w = coreWindow();
    // Flushed while the texture is still bound, or its last shapes would land in the window.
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
// Returns to alpha blending whatever mode was active before, so blend modes do not nest.
void EndBlendMode(void) { rlSetBlendMode(BLEND_ALPHA); }

void BeginScissorMode(int x, int y, int width, int height) {
    CoreWindow& w = coreWindow();
    // Drawing queued earlier must go out before the test is on, or it would be clipped too.
    rlDrawRenderBatchActive();
    rlEnableScissorTest();
    // GL counts rows from the bottom.
    rlScissor(x, w.fboHeight - (y + height), width, height);
}

void EndScissorMode(void) {
    // Flushed while the test is still on, so that the queued shapes are clipped.
    rlDrawRenderBatchActive();
    rlDisableScissorTest();
}

// ---------------------------------------------------------------------------
// Timing

void SetTargetFPS(int fps) {
    auto& t = zimbrel::platform::timing();
    // Values below 1 give a period of 0 and avoid the division; 60 gives about 0.016667 seconds,
    // logged as 16.667 milliseconds.
    t.target = fps < 1 ? 0.0 : 1.0 / static_cast<double>(fps);
    t.deadline.setPeriod(t.target);
    TraceLog(LOG_INFO, "TIMER: Target time per frame: %02.03f milliseconds", static_cast<float>(t.target) * 1000.0f);
}

float GetFrameTime(void) { return static_cast<float>(zimbrel::platform::timing().frame); }

// The steady clock is not moved by changes to the system time, so frame times cannot jump with
// them.
double GetTime(void) {
    auto& t = zimbrel::platform::timing();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t.base).count();
}

// Divides the number of frames by their total time, so slow frames weigh by their length: 30
// frames over 0.5 seconds give 60. Before the ring is full it averages what is there, and with no
// frames it answers 0.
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
    if (zimbrel::platform::windowExists()) zimbrel::platform::windowSwapBuffers();
}

void WaitTime(double seconds) {
    // Written as a negated test so that NaN returns as well as zero and negative values.
    if (!(seconds > 0)) return;
    zimbrel::platform::waitUntil(std::chrono::steady_clock::now() + zimbrel::platform::steadySeconds(seconds));
}

}  // extern "C"

namespace zimbrel::platform::seam {

// Replaces the earlier hook; passing an empty function removes it.
void onFrameDrawn(std::function<void()> hook) { frameDrawnHook() = std::move(hook); }

}  // namespace zimbrel::platform::seam
