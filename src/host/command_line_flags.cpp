/*
 * Applies flag edits at once and keeps a copy in one static record, from which the game-entered
 * hook replays them a single time.
 */
#include "host/command_line_flags.h"

#include "game/chr/chr_runtime.h"
#include "game/shell/game_flags.h"
#include "game/progress/progress_hooks.h"

namespace zimbrel {

namespace {

struct KeptFlags {
    std::vector<FlagEdit> edits;
    uint32_t ctlBits = 0;
};

KeptFlags& kept() {
    static KeptFlags flags;
    return flags;
}

}  // namespace

void applyFlagEdits(const std::vector<FlagEdit>& edits) {
    game::GameFlags& flags = game::GameFlags::instance();
    for (FlagEdit edit : edits) {
        // Bit 31 picks the action: 0x80000005 clears flag 5 and 5 sets it; for a repeated flag the
        // last edit wins.
        if (edit & kFlagEditClear) {
            flags.clear(edit & ~kFlagEditClear);
        } else {
            flags.set(edit);
        }
    }
}

void installCommandLineFlags(const std::vector<FlagEdit>& edits, uint32_t ctlFlagBits) {
    applyFlagEdits(edits);
    // With nothing to keep, the hook and the kept record stay as they were.
    if (edits.empty() && ctlFlagBits == 0) return;
    kept().edits = edits;
    kept().ctlBits = ctlFlagBits;
    game::progressHooks().onGameEntered = &applyCommandLineFlags;
}

void applyCommandLineFlags() {
    KeptFlags& flags = kept();
    applyFlagEdits(flags.edits);
    flags.edits.clear();
    if (game::ChrGameRuntime* runtime = game::chrGameRuntime()) runtime->runFlags |= flags.ctlBits;
    flags.ctlBits = 0;
}

}  // namespace zimbrel
