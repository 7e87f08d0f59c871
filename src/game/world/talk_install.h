// The talk system's installation into the game.
#pragma once

#include <cstdint>

namespace zimbrel::game {

// Once per session: installs the game's talk world, resets the talk state,
// fills the talk condition hooks and the slots through which the event player
// and the movement hooks reach the talk system. A second call changes nothing.
void talkInstallGame();

// The talk's step, once per common tick after the event step: the talk's update
// and the floor information bytes the interface reads of it.
void talkStep();

// Whether a non-player character of that code is live (the conditions' hook).
bool talkNpcPresentHook(uint32_t code);

}  // namespace zimbrel::game
