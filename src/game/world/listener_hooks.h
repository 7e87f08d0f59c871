// Where the sound system hears from: the listener follows the event camera
// while an event runs, else the game camera's eye, turned with the mouse orbit
// camera's yaw while that camera is on, and the listener's room is the
// player's; a sound's position is placed in the floor's cells so that sounds of
// other rooms stay silent.
#pragma once

#include <cstdint>

namespace zimbrel::audio {
class SoundSystem;
}

namespace zimbrel::game {

// Installs the listener update and the position lookup into the sound system
// (nothing for null); installing again replaces them.
void soundInstallListenerHooks(audio::SoundSystem* system);
void soundListenerUpdate(audio::SoundSystem& system);
// The cell word under a position of the current floor; false without a floor or cell.
bool soundPositionCell(const float* position, int32_t& cellWord);

}  // namespace zimbrel::game
