// The talk system's installation into the game.
#pragma once

#include <cstdint>

namespace zimbrel::game {

// Once per session: installs the game's talk world, resets the talk state,
// fills the talk condition hooks and the slots through which the event player,
// the database pages and the movement hooks reach the talk system, and wraps
// the frame hook so that the talk step runs once per logic tick after the
// event step. A second call changes nothing.
void talkInstallGame();

// Whether a non-player character of that code is live (the conditions' hook).
bool talkNpcPresentHook(uint32_t code);

}  // namespace zimbrel::game
