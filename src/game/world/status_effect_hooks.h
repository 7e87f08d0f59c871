// The game's side of the status effects: the player's game flag of each
// status, its start and end messages, and the timer and visible part that the
// combat rules start and clear. For now the least the status rules call: the
// flags, the messages through the runtime hooks, the timer clear and the
// visible parts; applying a whole status mask comes with the game hooks issue.
#pragma once

#include <cstdint>

namespace zimbrel::game {

// Sets or clears the player's game flag of a status (none for 7..13).
void statusFlagSet(int32_t index);
void statusFlagClear(int32_t index);
// The start message of a status for the player or another character, unless
// the item menu is open.
void statusStartMessage(int32_t index, bool isPlayer);
// The player's end message of a status when show is set, unless the item menu is open.
void statusEndMessage(int32_t index, bool show);

}  // namespace zimbrel::game
