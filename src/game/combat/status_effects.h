// The game's side of the 19 status effects: the game flag of each, the
// messages when one starts or ends, and the visible part (an effect on the
// character, the slowed animation, the muted sound). The status rules of the
// combat runtime call them; the save restore and the flags' player-status
// report apply a whole mask (StatusBlock::applyStatusMask).
//
// The status rules elsewhere speak of start and end sounds here; the game shows
// messages instead (the message window, through the combat runtime's message
// slot), and the start sounds stay with the status rules' own table.
#pragma once

#include <cstdint>

namespace zimbrel::game {

// Sets or clears the game flag of a status; statuses without one change nothing.
void statusFlagSet(int32_t index);
void statusFlagClear(int32_t index);
// The start message for the player or for another character; none while the
// item menu is open.
void statusStartMessage(int32_t index, bool isPlayer);
// The player's end message, only when show is true and the item menu is closed.
void statusEndMessage(int32_t index, bool show);

}  // namespace zimbrel::game
