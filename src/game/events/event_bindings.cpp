#include "game/events/event_bindings.h"

#include "game/shell/game_session.h"

namespace zimbrel::game {

void eventBindSoundSystem(audio::SoundSystem* system) { gameSession().eventSound = system; }
audio::SoundSystem* eventBoundSoundSystem() { return gameSession().eventSound; }

}  // namespace zimbrel::game
