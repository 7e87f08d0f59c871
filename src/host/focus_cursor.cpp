/*
 * Decides in each frame whether the mouse is captured for the camera or free for the menus, and
 * what a change of focus does to it. focusFrameUpdate has to come first in the frame: it settles
 * `focused` and `simulatedClick`, and calls onFocusChanged when the focus changes.
 * cursorFrameUpdate then lifts capture blocks, captures or releases, and sends the mouse either to
 * the camera or to the menu pointer. HostCursorState carries the outcome from frame to frame, and
 * the game is mostly reached through the replaceable functions of CursorServices.
 */
#include "host/focus_cursor.h"

#include <string>

#include "game/app/scene_movie.h"
#include "game/shell/frame_state.h"
#include "game/shell/scene.h"
#include "game/shell/scene_manager.h"
#include "game/ui2d/menu_pointer.h"
#include "game/world/game_scene_services.h"
#include "host/controls_config.h"
#include "host/pad_input.h"
#include "host/port_window.h"
#include "input_transitions.h"
#include "platform/log.h"
#include "raylib.h"

namespace zimbrel {

namespace {

// Frames the simulation stays focused without a click before it clicks.
constexpr int32_t kRefocusFrames = 15;

uint64_t focusTickCounter() { return game::FrameState::instance().tickCounter; }
std::string tickText() { return std::to_string(focusTickCounter()); }

std::string currentSceneIdText() { return game::sceneIdText(game::SceneManager::instance().currentId); }

// The scene the capture decision looks at: the requested one while a switch is pending.
std::string sceneIdForCapture() {
    const game::SceneManager& sm = game::SceneManager::instance();
    return game::sceneIdText(sm.switchPending() ? sm.requestedId : sm.currentId);
}

void cursorTrace(const HostCursorState& cursor, const std::string& text) {
    if (!cursor.cursorTrace) return;
    logLine("cursor: " + text + " (tick " + tickText() + ", scene '" + currentSceneIdText() + "'" +
            (IsCursorHidden() ? ", hidden)" : ", visible)"));
}

// DisableCursor hides the cursor as well as locking it. freeCursorHidden stands only for a free
// cursor hidden during a movie, so it is cleared here.
void captureCursor(HostCursorState& cursor) {
    DisableCursor();
    cursor.captured = true;
    cursor.freeCursorHidden = false;
    padSetMouseLookActive(true);
}

// EnableCursor also shows the cursor, so both flags that describe a hidden or held one are cleared
// with the capture.
void releaseCursor(HostCursorState& cursor) {
    EnableCursor();
    cursor.captured = false;
    cursor.heldThroughScene = false;
    cursor.freeCursorHidden = false;
    padSetMouseLookActive(false);
}

}  // namespace

CursorServices defaultCursorServices() {
    CursorServices s;
    s.gameSceneActive = &game::gameSceneActive;
    s.gameCameraMouseLook = &game::gameCameraMouseLook;
    s.moviePlaying = [] { return game::movieActivePlayer() != nullptr; };
    s.menuWantsPointer = &game::ui::menuWantsPointer;
    s.menuPointerInput = &game::ui::menuPointerInput;
    s.menuPointerEnable = &game::ui::menuPointerEnable;
    return s;
}

// Filled with the game's functions at the first call; the reference can be written to, so a caller
// can put others in their place.
CursorServices& cursorServices() {
    static CursorServices services = defaultCursorServices();
    return services;
}

void focusFrameUpdate(HostCursorState& cursor, FocusSimulation& sim, bool shotRun) {
    // A shot run does not ask the real window: it counts as focused except while the simulation
    // says otherwise.
    bool focused = true;
    bool minimised = false;
    // A simulated click lasts for one frame.
    cursor.simulatedClick = false;
    if (!shotRun) {
        minimised = IsWindowMinimized();
        focused = IsWindowFocused() && !minimised;
    } else if (sim.active()) {
        // State 0 waits for the start tick, 1 is without focus, 2 counts down to the click and 3
        // is the end. These are separate ifs, so a new state acts in the same frame. With `frames`
        // at 3, three calls report no focus; the fourth has it again and already starts the
        // countdown from 15, so the click comes 15 frames after that one.
        if (sim.state == 0 && focusTickCounter() >= static_cast<uint64_t>(sim.startTick)) {
            sim.state = 1;
            sim.countdown = sim.frames;
        }
        if (sim.state == 1) {
            int32_t c = sim.countdown--;
            if (c > 0) {
                focused = false;
                minimised = sim.minimise;
            } else {
                sim.state = 2;
                sim.countdown = kRefocusFrames;
            }
        }
        if (sim.state == 2) {
            int32_t c = sim.countdown--;
            if (c <= 0) {
                sim.state = 3;
                logLine("focus: simulated left click inside the window (tick " + tickText() + ")");
                cursor.simulatedClick = true;
            }
        }
    }
    // Set before onFocusChanged, which logs it.
    cursor.minimised = minimised;
    if (focused != cursor.focused) {
        cursor.focused = focused;
        onFocusChanged(cursor, focused, shotRun);
    }
}

void onFocusChanged(HostCursorState& cursor, bool focused, bool shotRun) {
    if (!focused) {
        // Remembered for the log line, since releaseCursor clears the flag.
        bool wasCaptured = cursor.captured;
        if (cursor.captured) releaseCursor(cursor);
        // Reached only with a cursor that was not captured, because releaseCursor has already
        // cleared this flag.
        if (cursor.freeCursorHidden) {
            ShowCursor();
            cursor.freeCursorHidden = false;
        }
        // Outlasts the return of the focus: only a click, a bound input or the release key lifts
        // it, in cursorFrameUpdate.
        cursor.captureBlocked = true;
        padSetInputBlocked(true, false);
        logLine("focus: lost (tick " + tickText() + "): cursor " + (wasCaptured ? "released" : "already free") +
                (IsCursorHidden() ? " (STILL HIDDEN)" : "") + ", mouse look stopped, input blocked" +
                ", muted, paused" + (cursor.minimised ? ", minimised" : ""));
        return;
    }
    padSetInputBlocked(false, false);
    // The click that focused the window reaches neither the game nor the menus.
    padSwallowClick();
    if (!shotRun) restoreBorderlessCover();
    logLine("focus: regained (tick " + tickText() +
            "): cursor stays free until a click inside the window or a game key");
}

void cursorFrameUpdate(HostCursorState& cursor, const FocusSimulation& sim, bool shotRun,
                       const PointerFrame& scripted) {
    const CursorServices& svc = cursorServices();
    // The click of the frame.
    bool click = false;
    if (cursor.focused) {
        // A shot run takes only the simulated click, so the real mouse has no say here.
        click = shotRun ? cursor.simulatedClick : (IsCursorOnScreen() && IsMouseButtonPressed(MOUSE_BUTTON_LEFT));
    }

    // The end of a capture block.
    if (cursor.captureBlocked && cursor.focused) {
        // The inputs are not asked for when there was a click, and the log then names the click as
        // the reason.
        bool key = !click && padAnyBoundInputPressed();
        if (click || key) {
            cursor.captureBlocked = false;
            logLine(std::string("focus: capture allowed again after ") + (click ? "a click" : "a game key") +
                    " (tick " + tickText() + ")");
        }
    }

    // Capture or release.
    const bool gameActive = svc.gameSceneActive();
    const std::string sceneId = sceneIdForCapture();
    const bool menuWants = svc.menuWantsPointer();
    // Capture is possible from the moment a switch to one of these two scenes is requested, before
    // the game scene is active. A menu that wants the pointer overrules this, and a shot run needs
    // a focus simulation.
    const bool possible = (gameActive || sceneId == "Game...." || sceneId == "Ending..") &&
                          (!shotRun || sim.active()) && !menuWants;
    bool captureHandled = false;
    if (!possible) {
        if (cursor.captured) {
            releaseCursor(cursor);
            cursorTrace(cursor, menuWants ? "released (a menu wants it)" : "released (scene change)");
        }
    } else {
        if (cursor.focused && IsKeyPressed(controlsConfig().releaseCursorKey)) {
            // During a block the key only lifts the block, so that pressing it leads to a capture;
            // otherwise it switches between released and captured.
            if (cursor.captureBlocked) {
                cursor.captureBlocked = false;
                cursor.releasedByKey = false;
            } else {
                cursor.releasedByKey = !cursor.releasedByKey;
            }
        } else if (cursor.releasedByKey && click) {
            // With the flag gone, the checks below can capture again in this same frame.
            cursor.releasedByKey = false;
            padSwallowClick();
        }
        // The click that leads to a capture is not passed on.
        if (!cursor.captured && click) padSwallowClick();

        if (cursor.releasedByKey || cursor.captureBlocked || !cursor.focused) {
            if (cursor.captured) {
                releaseCursor(cursor);
                cursorTrace(cursor, "released (F1 / focus)");
            }
        } else {
            // The mouse delta of the capturing frame still belongs to the free cursor and would
            // jerk the camera, so it is not used.
            bool justCaptured = false;
            if (!cursor.captured) {
                captureCursor(cursor);
                cursorTrace(cursor, gameActive ? "captured" : "captured (scene change / movie)");
                if (sim.active()) {
                    logLine("focus: cursor captured (tick " + tickText() +
                            (IsCursorHidden() ? ", hidden" : ", NOT hidden") +
                            "); this frame's mouse delta is dropped");
                }
                justCaptured = true;
            }
            Vector2 delta = GetMouseDelta();
            // Captured with no active game scene: the capture is kept, but the movement does not
            // reach the camera.
            if (!gameActive) {
                if (!cursor.heldThroughScene) {
                    cursor.heldThroughScene = true;
                    cursorTrace(cursor, "held through a scene change / movie");
                }
                // A click skips a movie even while the capture is held.
                if (!shotRun && IsMouseButtonPressed(MOUSE_BUTTON_LEFT) && !padClickSwallowed() &&
                    svc.moviePlaying()) {
                    // One left click without a position. A captured cursor returns before the menu
                    // pointer input further down, so the click has to be sent from here.
                    svc.menuPointerInput(false, 0, 0, false, 1, 0, 0);
                }
            } else if (cursor.heldThroughScene) {
                // This frame only ends the hold; the camera follows the mouse from the next one.
                cursor.heldThroughScene = false;
                cursorTrace(cursor, "hold ended, Game running");
            } else if (!justCaptured) {
                MouseLookStep look = mouseLookScale(delta.x, delta.y);
                svc.gameCameraMouseLook(look.yaw, look.pitch);
            }
            captureHandled = true;
        }
    }

    // The free cursor is hidden while a movie plays.
    if (!captureHandled && !cursor.captured && (!shotRun || sim.active())) {
        bool wantHidden = svc.moviePlaying() && cursor.focused && !menuWants;
        // Compared with the flag so that the cursor is hidden or shown only on a change.
        if (wantHidden != cursor.freeCursorHidden) {
            if (wantHidden) HideCursor();
            else ShowCursor();
            cursor.freeCursorHidden = wantHidden;
            cursorTrace(cursor, wantHidden ? "free cursor hidden (movie)" : "free cursor shown (movie over)");
        }
    }

    // The pointer for the menus.
    padFrameUpdate();
    // Told in every frame, also when captured; the menus then get no pointer input from below.
    svc.menuPointerEnable(!cursor.captured);
    if (cursor.captured) return;
    if (shotRun) {
        svc.menuPointerInput(scripted.inside, scripted.x, scripted.y, scripted.moved, scripted.clicks, scripted.backs,
                             scripted.wheel);
        return;
    }
    Vector2 pos = GetMousePosition();
    // The previous position is not updated during a capture, so the first free frame compares with
    // the one from before it.
    bool moved = pos.x != cursor.previousPointerX || pos.y != cursor.previousPointerY;
    cursor.previousPointerX = pos.x;
    cursor.previousPointerY = pos.y;
    float x = 0;
    float y = 0;
    // Off the window the conversion is skipped, and x and y stay 0.
    bool inside = IsCursorOnScreen() &&
                  game::ui::menuPointerFromWindow(pos.x, pos.y, GetRenderWidth(), GetRenderHeight(), &x, &y);
    // Every click since the last poll: each of a double click within one frame chooses.
    int32_t leftClicks = platform::mouseButtonPresses(MOUSE_BUTTON_LEFT);
    int32_t rightClicks = platform::mouseButtonPresses(MOUSE_BUTTON_RIGHT);
    float wheel = GetMouseWheelMove();
    // A swallowed click drops both buttons but leaves movement and wheel; without focus those go
    // too.
    if (!cursor.focused || padClickSwallowed()) {
        leftClicks = 0;
        rightClicks = 0;
    }
    if (!cursor.focused) {
        inside = moved = false;
        wheel = 0;
    }
    svc.menuPointerInput(inside, x, y, moved, leftClicks, rightClicks, wheel);
}

}  // namespace zimbrel
