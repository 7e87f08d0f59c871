// Where event scripts reach sound, effects and the game. For now only the
// binding to the sound system is kept.
#pragma once

namespace zimbrel::audio {
class SoundSystem;
}

namespace zimbrel::game {

// Binds the event-script sound hooks to the sound system.
void eventBindSoundSystem(audio::SoundSystem* system);
audio::SoundSystem* eventBoundSoundSystem();

}  // namespace zimbrel::game
