// The developer work the main loop does after each logic tick: the logic-hash
// line, the state overrides and trace lines, and in shot runs the scripted
// input; and the scripted pointer of each frame. The overrides and traces act
// only while the game scene is active; the scripted input is in
// scripted_input.cpp, the restore-state files in dev_restore_state.cpp.
#pragma once

#include <cstdint>
#include <cstdio>

#include "host/dev_logic_hash.h"
#include "host/focus_cursor.h"
#include "host/main_options.h"

namespace zimbrel {

// --event, --give, --restore-state, --run-end, --hp-max, --keep-hp,
// --warp-to, --kill, --status, --save-at, then the player and character trace lines.
void devActionsAfterTick(MainOptions& options);
// After the loop: false, with a line saying why, when --save-at was given and its
// slot was not saved (its tick never came in the game scene, the run ended during
// the save, or the write failed).
bool saveAtKept(MainOptions& options);
// Shot runs: --press-start-at, --press, --hold, --stick, --mouse-look,
// --input-device, --walk-to / --walk-exit and --menu-at.
void scriptedInputAfterTick(MainOptions& options);
// Where the scripted menu pointer was left; it lives as long as the loop.
struct ScriptedPointer {
    bool valid = false;
    float x = 0;
    float y = 0;
};
// Shot runs: this frame's pointer from the scripted pointer events of the tick
// about to run; the pointer stays where the last event put it.
PointerFrame scriptedPointerFrame(ScriptedPointer& pointer, const MainOptions& options, uint64_t tickCounter);

}  // namespace zimbrel
