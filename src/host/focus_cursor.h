// Focus, minimise and cursor capture, decided once per presented frame before
// the logic ticks. Losing focus pauses and mutes the game (done by the main
// loop), releases the cursor and blocks PC input to the pad; while the game
// scene runs and no menu wants the pointer the cursor is captured and mouse
// movement turns the game camera.
#pragma once

#include <cstdint>

namespace zimbrel {

// A focus loss simulated in shot runs (--simulate-unfocus / --simulate-minimize).
struct FocusSimulation {
    int32_t startTick = -1;  // -1: no simulation
    int32_t frames = 0;      // unfocused frames, at least 1
    bool minimise = false;
    int32_t state = 0;       // 0 waiting, 1 unfocused, 2 refocused, 3 done
    int32_t countdown = 0;

    bool active() const { return startTick >= 0; }
};

// The main loop's pointer of one frame in shot runs (scripted pointer events).
struct PointerFrame {
    bool inside = false;
    float x = 0;
    float y = 0;
    bool moved = false;
    int32_t clicks = 0;  // left clicks, each one choice
    int32_t backs = 0;   // right clicks
    float wheel = 0;
};

// Loop-scoped focus and cursor flags.
struct HostCursorState {
    bool captured = false;          // cursor disabled and captured for mouse look
    bool heldThroughScene = false;  // capture kept while no game scene runs
    bool freeCursorHidden = false;  // free cursor hidden because a movie plays
    bool captureBlocked = false;    // after a focus loss: wait for a click or a game key
    bool releasedByKey = false;     // the player freed the cursor with the release key
    bool focused = true;
    bool minimised = false;
    bool cursorTrace = false;       // write the "cursor: " trace lines

    bool simulatedClick = false;    // the focus simulation clicks in this frame
    float previousPointerX = -1;
    float previousPointerY = -1;
};

// The game services the cursor handling consults, as one table so that tests
// can stand in for a running game scene, a movie or an open menu.
struct CursorServices {
    bool (*gameSceneActive)() = nullptr;
    void (*gameCameraMouseLook)(float yaw, float pitch) = nullptr;
    bool (*moviePlaying)() = nullptr;
    bool (*menuWantsPointer)() = nullptr;
    void (*menuPointerInput)(bool inside, float x, float y, bool moved, int32_t clicks, int32_t backs,
                             float wheel) = nullptr;
    void (*menuPointerEnable)(bool enabled) = nullptr;
};
// The live table, filled with the game's own services.
CursorServices& cursorServices();
CursorServices defaultCursorServices();

// Main loop step 3: this frame's focus and minimise state (from the simulation
// in shot runs); calls onFocusChanged when focus changed.
void focusFrameUpdate(HostCursorState& cursor, FocusSimulation& simulation, bool shotRun);
void onFocusChanged(HostCursorState& cursor, bool focused, bool shotRun);

// Main loop step 8: the frame's click, the end of a capture block, capture or
// release, mouse look, the hidden free cursor during movies, padFrameUpdate
// and the menu pointer (in shot runs `scripted` is the pointer of the frame).
void cursorFrameUpdate(HostCursorState& cursor, const FocusSimulation& simulation, bool shotRun,
                       const PointerFrame& scripted);

}  // namespace zimbrel
