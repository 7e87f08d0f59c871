// Game-side helpers of the game rules: the player section of a save slot, the
// player's new-run status and the cancelling of its reaction. (The floor's
// character kinds and the enemy respawn are in chr/enemy_kinds.h.)
#pragma once

#include <cstddef>
#include <cstdint>

namespace zimbrel::game {

struct StatusBlock;

// The player section of a save slot, little-endian:
//   0   57 words of the status block from maximum HP to the last status timer
//       (the status word at 148)
//   228 9 words: level, experience, next level, worn item code, 5 flag bonuses
//   264 the worn item's save record, 672 the second item's (408 bytes each)
//   1080 effective maximum HP and VT, attack and defence ratings (-99..99):
//        for display, never read back
inline constexpr size_t kPlayerStatusSaveSize = 1096;

void playerStatusToSave(const StatusBlock& status, uint8_t* out);
// Restores in the order that lets the status mask start its effects before
// the saved timers take over.
void playerStatusFromSave(StatusBlock& status, const uint8_t* in);
// The player's status for a new run; nothing without player.
void playerResetForRun();
// Ends the player's reaction at its next tick unless one above priority 2
// runs, and stops its action.
void playerCancelReaction();

}  // namespace zimbrel::game
