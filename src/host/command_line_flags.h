// The game flags and control-flag bits given on the command line: applied at
// start-up, and once more when the game has entered its first floor (the
// floor entry resets flags, so they would otherwise be lost).
#pragma once

#include <cstdint>
#include <vector>

#include "host/main_options.h"

namespace zimbrel {

// In command-line order: bit 31 clears flag (edit & 0x7fffffff), else sets it.
void applyFlagEdits(const std::vector<FlagEdit>& edits);
// Applies the edits now and, when there is any edit or control bit, keeps
// them for applyCommandLineFlags and installs it as the game-entered hook.
void installCommandLineFlags(const std::vector<FlagEdit>& edits, uint32_t ctlFlagBits);
// The kept edits again, then the control bits into the run flags of the game
// runtime when it exists; both are forgotten, so later calls change nothing.
void applyCommandLineFlags();

}  // namespace zimbrel
