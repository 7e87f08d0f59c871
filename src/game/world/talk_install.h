// The talk system's installation into the game.
#pragma once

#include <cstdint>

namespace zimbrel::game {

// Once per session: installs the game's talk world, resets the talk state and
// fills the talk condition hooks and the movement hooks' talk camera. A second
// call changes nothing.
void talkInstallGame();

// Whether a non-player character of that code is live (the conditions' hook).
bool talkNpcPresentHook(uint32_t code);

}  // namespace zimbrel::game
