/*
 * Brings the game window in line with the settings record: vertical sync, frame cap, and windowed
 * or borderless mode. The record says which mode is wanted and a process-wide memory says which
 * was last applied; the mode changes when the two differ, and otherwise a borderless window is
 * only re-fitted. The memory also keeps the windowed geometry, so that leaving borderless can put
 * it back. A toggle flips the setting, applies it through the frame rate step, which ends with the
 * window mode, and then saves.
 */
#include "host/port_window.h"

#include <array>
#include <string>

#include "host/pad_input.h"
#include "host/port_settings.h"
#include "input_transitions.h"
#include "platform/log.h"
#include "raylib.h"

namespace zimbrel {

namespace {

struct WindowModeMemory {
    // Starts false, so a borderless setting counts as a change on the first call.
    bool appliedBorderless = false;
    // The windowed geometry saved when switching to borderless.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

WindowModeMemory& memory() {
    static WindowModeMemory m;
    return m;
}

bool coversMonitor(int monitor) {
    Vector2 mp = GetMonitorPosition(monitor);
    Vector2 wp = GetWindowPosition();
    return static_cast<int>(wp.x) == static_cast<int>(mp.x) && static_cast<int>(wp.y) == static_cast<int>(mp.y) &&
           GetScreenWidth() == GetMonitorWidth(monitor) && GetScreenHeight() == GetMonitorHeight(monitor);
}

}  // namespace

void fitToMonitor(int monitor) {
    Vector2 pos = GetMonitorPosition(monitor);
    int w = GetMonitorWidth(monitor);
    int h = GetMonitorHeight(monitor);
    // Without a usable monitor size the window stays as it is.
    if (w > 0 && h > 0) {
        SetWindowPosition(static_cast<int>(pos.x), static_cast<int>(pos.y));
        SetWindowSize(w, h);
    }
}

void applyWindowMode() {
    if (!IsWindowReady()) return;
    // raylib's own borderless mode and the topmost flag are dropped before any geometry is read:
    // the mode here rests on the undecorated flag alone.
    if (IsWindowState(FLAG_BORDERLESS_WINDOWED_MODE)) ToggleBorderlessWindowed();
    if (IsWindowState(FLAG_WINDOW_TOPMOST)) ClearWindowState(FLAG_WINDOW_TOPMOST);

    WindowModeMemory& m = memory();
    const bool wantBorderless = portSettings().windowMode == WindowMode::Borderless;
    if (wantBorderless == m.appliedBorderless) {
        if (wantBorderless && !IsWindowMinimized()) {
            int monitor = GetCurrentMonitor();
            if (!coversMonitor(monitor)) fitToMonitor(monitor);
        }
        return;
    }
    // A change asked for while minimised waits for a later call.
    if (IsWindowMinimized()) return;

    if (wantBorderless) {
        // A maximised window is restored first, so that the geometry saved below is the normal
        // one.
        if (IsWindowMaximized()) RestoreWindow();
        Vector2 pos = GetWindowPosition();
        m.x = static_cast<int>(pos.x);
        m.y = static_cast<int>(pos.y);
        m.width = GetScreenWidth();
        m.height = GetScreenHeight();
        SetWindowState(FLAG_WINDOW_UNDECORATED);
        fitToMonitor(GetCurrentMonitor());
    } else {
        ClearWindowState(FLAG_WINDOW_UNDECORATED);
        // Without a saved size the window keeps the one it has.
        if (m.width > 0 && m.height > 0) {
            SetWindowSize(m.width, m.height);
            SetWindowPosition(m.x, m.y);
        }
    }
    // Recorded only once the change is made: the early return while minimised leaves wanted and
    // applied different, so the next call tries again.
    m.appliedBorderless = wantBorderless;
    logLine(std::string("window: ") + (wantBorderless ? "borderless " : "windowed ") +
            std::to_string(GetScreenWidth()) + "x" + std::to_string(GetScreenHeight()) +
            (IsWindowState(FLAG_WINDOW_TOPMOST) ? ", TOPMOST" : ", not topmost") +
            (IsWindowState(FLAG_WINDOW_UNDECORATED) ? ", undecorated" : ", decorated"));
}

void applyFrameRate() {
    if (!IsWindowReady() || IsWindowState(FLAG_WINDOW_HIDDEN)) return;
    const PortSettingsRecord& r = portSettings();
    if (r.fpsIsVsync()) {
        if (!IsWindowState(FLAG_VSYNC_HINT)) SetWindowState(FLAG_VSYNC_HINT);
    } else if (IsWindowState(FLAG_VSYNC_HINT)) {
        ClearWindowState(FLAG_VSYNC_HINT);
    }
    // The target is 0 for both vsync and uncapped; with vsync the flag above does the pacing.
    SetTargetFPS(r.targetFps());
    applyWindowMode();
}

void restoreBorderlessCover() {
    // Goes by the mode applied, not the one asked for, so a pending change does not move the
    // window.
    if (!memory().appliedBorderless || !IsWindowReady() || IsWindowMinimized()) return;
    int monitor = GetCurrentMonitor();
    if (!coversMonitor(monitor)) fitToMonitor(monitor);
}

bool borderlessApplied() { return memory().appliedBorderless; }

void toggleWindowMode() {
    PortSettingsRecord& r = portSettings();
    r.windowMode = r.windowMode == WindowMode::Borderless ? WindowMode::Windowed : WindowMode::Borderless;
    applyFrameRate();
    savePortSettings();
}

bool altEnterFrameUpdate(bool focused, bool shotRun) {
    if (!focused || shotRun) return false;
    // Alt and Enter down together at any moment since the last poll: at a low frame
    // rate the whole chord can come and go between two polls.
    static constexpr std::array<int, 2> kAlt = {KEY_LEFT_ALT, KEY_RIGHT_ALT};
    // The main Enter is tried first; 0 means that neither key made the chord.
    int enter = platform::keyPressedTogetherWith(KEY_ENTER, kAlt)      ? KEY_ENTER
                : platform::keyPressedTogetherWith(KEY_KP_ENTER, kAlt) ? KEY_KP_ENTER
                                                                       : 0;
    if (enter == 0) return false;
    padSuppressKey(enter);
    toggleWindowMode();
    return true;
}

}  // namespace zimbrel
